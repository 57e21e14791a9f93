/*
 * Holds orders, their parts, packs, profile packs and files in memory and answers lists, scans and
 * bookings over them as JSON. Order headers are kept once, under the order number, and the page
 * methods rename or trim their fields for each caller. Parts come from addOrder and must be there
 * before bookPacks can name them. Packs are keyed by pack number, so requests that name pack IDs
 * are first translated. Methods that change a list of packs check the whole list before they
 * change anything. Once keepPacksIn has named a file, packsChanged writes packs and counters to
 * it. Refusals write through `error` unchecked, so callers pass a valid pointer.
 */
#include "FakeOrderStore.h"

#include "common/OutsideXml.h"

#include <QDate>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QDateTime>
#include <QDomDocument>
#include <QHash>
#include <QVector>
#include <QXmlStreamReader>

#include <algorithm>

namespace velmor::test {

namespace {

// An order XML cut in two: the first top-level element of its root in one file, the rest in
// the other, each under a copy of the root. Text that is no such XML stays one file.
QList<QByteArray> splitOrderXml(const QByteArray &xml)
{
    QString text;
    QDomDocument doc;
    // The bytes are turned into text first and the DOM parser works on that text; if either step
    // fails, the caller gets its bytes back unchanged as a single file.
    if (!velmor::outsideXmlText(xml, &text, nullptr) || !doc.setContent(text))
        return {xml};
    // Only elements directly under the root are gathered, so comments and loose text between them
    // do not reach the halves.
    const QDomElement root = doc.documentElement();
    QList<QDomElement> children;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        children.append(e);
    // With fewer than two elements one half would be a bare root, so the XML stays whole.
    if (children.size() < 2)
        return {xml};
    QList<QByteArray> halves;
    for (int half = 0; half < 2; ++half) {
        QDomDocument part;
        // Appended before the root element, because an XML declaration has to stand at the top of
        // the file.
        part.appendChild(part.createProcessingInstruction(QStringLiteral("xml"),
                                                          QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        // cloneNode(false) copies the root's tag and attributes without its children. A DOM node
        // belongs to one document, so importNode makes a copy that `part` owns before it is
        // appended.
        QDomElement top = part.importNode(root.cloneNode(false), true).toElement();
        part.appendChild(top);
        // With three children the first half runs i = 0 only and the second runs i = 1 and 2, so
        // no child is lost or written twice.
        for (int i = half == 0 ? 0 : 1; i < (half == 0 ? 1 : children.size()); ++i)
            top.appendChild(part.importNode(children.at(i), true));
        halves.append(part.toByteArray(2));
    }
    return halves;
}

// The request's text under `key` is found inside the order's `field` (an absent or empty one matches).
bool matches(const QJsonObject &request, const char *key, const QJsonObject &order, const char *field)
{
    // Reads as empty, and so as no filter, when the request holds a number instead of text. The
    // comparison is case-sensitive: "0001" finds "DEMO-0001", "demo" does not.
    const QString wanted = request.value(QLatin1String(key)).toString();
    return wanted.isEmpty() || order.value(QLatin1String(field)).toString().contains(wanted);
}

// Rows [(page-1)*size, page*size) of `all`.
QJsonArray page(const QList<QJsonObject> &all, const QJsonObject &request, const char *pageKey)
{
    // Pages count from 1: index 2 with size 3 gives rows 3, 4 and 5, and a page past the end gives
    // an empty array.
    const int index = request.value(QLatin1String(pageKey)).toInt();
    const int size = request.value(QLatin1String("pageSize")).toInt();
    QJsonArray rows;
    // A missing index or size reads as 0 and ends here; without this check page 0 would start at a
    // negative row.
    if (index < 1 || size < 1)
        return rows;
    for (int i = (index - 1) * size; i < all.size() && i < index * size; ++i)
        rows.append(all.at(i));
    return rows;
}

// The gateway's production state of an order: stored orders are "warehouse", shipped ones "delivery".
QString gatewayStatus(int orderState)
{
    if (orderState == 5)
        return QStringLiteral("delivery");
    if (orderState == 4)
        return QStringLiteral("warehouse");
    // The states without a gateway name of their own, 6 to 9 included, also count as production.
    return QStringLiteral("production");
}

// Gives an empty string for a missing key and for a value that is not text, so numeric fields such
// as orderState are read with toInt instead.
QString field(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

} // namespace

// Serves both the replies and the store file, so a renamed key changes both. The order number is
// not among the keys: packsChanged and packRecordPage add it themselves, under different names.
// pkgCategory goes out as "diyPackType".
QJsonObject FakePack::toJson() const
{
    QJsonArray items;
    for (const auto &item : partItems)
        items.append(QJsonObject{{"partID", item.first}, {"partNum", item.second}});
    return QJsonObject{{"packID", packID},         {"packNo", packNo},         {"packSeq", packSeq},
                       {"packType", packType},     {"packState", packState},   {"packQty", packQty},
                       {"packConfirm", packConfirm}, {"packDate", packDate},  {"packUserName", packUserName},
                       {"diyPackType", pkgCategory}, {"storeArea", storeArea}, {"storeDate", storeDate},
                       {"storeUserName", storeUserName}, {"deliveryID", deliveryID}, {"partItems", items}};
}

// Reads back what toJson wrote, plus the "orderNo" that packsChanged adds. Absent keys become
// empty text or 0, so a partial object still gives a pack; the caller decides whether it is
// usable.
FakePack FakePack::fromJson(const QJsonObject &o)
{
    FakePack pack;
    pack.orderNo = o.value("orderNo").toString();
    pack.packID = o.value("packID").toString();
    pack.packNo = o.value("packNo").toString();
    pack.packSeq = o.value("packSeq").toInt();
    pack.packType = o.value("packType").toInt();
    pack.packState = o.value("packState").toInt();
    pack.packQty = o.value("packQty").toInt();
    pack.packConfirm = o.value("packConfirm").toInt();
    pack.packDate = o.value("packDate").toString();
    pack.packUserName = o.value("packUserName").toString();
    pack.pkgCategory = o.value("diyPackType").toString();
    pack.storeArea = o.value("storeArea").toString();
    pack.storeDate = o.value("storeDate").toString();
    pack.storeUserName = o.value("storeUserName").toString();
    pack.deliveryID = o.value("deliveryID").toString();
    // Order is kept, and partNum is read as a double, so part quantities need not be whole
    // numbers.
    for (const QJsonValue &item : o.value("partItems").toArray())
        pack.partItems.append({item.toObject().value("partID").toString(), item.toObject().value("partNum").toDouble()});
    return pack;
}

namespace {

// A profile pack as the store file keeps it.
QJsonObject profilePackJson(const FakeProfilePack &p)
{
    // Its keys have to match those in profilePackFromJson: one written here and not read there
    // would be lost on the next start.
    return QJsonObject{{"id", p.id}, {"packNo", p.packNo}, {"orderCode", p.orderCode}, {"orderId", p.orderId},
                       {"typeCode", p.typeCode}, {"typeName", p.typeName}, {"labelGroup", p.labelGroup},
                       {"customCount", p.customCount}, {"isPrint", p.isPrint}, {"scanStatus", p.scanStatus},
                       {"packerName", p.packerName}, {"packingTime", p.packingTime}, {"productName", p.productName},
                       {"series", p.series}, {"colour", p.colour}, {"shapeSize", p.shapeSize},
                       {"completeSize", p.completeSize}, {"packCategory", p.packCategory},
                       {"workshopName", p.workshopName}, {"remarks", p.remarks},
                       {"profiles", QJsonArray::fromStringList(p.profiles)}};
}

// The inverse of profilePackJson. Missing keys give empty text or 0, and keepPacksIn drops a pack
// that comes back without an id.
FakeProfilePack profilePackFromJson(const QJsonObject &o)
{
    FakeProfilePack p;
    // Short readers for text (`t`) and whole numbers (`n`), which keep the list below to one line
    // a field.
    const auto t = [&o](const char *key) { return o.value(QLatin1String(key)).toString(); };
    const auto n = [&o](const char *key) { return o.value(QLatin1String(key)).toInt(); };
    p.id = t("id");
    p.packNo = t("packNo");
    p.orderCode = t("orderCode");
    p.orderId = t("orderId");
    p.typeCode = t("typeCode");
    p.typeName = t("typeName");
    p.labelGroup = n("labelGroup");
    p.customCount = n("customCount");
    p.isPrint = n("isPrint");
    p.scanStatus = n("scanStatus");
    p.packerName = t("packerName");
    p.packingTime = t("packingTime");
    p.productName = t("productName");
    p.series = t("series");
    p.colour = t("colour");
    p.shapeSize = t("shapeSize");
    p.completeSize = t("completeSize");
    p.packCategory = t("packCategory");
    p.workshopName = t("workshopName");
    p.remarks = t("remarks");
    for (const QJsonValue &v : o.value(QLatin1String("profiles")).toArray())
        p.profiles.append(v.toString());
    return p;
}

} // namespace

// Ties the store to a file. If the file exists, its packs replace those in memory; if not, the
// present packs are written as its first content. On a refusal neither the packs nor the file name
// in use change.
bool FakeOrderStore::keepPacksIn(const QString &path, QString *error)
{
    QFile file(path);
    if (file.exists()) {
        QJsonParseError parseError;
        // A file that cannot be opened gives an empty document, so it fails the same check below
        // as one with broken JSON.
        const QJsonDocument doc =
            file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &parseError) : QJsonDocument();
        if (!doc.isObject() || !doc.object().value("packs").isArray()) {
            *error = QStringLiteral("the pack store %1 cannot be read").arg(path);
            return false;
        }
        const QJsonObject root = doc.object();
        // Cleared only after the check above has passed, so an unreadable file costs no packs.
        m_packs.clear();
        for (const QJsonValue &v : root.value("packs").toArray()) {
            // Packs are keyed by number, so an entry without one has no place in the map and is
            // skipped.
            const FakePack pack = FakePack::fromJson(v.toObject());
            if (!pack.packNo.isEmpty())
                m_packs.insert(pack.packNo, pack);
        }
        // A store file from before profile packs were kept leaves the seeded ones.
        if (root.value("profilePacks").isArray()) {
            m_profilePacks.clear();
            for (const QJsonValue &v : root.value("profilePacks").toArray()) {
                const FakeProfilePack pack = profilePackFromJson(v.toObject());
                if (!pack.id.isEmpty())
                    m_profilePacks.append(pack);
            }
            // Scan marks belong to the profile packs just read and are replaced along with them;
            // isCanPack in the records depends on both.
            m_scannedProfiles.clear();
            for (const QJsonValue &v : root.value("scannedProfiles").toArray())
                m_scannedProfiles.insert(v.toString());
        }
        // The higher count wins, so numbers already handed out are not given again: with 3 in
        // memory and 10 in the file, the next bar code is PK000011.
        m_lastBarCode = qMax(m_lastBarCode, root.value("lastBarCode").toInt());
        m_lastPackId = qMax(m_lastPackId, root.value("lastPackId").toInt());
    }
    // Set after loading, so that the write below goes to the new file and already holds what was
    // read from it.
    m_packsFile = path;
    packsChanged();
    return true;
}

// Rewrites the whole store file from memory, and does nothing until keepPacksIn has set a path.
// Methods that change packs, scan marks or counters call it once their change is complete. Orders,
// parts and order files are not written, so they have to be added again at each start.
void FakeOrderStore::packsChanged()
{
    if (m_packsFile.isEmpty())
        return;
    QJsonArray packs;
    for (const FakePack &pack : qAsConst(m_packs)) {
        QJsonObject o = pack.toJson();
        // toJson leaves the order number out, and without it a reloaded pack would belong to no
        // order.
        o.insert("orderNo", pack.orderNo);
        packs.append(o);
    }
    QJsonArray profilePacks;
    for (const FakeProfilePack &pack : qAsConst(m_profilePacks))
        profilePacks.append(profilePackJson(pack));
    // A set has no fixed order; sorting makes the same marks give the same file text.
    QStringList scanned = m_scannedProfiles.values();
    scanned.sort();
    const QJsonObject root{{"packs", packs},
                           {"profilePacks", profilePacks},
                           {"scannedProfiles", QJsonArray::fromStringList(scanned)},
                           {"lastBarCode", m_lastBarCode},
                           {"lastPackId", m_lastPackId}};
    // QSaveFile writes to a temporary file and replaces the real one in commit(), so a failed
    // write leaves the previous file whole. A failure is only logged: the change stays in memory
    // and the caller still succeeds.
    QSaveFile file(m_packsFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) < 0
        || !file.commit())
        qWarning().noquote() << "VelmorFakeCloud: the pack store" << m_packsFile << "was not written:" << file.errorString();
}

// Reads the order's parts from its XML and stores header, XML and parts together. They are
// gathered in a local list first, so XML that breaks off half way leaves the store as it was.
bool FakeOrderStore::addOrder(const QJsonObject &orderInfo, const QByteArray &xml, QString *error)
{
    const QString orderNo = orderInfo.value("orderNo").toString();
    QList<FakePart> parts;
    QXmlStreamReader reader;
    velmor::addXmlData(reader, xml);
    // These carry over from the last Cabinet element seen, since the Panel and Metal elements
    // after it do not name their cabinet themselves.
    QString cabinetName, cabinetUid, roomName;
    // An absent attribute gives 0 here and an empty string in `text` below. Both read the reader's
    // current start element, so they must be called before the next readNext().
    auto number = [&reader](const char *name) { return reader.attributes().value(QLatin1String(name)).toDouble(); };
    auto text = [&reader](const char *name) { return reader.attributes().value(QLatin1String(name)).toString(); };
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("Cabinet")) {
            cabinetName = text("Name");
            cabinetUid = text("Uid");
            roomName = text("RoomName");
        } else if (reader.name() == QLatin1String("Panel") || reader.name() == QLatin1String("Metal")) {
            FakePart part;
            part.orderNo = orderNo;
            part.cabinetName = cabinetName;
            part.cabinetUid = cabinetUid;
            part.roomName = roomName;
            part.partName = text("Name");
            part.length = number("Length");
            part.width = number("Width");
            part.thickness = number("Thickness");
            part.material = text("Material");
            // The two kinds spell their attributes differently: "ID" and "panelID" against "Id"
            // and "metalID". XML names are case-sensitive, so the spellings cannot be swapped.
            if (reader.name() == QLatin1String("Panel")) {
                part.id = text("ID");
                part.partID = text("panelID");
                // A missing, unreadable or zero Num counts as one piece; 2.5 stays 2.5.
                part.num = qMax(1.0, number("Num"));
                // A panel's height is taken from its thickness, while a Metal element brings a
                // Height of its own.
                part.height = part.thickness;
            } else {
                part.id = text("Id");
                part.partID = text("metalID");
                part.style = text("Style");
                part.height = number("Height");
                part.partType = 1;
                part.num = qMax(1.0, number("Num"));
            }
            parts.append(part);
        }
    }
    // atEnd() is also true after a parse error, so the loop alone does not tell a finished
    // document from a broken one.
    if (reader.hasError()) {
        *error = reader.errorString();
        return false;
    }
    m_orders.insert(orderNo, orderInfo);
    m_xml.insert(orderNo, xml);
    m_parts.append(parts);
    return true;
}

