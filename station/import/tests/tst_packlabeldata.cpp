/*
 * Checks the label data file that the pack label writers produce, once as raw XML and once through
 * cPackageXml, the reader that fills the label structs. A test sets the system mode, builds a
 * fresh fixture order, calls a writer, then compares the file at packLabelDataPath() with values
 * worked out from the fixture. The writers, the reader and the tests share that single file, so a
 * result must be read before the next write replaces it. CommonConfig is shared too: the mode and
 * user name set there last beyond the test that set them.
 */
#include "PackLabelData.h"

#include "CommonConfig.h"
#include "KeltraServiceManager.h"
#include "labeldata/cPackageXml.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using PRODENTITY::CCabinet;
using PRODENTITY::CMetal;
using PRODENTITY::CPanel;

namespace {

// A small order: two cabinets, three panels, three metals (two of them equal).
struct Order
{
    QList<QSharedPointer<CCabinet>> cabinets;
    QList<QSharedPointer<PartModel>> parts;
    QList<QSharedPointer<PackModel>> packs;
    // Order-level data kept apart from the cabinets. Its customerName (客户甲) differs from the first
    // cabinet's customer (张三), so a test can tell which of the two sources a label field came
    // from.
    dbg::QuentaOrderInfo record;
};

// The quantity is fixed at 1, so a Num other than 1 in the output can only come from a multiplier,
// such as the cabinet's order count or the order count argument.
QSharedPointer<CPanel> panel(const QString &partId, const QString &name, double length, double width, double thickness)
{
    auto p = QSharedPointer<CPanel>::create();
    p->set_PartID(partId);
    p->set_ID(partId + QStringLiteral("-id"));
    p->set_Name(name);
    p->set_Length(length);
    p->set_Width(width);
    p->set_Thickness(thickness);
    p->set_Material(QStringLiteral("颗粒板"));
    p->set_PartQty(1);
    return p;
}

// Two metals made here with the same name differ only in PartID, Id and Num. That is the sense in
// which M1 and M2 are equal and may be merged on a label, while M3 stays separate through its
// name.
QSharedPointer<CMetal> metal(const QString &partId, const QString &name, int num)
{
    auto m = QSharedPointer<CMetal>::create();
    m->set_PartID(partId);
    m->set_Id(partId + QStringLiteral("-id"));
    m->set_Name(name);
    m->set_PartNumber(QStringLiteral("HJ-110"));
    m->set_Length(35);
    m->set_Width(0.1);
    m->set_Num(num);
    return m;
}

// packItems maps a pack ID to the quantity of this part in that pack, so one part can be spread
// over several packs.
QSharedPointer<PartModel> part(const QString &partId, int type, const QMap<QString, int> &packItems)
{
    auto p = QSharedPointer<PartModel>::create();
    p->partID = partId;
    p->partType = type;
    p->packItems = packItems;
    // QMap keeps its keys sorted, so packID is the smallest pack ID: {A, B} gives A. The empty
    // check matters because firstKey() must not be called on an empty map.
    p->packID = packItems.isEmpty() ? QString() : packItems.firstKey();
    return p;
}

// partItems is the reverse of PartModel::packItems: it maps a part ID to the quantity in this
// pack. Type 0 stands for a panel pack and type 1 for a hardware pack in the fixture.
QSharedPointer<PackModel> pack(const QString &id, int seq, int type, const QMap<QString, int> &items)
{
    auto p = QSharedPointer<PackModel>::create();
    p->packID = id;
    p->packNo = QStringLiteral("NO-") + id;
    p->packSeq = seq;
    p->packType = type;
    p->packDate = QStringLiteral("2026-12-16 08:00:00");
    p->partItems = items;
    return p;
}

// Packs K1 (panels P1, P2), K2 (metals M1, M2: equal, 2 and 3), K3 (panel P3, metal M3).
Order fixtureOrder()
{
    Order o;
    auto c1 = QSharedPointer<CCabinet>::create();
    c1->set_Name(QStringLiteral("地柜"));
    c1->set_RoomName(QStringLiteral("厨房"));
    c1->set_OrderNo(QStringLiteral("DD2026-001"));
    c1->set_OrderName(QStringLiteral("王府"));
    c1->set_Customer(QStringLiteral("张三"));
    // Acts as a multiplier in the local modes: panel P1 with quantity 1 is expected as Num 2, and
    // metals of 2 and 3 as 4 and 6 when several packs are written.
    c1->set_OrderCount(2);
    c1->set_Height(720);
    c1->set_Length(600.5);
    // 0.1 has no exact binary form, so it shows up a writer that prints too many digits: 17
    // significant digits would give 0.10000000000000001.
    c1->set_Width(0.1);
    c1->set_submitName(QStringLiteral("提交人"));
    c1->set_shopOrderName(QStringLiteral("门店单"));
    // The width of 1234567 has seven digits, one more than the six-digit panel format keeps, which
    // forces the exponent form checked in panelPack().
    c1->AddPanels(panel(QStringLiteral("P1"), QStringLiteral("左侧板"), 2400, 1234567, 18));
    c1->AddPanels(panel(QStringLiteral("P2"), QStringLiteral("右侧板"), 720, 560, 18.5));
    c1->AddMetals(metal(QStringLiteral("M1"), QStringLiteral("铰链"), 2));
    c1->AddMetals(metal(QStringLiteral("M2"), QStringLiteral("铰链"), 3));
    // This cabinet has no customer, shop order name or order count. Fields that still show 张三 or
    // 门店单 on a label for K3 must therefore come from the first cabinet.
    auto c2 = QSharedPointer<CCabinet>::create();
    c2->set_Name(QStringLiteral("吊柜"));
    c2->set_RoomName(QStringLiteral("卧室"));
    c2->set_OrderNo(QStringLiteral("DD2026-001"));
    c2->AddPanels(panel(QStringLiteral("P3"), QStringLiteral("顶板"), 800, 300, 18));
    c2->AddMetals(metal(QStringLiteral("M3"), QStringLiteral("拉手"), 1));
    o.cabinets = {c1, c2};

    // The quantities must mirror the partItems of the packs below. A change on one side only would
    // make the expected numbers depend on which side the writer reads.
    o.parts = {part(QStringLiteral("P1"), 0, {{"K1", 1}}), part(QStringLiteral("P2"), 0, {{"K1", 1}}),
               part(QStringLiteral("M1"), 1, {{"K2", 2}}), part(QStringLiteral("M2"), 1, {{"K2", 3}}),
               part(QStringLiteral("P3"), 0, {{"K3", 1}}), part(QStringLiteral("M3"), 1, {{"K3", 1}})};
    // K3 has type 0 but also holds metal M3. It is the mixed case: counted among the panel packs,
    // yet labelled with the hardware category.
    o.packs = {pack(QStringLiteral("K1"), 1, 0, {{"P1", 1}, {"P2", 1}}), pack(QStringLiteral("K2"), 2, 1, {{"M1", 2}, {"M2", 3}}),
               pack(QStringLiteral("K3"), 3, 0, {{"P3", 1}, {"M3", 1}})};
    o.record.customerName = QStringLiteral("客户甲");
    o.record.orderNo = QStringLiteral("DD2026-001");
    o.record.orderRoom = 3;
    o.record.batchNo = QStringLiteral("B-07");
    return o;
}

struct ReadBack
{
    // Starts at a value other than 0, the code the tests expect from a good read, so an unset
    // result can't pass for success.
    int code = -99;
    QList<sPackageLabelDesign> packages;
    QList<sPackagePanelLabelDesign> panels;
    QList<sPackageMetalLabelDesign> metals;
};

// Starts from empty lists on each call, so entries from an earlier read can't mix in. Sliding
// doors, table extras and base lines are read only because the reader's signature asks for them;
// they are dropped.
ReadBack readBack()
{
    ReadBack r;
    QList<sPackageSlidingDoorLabelDesign> doors;
    QList<sPackageTableExLabelDesign> tables;
    QList<sPackageBaseLineLabelDesign> lines;
    r.code = cPackageXml::instance()->readPackageLabelData(packLabelDataPath(), r.packages, r.panels, r.metals, doors,
                                                           tables, lines);
    return r;
}

// Returns an empty document when the file can't be opened. Element lookups then give empty lists,
// so check a size before calling first() on the result.
QDomDocument document()
{
    QFile f(packLabelDataPath());
    QDomDocument doc;
    if (f.open(QIODevice::ReadOnly))
        doc.setContent(&f);
    return doc;
}

// Finds elements at any depth, in document order. This is why an index such as 1 for "Panel" means
// the second panel of the whole file, not of one package.
QList<QDomElement> elements(const QDomDocument &doc, const QString &name)
{
    QList<QDomElement> out;
    const QDomNodeList list = doc.elementsByTagName(name);
    for (int i = 0; i < list.size(); ++i)
        out << list.at(i).toElement();
    return out;
}

// Attribute of the first element `name`; "<absent>" when it is not there.
QString attribute(const QDomDocument &doc, const QString &name, const QString &attr, int nth = 0)
{
    // nth counts from 0. The "<absent>" marker keeps a missing attribute apart from one written
    // with an empty value, which plain attribute() would return alike as an empty string.
    const QList<QDomElement> list = elements(doc, name);
    if (nth >= list.size() || !list.at(nth).hasAttribute(attr))
        return QStringLiteral("<absent>");
    return list.at(nth).attribute(attr);
}

// Both values select the writer's behaviour together: system 2 takes quantities from the pack with
// netPackage true, but multiplies by the order count with it false. The setting stays in the
// singleton, so a test that depends on the mode has to call this itself.
void setMode(int system, bool netPackage)
{
    CommonConfig::instance()->setSystemConfig(system);
    CommonConfig::instance()->setNetPackageFlag(netPackage);
}

} // namespace

