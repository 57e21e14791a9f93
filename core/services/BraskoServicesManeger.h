#pragma once

#include "AutoUpdateInfo.h"
#include "CustomerInfo.h"
#include "OrderModel.h"
#include "PackModel.h"
#include "PackPartModel.h"
#include "PackStoreModel.h"
#include "PackageInfo.h"
#include "PanelRelation.h"
#include "PartModel.h"
#include "QuentaOrderInfo.h"
#include "ReportingPackInfo.h"
#include "ServiceEnums.h"
#include "velmor_core_export.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QDate>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QStringList>
#include <QString>

namespace dbg {

struct ServiceReply;

// Client of the platform's cloud services (account and order services). Static only:
// the session lives as long as the process; every operation sends its requests
// synchronously through HttpUtil and leaves its outcome in the static state.
class VELMOR_CORE_EXPORT BraskoServicesManeger
{
    Q_DECLARE_TR_FUNCTIONS(BraskoServicesManeger)
public:
    BraskoServicesManeger() = delete;

    static QString getUserTicket();
    static bool isLogin();
    static QString getLoginAccount();
    static QString getUserAccount();
    static QString getUserName();
    static QString getUserPassword();
    static void setUserPassword(QString password);
    static QString getOrganName();
    static QString getErrorMsg();
    static QString errorString();
    static void setReportingToken(QString token);
    static bool isReportingTokenEmpty();
    static void setCRMAccountFlag(bool isCRM);

    // [group] key of Config/setting.ini in the base folder; empty when absent. Key first.
    static QString getSetting(QString key, QString group);

    // Account login, logout and heartbeat.
    static CustomerInfo Login_Encrypt(QString account, QString password);
    static CustomerInfo Login(QString account, QString password);
    static CustomerInfo Login(QString userId);
    static void Logout();
    static bool getCutomerServicePlatformUrl(QString &url);
    static QString getAccessToken();
    // False when the session has ended (reason in msg); msg is left alone on a good beat.
    static bool clientHeartBeat(QString &msg);

    // Order lists and the order log.
    struct OrderCloundOpreateLog
    {
        QString createUserName;
        QString logDesc;
        QString createDate;
    };
    static QList<QuentaOrderInfo> getTorvikProduceOrderList2(int &totalCount, int pageIndex, int pageSize,
                                                             QDate firstDay, QDate lastDay, int searchField,
                                                             QString searchText, QList<int> orderStates);
    static QList<QuentaOrderInfo> getTorvikProduceOrderList(int &totalCount, int pageIndex, int pageSize,
                                                            QDate firstDay, QDate lastDay, int searchField,
                                                            QString searchText, int orderState);
    static bool getOrderLog(QString orderNo, int pageIndex, int pageSize, int &totalCount,
                            QList<OrderCloundOpreateLog> &logs);

    // Parts, panels and metals of an order.
    static bool getPart(QString orderNoOrPackNo, QList<QSharedPointer<PartModel>> &parts,
                        QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order);
    static bool partCreate(QString orderNo, bool isDelete);
    static QList<QSharedPointer<PanelRelation>> getPanelInfoList(QString orderNo, QString packBarCode);
    static QList<QSharedPointer<PanelRelation>> getMetalInfoList(QString orderNo, QString packBarCode);
    static QList<int> getPackedType(QString orderNo, QString &errorText);

    // Drop-down lists and the order-list change cache.
    static QMap<int, QString> getEnumMap(ComboxEnumType type);
    static QMap<QString, QMap<int, QString>> getQuentaEnumMap(QString localeName);
    static bool isOrderListInfoChanged(QStringList orderNos, QMap<QString, bool> &changed, QString &errorText);

    // Order files.
    static bool getXml(QString orderNo, QString folder, bool recordKeys);
    static bool getProduceFileList(QStringList orderNos, QMap<QString, QStringList> &fileNames,
                                   QMap<QString, QStringList> &ossKeys, QString &errorText);
    static QString getOssCdnUrl();
    static bool getOssCredential(QString &accessKeyId, QString &accessKeySecret, QString &bucketName,
                                 QString &endpoint, QString &expiration, QString &requestId, QString &region,
                                 QString &securityToken);
    static QStringList getTorvikProduceFile(QString orderNo, QString folder, QString &errorText);
    static bool downloadFileFromOss(QString localPath, QString ossKey);
    static bool downloadAndSaveFile(QString url, QString localPath, EncodeEnum encode);

