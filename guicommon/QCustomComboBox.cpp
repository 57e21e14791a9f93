/*
 * Shows texts as tool tips in two places: under the closed box when the mouse enters it, and over
 * the entries of the popup list. The list's tips come from an event filter on its viewport, which
 * is installed when the box is shown and removed when it is hidden.
 */
#include "QCustomComboBox.h"
#include "common/PlainText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

QCustomComboBox::QCustomComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setToolTipDuration(5000);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

QCustomComboBox::~QCustomComboBox() = default;

void QCustomComboBox::addItem(const QString &text)
{
    QComboBox::addItem(QIcon(), text, QVariant());
    setItemData(count() - 1, text, Qt::ToolTipRole);
}

void QCustomComboBox::addItems(const QStringList &texts)
{
    // Goes through the addItem() above, so that each entry gets its tool tip.
    for (const QString &text : texts)
        addItem(text);
}

QString QCustomComboBox::itemText(int index) const
{
    const QString text = QComboBox::itemText(index);
    const QString tip = itemData(index, Qt::ToolTipRole).toString();
    if (tip.isEmpty())
        return text;
    // Text "A" with tip "3 mm" gives "A (3 mm)". Both values are filled in by one call, so a "%2"
    // inside the text stays as it is.
    return QStringLiteral("%1 (%2)").arg(text, tip);
}

bool QCustomComboBox::eventFilter(QObject *watched, QEvent *event)
{
    QAbstractItemView *popup = view();
    if (popup && watched == popup->viewport() && event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = popup->indexAt(help->pos());
        if (index.isValid()) {
            const QString text = index.data(Qt::DisplayRole).toString();
            if (!text.isEmpty())
                QToolTip::showText(help->globalPos(), velmor::plainToolTip(text), this);
        }
        event->accept();
        // The event ends here even when no entry lies under the mouse, so the view shows no tip of
        // its own.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void QCustomComboBox::enterEvent(QEvent *event)
{
    QComboBox::enterEvent(event);
    m_tipPos = mapToGlobal(rect().bottomLeft());
    QToolTip::showText(m_tipPos, velmor::plainToolTip(currentText()), this);
}

void QCustomComboBox::leaveEvent(QEvent *event)
{
    QComboBox::leaveEvent(event);
    QToolTip::hideText();
}

void QCustomComboBox::showEvent(QShowEvent *event)
{
    QComboBox::showEvent(event);
    // Repeated show events do no harm: Qt keeps a filter object only once per watched object.
    if (QAbstractItemView *popup = view())
        popup->viewport()->installEventFilter(this);
}

void QCustomComboBox::hideEvent(QHideEvent *event)
{
    QComboBox::hideEvent(event);
    if (QAbstractItemView *popup = view())
        popup->viewport()->removeEventFilter(this);
}