// Qt Test runs the private slots in declaration order and feeds each test the rows of the slot
// with the same name plus _data. init() runs again before every row.
class PackLabelDataTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void panelPack_data();
    void panelPack();
    void hardwarePack_data();
    void hardwarePack();
    void productionLine_data();
    void productionLine();
    void onlyFirstPackId_data();
    void onlyFirstPackId();
    void severalPacks();
    void sharedPartsAndPackNames_data();
    void sharedPartsAndPackNames();
    void emptyLists();
    void profilePacks();
    void failures_data();
    void failures();
};

void PackLabelDataTest::initTestCase()
{
    // Set once, as no test changes it. It comes back as currentUser in panelPack().
    CommonConfig::instance()->setLoginUserName(QStringLiteral("包装员甲"));
}

// Restores the temp folder and removes the last label file, so a row can't pass on output left by
// the one before. VELMOR_HOME must point to a scratch folder, since failures() deletes its temp
// folder with all its contents.
void PackLabelDataTest::init()
{
    QDir home(qEnvironmentVariable("VELMOR_HOME"));
    // Clears the plain file named temp that the "temp is a file" row of failures() leaves behind;
    // mkpath() would fail on it. When temp is a folder the removal simply fails, so the result is
    // not checked.
    QFile::remove(home.filePath(QStringLiteral("temp")));
    QVERIFY(home.mkpath(QStringLiteral("temp")));
    QFile::remove(packLabelDataPath());
}

