#pragma once
// The part source of the configured back end, through the back-end switch and, in
// production-line mode (MES gateway with line packing on), the gateway client's line calls.

#include "DataInterface.h"
#include "OrderImport.h"

#include <QCoreApplication>

class NetworkDataProxy : public DataInterface
{
    Q_DECLARE_TR_FUNCTIONS(NetworkDataProxy)
public:
    NetworkDataProxy() = default;

    bool loadParts(QString &query, bool &isOrderNo, QString &orderFolder, QList<QSharedPointer<PartModel>> &parts,
                   QList<QSharedPointer<PackModel>> &packs,
                   QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets) override;
    bool packParts(QList<QSharedPointer<PackPartModel>> packs) override;
    bool deletePacks(QStringList &packIds) override;
    bool updatePackSeq(QMap<QString, int> packSeqs) override;
    dbg::QuentaOrderInfo orderInfo() override;

private:
    bool fetchParts(const QString &query, QList<QSharedPointer<PartModel>> &parts,
                    QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order);

    // The reloads of one order after each pack read its unchanged files once.
    OrderFilesCache m_orderFiles;
    dbg::QuentaOrderInfo m_orderInfo;
    QString m_orderNo;
};