// Adds an order by its header alone, or replaces the header of a known number. Parts, XML and
// files stored under that number are not touched.
void FakeOrderStore::putOrder(const QJsonObject &header)
{
    m_orders.insert(header.value("orderNo").toString(), header);
}

// The counters are not reset, so bar codes and pack IDs go on from the last one. The final call
// writes the emptied pack lists to the store file as well.
void FakeOrderStore::clear()
{
    m_orders.clear();
    m_xml.clear();
    m_parts.clear();
    m_packs.clear();
    m_profilePacks.clear();
    m_scannedProfiles.clear();
    m_files.clear();
    m_logs.clear();
    packsChanged();
}

// Keyed by the header's orderRoom; a code that is not listed gives an empty name in
// gatewayOrderPage.
QMap<int, QString> FakeOrderStore::roomNames()
{
    return {{1, QStringLiteral("厨房")}, {2, QStringLiteral("主卧")}, {3, QStringLiteral("客厅")}};
}

QMap<int, QString> FakeOrderStore::stateNames()
{
    // The platform's state codes, as the order page's state filter asks for them.
    return {{1, QStringLiteral("已下单")}, {2, QStringLiteral("已拆单")}, {3, QStringLiteral("生产中")},
            {4, QStringLiteral("已入库")}, {5, QStringLiteral("已发货")}, {6, QStringLiteral("已安装")},
            {7, QStringLiteral("已完成")}, {8, QStringLiteral("已关闭")}, {9, QStringLiteral("已包装")}};
}