void PackLabelDataTest::panelPack_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<bool>("net");
    QTest::addColumn<QString>("num");      // Num of each panel
    QTest::addColumn<int>("partNumber");   // PkgPanelNumber

    QTest::newRow("local, platform") << 0 << true << "2" << 2;     // part quantity x cabinet order count
    QTest::newRow("local, MES") << 2 << false << "5" << 2;         // x the order count argument
    QTest::newRow("server, MES") << 2 << true << "1" << 2;         // the pack's quantity; sum of partItems
    QTest::newRow("server, order platform") << 1 << true << "1" << 2;
}

// Writes the same two-panel pack K1 in four modes. Only Num and OrderCount vary between them;
// layout, number formats and pack totals must stay the same.
void PackLabelDataTest::panelPack()
{
    QFETCH(int, system);
    QFETCH(bool, net);
    QFETCH(QString, num);
    QFETCH(int, partNumber);
    setMode(system, net);
    const Order o = fixtureOrder();

    QVERIFY(writePackLabelData(o.cabinets, o.parts, o.packs, {"K1"}, o.record, "L1", "一号线", "A", 5, 1));
    const QDomDocument doc = document();
    QCOMPARE(doc.documentElement().tagName(), QStringLiteral("Root"));
    QCOMPARE(elements(doc, "Package").size(), 1);
    const QDomElement package = elements(doc, "Package").first();
    QCOMPARE(package.firstChildElement().tagName(), QStringLiteral("LabelInfo"));
    QCOMPARE(package.lastChildElement().tagName(), QStringLiteral("Panels"));
    QCOMPARE(elements(doc, "Metals").size(), 0);
    // The attribute is expected to be present but empty: a missing one would come back as
    // "<absent>" and fail here.
    QCOMPARE(attribute(doc, "Package", "OrderDate"), QString(""));
    QCOMPARE(attribute(doc, "Package", "BatchNo"), QString("B-07"));
    QCOMPARE(attribute(doc, "Package", "shopOrderName"), QString("门店单"));
    QCOMPARE(attribute(doc, "Package", "CabinetName"), QString("地柜"));
    // Only system 2 writes this attribute, and its value is the order count argument 5, not the
    // cabinet's own count of 2.
    QCOMPARE(attribute(doc, "Package", "OrderCount"), system == 2 ? QString("5") : QString("<absent>"));
    QCOMPARE(attribute(doc, "Package", "PkgPanelNumber"), QString::number(partNumber));
    QCOMPARE(attribute(doc, "LabelInfo", "orderRoom"), QString("3"));
    // Number formats: g6 for the panel's size, g16 for the cabinet's.
    QCOMPARE(attribute(doc, "Panel", "Length"), QString("2400"));
    // Six significant digits turn 1234567 into 1.23457e+06, while 18.5 fits and stays as it is.
    // The cabinet's 0.1 survives 16 digits unchanged. The reader hands these strings on as text,
    // so a format change would reach the label.
    QCOMPARE(attribute(doc, "Panel", "Width"), QString("1.23457e+06"));
    QCOMPARE(attribute(doc, "Panel", "Thickness"), QString("18"));
    QCOMPARE(attribute(doc, "Panel", "Thickness", 1), QString("18.5"));
    QCOMPARE(attribute(doc, "Panel", "CabinetLength"), QString("600.5"));
    QCOMPARE(attribute(doc, "Panel", "CabinetWidth"), QString("0.1"));
    QCOMPARE(attribute(doc, "Panel", "CabinetHeight"), QString("720"));
    // PartIndex counts from 1, so the panel at index 1 carries 2.
    QCOMPARE(attribute(doc, "Panel", "PartIndex", 1), QString("2"));
    QCOMPARE(attribute(doc, "Panel", "Num"), num);

    // The label library reads the same.
    const ReadBack r = readBack();
    QCOMPARE(r.code, 0);
    QCOMPARE(r.packages.size(), 1);
    const sPackageLabelDesign &p = r.packages.first();
    QCOMPARE(p.id, QStringLiteral("NO-K1"));
    QCOMPARE(p.pkgNo, QStringLiteral("1"));
    // The totals cover all packs passed in, not only the printed one: K1, K2 and K3 make 3. The
    // split follows packType, with types 0, 1, 0 giving 2 panel packs and 1 metal pack, although
    // K3 gets the hardware category.
    QCOMPARE(p.pkgCount, QStringLiteral("3"));
    QCOMPARE(p.panelPkgCount, QStringLiteral("2"));
    QCOMPARE(p.metalPkgCount, QStringLiteral("1"));
    QCOMPARE(p.pkgCategory, QStringLiteral("板件"));
    // The cabinet's customer fills the struct's own field, and the order record's customer goes to
    // extraFields under the same key. Swapping the two sources would go unnoticed if both names
    // were equal.
    QCOMPARE(p.customerName, QStringLiteral("张三"));
    QCOMPARE(p.currentUser, QStringLiteral("包装员甲"));
    QCOMPARE(p.extraFields.value("customerName"), QStringLiteral("客户甲"));
    QCOMPARE(p.extraFields.value("orderBatchNo"), QStringLiteral("B-07"));
    QCOMPARE(r.panels.size(), 2);
    QCOMPARE(r.panels.at(0).packageId, p.id);
    QCOMPARE(r.panels.at(0).name, QStringLiteral("左侧板"));
    QCOMPARE(r.panels.at(0).width, QStringLiteral("1.23457e+06"));
    QCOMPARE(r.metals.size(), 0);

    // While parts of the order still wait, the packs so far are no total.
    QVERIFY(writePackLabelData(o.cabinets, o.parts, o.packs, {"K1"}, o.record, "L1", "一号线", "A", 5, 1, PackTotal::Open));
    const ReadBack open = readBack();
    QCOMPARE(open.code, 0);
    // The pack's own number is already settled and stays; only the three totals are left empty.
    QCOMPARE(open.packages.first().pkgNo, QStringLiteral("1"));
    QVERIFY(open.packages.first().pkgCount.isEmpty());
    QVERIFY(open.packages.first().panelPkgCount.isEmpty());
    QVERIFY(open.packages.first().metalPkgCount.isEmpty());
}

