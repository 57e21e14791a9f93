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
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

namespace dbg {

// One order of the order platform.
struct SaleOrderModel
{
    QString orderNo;
    QString orderName;
    QString createDate;
    QString diyOrderNo;
    QString deliveryDate;
    QString batchNo;
    QString orderType;
    QString material;
    QString customerName;
    QString customerMobile;
    QString customerAddress;
    QString shopName;
    QString contactInfo;
    QString contactAddress;
    QString remark;
    int orderPackNum = 0;
    int stockPackNum = 0;
    int deliveryPackNum = 0;
    QString contactName;
};

// Client of the order platform. It logs in through the gateway's password login; the
// login token, the base address and the request error text are one state for the whole
// process, shared by every object. The four members address the legacy form service.
class VELMOR_CORE_EXPORT OrderServiceManager
{
    Q_DECLARE_TR_FUNCTIONS(OrderServiceManager)
public:
    OrderServiceManager();
    OrderServiceManager(const OrderServiceManager &other);
    OrderServiceManager &operator=(const OrderServiceManager &other);
    ~OrderServiceManager();

    // The one client object of the process, made on the first call.
    static OrderServiceManager *instance();

    // The three further texts are not used. Failures set `error`, never m_ErrorMsg.
    bool Login(QString account, QString password, QString text1, QString text2, QString text3, QString &error);
    QString getErrorMsg();
    // [group] key of Config/setting.ini in the base folder; empty when absent. Key first.
    QString getSetting(QString key, QString group);

    // Reads. Lists are appended to; the order header is replaced on success.
    bool getPackList(const QString &orderNoOrPackNo, const QStringList &packStates,
                     QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order);
    bool getPart(QString orderNoOrPartNo, QList<QSharedPointer<PartModel>> &parts,
                 QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order);
    // The new pack bar code; empty on failure (reason in m_ErrorMsg).
    QString getPkgBarCode(QString qty);
    bool getXml(QString orderNo, bool download, QString &address);

    // Pack operations; the operator is the platform login's account and user name.
    bool packPart(const QList<QSharedPointer<PackPartModel>> &packs);
    bool packDelete(const QStringList &packIds);
    bool packDelivery(const QString &deliveryNo, QStringList packIds);
    bool packStore(const QList<QSharedPointer<PackStoreModel>> &records);
    bool updatePackSeq(QMap<QString, int> packSeqs);

    // Order lists; an empty list leaves the reason (or nothing) in m_ErrorMsg.
    QList<SaleOrderModel> getTorvikProduceOrderList(int &total, int pageIndex, int pageSize, QDate from, QDate to,
                                                    int searchKind, QString searchText);
    QList<QuentaOrderInfo> getTorvikProduceOrderList2(int &total, int pageIndex, int pageSize, QDate from, QDate to,
                                                      int searchKind, QString searchText, QList<int> orderStates);
    QList<QuentaOrderInfo> getTorvikDeliveryProduceOrderList(int &total, int pageIndex, int pageSize, QDate from,
                                                             QDate to, int searchKind, QString searchText);

    // Parses an order again: downloads it when its file is missing, or when `force` and
    // none of its packs is stored yet.
    bool partCreate(QString orderNo, QString shopOrderId, bool force);

    // The legacy form service.
    void BuildHttpPostParams(QString address, QString command, QHash<QString, QString> params, QString &url,
                             QByteArray &body);
    void BuildBase64HttpPostParams(QString address, QString command, QString authCode,
                                   QHash<QString, QString> params, QString &url, QByteArray &body);
    bool DownloadOrder(QString path, QString shopOrderId);
    void TorvikDownloadPartList(QString unused, QString saleOrderId, QString &error, QString &payload);
    void TorvikGetPackageList(int saleOrderType, QString saleOrderId, QString &error, QString &payload);
    int TorvikUploadPartList(QString text, QString &out1, QString &out2, QString &out3);
    QList<SaleOrderModel> GetOrderList(QDate from, QDate to, QString text1, QString text2, int number,
                                       QString &error);
    bool IsLogin();
    void Logout();

    // Compares the order platform's current production-file keys of the orders with those
    // recorded in the local cache; an order seen for the first time is recorded. True when the
    // check ran to its end (`changed` then holds every listed order); false with `error` set.
    bool isOrderListInfoChanged(QStringList orderNos, QMap<QString, bool> &changed, QString &error);

    static QString m_ErrorMsg;

protected:
    bool passLogin(const QString &account, const QString &password);
    bool getProduceFileList(QStringList orderNos, QMap<QString, QStringList> &files);
    QList<QuentaOrderInfo> pageOrderForDelivery(int &total, int page, int pageSize, QDate from, QDate to,
                                                int searchKind, QString searchText);
    QList<SaleOrderModel> pageOrderForQuery(int &total, int page, int pageSize, QDate from, QDate to,
                                            int searchKind, QString searchText);
    // The legacy service's request: URL and body from a builder; false with `error` set
    // on a transport failure, a reply that is not JSON or a "Status" other than 200.
    bool legacyPost(const QString &url, const QByteArray &body, const QString &refusalText, QString &error,
                    QJsonObject &reply);

    QString m_authCode;
    QString m_organId;
    QString m_commandPrefix;
    QString m_serviceUrl;

private:
    // Records the order's keys in the cache (replacing its entry or appending one).
    bool saveOrderInfoToFile(QString orderNo, QStringList ossKeys);
    // The order's current keys, fetched and recorded once its file is downloaded.
    bool recordDownloadedOrder(const QString &orderNo);
    static QString orderKeyCachePath();
    friend class ServiceProxy;
};

} // namespace dbg