    // Packing.
    static bool packPart(const QList<QSharedPointer<PackPartModel>> &packs);
    static bool packDelete(const QStringList &packIDs);
    static bool updatePackSeq(QMap<QString, int> packSeqs);
    // The new pack bar code; "error:" and the refusal; or empty (reason in m_ErrorMsg).
    static QString getPkgBarCode(QString qty);
    static bool getPackList(const QString &orderNoOrPackNo, const QStringList &packStates,
                            QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order);
    // The member texts are complete JSON members ("key":value, no braces).
    static bool packPanel(QString orderNo, QString members1, QString members2, QString &errorText);
    static bool packMetal(QString orderNo, QString members1, QString members2, QString &errorText);
    static bool packOrderComplete(QString orderNo, QString members1, QString members2, QString members3,
                                  QString members4, QString &errorText);
    static bool packSliding(QString orderNo, QString members1, QString members2, QString &errorText);

    // Packages, storage and delivery.
    static bool packStore(const QList<QSharedPointer<PackStoreModel>> &packs);
    static bool packDelivery(const QString &deliveryNo, QStringList packIDs);
    static bool checkBeforeDelivery(QString orderNo, QString &errorText);
    static bool packageInStorage(QString orderNo, QString members, QString &errorText);
    static bool OrderOutStorage(QList<QString> orderNos, QString &errorText, QString deliveryID);
    static bool deletePackage(QString orderNo, int packType, QString &errorText);
    static QString QueryDataByLableCode(QString code, QString &folderName, int &mode, QString &jsonText);
    static QSharedPointer<PackageInfo> getPackageInfoByPkgBarCode(QString packBarCode);
    static QList<QSharedPointer<PackageInfo>> getPackageInfoList(QStringList orderNos, int state, QString packBarCode);

    // Reporting to the work-reporting assistant.
    static bool saveTorvikInboundSync(QString orderNo, QList<ReportingPackInfo> packs);
    static bool saveTorvikOutboundSync(QString orderNo, QList<ReportingPackInfo> packs);
    static bool saveTorvikPackingSync(QString orderNo, QList<ReportingPackInfo> packs);

    // Upgrade list and language package.
    static bool getUpgradeList(QList<AutoUpdateInfo> &rows, qint64 timeStamp, QString version, QString folder);
    static bool getPackageUrlByCode(QString path, QString &language);

    static const QString _product_id;
    static const QString _config_dir;
    static const QString _data_dir;
    static const QString _user_dir;

protected:
    static QList<QSharedPointer<PanelRelation>> relationList(const QString &path, const QString &orderNo,
                                                             const QString &packBarCode, bool metal);
    static void addPackageToList(QList<QSharedPointer<PackageInfo>> &list, QJsonObject object);
    // Shared steps of the packing calls that report through an error text argument.
    static bool postWithErrorText(const QString &path, const QByteArray &body, QString &errorText,
                                  const char *failureLine, const char *statusLine);
    static bool reportingSync(const QString &path, const QString &orderNo, const QList<ReportingPackInfo> &packs,
                              bool packing);
    static bool saveOrderInfoToFile(QString orderNo, QStringList fileNames, QStringList ossKeys);
    // Config-independent place of the order-list change cache.
    static QString orderKeyCachePath();
    static QString getLocalMachineInfo();
    static QString EncryptionAES(QString text);
    // Seconds since 1970 in decimal followed by "000".
    static QString timeText();
    // Bookkeeping shared by every successful login.
    static void loginSucceeded();
    // True for a successful reply. A transport failure or a refusal leaves its reason in
    // m_ErrorMsg and a critical line; a reply that is not JSON fails silently.
    static bool acceptLogged(const ServiceReply &reply);
    // [Login] urlKey followed directly by `path`.
    static QString serviceUrl(const QString &urlKey, const QString &path);

    // The platform envelope: clears m_ErrorMsg, needs a ticket, posts `body` as JSON to
    // [Login] urlKey followed by `path` with the ticket in "VelmorMes", and answers true
    // with the reply's "result" when the reply says "success". Any failure leaves a reason
    // in m_ErrorMsg.
    static bool callService(const QString &urlKey, const QString &path, const QByteArray &body,
                            QJsonValue *result = nullptr, QJsonObject *replyObject = nullptr);
    // {"VelmorMes": the ticket}
    static QMap<QByteArray, QByteArray> ticketHeader();
    // A body written by the framework's JSON writer in its indented form.
    static QByteArray indentedJson(const QJsonObject &object);
    static QString notLoggedInText();

    static QString m_UserTicket;
    static QString m_UserID;
    static QString m_UserName;
    static QString m_UserAccount;
    static QString m_userPassword;
    static QString m_OrganName;
    static QString m_ErrorMsg;
    static QString m_Token;
    static QDateTime m_ExpireTime;
    static QDateTime m_LastLoginTime;
    static QString m_ReportingToken;
    static bool m_isCRMAccount;
    static int m_UserLanguage;
};

} // namespace dbg