void PackLabelDataTest::hardwarePack_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<bool>("net");
    QTest::newRow("local") << 0 << false;
    QTest::newRow("server") << 2 << true;
}

// Compares the two writers on the same hardware pack: the single-pack writer merges equal metals
// itself, while the several-pack writer leaves that to the reader.
void PackLabelDataTest::hardwarePack()
{
    QFETCH(int, system);
    QFETCH(bool, net);
    setMode(system, net);
    const Order o = fixtureOrder();

    // One pack: the equal metals become one of 5.
    QVERIFY(writePackLabelData(o.cabinets, o.parts, o.packs, {"K2"}, o.record, "", "", "", 1, 1));
    QDomDocument doc = document();
    QCOMPARE(elements(doc, "Metal").size(), 1);
    // 2 of M1 plus 3 of M2 make 5, in the local mode as well: the cabinet's order count of 2 is
    // not applied here.
    QCOMPARE(attribute(doc, "Metal", "Num"), QString("5"));
    QCOMPARE(attribute(doc, "Metal", "count"), QString("5"));
    QCOMPARE(attribute(doc, "Metal", "subType"), QString(""));
    QCOMPARE(attribute(doc, "Metal", "type"), QString(""));
    QCOMPARE(attribute(doc, "Metal", "width"), QString("0.1"));
    QCOMPARE(attribute(doc, "Package", "PkgCategory"), QString("五金"));
    // Counts the two metal entries, M1 and M2, not the five pieces they add up to.
    QCOMPARE(attribute(doc, "Package", "PkgPanelNumber"), QString("2"));
    QCOMPARE(elements(doc, "Panels").size(), 0);
    ReadBack r = readBack();
    QCOMPARE(r.code, 0);
    QCOMPARE(r.metals.size(), 1);
    QCOMPARE(r.metals.first().num, 5);
    QCOMPARE(r.metals.first().name, QStringLiteral("铰链"));
    QCOMPARE(r.metals.first().packageId, QStringLiteral("NO-K2"));
    QCOMPARE(r.packages.first().pkgCategory, QStringLiteral("五金"));

    // The caller's entities keep their counts: a second write gives the same file.
    QFile first(packLabelDataPath());
    QVERIFY(first.open(QIODevice::ReadOnly));
    const QByteArray bytes = first.readAll();
    first.close();
    // The merge must not add into the shared entity. If M1 were raised to 5 by the first write, a
    // second one would reach 5 + 3 = 8.
    QCOMPARE(o.cabinets.first()->get_Metals().at(0)->get_Num(), 2);
    QVERIFY(writePackLabelData(o.cabinets, o.parts, o.packs, {"K2"}, o.record, "", "", "", 1, 1));
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), bytes);
    first.close();

    // Several packs: two Metal elements, no count, after an empty Panels.
    QVERIFY(writePacksLabelData(o.cabinets, o.parts, o.packs, {"K2"}, o.record));
    doc = document();
    QCOMPARE(elements(doc, "Metal").size(), 2);
    QCOMPARE(attribute(doc, "Metal", "count"), QString("<absent>"));
    // Local: 2 x 2 = 4 and 3 x 2 = 6, using the cabinet's order count. Server: the quantities 2
    // and 3 held by the pack. The reader's merge below then gives 10 or 5.
    QCOMPARE(attribute(doc, "Metal", "Num"), QString(system ? "2" : "4"));
    QCOMPARE(attribute(doc, "Metal", "Num", 1), QString(system ? "3" : "6"));
    const QDomElement package = elements(doc, "Package").first();
    QCOMPARE(package.firstChildElement().tagName(), QStringLiteral("LabelInfo"));
    QCOMPARE(package.firstChildElement().nextSiblingElement().tagName(), QStringLiteral("Panels"));
    // Panels is written even with nothing in it, unlike in the single-pack file above, which has
    // no Panels element for this pack.
    QVERIFY(!package.firstChildElement("Panels").hasChildNodes());
    QCOMPARE(package.lastChildElement().tagName(), QStringLiteral("Metals"));
    r = readBack();
    QCOMPARE(r.code, 0);
    QCOMPARE(r.metals.size(), 1); // the reader merges equal metals of a package
    QCOMPARE(r.metals.first().num, system ? 5 : 10);
}

