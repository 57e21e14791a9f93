#pragma once

#include "OrderModel.h"
#include "PackModel.h"
#include "PackPartModel.h"
#include "PackStoreModel.h"
#include "PartModel.h"
#include "QuentaOrderInfo.h"
#include "velmor_core_export.h"

#include <QCoreApplication>
#include <QDate>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

namespace dbg {

// Routes the station's order, part and pack operations to the configured back end:
// 0 the platform, 1 the order platform, 2 the MES gateway, 3 the whole-line service gateway.
// It keeps the error text of the back end that failed last.
class VELMOR_CORE_EXPORT ServiceProxy
{
    Q_DECLARE_TR_FUNCTIONS(ServiceProxy)
public:
    ServiceProxy() = default;

    static ServiceProxy *instance();
    void setServiceType(int type);
    int serviceType() const { return m_serviceType; }
    QString getErrorMsg();

    QList<QuentaOrderInfo> getTorvikProduceOrderList2(int &total, int pageIndex, int pageSize, QDate from, QDate to,
                                                      int searchField, QString searchText, QList<int> orderStates);
    bool getPackList(const QString &orderNoOrPackNo, const QStringList &packStates,
                     QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order);
    bool getPart(QString orderNoOrPartNo, QList<QSharedPointer<PartModel>> &parts,
                 QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order);
    // Empty on failure, with the back end's text in getErrorMsg.
    QString getPkgBarCode(QString quantity, QString factoryOrderId, int packSeq);
    bool packDelete(const QStringList &packIds);
    bool packDelivery(const QString &deliveryNo, QString deliveryDate, QStringList packIds);
    bool packPart(const QList<QSharedPointer<PackPartModel>> &packs, QString orderNo);
    bool packStore(const QList<QSharedPointer<PackStoreModel>> &records);
    bool updatePackSeq(const QMap<QString, int> &packSeqs);
    bool isOrderListInfoChanged(QStringList orderNos, QMap<QString, bool> &changed, QString &error);
    // Downloads the order's XML files into `folder` (made when missing), in the form the
    // station's order loaders read. `download` goes to the order platform only.
    bool getXml(QString orderNo, bool download, QString folder);

private:
    bool isPlatform() const { return m_serviceType == 0; }
    bool isOrderPlatform() const { return m_serviceType == 1; }
    bool fail(const QString &text);
    bool orderPlatformXml(const QString &orderNo, bool download, const QString &folder);
    bool gatewayXml(const QString &orderNo, const QString &folder);
    bool downloadFile(const QString &address, const QString &path);

    int m_serviceType = 0;
    QString m_errorMsg;
};

} // namespace dbg
