#pragma once
// How the warehouse pages' table rows carry their pack: the column-0 item holds the
// address of the page's PackModel record under PackRole; the page's list owns the record.

#include "PackModel.h"

#include <QMetaType>
#include <QStandardItem>

Q_DECLARE_METATYPE(PackModel *)

namespace warehouse {

constexpr int PackRole = Qt::UserRole + 1;

inline PackModel *packOf(const QStandardItem *item)
{
    return item ? item->data(PackRole).value<PackModel *>() : nullptr;
}

// Column 0 of a row: the pack, and the label of the row's button (empty: no button).
inline QStandardItem *packItem(PackModel *pack, const QString &buttonLabel)
{
    auto *item = new QStandardItem(buttonLabel);
    item->setData(QVariant::fromValue(pack), PackRole);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace warehouse