// lineNo, orderCount and submitName are the expected attributes. An empty string means present
// without a value, "<absent>" means not written at all.
void PackLabelDataTest::productionLine_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("lineNo");
    QTest::addColumn<QString>("orderCount");
    QTest::addColumn<QString>("submitName");

    QTest::newRow("MES, one line") << 2 << "L1" << "L1" << "7" << "提交人";
    QTest::newRow("MES, code with a comma") << 2 << "L1,L2" << "<absent>" << "7" << "提交人";
    QTest::newRow("MES, no line data") << 2 << "" << "" << "7" << "提交人";
    QTest::newRow("platform") << 0 << "L1" << "<absent>" << "<absent>" << "<absent>";
}

void PackLabelDataTest::productionLine()
{
    QFETCH(int, system);
    QFETCH(QString, code);
    QFETCH(QString, lineNo);
    QFETCH(QString, orderCount);
    QFETCH(QString, submitName);
    setMode(system, true);
    const Order o = fixtureOrder();
    const bool empty = code.isEmpty();
    QVERIFY(writePackLabelData(o.cabinets, o.parts, o.packs, {"K1"}, o.record, code, empty ? "" : "一号线",
                               empty ? "" : "A", 7, 1));
    const QDomDocument doc = document();
    QCOMPARE(attribute(doc, "Package", "ProductionLineNo"), lineNo);
    // Name and sign go with the line number: either all three attributes are written or none. A
    // code with a comma names more than one line, so all three are left out even though a name and
    // a sign were passed.
    QCOMPARE(attribute(doc, "Package", "ProductionLineName"),
             lineNo == "<absent>" ? lineNo : (empty ? QString("") : QString("一号线")));
    QCOMPARE(attribute(doc, "Package", "ProductionSign"),
             lineNo == "<absent>" ? lineNo : (empty ? QString("") : QString("A")));
    QCOMPARE(attribute(doc, "Package", "OrderCount"), orderCount);
    QCOMPARE(attribute(doc, "Package", "submitName"), submitName);
    QCOMPARE(readBack().code, 0);
}

