// The nesting-model file against a golden file, and its failure paths.

#include "ConvertModel.h"

#include "FileBytes.h"
#include "TempHome.h"

#include <QTest>

#include <memory>

using velmor::test::readFile;

namespace {

// Owns the records that the cabinet points to, as a host of the model would.
struct Fixture
{
    std::vector<std::unique_ptr<MHole>> holes;
    std::vector<std::unique_ptr<MSlot>> slotRecords;
    std::vector<std::unique_ptr<MRouter>> routers;
    std::vector<std::unique_ptr<KeltraPoint>> points;
    std::vector<std::unique_ptr<MPanel>> panels;
    std::vector<std::unique_ptr<MMetal>> metals;
    QSharedPointer<MCabinet> cabinet = QSharedPointer<MCabinet>::create();

    template<typename T>
    T *keep(std::vector<std::unique_ptr<T>> &owner)
    {
        owner.push_back(std::make_unique<T>());
        return owner.back().get();
    }

    MHole *hole(const QString &id, double diameter, double deep, bool machining)
    {
        MHole *h = keep(holes);
        h->m_Id = id;
        h->m_dDiameter = diameter;
        h->m_dDeep = deep;
        h->m_eType = 1;
        h->m_bMachining = machining;
        h->m_nKnifeNo = 3;
        h->m_nMachiningType = 2;
        h->m_ptCenter = KeltraPoint{32, 9.5, 4, 90, 7};
        return h;
    }
};

// One cabinet: a machined side panel, a plain shelf and a hinge.
Fixture smallCabinet()
{
    Fixture f;
    MCabinet &c = *f.cabinet;
    c.m_Id = QStringLiteral("1");
    c.m_Uid = QStringLiteral("cab-uid");
    c.m_mapCabinetDictionry = {{QStringLiteral("RoomName"), QStringLiteral("主卧")},
                               {QStringLiteral("CabinetNo"), QStringLiteral("A & <1>")}};

    MPanel *side = f.keep(f.panels);
    side->m_Id = QStringLiteral("11");
    side->m_Uid = QStringLiteral("side-uid");
    side->m_sMaterial = QStringLiteral("颗粒板");
    side->m_dActualLength = 600;
    side->m_dActualWidth = 559.5;
    side->m_eStripeType = 1;
    side->m_nCount = 2;
    side->m_szName = QStringLiteral("左侧板");
    side->m_dThickness = 18;
    side->m_dLeftEdge = 1;
    side->m_dRightEdge = 1;
    side->m_dFrontEdge = 2;
    side->m_dBackEdge = 0.45;
    side->m_nID = QStringLiteral("P-11");
    side->m_szBarCode = QStringLiteral("B0011");
    side->m_szBarCodeB = QStringLiteral("B0011-B");
    side->m_szCategory = QStringLiteral("侧板");
    side->m_mapPanelDictionry = {{QStringLiteral("z"), QStringLiteral("last")}, {QStringLiteral("a"), QStringLiteral("first")}};
    side->m_listCircle = {f.hole(QStringLiteral("h1"), 8, 12.5, true), nullptr};
    side->m_listLeftHole = {f.hole(QStringLiteral("h2"), 12.5, 0.1, false)};

    MSlot *s = f.keep(f.slotRecords);
    s->m_Id = QStringLiteral("s1");
    s->m_dDeep = 8;
    s->m_bBack = true;
    s->m_IsThrough = true;
    s->m_bMachining = false;
    s->m_dWidth = 4.5;
    s->m_eType = 2;
    s->m_nKnifeNo = 5;
    s->m_nMachiningType = 1;
    s->m_ptStart = KeltraPoint{0, 20, 0, 0, 0};
    s->m_ptEnd = KeltraPoint{600, 20, 0, 180, 0};
    side->m_listSlot = {s};

    MRouter *r = f.keep(f.routers);
    r->m_Id = QStringLiteral("r1");
    r->m_dDeep = 18;
    r->m_dWidth = 6;
    r->m_tooloffset = -1;
    r->m_bIsOtherSide = true;
    r->m_bMachining = true;
    r->m_bPocket = false;
    r->m_nFaceID = 5;
    r->m_nType = 0;
    r->m_nToolNo = 12;
    KeltraPoint *p1 = f.keep(f.points);
    *p1 = KeltraPoint{10, 10, 0, 0, 0};
    KeltraPoint *p2 = f.keep(f.points);
    *p2 = KeltraPoint{100.125, 10, 0, 45.5, 0};
    r->m_ptList = {p1, p2};
    side->m_listRouter = {r};

    MPanel *shelf = f.keep(f.panels);
    shelf->m_Id = QStringLiteral("12");
    shelf->m_szName = QStringLiteral("层板");

    MMetal *hinge = f.keep(f.metals);
    hinge->m_Id = QStringLiteral("m1");
    hinge->m_dMetalLen = 35;
    hinge->m_dMetalWid = 11.3;
    hinge->m_dMetalHei = 0;
    hinge->m_dMetalCount = 4;
    hinge->m_mapMetalDictionry = {{QStringLiteral("Unit"), QStringLiteral("个")}};

    c.m_Panel_list = {side, shelf};
    c.m_Metal_list = {hinge};
    return f;
}

} // namespace

