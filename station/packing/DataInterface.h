#pragma once
// The packing page's part source: where the parts, packs and cabinets of an order come
// from and where finished packs go (the configured back end, or a local packing folder).

#include "Cabinet.h"
#include "OrderModel.h"
#include "PackModel.h"
#include "PackPartModel.h"
#include "PartModel.h"
#include "QuentaOrderInfo.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class DataInterface
{
public:
    virtual ~DataInterface() = default;

    // `query` is an order number or a part's bar code; `isOrderNo` tells which it was.
    virtual bool loadParts(QString &query, bool &isOrderNo, QString &orderFolder,
                           QList<QSharedPointer<PartModel>> &parts, QList<QSharedPointer<PackModel>> &packs,
                           QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets);
    virtual bool packParts(QList<QSharedPointer<PackPartModel>> packs);
    virtual bool deletePacks(QStringList &packIds);
    // A new pack bar code; empty, or holding "error", when none was given (the reason in m_ErrorMsg).
    virtual QString packBarCode(QString quantity, QString factoryOrderId, int packSeq);
    virtual bool updatePackSeq(QMap<QString, int> packSeqs);
    virtual dbg::QuentaOrderInfo orderInfo();

    // Why the last operation failed; never cleared.
    QString m_ErrorMsg;
};

// The order id of the order loaded last, and its suit count (production-line mode only).
extern QString g_currentOrderId;
extern int g_orderSuitCount;
