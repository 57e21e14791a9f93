#pragma once
// A link-styled push button drawn in a table cell (the cell's display text is its label;
// an empty text shows no button). Large tables get one delegate instead of a widget per
// row, and a click acts on the row it lands on, never on the view's current row.

#include <QHash>
#include <QModelIndex>
#include <QStaticText>
#include <QStyledItemDelegate>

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
    mutable QHash<QString, QStaticText> m_labels;
};