class TestNestingModel : public QObject
{
    Q_OBJECT
private slots:
    void smallCabinetMatchesGolden();
    void emptyListWritesEmptyRoot();
    void convertWritesBesideTheProgram();
    void refusedWritesKeepTheFile_data();
    void refusedWritesKeepTheFile();

private:
    velmor::test::TempHome m_home;
};

void TestNestingModel::smallCabinetMatchesGolden()
{
    Fixture f = smallCabinet();
    const QString path = m_home.file(QStringLiteral("out/Input_NestingModel.xml"));
    QVERIFY(ConvertModel::ComAPI_SaveNestingModelToXML({f.cabinet, QSharedPointer<MCabinet>()}, path));
    const QByteArray golden = readFile(QStringLiteral(VELMOR_TEST_DATA_DIR "/data/nesting_small_cabinet.xml"));
    QVERIFY(!golden.isEmpty());
    QCOMPARE(QString::fromUtf8(readFile(path)), QString::fromUtf8(golden));
}

void TestNestingModel::emptyListWritesEmptyRoot()
{
    const QString path = m_home.file(QStringLiteral("empty.xml"));
    QVERIFY(ConvertModel::ComAPI_SaveNestingModelToXML({}, path));
    QCOMPARE(readFile(path), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root/>\n"));
}

void TestNestingModel::convertWritesBesideTheProgram()
{
    const QString path = m_home.file(QStringLiteral("Input_NestingModel.xml"));
    QFile::remove(path);
    QVERIFY(ConvertModel::ComAPI_ConvertNestingModel({}).isEmpty());
    QCOMPARE(readFile(path), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root/>\n"));
}

void TestNestingModel::refusedWritesKeepTheFile_data()
{
    QTest::addColumn<QString>("dictionaryKey");
    QTest::addColumn<bool>("folderInTheWay");
    QTest::newRow("keys differing only in case") << QStringLiteral("roomname") << false;
    QTest::newRow("key naming its element") << QStringLiteral("m_mapCabinetDictionry") << false;
    QTest::newRow("key that is no XML name") << QStringLiteral("room name") << false;
    QTest::newRow("target is a folder") << QString() << true;
}

void TestNestingModel::refusedWritesKeepTheFile()
{
    QFETCH(QString, dictionaryKey);
    QFETCH(bool, folderInTheWay);
    Fixture f = smallCabinet();
    if (!dictionaryKey.isEmpty())
        f.cabinet->m_mapCabinetDictionry.insert(dictionaryKey, QStringLiteral("x"));
    QString path;
    if (folderInTheWay) {
        path = m_home.file(QStringLiteral("taken/Input_NestingModel.xml"));
        QVERIFY(QDir().mkpath(path));
    } else {
        path = m_home.write(QStringLiteral("kept/Input_NestingModel.xml"), "earlier");
    }
    QVERIFY(!ConvertModel::ComAPI_SaveNestingModelToXML({f.cabinet}, path));
    if (!folderInTheWay)
        QCOMPARE(readFile(path), QByteArray("earlier"));
    QVERIFY(!ConvertModel::ComAPI_SaveNestingModelToXML({}, QString()));
}

QTEST_GUILESS_MAIN(TestNestingModel)
#include "tst_nestingmodel.moc"