// Filters the orders and returns one page of headers under their stored names. recordCount is the
// number of matches over all pages, not the rows returned.
QJsonObject FakeOrderStore::platformOrderPage(const QJsonObject &request) const
{
    // An empty or absent list lets orders of each state through.
    QList<int> states;
    for (const QJsonValue &s : request.value(QLatin1String("orderStates")).toArray())
        states.append(s.toInt());
    // Request and header share these names, so one key serves both sides of matches(). An order
    // must pass all six.
    static const char *const keys[] = {"orderNo", "saleBillNo", "diyOrderNo", "orderName", "customerName", "batchNo"};
    QList<QJsonObject> found;
    for (const QJsonObject &o : m_orders) {
        if (!std::all_of(std::begin(keys), std::end(keys), [&](const char *k) { return matches(request, k, o, k); }))
            continue;
        if (!states.isEmpty() && !states.contains(o.value("orderState").toInt()))
            continue;
        // Works on a copy: the stored header keeps its orderId, which confirmPacking searches by.
        QJsonObject row = o;
        row.remove("orderId");
        row.remove("suitCount");
        found.append(row);
    }
    return QJsonObject{{"recordCount", found.size()}, {"result", page(found, request, "pageIndex")}};
}

// The same orders in the gateway's terms: "orderCode" filters the order number, the page number
// comes as "currentPage", and the consignee is sent as the receiver.
QJsonObject FakeOrderStore::gatewayOrderPage(const QJsonObject &request) const
{
    const QString status = request.value(QLatin1String("orderStatus")).toString();
    QList<QJsonObject> found;
    for (const QJsonObject &o : m_orders) {
        if (!matches(request, "orderCode", o, "orderNo") || !matches(request, "orderName", o, "orderName")
            || !matches(request, "batchNo", o, "batchNo") || !matches(request, "saleBillNo", o, "saleBillNo")
            || !matches(request, "diyOrderNo", o, "diyOrderNo") || !matches(request, "customerName", o, "customerName"))
            continue;
        const int state = o.value("orderState").toInt();
        // The request names a state in the gateway's words, so the stored code is translated
        // before comparing: "warehouse" finds orders with code 4.
        if (!status.isEmpty() && status != gatewayStatus(state))
            continue;
        // The id is built from the order number, for example "ID-DEMO-0001", so it stays the same
        // from call to call. Room and state go out as names rather than codes.
        found.append(QJsonObject{{"id", QStringLiteral("ID-") + field(o, "orderNo")},
                                 {"orderCode", field(o, "orderNo")},
                                 {"orderName", field(o, "orderName")},
                                 {"batchNo", field(o, "batchNo")},
                                 {"saleBillNo", field(o, "saleBillNo")},
                                 {"diyOrderNo", field(o, "diyOrderNo")},
                                 {"customerName", field(o, "customerName")},
                                 {"customerPhone", field(o, "customerPhone")},
                                 {"customerAddr", field(o, "customerAddr")},
                                 {"receiverName", field(o, "consigneeName")},
                                 {"receiverPhone", field(o, "consigneePhone")},
                                 {"orderRoomName", roomNames().value(o.value("orderRoom").toInt())},
                                 {"orderState", stateNames().value(state)},
                                 {"orderType", field(o, "orderType")},
                                 {"remark", field(o, "orderDesc")},
                                 {"shopOrderSubmitTime", field(o, "submitDate")}});
    }
    // The gateway writes its count as text.
    return QJsonObject{{"total", QString::number(found.size())}, {"orderList", page(found, request, "currentPage")}};
}

// The filters here carry a "like" prefix and there is none for the state. The consignee is sent as
// the contact, this time with the address too.
QJsonObject FakeOrderStore::orderPlatformOrderPage(const QJsonObject &request) const
{
    QList<QJsonObject> found;
    for (const QJsonObject &o : m_orders) {
        if (!matches(request, "likeOrderNo", o, "orderNo") || !matches(request, "likeBatchNo", o, "batchNo")
            || !matches(request, "likeOrderName", o, "orderName") || !matches(request, "likeDiyOrderNo", o, "diyOrderNo")
            || !matches(request, "likeCustomerName", o, "customerName"))
            continue;
        found.append(QJsonObject{{"orderNo", field(o, "orderNo")},
                                 {"orderName", field(o, "orderName")},
                                 {"createDate", field(o, "submitDate")},
                                 {"diyOrderNo", field(o, "diyOrderNo")},
                                 {"batchNo", field(o, "batchNo")},
                                 {"orderType", field(o, "orderType")},
                                 {"customerName", field(o, "customerName")},
                                 {"customerMobile", field(o, "customerPhone")},
                                 {"customerAddress", field(o, "customerAddr")},
                                 {"contactName", field(o, "consigneeName")},
                                 {"contactInfo", field(o, "consigneePhone")},
                                 {"contactAddress", field(o, "consigneeAddr")},
                                 {"remark", field(o, "orderDesc")}});
    }
    return QJsonObject{{"recordCount", found.size()}, {"result", page(found, request, "pageIndex")}};
}

