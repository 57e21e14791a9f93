/*
 * Takes over the label step of tab drawing and leaves other controls to the base style.
 * drawControl() sends the title through drawItemText(), which sets the alignment for all item text
 * drawn through this style.
 */
#include "TabStyle.h"

#include <QStyleOptionTab>

TabStyle::TabStyle() = default;

TabStyle::TabStyle(const QString &key)
    : QProxyStyle(key)
{
}

TabStyle::TabStyle(QStyle *style)
    : QProxyStyle(style)
{
}

TabStyle::~TabStyle() = default;

void TabStyle::drawItemText(QPainter *painter, const QRect &rect, int, const QPalette &pal, bool enabled,
                            const QString &text, QPalette::ColorRole textRole) const
{
    // The caller's flags are dropped as a whole, including the one for mnemonics, so an "&" is
    // drawn as it stands.
    QProxyStyle::drawItemText(painter, rect, Qt::AlignLeft | Qt::AlignVCenter, pal, enabled, text, textRole);
}

void TabStyle::drawControl(QStyle::ControlElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const
{
    // The type and version are checked before the cast below; a null or other option goes to the
    // base class.
    if (element == CE_TabBarTabLabel && option && option->type == QStyleOption::SO_Tab && option->version >= 3) {
        const auto *tab = static_cast<const QStyleOptionTab *>(option);
        drawItemText(painter, tab->rect.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, tab->palette,
                     tab->state.testFlag(State_Enabled), tab->text, QPalette::WindowText);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