void PackLabelDataTest::onlyFirstPackId_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<bool>("net");
    QTest::newRow("local") << 0 << false;
    QTest::newRow("server") << 2 << true;
}

void PackLabelDataTest::onlyFirstPackId()
{
    QFETCH(int, system);
    QFETCH(bool, net);
    setMode(system, net);
    const Order o = fixtureOrder();
    // K3 is given first although K1 sorts before it and comes earlier in the pack list. The first
    // ID of the argument decides what is printed.
    QVERIFY(writePackLabelData(o.cabinets, o.parts, o.packs, {"K3", "K1"}, o.record, "", "", "", 1, 1));
    const ReadBack r = readBack();
    QCOMPARE(r.packages.size(), 1);
    QCOMPARE(r.packages.first().id, QStringLiteral("NO-K3"));
    // A mixed pack of type 0: its panels only, counted by its hardware.
    QCOMPARE(r.packages.first().pkgCategory, QStringLiteral("五金"));
    QCOMPARE(r.packages.first().pkgPanelNumber, QStringLiteral("1"));
    QCOMPARE(r.panels.size(), 1);
    // The room comes from the printed pack's own cabinet, the second one, in contrast to the
    // customer below.
    QCOMPARE(r.packages.first().roomName, QStringLiteral("卧室"));
    // The order's own fields come from the first cabinet of the pack that sorts first (K1),
    // whichever pack is printed.
    QCOMPARE(r.packages.first().customerName, QStringLiteral("张三"));

    // A pack that is not in the list: an empty Packages, still true.
    QVERIFY(writePackLabelData(o.cabinets, o.parts, o.packs, {"nope"}, o.record, "", "", "", 1, 1));
    // The root still holds its Packages element, so the reader gets a valid file with zero
    // packages instead of an error.
    QCOMPARE(elements(document(), "Packages").size(), 1);
    QCOMPARE(readBack().packages.size(), 0);
}

