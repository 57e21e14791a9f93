#pragma once
// The package label data file temp/labledata.xml: everything a package label may show
// about the packs of one print job, read back by the label library's package reader.
// Each writer replaces the file and answers whether it was written.

#include "Cabinet.h"
#include "PackModel.h"
#include "PartModel.h"
#include "QuentaOrderInfo.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class OrderPartIndex;

namespace dbg {
struct XC_Order_Record;
}

// Whether the pack list holds every pack of the order. While parts still wait, the
// number of packs so far is no total: the package counts are left empty, so a label
// never reads "1 / 1" for the first pack of a larger order.
enum class PackTotal { Known, Open };

// The pack named by the first of `packIds`; `unused` has no effect. `index`, when given, is
// the caller's index of `cabinets` (kept per loaded order); otherwise one is built.
bool writePackLabelData(const QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets,
                        const QList<QSharedPointer<PartModel>> &partRecords,
                        const QList<QSharedPointer<PackModel>> &packRecords, const QStringList &packIds,
                        dbg::QuentaOrderInfo orderRecord, QString prodLineCode, QString prodLineName,
                        QString prodLineMark, int orderCount, int unused, PackTotal total = PackTotal::Known,
                        const OrderPartIndex *index = nullptr);

// Every pack of the page's list that `packIds` names, in the list's order.
bool writePacksLabelData(const QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets,
                         const QList<QSharedPointer<PartModel>> &partRecords,
                         const QList<QSharedPointer<PackModel>> &packRecords, const QStringList &packIds,
                         dbg::QuentaOrderInfo orderRecord, PackTotal total = PackTotal::Known,
                         const OrderPartIndex *index = nullptr);

// One package per profile pack record, in record order.
bool writeProfilePackLabelData(QList<dbg::XC_Order_Record> records, int packageCount);

// The file the writers replace: <base folder>/temp/labledata.xml.
QString packLabelDataPath();