// Headers only; parts, packs and files are added separately. orderRoom and orderState are codes
// from roomNames and stateNames, so the first order reads 厨房 and 生产中. The second has code 4, which
// the gateway list reports as "warehouse".
QList<QJsonObject> FakeOrderStore::demoOrderHeaders()
{
    const QJsonObject one{{"orderNo", "DEMO-0001"},
                          {"orderName", QStringLiteral("演示订单")},
                          {"orderState", 3},
                          {"orderType", QStringLiteral("标准")},
                          {"orderRoom", 1},
                          {"customerName", QStringLiteral("演示客户")},
                          {"customerPhone", ""},
                          {"customerAddr", ""},
                          {"consigneeName", QStringLiteral("演示客户")},
                          {"consigneePhone", ""},
                          {"consigneeAddr", ""},
                          {"diyOrderNo", "DIY-0001"},
                          {"saleBillNo", "SB-0001"},
                          {"batchNo", "B-0001"},
                          {"submitDate", "2026-01-05 09:30:00"},
                          {"orderDesc", QStringLiteral("Velmor 演示订单")}};
    const QJsonObject two{{"orderNo", "DEMO-0002"},
                          {"orderName", QStringLiteral("演示订单二")},
                          {"orderState", 4},
                          {"orderType", QStringLiteral("标准")},
                          {"orderRoom", 2},
                          {"customerName", QStringLiteral("林记家居")},
                          {"customerPhone", "021-5550002"},
                          {"customerAddr", QStringLiteral("上海市演示路 2 号")},
                          {"consigneeName", QStringLiteral("林先生")},
                          {"consigneePhone", "13800000002"},
                          {"consigneeAddr", QStringLiteral("上海市演示路 2 号")},
                          {"diyOrderNo", "DIY-0002"},
                          {"saleBillNo", "SB-0002"},
                          {"batchNo", "B-0002"},
                          {"submitDate", "2026-01-12 14:00:00"},
                          {"orderDesc", QStringLiteral("Velmor 演示订单（已包装）")}};
    return {one, two};
}

// Replaces the order's whole file list; it does not add to it.
void FakeOrderStore::setOrderFiles(const QString &orderNo, const QList<FakeOrderFile> &files)
{
    m_files.insert(orderNo, files);
}

// A key names a file without its order, so the lists of all orders are searched and the first hit
// wins. `content` is left as it was when nothing is found.
bool FakeOrderStore::fileContent(const QString &ossKey, QByteArray *content) const
{
    for (const QList<FakeOrderFile> &files : m_files) {
        for (const FakeOrderFile &file : files) {
            if (file.ossKey == ossKey) {
                *content = file.content;
                return true;
            }
        }
    }
    return false;
}

// Moves the order's first file to a new key and returns it, or an empty string if the order has no
// files. fileContent no longer finds the file under the old key, as when a client holds an
// outdated list.
QString FakeOrderStore::changeFileKey(const QString &orderNo)
{
    auto found = m_files.find(orderNo);
    if (found == m_files.end() || found->isEmpty())
        return QString();
    FakeOrderFile &first = found->first();
    // Only the part after the last "/" is kept, so prefixes do not pile up: "sample/a.xml" becomes
    // "v1/a.xml" and next "v2/a.xml". The counter is shared by all orders.
    first.ossKey = QStringLiteral("v%1/%2").arg(++m_keyVersion).arg(first.ossKey.section(QLatin1Char('/'), -1));
    return first.ossKey;
}

// Packs its arguments into a small request object so that page() can cut the rows. An unknown
// order gives a count of 0 and no rows.
QJsonObject FakeOrderStore::orderLogPage(const QString &orderNo, int pageIndex, int pageSize) const
{
    const QList<QJsonObject> all = m_logs.value(orderNo);
    return QJsonObject{{"recordCount", all.size()},
                       {"result", page(all, QJsonObject{{"pageIndex", pageIndex}, {"pageSize", pageSize}}, "pageIndex")}};
}

// Makes numbered orders whose values follow from `i` alone, so a second call with the same count
// replaces them with equal ones. They get headers and files but no parts, so partQuery on them
// returns an empty part list.
void FakeOrderStore::addSampleOrders(int count, const QByteArray &templateXml)
{
    static const char *const customers[] = {"张氏家居", "李记木业", "王府装饰", "陈家整装", "赵氏定制"};
    for (int i = 1; i <= count; ++i) {
        const QString orderNo = QStringLiteral("VO-26%1").arg(i, 3, 10, QLatin1Char('0'));
        // Steps through the codes so that each state filter has something to find: order 1 has
        // state 2, order 8 has 9, and order 9 starts again at 2.
        const int state = 2 + (i - 1) % 8; // 2 .. 9
        putOrder(QJsonObject{{"orderNo", orderNo},
                             {"orderName", QStringLiteral("样板订单%1").arg(i)},
                             {"orderState", state},
                             {"orderType", QStringLiteral("标准")},
                             {"orderRoom", 1 + (i - 1) % 3},
                             {"customerName", QString::fromUtf8(customers[(i - 1) % 5])},
                             {"customerPhone", QStringLiteral("021-555%1").arg(i, 4, 10, QLatin1Char('0'))},
                             {"customerAddr", QStringLiteral("上海市样板路 %1 号").arg(i)},
                             {"consigneeName", QString::fromUtf8(customers[(i - 1) % 5])},
                             {"consigneePhone", ""},
                             {"consigneeAddr", ""},
                             {"diyOrderNo", QStringLiteral("DIY-26%1").arg(i, 3, 10, QLatin1Char('0'))},
                             {"saleBillNo", QStringLiteral("SB-26%1").arg(i, 3, 10, QLatin1Char('0'))},
                             {"batchNo", QStringLiteral("B-26%1").arg((i + 4) / 5, 2, 10, QLatin1Char('0'))},
                             {"submitDate", QStringLiteral("2026-02-%1 10:00:00").arg(1 + (i - 1) % 28, 2, 10, QLatin1Char('0'))},
                             {"orderDesc", QStringLiteral("样板订单")}});
        // Each order works on its own copy with its own number inside, so a downloaded file agrees
        // with the order it was listed under.
        QByteArray xml = templateXml;
        xml.replace("DEMO-0001", orderNo.toUtf8());
        QList<FakeOrderFile> files;
        const QList<QByteArray> parts = splitOrderXml(xml);
        // Order VO-26001 gets "VO-26001-1.xml" and "VO-26001-2.xml", or only the first if the
        // template could not be split.
        for (int p = 0; p < parts.size(); ++p) {
            const QString name = QStringLiteral("%1-%2.xml").arg(orderNo).arg(p + 1);
            files.append({name, QStringLiteral("sample/") + name, parts.at(p)});
        }
        setOrderFiles(orderNo, files);
    }
}