void PackLabelDataTest::severalPacks()
{
    setMode(2, true);
    const Order o = fixtureOrder();
    // The page's list order, not the order of the IDs.
    QVERIFY(writePacksLabelData(o.cabinets, o.parts, o.packs, {"K3", "K1", "K2"}, o.record));
    const QDomDocument doc = document();
    // This writer puts shopOrderName on LabelInfo, where the single-pack writer puts it on
    // Package. It also omits OrderCount even for system 2, having no such argument.
    QCOMPARE(attribute(doc, "LabelInfo", "shopOrderName"), QString("门店单"));
    QCOMPARE(attribute(doc, "Package", "shopOrderName"), QString("<absent>"));
    QCOMPARE(attribute(doc, "Package", "OrderCount"), QString("<absent>"));
    const ReadBack r = readBack();
    QCOMPARE(r.code, 0);
    QStringList ids;
    for (const sPackageLabelDesign &p : r.packages)
        ids << p.id;
    QCOMPARE(ids, QStringList({"NO-K1", "NO-K2", "NO-K3"}));
    QCOMPARE(r.panels.size(), 3);
    QCOMPARE(r.panels.at(2).packageId, QStringLiteral("NO-K3"));
    // Two entries remain from three metals: M1 and M2 of K2 merge on reading, and M3 of K3
    // follows. Unlike the single-pack label of K3, this file carries its metal as well.
    QCOMPARE(r.metals.size(), 2);
    QCOMPARE(r.metals.at(1).packageId, QStringLiteral("NO-K3"));
    QCOMPARE(r.metals.at(1).name, QStringLiteral("拉手"));
    QCOMPARE(r.packages.at(2).pkgPanelNumber, QStringLiteral("1"));
}

void PackLabelDataTest::sharedPartsAndPackNames_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("firstCabinets");
    QTest::addColumn<QString>("secondCabinets");

    // P1 (cabinet 1) in both packs: the cabinet is tied to both.
    QTest::newRow("panel in two packs") << "A" << "B" << "地柜" << "地柜、吊柜";
    // Pack "12" is not part of "123".
    QTest::newRow("packs 12 and 123") << "12" << "123" << "地柜" << "地柜、吊柜";
}

void PackLabelDataTest::sharedPartsAndPackNames()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, firstCabinets);
    QFETCH(QString, secondCabinets);
    setMode(2, true);
    Order o = fixtureOrder();
    // P1's packID is only the first pack, the smaller key. A lookup by packID alone would miss P1
    // in the second pack and lose 地柜 from its cabinet names.
    o.parts = {part("P1", 0, {{first, 1}, {second, 1}}), part("P3", 0, {{second, 1}})};
    o.packs = {pack(first, 1, 0, {{"P1", 1}}), pack(second, 2, 0, {{"P1", 1}, {"P3", 1}})};
    for (const QString &id : {first, second}) {
        QVERIFY(writePackLabelData(o.cabinets, o.parts, o.packs, {id}, o.record, "", "", "", 1, 1));
        const ReadBack r = readBack();
        QCOMPARE(r.code, 0);
        QCOMPARE(r.packages.size(), 1);
        // For pack 12, matching by substring would also pull in P3, which belongs only to 123, and
        // the name would wrongly become 地柜、吊柜. IDs have to match as a whole.
        QCOMPARE(r.packages.first().cabinetName, id == first ? firstCabinets : secondCabinets);
        QCOMPARE(r.panels.size(), id == first ? 1 : 2);
    }
}

void PackLabelDataTest::emptyLists()
{
    setMode(0, false);
    const Order o = fixtureOrder();
    QVERIFY(writeProfilePackLabelData({}, 0));
    QCOMPARE(elements(document(), "Packages").size(), 1);
    QCOMPARE(elements(document(), "Package").size(), 0);
    // An empty ID list is a valid request for this writer and gives an empty file, whereas
    // writePackLabelData() refuses it, as failures() shows.
    QVERIFY(writePacksLabelData(o.cabinets, o.parts, o.packs, {}, o.record));
    QCOMPARE(elements(document(), "Package").size(), 0);
    QVERIFY(writePackLabelData({}, {}, {}, {"K1"}, o.record, "", "", "", 1, 1));
    const ReadBack r = readBack();
    QCOMPARE(r.code, 0);
    QCOMPARE(r.packages.size(), 0);

    // A Metal without Num reads as one piece.
    QFile f(packLabelDataPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<Root><Packages><Package ID=\"X\"><LabelInfo/><Metals><Metal Name=\"a\"/></Metals></Package></Packages></Root>");
    f.close();
    // value(0) returns a default-built entry when the list is empty, where first() would assert.
    QCOMPARE(readBack().metals.value(0).num, 1);
}

