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
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

namespace dbg {

// One order of the MES order list.
struct Nivexa_Order_Record
{
    QString shopOrderSubmitTime; // station local time when it came as "yyyy-MM-dd HH:mm:ss"
    int batchId = 0;
    QString batchNo;
    int orderSuit = 0;
    QString breakUserName;
    QString category;
    QString customerAddr;
    QString customerArea;
    QString customerCity;
    QString customerName;
    QString customerPhone;
    QString customerProvince;
    QString diyOrderNo;
    QString id;
    QString material;
    QString orderCode;
    QString orderName;
    QString orderRoomName;
    QString orderState;
    QString orderType;
    QString receiverName;
    QString receiverPhone;
    QString saleBillNo;
    QString shopName;
    QString remark;
};

// One production line of the MES.
struct MES_Prodline_Info
{
    QString id;
    QString proCode;
    QString proName;
    QString proMark;
    QString workshopId;
    QString workshopName;
};

// One planned package of a profile production order.
struct XC_Order_Record
{
    QString id;
    QString packNo;
    QString packTypeName;
    int labelGroup = 0;
    QString packTypeCode;
    QString factoryOrderId;
    QString factoryOrderCode;
    QString productionOrderId;
    QString productionOrderCode;
    QString packCategory;
    QString completeSize;
    QString productName;
    QString series;
    QString colour;
    QString shapeSize;
    int isCustomPackageCount = 0;
    int isPrint = 0;
    int scanStatus = 0;
    QString packingTime;
    QString packerName;
    QString spare; // no reply member fills it
    QString workshopName;
    QString remarks;
    QString splitTime;
    QString organId;
    QString installationPosition;
    QString receivingAddress;
    QString position;
    bool isCanPack = false;
    QString abnormalMsg;
    QString deliveryDate;
    QString planDeliveryDate;
    QString dealerCode;
    QString dealerName;
    QString shopCode;
    QString shopName;
    QString expectPositionCode;
    QString material;
    QString basicMaterial;
    double length = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// Client of the maker's cloud gateway for the MES and the whole-line production service.
// Static only: one gateway login per process, held as a token. Every call blocks in a
// local event loop until its reply or its time-out and leaves its own exchange in
// m_requestMsg, m_responseMsg and m_ErrorMsg.
class VELMOR_CORE_EXPORT KeltraServiceManager
{
    Q_DECLARE_TR_FUNCTIONS(KeltraServiceManager)
public:
    KeltraServiceManager() = delete;

    struct Sorvel_OrdersCloundOpreateLog
    {
        QString creatorUserName;
        QString remarks;
        QString type;
        QString createTime;
    };

    // True when the gateway accepted the login, or a token is already held for `account`.
    static bool KeltraLogin(QString account, QString password);
    static bool IsLogin();
    static QString getToken();
    static QString getRequestMsg();
    static QString getResponseMsg();
    static QString getErrorMsg();
    // [group] key of Config/setting.ini in the base folder; empty when absent. Key first.
    static QString getSetting(QString key, QString group);

    // Orders and records. The two order lists set `total` to 0 first; the other totals are
    // written on success only. Output lists are appended to.
    static QList<Nivexa_Order_Record> getMesOrderPageList(int &total, QDate from, QDate to, int currentPage,
                                                          int pageSize, int searchIndex, QString searchText,
                                                          QList<int> states);
    static QList<QuentaOrderInfo> pageOrderForDelivery(int &total, int currentPage, int pageSize, QDate from,
                                                       QDate to, int searchIndex, QString searchText);
    static bool getOrderLog(QString orderId, int page, int pageSize, int &total,
                            QList<Sorvel_OrdersCloundOpreateLog> &rows);
    static bool getPackRecordList(int &total, QDate from, QDate to, int page, int pageSize, int state,
                                  QString searchNo, QString packerName, QList<QSharedPointer<PackModel>> &packs);
    static bool getProductionLineInfo(QList<MES_Prodline_Info> &lines);
    static bool createTorvikData(QString orderNo);

    // Parts and packs. Lists are appended to; the order header is replaced on success.
    static bool getPart(QString orderNoOrPartNo, QList<QSharedPointer<PartModel>> &parts,
                        QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order);
    static bool getPartByProdID(QString orderNoOrPartNo, QList<QSharedPointer<PartModel>> &parts,
                                QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order,
                                QStringList productionLineIds);
    static bool getPackList(QString &orderNoOrPackNo, QStringList &packStates,
                            QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order);
    // The new pack bar code; empty on failure.
    static QString getPkgBarCode(int qty, QString factoryOrderId, int packSeq);
    static bool getXml(QString orderNo, QStringList &paths);

    // Pack operations. The operator's name sent is the platform login's user name.
    static bool packPart(QList<QSharedPointer<PackPartModel>> &packs, QString orderNo, QString operateUserCode);
    static bool packPartByProdID(QList<QSharedPointer<PackPartModel>> &packs, QString orderNo,
                                 QString operateUserCode, MES_Prodline_Info line);
    static bool packDelete(QStringList &packIds, QString operateUserCode);
    static bool packDelivery(QString deliveryNo, QStringList packIds, QString deliveryDate, QString operateUserCode);
    static bool packStore(QList<QSharedPointer<PackStoreModel>> &records, QString operateUserCode);
    static bool updatePackSeq(QMap<QString, int> &packSeqs, QString operateUserCode);
    static bool updateFactoryOrderPackConfirm(QString orderId);

    // Profile packing. The two reads empty `rows` first, so a failure leaves it empty.
    static bool getDoveZavPackList(QString code, QList<XC_Order_Record> &rows);
    static bool scanPartBarCode(QString code, QList<XC_Order_Record> &rows);
    static bool updatePackageState(QStringList ids, int isPrint, int scanStatus);
    static bool updatePackageTypeCount(QString proOrderId, QMap<QString, int> counts);

    static QString m_token;
    static QString m_userName;
    static QString m_appId;
    static QString m_requestMsg;
    static QString m_responseMsg;
    static QString m_ErrorMsg;

protected:
    // Clears the texts of the last call.
    static void beginCall();
    // False with the not-logged-in text when no token is held.
    static bool needToken();
    // The request road after beginCall: needs the token, posts `body` (none when null) to
    // the gateway address + `path` and answers true with the reply object when it says
    // "success". Any failure leaves its reason in m_ErrorMsg.
    static bool post(const QString &path, const QJsonDocument *body, QJsonObject &reply);
    static bool call(const QString &path, const QJsonObject &body, QJsonObject &reply);
    // getPart and getPartByProdID after beginCall: the request and its answer code.
    static bool partQuery(const QJsonObject &body, QList<QSharedPointer<PartModel>> &parts,
                          QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order);
    // packPart and packPartByProdID after beginCall; `line` null for the plain one.
    static bool sendPacks(const QList<QSharedPointer<PackPartModel>> &packs, const QString &orderNo,
                          const QString &operateUserCode, const MES_Prodline_Info *line);
    static bool readProfileRows(const QString &path, const QString &code, QList<XC_Order_Record> &rows);
};

} // namespace dbg