// Finds the order for a scanned or typed text. An order number wins over a part code; a part
// matches by either of its two codes, and the first one in the list decides. Empty when nothing
// matches.
QString FakeOrderStore::orderOf(const QString &query) const
{
    if (m_orders.contains(query))
        return query;
    for (const FakePart &part : m_parts)
        if (part.id == query || part.partID == query)
            return part.orderNo;
    return QString();
}

// Two separate passes, so that a text which is one part's partID and another part's id always
// resolves to the partID, whichever part comes first in the list.
QString FakeOrderStore::partIdOf(const QString &codeOrPartId) const
{
    for (const FakePart &part : m_parts)
        if (part.partID == codeOrPartId)
            return part.partID;
    for (const FakePart &part : m_parts)
        if (part.id == codeOrPartId)
            return part.partID;
    return QString();
}

// Builds an order's parts with their packed quantities, its packs and its header. An unknown order
// gives empty lists and an empty header rather than an error. With `wholeParts`, a part found in
// at least one pack counts as fully packed.
QJsonObject FakeOrderStore::partQuery(const QString &orderNo, bool wholeParts) const
{
    // Has to stay alive and unchanged to the end of the method, because itemsOf holds pointers to
    // its packs.
    const QList<FakePack> orderPacks = packs(orderNo);
    // Part ID -> its items in pack order: one pass over the packs, whatever the order's size.
    QHash<QString, QVector<QPair<const FakePack *, double>>> itemsOf;
    for (const FakePack &pack : orderPacks)
        for (const auto &item : pack.partItems)
            itemsOf[item.first].append({&pack, item.second});
    QJsonArray partList;
    for (const FakePart &part : m_parts) {
        if (part.orderNo != orderNo)
            continue;
        // For a part of 3 pieces with 1 in pack one and 1 in pack two, packed is 2, isPack is
        // false and packID names pack two. With `wholeParts`, packed becomes 3 and isPack true.
        // packItems keeps the real quantities either way.
        double packed = 0;
        QString lastPack;
        QJsonArray packItems;
        for (const auto &item : itemsOf.value(part.partID)) {
            packed += item.second;
            lastPack = item.first->packID;
            packItems.append(QJsonObject{{"packID", item.first->packID}, {"partNum", item.second}});
        }
        if (wholeParts && !lastPack.isEmpty())
            packed = part.num;
        partList.append(QJsonObject{{"orderNo", part.orderNo},       {"partID", part.partID},
                                    {"id", part.id},                 {"partName", part.partName},
                                    {"cabinetName", part.cabinetName}, {"cabinetUid", part.cabinetUid},
                                    {"roomName", part.roomName},     {"material", part.material},
                                    {"partLength", part.length},     {"partWidth", part.width},
                                    {"thickness", part.thickness},   {"partHeight", part.height},
                                    {"num", part.num},
                                    {"packedNum", packed},           {"partType", part.partType},
                                    {"isPack", packed >= part.num},  {"packID", lastPack},
                                    {"isCanPack", true},             {"packItems", packItems},
                                    {"style", part.style}});
    }
    QJsonArray packList;
    for (const FakePack &pack : orderPacks)
        packList.append(pack.toJson());
    return QJsonObject{{"partList", partList}, {"packList", packList}, {"orderInfo", m_orders.value(orderNo)}};
}

// Accepts an order number or a pack number, not a pack ID. An unknown text falls through to a
// default pack and so to its empty order number.
QString FakeOrderStore::orderOfPackQuery(const QString &query) const
{
    if (m_orders.contains(query))
        return query;
    return m_packs.value(query).orderNo;
}

QJsonObject FakeOrderStore::packQuery(const QString &orderNo) const
{
    QJsonArray packList;
    for (const FakePack &pack : packs(orderNo))
        packList.append(pack.toJson());
    return QJsonObject{{"packList", packList}, {"orderInfo", m_orders.value(orderNo)}};
}

// Puts packs into the warehouse. The first loop checks each entry and notes its pack number, the
// second writes, so one refused entry leaves all packs unchanged. A pack already stored passes and
// takes the new area and date.
bool FakeOrderStore::storePacks(const QJsonArray &storeList, const QString &userName, QString *error)
{
    QStringList numbers;
    for (const QJsonValue &v : storeList) {
        const QJsonObject o = v.toObject();
        const QString id = o.value("packID").toString();
        // The pack ID decides when it is given; the pack number is used only if the ID is empty,
        // so a wrong ID is not rescued by a correct number.
        auto it = std::find_if(m_packs.cbegin(), m_packs.cend(), [&](const FakePack &p) {
            return (!id.isEmpty() && p.packID == id) || (id.isEmpty() && p.packNo == o.value("packNo").toString());
        });
        if (it == m_packs.cend()) {
            *error = QStringLiteral("包件不存在：%1").arg(id.isEmpty() ? o.value("packNo").toString() : id);
            return false;
        }
        if (it->packState == 3) {
            *error = QStringLiteral("包件%1已发货，不能入库").arg(it->packNo);
            return false;
        }
        if (it->packConfirm == 1) {
            *error = QStringLiteral("订单已完成包装，包件不能删除：%1").arg(it->packNo);
            return false;
        }
        numbers.append(it->packNo);
    }
    // numbers and storeList run in step, because the loop above adds exactly one number per entry
    // or returns.
    for (int i = 0; i < numbers.size(); ++i) {
        const QJsonObject o = storeList.at(i).toObject();
        // The number is known to exist from the check, which matters because operator[] would
        // otherwise create an empty pack.
        FakePack &pack = m_packs[numbers.at(i)];
        pack.packState = 2;
        pack.storeArea = o.value("storeArea").toString();
        pack.storeDate = o.value("storeDate").toString();
        pack.storeUserName = userName;
    }
    packsChanged();
    return true;
}

// Ships stored packs under a delivery number, moving packState from 2 to 3. As in storePacks, all
// IDs are checked before the first change.
bool FakeOrderStore::deliverPacks(const QString &deliveryNo, const QStringList &packIds, QString *error)
{
    QStringList numbers;
    for (const QString &id : packIds) {
        auto it = std::find_if(m_packs.cbegin(), m_packs.cend(), [&id](const FakePack &p) { return p.packID == id; });
        if (it == m_packs.cend()) {
            *error = QStringLiteral("包件不存在：%1").arg(id);
            return false;
        }
        // Makes a repeated request succeed: a pack already shipped under this same delivery number
        // passes again, one shipped under another number is refused.
        const bool shippedHere = it->packState == 3 && it->deliveryID == deliveryNo;
        if (it->packState != 2 && !shippedHere) {
            *error = QStringLiteral("包件%1未入库，不能出库").arg(it->packNo);
            return false;
        }
        numbers.append(it->packNo);
    }
    for (const QString &number : numbers) {
        m_packs[number].packState = 3;
        m_packs[number].deliveryID = deliveryNo;
    }
    packsChanged();
    return true;
}

