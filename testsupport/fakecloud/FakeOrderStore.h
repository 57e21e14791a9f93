#pragma once
// The fake cloud's one store of orders, parts and packs: every route that reads or books
// packs works on it, so the packing, warehouse and order pages see the same packs. Parts
// come from the order's XML, so the part list and the order file never disagree. Packs
// are keyed by their number: a pack sent again replaces itself.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velmor::test {

struct FakePart
{
    QString orderNo;
    QString partID;
    QString id; // the bar code
    QString partName;
    QString cabinetName;
    QString cabinetUid;
    QString roomName;
    QString material;
    QString style; // hardware
    double length = 0;
    double width = 0;
    double thickness = 0;
    // A panel's thickness, a hardware item's height: the size's third figure.
    double height = 0;
    double num = 1;
    int partType = 0; // 0 panel, 1 hardware
};

struct FakePack
{
    QString orderNo;
    QString packID;
    QString packNo;
    int packSeq = 0;
    int packType = 0;
    int packState = 1; // 0 open, 1 packed, 2 in storage, 3 shipped
    int packQty = 0;
    int packConfirm = 0;
    QString packDate;
    QString packUserName;
    QString pkgCategory;
    QString storeArea;
    QString storeDate;
    QString storeUserName;
    QString deliveryID;
    QList<QPair<QString, double>> partItems; // part id, units
    QJsonObject toJson() const;
    // The pack as the store file keeps it: toJson() and the order number.
    static FakePack fromJson(const QJsonObject &object);
};

// A profile pack of a production order, planned by the gateway. It may be printed once
// every profile it holds has been scanned. Packs of a custom-count type all hold the type's
// profiles; the station decides how many there are.
struct FakeProfilePack
{
    QString id;
    QString packNo;
    QString orderCode; // productionOrderCode
    QString orderId;   // productionOrderId
    QString typeCode;
    QString typeName;
    int labelGroup = 0;
    int customCount = 0; // isCustomPackageCount
    int isPrint = 0;
    int scanStatus = 0;
    QString packerName;
    QString packingTime;
    QString productName;
    QString series;
    QString colour;
    QString shapeSize;
    QString completeSize;
    QString packCategory;
    QString workshopName;
    QString remarks;
    QStringList profiles; // bar codes of the profiles it holds
};

// One order file as the file store keeps it: its name, its storage key and its bytes.
struct FakeOrderFile
{
    QString fileName;
    QString ossKey;
    QByteArray content;
};

class FakeOrderStore
{
public:
    // Adds an order: its header (the platform's orderInfo members) and its parts read from
    // the order XML (Cabinet elements, also inside GroupCabinet; Panel and Metal children).
    bool addOrder(const QJsonObject &orderInfo, const QByteArray &xml, QString *error);

    // An order without parts (its header holds the platform's order-list members), or a new
    // header for a known order.
    void putOrder(const QJsonObject &header);
    bool hasOrder(const QString &orderNo) const { return m_orders.contains(orderNo); }
    // The order XML an order was added with; empty when none.
    QByteArray orderXml(const QString &orderNo) const { return m_xml.value(orderNo); }
    QJsonObject orderHeader(const QString &orderNo) const { return m_orders.value(orderNo); }
    // Forgets every order, part and pack.
    void clear();

    // From now on the packs, the profile packs and scanned profiles (and the numbers the next
    // packs get) live in `path` as well:
    // what it holds replaces the packs (a missing file: none kept yet), and every change is
    // written there again, atomically. False with `error` when the file cannot be read.
    bool keepPacksIn(const QString &path, QString *error);

    // The platform's drop-down lists ("orderRoomData", "orderStateData"): code -> text.
    static QMap<int, QString> roomNames();
    static QMap<int, QString> stateNames();
    // Pages of each back end's order list, by order number. They filter on the search texts
    // and states, not on dates, so the demo orders show in whatever range a picker starts with.
    QJsonObject platformOrderPage(const QJsonObject &request) const;   // /api/torvik/getOrder
    QJsonObject gatewayOrderPage(const QJsonObject &request) const;    // /nivexa-webapi/api/torvik/pageOrder
    QJsonObject orderPlatformOrderPage(const QJsonObject &request) const; // /api/kavu/torvik/pageOrder
    // The demo orders' headers: DEMO-0001 (演示客户) and DEMO-0002 (林记家居).
    static QList<QJsonObject> demoOrderHeaders();

    // The part id of a part named by its bar code or part id; empty when none.
    QString partIdOf(const QString &codeOrPartId) const;
    // The order a query names: its number, or a part's bar code or part id; empty when none.
    QString orderOf(const QString &query) const;
    // {"partList", "packList", "orderInfo"} of an order, with each part's packed units. With
    // `wholeParts` (the platform, whose packs hold whole parts) a part in a pack is packed
    // whole, whatever count its pack names.
    QJsonObject partQuery(const QString &orderNo, bool wholeParts = false) const;

