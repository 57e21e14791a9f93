#pragma once
// The packing list of a panel-packing order: one sheet per pack, filled from 包装清单.xlsx.

#include "Cabinet.h"
#include "PackModel.h"
#include "PartModel.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>

// Writes "<reportFolder>/包装清单-<order number>.xlsx" (11 random digits without an order
// number). False when the template is missing or unreadable, or the file could not be
// saved; shows no message.
bool exportPackingList(const QString &reportFolder, QList<QSharedPointer<PRODENTITY::CCabinet>> cabinets,
                       QList<QSharedPointer<PackModel>> packs,
                       QMap<QString, QList<QSharedPointer<PartModel>>> &packParts);
