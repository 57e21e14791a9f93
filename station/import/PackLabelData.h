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

namespace dbg {
struct XC_Order_Record;
}

// The pack named by the first of `packIds`; the last argument has no effect.
bool writePackLabelData(const QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets,
                        const QList<QSharedPointer<PartModel>> &partRecords,
                        const QList<QSharedPointer<PackModel>> &packRecords, const QStringList &packIds,
                        dbg::QuentaOrderInfo orderRecord, QString prodLineCode, QString prodLineName,
                        QString prodLineMark, int orderCount, int unused);

// Every pack of the page's list that `packIds` names, in the list's order.
bool writePacksLabelData(const QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets,
                         const QList<QSharedPointer<PartModel>> &partRecords,
                         const QList<QSharedPointer<PackModel>> &packRecords, const QStringList &packIds,
                         dbg::QuentaOrderInfo orderRecord);

// One package per profile pack record, in record order.
bool writeProfilePackLabelData(QList<dbg::XC_Order_Record> records, int packageCount);

// The file the writers replace: <base folder>/temp/labledata.xml.
QString packLabelDataPath();
