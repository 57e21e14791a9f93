#pragma once
// A link-styled push button drawn in a table cell (the cell's display text is its label;
// an empty text shows no button). Large tables get one delegate instead of a widget per
// row, and a click acts on the row it lands on, never on the view's current row.

#include <QHash>
#include <QModelIndex>
#include <QPointer>
#include <QStaticText>
#include <QStyledItemDelegate>

// A row button's click may move or remove its row; the second half of a double-click then
// lands on the row that took its place. It clicks nothing: a double-click on a row button
// acts once. Watches the view's viewport, where the double-click event comes in place of
// the second press.
class RowButtonDoubleClick : public QObject
{
public:
    // `view` is the delegate's option.widget.
    void watch(const QWidget *view);
    // The release now delivered ends a double-click.
    bool isSecondHalf() const { return m_secondHalf; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_viewport;
    bool m_secondHalf = false;
};

class RowButtonDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit RowButtonDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    // The button of `index`'s row was clicked (delivered once the click's event is done).
    void clicked(const QModelIndex &index);

private:
    QPersistentModelIndex m_pressed;
    RowButtonDoubleClick m_doubleClick;
    mutable QHash<QString, QStaticText> m_labels;
};