// Four packs of DEMO-0002 in two states: the first three are packed (1) and have to be stored
// before they can ship, the fourth is already stored (2) and can be delivered at once.
QList<FakePack> FakeOrderStore::demoPacks()
{
    QList<FakePack> list;
    for (int n = 1; n <= 4; ++n) {
        FakePack pack;
        pack.orderNo = QStringLiteral("DEMO-0002");
        pack.packNo = QStringLiteral("DEMO-0002-B%1").arg(n, 2, 10, QLatin1Char('0'));
        pack.packID = QStringLiteral("DEMO-0002-P%1").arg(n, 2, 10, QLatin1Char('0'));
        pack.packSeq = n;
        pack.packType = n == 3 ? 1 : 2; // B03 holds the hardware
        pack.pkgCategory = n == 3 ? QStringLiteral("五金") : QStringLiteral("板件");
        pack.packState = n == 4 ? 2 : 1;
        pack.packDate = QStringLiteral("2026-01-12 15:%1:00").arg(n * 10);
        pack.packUserName = QStringLiteral("演示用户");
        // Pack n holds n + 1 parts, so the four packs have 2, 3, 4 and 5, and packQty follows from
        // the list.
        for (int part = 1; part <= n + 1; ++part)
            pack.partItems.append({QStringLiteral("D2-%1-%2").arg(n).arg(part), 1});
        pack.packQty = pack.partItems.size();
        if (n == 4) {
            pack.storeArea = QStringLiteral("A区01-001");
            pack.storeDate = QStringLiteral("2026-01-13 09:00:00");
            pack.storeUserName = QStringLiteral("演示用户");
        }
        list.append(pack);
    }
    return list;
}

// Counts up and pads to six digits: PK000001, PK000002. The counter is saved at once, before a
// pack uses the code, so a restart does not hand the same code out again.
QString FakeOrderStore::newPackBarCode()
{
    const QString code = QStringLiteral("PK%1").arg(++m_lastBarCode, 6, 10, QLatin1Char('0'));
    packsChanged();
    return code;
}

// Searches the parts of all orders. The pointer leads into m_parts, so it must not be kept across
// a call that changes that list. Null means the part is unknown.
const FakePart *FakeOrderStore::findPart(const QString &partID) const
{
    for (const FakePart &part : m_parts)
        if (part.partID == partID)
            return &part;
    return nullptr;
}

// Books new packs, or books known numbers again, from the station's list. The packs are built in
// `booked` first; a missing number, an unknown part or an empty pack refuses the whole list with
// nothing stored.
bool FakeOrderStore::bookPacks(const QJsonArray &packList, const QString &userName, QString *error)
{
    QList<FakePack> booked;
    for (const QJsonValue &v : packList) {
        const QJsonObject o = v.toObject();
        FakePack pack;
        pack.packNo = o.value("packNo").toString();
        if (pack.packNo.isEmpty()) {
            *error = QStringLiteral("包条码不能为空");
            return false;
        }
        pack.packType = o.value("packType").toInt();
        pack.pkgCategory = o.value("pkgCategory").toString();
        pack.packDate = o.value("packDate").toString();
        pack.packQty = o.value("packQty").toInt();
        // The detour through text accepts both the number 3 and the string "3"; toInt() on a JSON
        // string would give 0. partNum below is read the same way.
        pack.packSeq = o.value("packSeq").toVariant().toString().toInt();
        pack.packUserName = userName;
        for (const QJsonValue &item : o.value("partItems").toArray()) {
            const QString partID = item.toObject().value("partID").toString();
            const FakePart *part = findPart(partID);
            if (!part) {
                *error = QStringLiteral("部件不存在：%1").arg(partID);
                return false;
            }
            // The request's order number is not used: a pack belongs to the order of its parts,
            // and the last part listed decides.
            pack.orderNo = part->orderNo;
            pack.partItems.append({partID, item.toObject().value("partNum").toVariant().toString().toDouble()});
        }
        if (pack.partItems.isEmpty()) {
            *error = QStringLiteral("包件%1没有部件").arg(pack.packNo);
            return false;
        }
        booked.append(pack);
    }
    for (FakePack &pack : booked) {
        const auto known = m_packs.constFind(pack.packNo);
        // Booking a known number again keeps its pack ID, so IDs held by clients stay valid. The
        // rest is replaced, with storing and delivery details back at their defaults. Only a new
        // number uses up a PACK- counter value.
        pack.packID = known != m_packs.constEnd() ? known->packID : QStringLiteral("PACK-%1").arg(++m_lastPackId);
        m_packs.insert(pack.packNo, pack);
    }
    packsChanged();
    return true;
}

// Collects the pack numbers first, since the packs are keyed by number and not by ID. One unknown
// ID refuses the request before anything is removed. The counters do not go back, so a deleted
// pack's ID is not given to a new one.
bool FakeOrderStore::deletePacks(const QStringList &packIds, QString *error)
{
    QStringList numbers;
    for (const QString &id : packIds) {
        auto it = std::find_if(m_packs.cbegin(), m_packs.cend(), [&id](const FakePack &p) { return p.packID == id; });
        if (it == m_packs.cend()) {
            *error = QStringLiteral("包件不存在：%1").arg(id);
            return false;
        }
        numbers.append(it->packNo);
    }
    for (const QString &number : numbers)
        m_packs.remove(number);
    packsChanged();
    return true;
}

// Marks the packing of an order as finished. storePacks refuses packs marked this way, so they
// have to be stored before the confirmation. An order without packs is confirmed too.
bool FakeOrderStore::confirmPacking(const QString &orderId, QString *error)
{
    QString orderNo;
    // `orderId` is a header value and not the map's key, so all headers are searched. The test for
    // an empty ID keeps it from matching headers that have no orderId.
    for (auto it = m_orders.cbegin(); it != m_orders.cend(); ++it)
        if (!orderId.isEmpty() && it->value("orderId").toString() == orderId)
            orderNo = it.key();
    if (orderNo.isEmpty()) {
        *error = QStringLiteral("订单不存在：%1").arg(orderId);
        return false;
    }
    for (FakePack &pack : m_packs)
        if (pack.orderNo == orderNo)
            pack.packConfirm = 1;
    packsChanged();
    return true;
}

// Gives packs new sequence numbers by pack ID, for example after packs have been moved or deleted.
// An unknown ID refuses the whole request before a number changes.
bool FakeOrderStore::renumberPacks(const QMap<QString, int> &packSeqs, QString *error)
{
    QMap<QString, QString> numbers; // pack id -> pack number
    for (const FakePack &pack : qAsConst(m_packs))
        numbers.insert(pack.packID, pack.packNo);
    for (auto it = packSeqs.cbegin(); it != packSeqs.cend(); ++it) {
        if (!numbers.contains(it.key())) {
            *error = QStringLiteral("包件不存在：%1").arg(it.key());
            return false;
        }
    }
    for (auto it = packSeqs.cbegin(); it != packSeqs.cend(); ++it)
        m_packs[numbers.value(it.key())].packSeq = it.value();
    packsChanged();
    return true;
}

// Stores a ready-made pack without the part checks of bookPacks, and gives it an ID if it has
// none. A pack with the same number is replaced, its ID included.
void FakeOrderStore::putPack(const FakePack &pack)
{
    FakePack stored = pack;
    if (stored.packID.isEmpty())
        stored.packID = QStringLiteral("PACK-%1").arg(++m_lastPackId);
    m_packs.insert(stored.packNo, stored);
    packsChanged();
}