// Profile packs are written from plain records, without cabinets or parts. Their data sits in
// attributes of Package itself, with no child elements.
void PackLabelDataTest::profilePacks()
{
    dbg::XC_Order_Record a;
    a.packNo = QStringLiteral("XC-01");
    a.factoryOrderCode = QStringLiteral("FO-1");
    a.productName = QStringLiteral("铝框门");
    a.length = 2400;
    a.width = 0.1;
    a.height = 1234567.5;
    dbg::XC_Order_Record b = a;
    b.packNo = QStringLiteral("XC-02");
    QVERIFY(writeProfilePackLabelData({a, b}, 9));
    const QDomDocument doc = document();
    QCOMPARE(attribute(doc, "Package", "length"), QString("2400"));
    QCOMPARE(attribute(doc, "Package", "width"), QString("0.1"));
    // The sizes keep up to 16 digits here, so 1234567.5 is written in full; the six-digit panel
    // format would shorten it to 1.23457e+06.
    QCOMPARE(attribute(doc, "Package", "height"), QString("1234567.5"));
    QVERIFY(!elements(doc, "Package").first().hasChildNodes());
    const ReadBack r = readBack();
    QCOMPARE(r.code, 0);
    QCOMPARE(r.packages.size(), 2);
    QCOMPARE(r.packages.at(1).id, QStringLiteral("XC-02"));
    // The count is the second argument, 9, not the number of records, which is 2.
    QCOMPARE(r.packages.at(0).pkgCount, QStringLiteral("9"));
    QCOMPARE(r.packages.at(0).extraFields.value("productName"), QStringLiteral("铝框门"));
    QCOMPARE(r.packages.at(0).extraFields.value("factoryOrderCode"), QStringLiteral("FO-1"));
}

void PackLabelDataTest::failures_data()
{
    QTest::addColumn<QString>("temp");     // "missing", "file" or "folder"
    QTest::addColumn<bool>("withPackIds");
    QTest::addColumn<bool>("logLine");

    QTest::newRow("missing temp") << "missing" << true << true;
    QTest::newRow("temp is a file") << "file" << true << true;
    QTest::newRow("no pack ids") << "folder" << false << false;
}

// A failed write must return false and leave no label file, so that an earlier job's data can't be
// printed in its place.
void PackLabelDataTest::failures()
{
    QFETCH(QString, temp);
    QFETCH(bool, withPackIds);
    QFETCH(bool, logLine);
    setMode(0, false);
    const Order o = fixtureOrder();
    // An earlier job's file.
    QVERIFY(writePackLabelData(o.cabinets, o.parts, o.packs, {"K1"}, o.record, "", "", "", 1, 1));
    // Makes sure there is an old file to remove. This matters most for the "no pack ids" row: the
    // folder stays there, so only the writer itself can have deleted the file.
    QVERIFY(QFile::exists(packLabelDataPath()));

    const QDir home(qEnvironmentVariable("VELMOR_HOME"));
    if (temp != QLatin1String("folder")) {
        QVERIFY(QDir(home.filePath("temp")).removeRecursively());
        if (temp == QLatin1String("file")) {
            QFile f(home.filePath("temp"));
            // Opening for writing creates the file, and the destructor closes it at the end of the
            // block. A file named temp blocks the path to the label file.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    if (logLine) {
        // Qt Test fails the test if this message never arrives, so the call also proves that the
        // failure is logged. It has to come before the write. The path is escaped because its dots
        // or backslashes would act as pattern signs, and the error code must not be 0.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^GetWorkedOrderNo\\(\\)文件")
                                                            + QRegularExpression::escape(packLabelDataPath())
                                                            + QStringLiteral("打开失败,错误码:[1-9][0-9]*!$")));
    }
    QVERIFY(!writePackLabelData(o.cabinets, o.parts, o.packs, withPackIds ? QStringList{"K1"} : QStringList{},
                                o.record, "", "", "", 1, 1));
    QVERIFY(!QFile::exists(packLabelDataPath()));
    // The writer must not create or repair the temp folder: QDir::exists() is false both for a
    // missing path and for a plain file.
    QCOMPARE(QDir(home.filePath("temp")).exists(), temp == QLatin1String("folder"));
    if (temp != QLatin1String("folder"))
        QVERIFY(!writePacksLabelData(o.cabinets, o.parts, o.packs, {"K1"}, o.record));
}

// The moc include has to follow because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(PackLabelDataTest)
#include "tst_packlabeldata.moc"