    // The order of an order number or of a pack number; empty when none.
    QString orderOfPackQuery(const QString &query) const;
    // {"packList", "orderInfo"} of an order (getPackList).
    QJsonObject packQuery(const QString &orderNo) const;
    // Stores the packs of a packStore body ("storeList": packID or packNo, storeArea,
    // storeDate): state 2 with location and time. Nothing is stored when one is unknown or
    // shipped. Storing a pack again changes only its location and time.
    bool storePacks(const QJsonArray &storeList, const QString &userName, QString *error);
    // Ships the packs (by ID) under an outbound number: state 3. Nothing ships when one is
    // unknown or not in storage; a pack shipped under the same number before counts as done.
    bool deliverPacks(const QString &deliveryNo, const QStringList &packIds, QString *error);
    // The pack of a number; a default pack (empty number) when none.
    FakePack pack(const QString &packNo) const { return m_packs.value(packNo); }
    // The demo packs of DEMO-0002: B01 to B03 packed, B04 in storage.
    static QList<FakePack> demoPacks();

    QString newPackBarCode();
    // Books packs of the platform's packPart body; false with `error` and nothing booked
    // when a pack is unusable.
    bool bookPacks(const QJsonArray &packList, const QString &userName, QString *error);
    // Refuses packs of an order whose packing was confirmed.
    bool deletePacks(const QStringList &packIds, QString *error);
    // The gateway's confirmation that the order of `orderId` is packed: its packs get
    // packConfirm 1 and can no longer be deleted.
    bool confirmPacking(const QString &orderId, QString *error);
    bool renumberPacks(const QMap<QString, int> &packSeqs, QString *error);
    void putPack(const FakePack &pack);

    // The gateway's pack record query (getPackRecordList): {"total", "records"} of every pack
    // whose order or pack number is "searchNO", whose state is "status" (when given), whose
    // packer is "packUserName" (when given) and whose packing day lies in the time range.
    QJsonObject packRecordPage(const QJsonObject &request) const;
    // History for the record query: DEMO-0003-R001 to R235, packed within the last 60 days.
    static QList<FakePack> demoRecordPacks();

    // Profile packing. A pack with an id already stored replaces it.
    void putProfilePack(const FakeProfilePack &pack);
    QList<FakeProfilePack> profilePacks(const QString &orderCode) const;
    FakeProfilePack profilePack(const QString &id) const;
    // getScanData: every pack of the order that `code` names (its number, a pack number or a
    // profile's bar code; a profile counts as scanned). Empty with `error` when none.
    QJsonArray profileOrder(const QString &code, QString *error);
    // scanPartBarCode: the profile counts as scanned; the packs that hold it.
    QJsonArray scanProfile(const QString &barCode, QString *error);
    // updatePackage: nothing changes when an id is unknown.
    bool markProfilePacks(const QStringList &ids, int isPrint, int scanStatus, const QString &packerName,
                          QString *error);
    // updatePackageTypeCount ([{"proOrderId", "packageTypeCode", "count"}]): the type gets
    // that many packs, none printed, each holding the type's profiles. Nothing changes when
    // an entry names no custom-count type of the order or a count below 1.
    bool setProfileTypeCounts(const QJsonArray &entries, QString *error);
    // The gateway's record of a pack, with "isCanPack".
    QJsonObject profileRecord(const FakeProfilePack &pack) const;
    // The demo profile order XC-0001: packs in label group 1 (types A and B), alone (type C)
    // and of the custom-count type D; profiles X101 to X107.
    static QList<FakeProfilePack> demoProfilePacks();
    // The order files of an order (getXml, getProduceFileList); set replaces them all.
    void setOrderFiles(const QString &orderNo, const QList<FakeOrderFile> &files);
    QList<FakeOrderFile> orderFiles(const QString &orderNo) const { return m_files.value(orderNo); }
    // The bytes behind a storage key; false when no order file has it.
    bool fileContent(const QString &ossKey, QByteArray *content) const;
    // The server's data of an order changed: its first file gets a new storage key
    // (same name and bytes). Answers the new key; empty when the order has no file.
    QString changeFileKey(const QString &orderNo);

    // An order's operation log, oldest first: {"createUserName", "logDesc", "createDate"}.
    void setOrderLog(const QString &orderNo, const QList<QJsonObject> &entries) { m_logs.insert(orderNo, entries); }
    // {"recordCount", "result"} of one page (pageIndex from 1, pageSize) of an order's log.
    QJsonObject orderLogPage(const QString &orderNo, int pageIndex, int pageSize) const;

    // The demo order list: `count` orders "VO-26001"... beside the demo orders, in states 2 to 9
    // (the platform's codes) and the three rooms, each with two order files of its own
    // ("VO-26001-1.xml": the template's first top-level element, "-2.xml": the rest).
    void addSampleOrders(int count, const QByteArray &templateXml);

    // The order's packs in ascending packSeq.
    QList<FakePack> packs(const QString &orderNo) const;
    QList<FakePart> parts(const QString &orderNo) const;

private:
    const FakePart *findPart(const QString &partID) const;
    // Writes the kept packs to the store file, when there is one.
    void packsChanged();
    QString m_packsFile;

    QMap<QString, QJsonObject> m_orders;   // order number -> header
    QMap<QString, QByteArray> m_xml;       // order number -> order XML
    QList<FakePart> m_parts;
    QMap<QString, FakePack> m_packs;       // pack number -> pack
    QList<FakeProfilePack> m_profilePacks; // in the gateway's order
    QSet<QString> m_scannedProfiles;
    QMap<QString, QList<FakeOrderFile>> m_files; // order number -> files
    QMap<QString, QList<QJsonObject>> m_logs;    // order number -> log entries
    int m_keyVersion = 1;
    int m_lastBarCode = 0;
    int m_lastPackId = 0;
};

} // namespace velmor::test
