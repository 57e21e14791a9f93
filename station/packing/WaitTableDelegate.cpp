/*
 * Paints a table cell as a link-style button and turns a left click on it into the clicked signal
 * with the row number. No widget exists behind the cell, so the enabled look and the click both
 * depend on the index's own flags.
 */
#include "WaitTableDelegate.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

void WaitTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The base class then draws only the background and selection; the cell's own text would
    // otherwise show under the label.
    opt.text.clear();
    QStyledItemDelegate::paint(painter, opt, index);
    // The page's link-button style: bold, underlined, #198FFF (#45A5FF under the mouse);
    // a disabled row greys its button out.
    const bool enabled = index.flags() & Qt::ItemIsEnabled;
    const bool hover = option.state & QStyle::State_MouseOver;
    QFont font = option.font;
    font.setBold(true);
    font.setUnderline(enabled);
    painter->save();
    painter->setFont(font);
    painter->setPen(!enabled ? QColor(0x92, 0x98, 0x9F) : hover ? QColor(0x45, 0xA5, 0xFF) : QColor(0x19, 0x8F, 0xFF));
    painter->drawText(option.rect, Qt::AlignCenter, tr("选择"));
    painter->restore();
}

bool WaitTableDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease && (index.flags() & Qt::ItemIsEnabled)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->pos())) {
            // The delegate's parent must be the view for this to work. The row is made current
            // before the signal, so a connected slot already finds it selected.
            if (auto *view = qobject_cast<QAbstractItemView *>(parent()))
                view->setCurrentIndex(index);
            emit clicked(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