// Returns copies sorted by packSeq; changes to them do not reach the store. partQuery relies on
// this order to name the last pack of a part.
QList<FakePack> FakeOrderStore::packs(const QString &orderNo) const
{
    QList<FakePack> list;
    for (const FakePack &pack : m_packs)
        if (pack.orderNo == orderNo)
            list.append(pack);
    // A stable sort, so packs with the same sequence number keep the order in which the store
    // lists them.
    std::stable_sort(list.begin(), list.end(), [](const FakePack &a, const FakePack &b) { return a.packSeq < b.packSeq; });
    return list;
}

QList<FakePart> FakeOrderStore::parts(const QString &orderNo) const
{
    QList<FakePart> list;
    for (const FakePart &part : m_parts)
        if (part.orderNo == orderNo)
            list.append(part);
    return list;
}

// Filters packs of all orders by number, state, packer and time and returns one page. Unlike the
// order lists, searchNO has to equal a whole order or pack number. A status of 0 or none means no
// state filter.
QJsonObject FakeOrderStore::packRecordPage(const QJsonObject &request) const
{
    const QString searchNo = request.value("searchNO").toString();
    const int status = request.value("status").toInt();
    const QString packer = request.value("packUserName").toString();
    // Both limits are inclusive and compared as text. The request has to carry endTime: compared
    // with an empty one, a pack with a date counts as later and drops out.
    const QString from = request.value("startTime").toString();
    const QString to = request.value("endTime").toString();
    QList<QJsonObject> found;
    for (const FakePack &p : m_packs) {
        if (!searchNo.isEmpty() && searchNo != p.orderNo && searchNo != p.packNo)
            continue;
        if ((status > 0 && p.packState != status) || (!packer.isEmpty() && p.packUserName != packer))
            continue;
        // "yyyy-MM-dd HH:mm:ss" texts order as their times do.
        if (p.packDate < from || p.packDate > to)
            continue;
        QJsonObject record = p.toJson();
        record.insert("factoryOrderCode", p.orderNo);
        found.append(record);
    }
    // The page keys here are "current" and "size", while page() reads "pageSize", so the rows are
    // cut here. Page 2 of size 100 gives rows 100 to 199.
    const int current = request.value("current").toInt();
    const int size = request.value("size").toInt();
    QJsonArray records;
    if (current >= 1 && size >= 1)
        for (int i = (current - 1) * size; i < found.size() && i < current * size; ++i)
            records.append(found.at(i));
    return QJsonObject{{"total", int(found.size())}, {"current", current}, {"size", size}, {"records", records}};
}

// Many packs for the record query, dated back from today so that a search over the last days or
// weeks finds some whenever the program runs.
QList<FakePack> FakeOrderStore::demoRecordPacks()
{
    QList<FakePack> list;
    const QDate today = QDate::currentDate();
    // The remainders mix the values so each filter has hits and misses. Pack 65 is hardware (65 %
    // 5 = 0), in state 3 (65 % 3 + 1), with 2 pieces (65 % 4 + 1), dated five days ago at 10:05.
    // With 50 rows a page, the fifth page is a short one of 35.
    for (int n = 1; n <= 235; ++n) {
        FakePack pack;
        pack.orderNo = QStringLiteral("DEMO-0003");
        pack.packNo = QStringLiteral("DEMO-0003-R%1").arg(n, 3, 10, QLatin1Char('0'));
        pack.packID = QStringLiteral("DEMO-0003-P%1").arg(n, 3, 10, QLatin1Char('0'));
        pack.packSeq = n;
        pack.packType = n % 5 == 0 ? 1 : 0;
        pack.pkgCategory = pack.packType ? QStringLiteral("五金") : QStringLiteral("板件");
        pack.packState = n % 3 + 1;
        pack.packQty = n % 4 + 1;
        pack.packConfirm = n % 2;
        pack.packDate = today.addDays(-(n % 60)).toString("yyyy-MM-dd") + QStringLiteral(" 10:%1:00").arg(n % 60, 2, 10, QLatin1Char('0'));
        pack.packUserName = n % 2 ? QStringLiteral("演示用户") : QStringLiteral("张三");
        list.append(pack);
    }
    return list;
}

// Replaces the pack with the same id where it stands, or appends a new one. The place matters,
// because replies list the profile packs in this order.
void FakeOrderStore::putProfilePack(const FakeProfilePack &pack)
{
    for (FakeProfilePack &p : m_profilePacks) {
        if (p.id == pack.id) {
            p = pack;
            return;
        }
    }
    m_profilePacks.append(pack);
}

QList<FakeProfilePack> FakeOrderStore::profilePacks(const QString &orderCode) const
{
    QList<FakeProfilePack> out;
    for (const FakeProfilePack &p : m_profilePacks)
        if (p.orderCode == orderCode)
            out.append(p);
    return out;
}

// An unknown id gives a default pack, and its empty id is the sign for "not found" that
// markProfilePacks tests.
FakeProfilePack FakeOrderStore::profilePack(const QString &id) const
{
    for (const FakeProfilePack &p : m_profilePacks)
        if (p.id == id)
            return p;
    return FakeProfilePack();
}

// Turns a profile pack into the record that the order query and the scan both return. isCanPack is
// worked out on each call from the scan marks and is not stored in the pack.
QJsonObject FakeOrderStore::profileRecord(const FakeProfilePack &pack) const
{
    // A pack is ready when it has profiles and each of them has been scanned. One with X101 and
    // X102 stays false after X101 alone; one without profiles is never ready.
    bool canPack = !pack.profiles.isEmpty();
    for (const QString &profile : pack.profiles)
        canPack = canPack && m_scannedProfiles.contains(profile);
    return QJsonObject{{"id", pack.id},
                       {"packNo", pack.packNo},
                       {"packTypeName", pack.typeName},
                       {"packTypeCode", pack.typeCode},
                       {"labelGroup", pack.labelGroup},
                       {"productionOrderCode", pack.orderCode},
                       {"productionOrderId", pack.orderId},
                       {"factoryOrderCode", pack.orderCode},
                       {"packCategory", pack.packCategory},
                       {"productName", pack.productName},
                       {"series", pack.series},
                       {"colour", pack.colour},
                       {"shapeSize", pack.shapeSize},
                       {"completeSize", pack.completeSize},
                       {"isCustomPackageCount", pack.customCount},
                       {"isPrint", pack.isPrint},
                       {"scanStatus", pack.scanStatus},
                       {"isCanPack", canPack},
                       {"packerName", pack.packerName},
                       {"packingTime", pack.packingTime},
                       {"workshopName", pack.workshopName},
                       {"abnormalMsg", QString()},
                       {"remarks", pack.remarks}};
}

// Accepts an order code, a pack number or a profile's bar code and returns all packs of the order
// it leads to. A profile code also counts as scanned, so this query can change the store. No match
// gives an empty array and sets `error`.
QJsonArray FakeOrderStore::profileOrder(const QString &code, QString *error)
{
    QString orderCode;
    for (const FakeProfilePack &p : m_profilePacks) {
        if (p.orderCode == code || p.packNo == code || p.profiles.contains(code)) {
            orderCode = p.orderCode;
            if (p.profiles.contains(code)) {
                // Marked before the records are built, so the reply shows the effect. With the
                // demo packs, X103 returns all five, and the second, which holds only X103,
                // already reads isCanPack true.
                m_scannedProfiles.insert(code);
                packsChanged();
            }
            break;
        }
    }
    QJsonArray records;
    for (const FakeProfilePack &p : m_profilePacks)
        if (!orderCode.isEmpty() && p.orderCode == orderCode)
            records.append(profileRecord(p));
    if (records.isEmpty())
        *error = QStringLiteral("未找到型材订单：%1").arg(code);
    return records;
}

