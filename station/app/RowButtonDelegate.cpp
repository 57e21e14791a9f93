/*
 * Draws a cell's display text as a link-like button and turns a left press and release on one cell
 * into a queued clicked signal. paint and editorEvent read the same display text, so a cell with
 * an empty text neither shows a button nor clicks. The press stores the index and attaches the
 * double-click filter to the view's viewport; the release is checked against both, then clears the
 * index.
 */
#include "RowButtonDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStaticText>

namespace {

const QColor linkColour(0x19, 0x8F, 0xFF);
const QColor hoverColour(0x45, 0xA5, 0xFF);
const QColor disabledText(0x92, 0x98, 0x9F);
const QColor disabledFill(0xF6, 0xF6, 0xF6);
const QColor disabledBorder(0xD3, 0xD9, 0xDE);

} // namespace

void RowButtonDoubleClick::watch(const QWidget *view)
{
    const auto *items = qobject_cast<const QAbstractItemView *>(view);
    // A null or other widget leaves the current watch as it is; so does the same viewport, whose
    // flag must survive the repeated calls.
    if (!items || m_viewport == items->viewport())
        return;
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    m_viewport = items->viewport();
    m_viewport->installEventFilter(this);
    // The press that led here is already being delivered, so the new filter does not see it; the
    // flag starts as that press would set it.
    m_secondHalf = false;
}

// A double-click arrives as press, release, double-click, release: the flag is false at the first
// release, true at the second, and the next press clears it.
bool RowButtonDoubleClick::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        m_secondHalf = true;
    else if (event->type() == QEvent::MouseButtonPress)
        m_secondHalf = false;
    return false;
}

RowButtonDelegate::RowButtonDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void RowButtonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem plain(option);
    initStyleOption(&plain, index);
    // The label is kept before the text is cleared, or the style would draw it too.
    const QString label = plain.text;
    plain.text.clear();
    // The cell's own background and selection, then the button on top.
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
    if (label.isEmpty())
        return;

    painter->save();
    const bool enabled = (option.state & QStyle::State_Enabled) && (index.flags() & Qt::ItemIsEnabled);
    QFont font = option.font;
    font.setBold(true);
    if (enabled) {
        font.setUnderline(true);
        // On the selection's blue the link blue would vanish: the selection's text colour then.
        if (option.state & QStyle::State_Selected)
            painter->setPen(option.palette.color(QPalette::HighlightedText));
        else
            painter->setPen(option.state & QStyle::State_MouseOver ? hoverColour : linkColour);
    } else {
        // A cell of 100 by 30 gets a box of 92 by 24.
        const QRect box = option.rect.adjusted(4, 3, -4, -3);
        painter->setPen(disabledBorder);
        painter->setBrush(disabledFill);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->drawRoundedRect(box, 4, 4);
        painter->setPen(disabledText);
    }
    painter->setFont(font);
    // The few labels are laid out once: a table of thousands of rows draws them all the time.
    const QString key = label + QChar(0) + font.key();
    auto line = m_labels.find(key);
    if (line == m_labels.end()) {
        // Tested before the insert, so the hash holds up to 65 layouts; the next new key empties
        // it.
        if (m_labels.size() > 64)
            m_labels.clear();
        QStaticText text(label);
        // Markup characters in a label are shown as they are, not interpreted.
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), font);
        line = m_labels.insert(key, text);
    }
    const QSizeF size = line->size();
    const QRectF box(option.rect);
    // A label wider than its cell starts left of it; intersecting keeps the view's own clip as
    // well.
    painter->setClipRect(option.rect, Qt::IntersectClip);
    painter->drawStaticText(QPointF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2), *line);
    painter->restore();
}

bool RowButtonDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    const bool hasButton = !index.data(Qt::DisplayRole).toString().isEmpty() && (index.flags() & Qt::ItemIsEnabled);
    if (hasButton && event->type() == QEvent::MouseButtonPress) {
        m_doubleClick.watch(option.widget);
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_pressed = index;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A click is a press and a release on the same button.
        const bool click = hasButton && mouse->button() == Qt::LeftButton && m_pressed == index
            && option.rect.contains(mouse->pos()) && !m_doubleClick.isSecondHalf();
        // Cleared on a release of whichever button, so an old press cannot pair with a later
        // release.
        m_pressed = QPersistentModelIndex();
        if (click) {
            // After the view has finished with this event: the action may remove the row.
            const QPersistentModelIndex row(index);
            // The persistent index follows its row if rows move meanwhile and turns invalid if the
            // row goes, in which case nothing is emitted.
            QMetaObject::invokeMethod(
                this, [this, row] {
                    if (row.isValid())
                        emit clicked(row);
                },
                Qt::QueuedConnection);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
