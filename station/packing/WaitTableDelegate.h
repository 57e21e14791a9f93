#pragma once
// The wait table's "选择" cells: drawn as link-style buttons by the view, so that an order
// of many thousand parts needs no widget per row. A click on the cell makes its row current
// and reports it.

#include <QStyledItemDelegate>

class WaitTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void clicked(int row);
};