// Marks a profile as scanned and returns only the packs that hold it, where profileOrder returns
// the whole order. Order codes and pack numbers are not accepted here.
QJsonArray FakeOrderStore::scanProfile(const QString &barCode, QString *error)
{
    QJsonArray records;
    for (const FakeProfilePack &p : m_profilePacks) {
        // The first pack that holds the code is enough to prove it known; the mark is kept by
        // code, so it counts for other packs with the same profile.
        if (p.profiles.contains(barCode)) {
            m_scannedProfiles.insert(barCode);
            packsChanged();
            break;
        }
    }
    // Can give several records, since packs made by setProfileTypeCounts share one profile list.
    for (const FakeProfilePack &p : m_profilePacks)
        if (p.profiles.contains(barCode))
            records.append(profileRecord(p));
    if (records.isEmpty())
        *error = QStringLiteral("未找到型材：%1").arg(barCode);
    return records;
}

// Sets the print and scan state, the packer and the time on the named packs. An unknown id refuses
// the call before a pack changes.
bool FakeOrderStore::markProfilePacks(const QStringList &ids, int isPrint, int scanStatus, const QString &packerName,
                                      QString *error)
{
    for (const QString &id : ids) {
        if (profilePack(id).id.isEmpty()) {
            *error = QStringLiteral("包不存在：%1").arg(id);
            return false;
        }
    }
    // Taken once, so packs marked together carry the same time.
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
    for (FakeProfilePack &p : m_profilePacks) {
        if (!ids.contains(p.id))
            continue;
        p.isPrint = isPrint;
        p.scanStatus = scanStatus;
        p.packerName = packerName;
        p.packingTime = now;
    }
    packsChanged();
    return true;
}

// Replaces the packs of a custom type with the wanted number of new ones. The first loop checks
// the entries and gathers what the new packs need; the second removes and inserts, and runs only
// if no entry was refused.
bool FakeOrderStore::setProfileTypeCounts(const QJsonArray &entries, QString *error)
{
    struct Change
    {
        // A copy of the first matching pack. It has to be a copy, as the original is removed
        // before the new packs are made from it.
        FakeProfilePack model;
        // The profiles of all matching packs, each named once, in the order they are met.
        QStringList profiles;
        int count;
    };
    QList<Change> changes;
    for (const QJsonValue &v : entries) {
        const QJsonObject e = v.toObject();
        const QString orderId = e.value("proOrderId").toString();
        const QString type = e.value("packageTypeCode").toString();
        const int count = e.value("count").toInt();
        Change change{FakeProfilePack(), QStringList(), count};
        for (const FakeProfilePack &p : m_profilePacks) {
            if (p.orderId != orderId || p.typeCode != type || !p.customCount)
                continue;
            if (change.model.id.isEmpty())
                change.model = p;
            for (const QString &profile : p.profiles)
                if (!change.profiles.contains(profile))
                    change.profiles.append(profile);
        }
        // An empty model id means the order has no custom pack of this type. A count below 1 is
        // refused too, as it would remove the packs and leave nothing to model later ones on.
        if (change.model.id.isEmpty() || count < 1) {
            *error = QStringLiteral("自定义包类型或数量无效：%1").arg(type);
            return false;
        }
        changes.append(change);
    }
    for (const Change &c : changes) {
        // The list is walked from the back, so removing an entry does not shift those still to be
        // visited. `at` ends as the lowest index removed, the place where the new packs go.
        int at = -1;
        for (int i = m_profilePacks.size() - 1; i >= 0; --i) {
            const FakeProfilePack &p = m_profilePacks.at(i);
            if (p.orderId == c.model.orderId && p.typeCode == c.model.typeCode) {
                m_profilePacks.removeAt(i);
                at = i;
            }
        }
        // With the demo packs and a count of 3 for type D, the pack at index 4 goes and
        // XC-0001-D01 to XC-0001-D03 come in at 4, 5 and 6.
        for (int n = 1; n <= c.count; ++n) {
            FakeProfilePack pack = c.model;
            pack.id = QStringLiteral("%1-%2-%3").arg(c.model.orderId, c.model.typeCode).arg(n);
            pack.packNo = QStringLiteral("%1-%2%3").arg(c.model.orderCode, c.model.typeCode).arg(n, 2, 10, QLatin1Char('0'));
            // A new pack starts unprinted and unscanned, whatever the model's state was. Marks on
            // its profiles stay, so it can be ready to pack at once.
            pack.isPrint = 0;
            pack.scanStatus = 0;
            pack.packerName.clear();
            pack.packingTime.clear();
            // Each new pack lists the full set of profiles; they are not shared out among the
            // packs.
            pack.profiles = c.profiles;
            m_profilePacks.insert(at + n - 1, pack);
        }
    }
    packsChanged();
    return true;
}

// Five profile packs of one order, XC-0001. Type C comes twice with different profiles, and only
// type D has customCount set, so it is the one setProfileTypeCounts accepts.
QList<FakeProfilePack> FakeOrderStore::demoProfilePacks()
{
    struct Row
    {
        const char *type;
        const char *name;
        int group;
        int custom;
        QStringList profiles;
    };
    const Row rows[] = {
        {"A", "门框型材", 1, 0, {"X101", "X102"}},
        {"B", "门扇型材", 1, 0, {"X103"}},
        {"C", "踢脚线", 0, 0, {"X104"}},
        {"C", "踢脚线", 0, 0, {"X105"}},
        {"D", "配件包", 0, 1, {"X106", "X107"}},
    };
    QList<FakeProfilePack> list;
    int n = 0;
    for (const Row &row : rows) {
        // Numbers the packs across the types, from XC-PACK-1 with pack number XC-0001-01 to
        // XC-PACK-5 with XC-0001-05. The ids have to differ, as putProfilePack would otherwise
        // replace one with another.
        ++n;
        FakeProfilePack p;
        p.id = QStringLiteral("XC-PACK-%1").arg(n);
        p.packNo = QStringLiteral("XC-0001-%1").arg(n, 2, 10, QLatin1Char('0'));
        p.orderCode = QStringLiteral("XC-0001");
        p.orderId = QStringLiteral("XC-ORDER-1");
        p.typeCode = QLatin1String(row.type);
        p.typeName = QString::fromUtf8(row.name);
        p.labelGroup = row.group;
        p.customCount = row.custom;
        p.productName = QStringLiteral("铝框玻璃门");
        p.series = QStringLiteral("极窄系列");
        p.colour = QStringLiteral("深灰");
        p.shapeSize = QStringLiteral("2100*600");
        p.completeSize = QStringLiteral("2090*596");
        p.packCategory = QStringLiteral("型材");
        p.workshopName = QStringLiteral("铝材车间");
        p.profiles = row.profiles;
        list.append(p);
    }
    return list;
}

} // namespace velmor::test
