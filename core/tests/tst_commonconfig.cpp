/*
 * Checks a CommonConfig from its starting values through its order number signal to the store list
 * it builds from Config/UserConfig.ini, and pins some global constants. Each test creates its own
 * CommonConfig, so no order number carries over from one test to the next. Tests of the signal
 * collect announcements in a list, and the store list test puts its ini file in a temporary home
 * before it creates the object.
 */
#include "CommonConfig.h"
#include "GlobalConst.h"

#include "TempHome.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(VELMOR_TEST_DATA_DIR "/data/") + name;
}

} // namespace

class TestCommonConfig : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void startValues();
    void orderNumbersAnnounced();
    void orderNumberByTab_data();
    void orderNumberByTab();
    void storeList_data();
    void storeList();
    void constants();
};

void TestCommonConfig::initTestCase()
{
    // The signal hands the number by reference; the spy records it as a QString.
    qRegisterMetaType<QString>("QString&");
}

void TestCommonConfig::startValues()
{
    CommonConfig c;
    QCOMPARE(c.getXcPrintCnt(), 2);
    QVERIFY(c.getNetPackageFlag());
    QCOMPARE(c.getSystemConfig(), 0);
    QCOMPARE(c.getAutoUpdateSetting().ProductSwitch, 1);
    QVERIFY(!c.getAutoUpdateSetting().ProductVersionAutoCheck);
    QVERIFY(c.getCurOrderNo().isEmpty());
    QVERIFY(c.getUserLanguage().isEmpty());
    QVERIFY(c.getVoiceSetting().ScanedSuccess.isEmpty());
    QVERIFY(!c.isPanelToCRM());
}

// Both setters announce through the same signal, and setting an unchanged number announces it
// again: A-1, A-1 and B-2 make three signals. The getters still keep the two numbers apart.
void TestCommonConfig::orderNumbersAnnounced()
{
    CommonConfig c;
    QStringList seen;
    connect(&c, &CommonConfig::CurOrderNoChanged, this, [&](QString &no) { seen << no; });
    QSignalSpy spy(&c, &CommonConfig::CurOrderNoChanged);
    c.setCurOrderNo("A-1");
    c.setCurOrderNo("A-1");
    c.setCurInstorageOrderNo("B-2");
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(2).at(0).toString(), QStringLiteral("B-2"));
    QCOMPARE(seen, QStringList({"A-1", "A-1", "B-2"}));
    QCOMPARE(c.getCurOrderNo(), QStringLiteral("A-1"));
    QCOMPARE(c.getCurInstorageOrderNo(), QStringLiteral("B-2"));
}

// Tabs 2 and 3 share the packing number, tab 4 takes the in-storage one, and tab 0 falls back to
// the translated station title.
void TestCommonConfig::orderNumberByTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("expected");
    QTest::newRow("packing") << 2 << "PACK-9";
    QTest::newRow("profile packing") << 3 << "PACK-9";
    QTest::newRow("in-storage") << 4 << "IN-7";
    QTest::newRow("other tab") << 0 << CommonConfig::tr("Velmor Scanning Station");
}

void TestCommonConfig::orderNumberByTab()
{
    QFETCH(int, tab);
    QFETCH(QString, expected);
    CommonConfig c;
    c.setCurOrderNo("PACK-9");
    c.setCurInstorageOrderNo("IN-7");
    QStringList seen;
    // Connected only after both setters have run, so the list holds just what the tab change
    // announces.
    connect(&c, &CommonConfig::CurOrderNoChanged, this, [&](QString &no) { seen << no; });
    c.upDateCurrentOrderNoByTab(tab);
    QCOMPARE(seen, QStringList{expected});
}

void TestCommonConfig::storeList_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("expected");
    QFile f(fixture("UserConfig.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QTest::newRow("areas and a default store") << f.readAll() << QStringList{"一号仓-库位一-F1", "A-01-001"};
    // An entry reads wareHouse-storage-freight, so the first section gives c-b-a and the second
    // z-y-x. The default store read last goes to the front.
    QTest::newRow("two default stores: later first")
        << QByteArray("[StoreInfo1]\nfreight=a\nstorage=b\nwareHouse=c\nisDefault=true\n"
                      "[StoreInfo2]\nfreight=x\nstorage=y\nwareHouse=z\nisDefault=true\n")
        << QStringList{"z-y-x", "c-b-a"};
    // Neither section adds an entry: the first has a small area letter, the second a capital one
    // but under another section name.
    QTest::newRow("lower-case area letter adds nothing")
        << QByteArray("[StorageArea1]\nstorageName=a区01-001\n[Other]\nstorageName=B区02-9\n") << QStringList();
    // Empty bytes tell storeList to write no ini file at all.
    QTest::newRow("no file") << QByteArray() << QStringList();
}

void TestCommonConfig::storeList()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, expected);
    // Declared before the config object, so the temporary home is in place when that object is
    // built and outlives it.
    velmor::test::TempHome home;
    if (!ini.isEmpty())
        home.write("Config/UserConfig.ini", ini);
    CommonConfig c;
    QCOMPARE(c.getStoreList(), expected);
}

// The two styles are pinned by length alone, so an edit that adds or removes characters must
// change the number here too.
void TestCommonConfig::constants()
{
    QCOMPARE(_app_version, QStringLiteral("V1.13.1029.0"));
    QCOMPARE(_link_button_style.size(), 282);
    QCOMPARE(_gray_link_button_style.size(), 129);
    QCOMPARE(_panel_name, QStringLiteral("板件"));
    QCOMPARE(_countertop_name, QStringLiteral("台面"));
}

QTEST_GUILESS_MAIN(TestCommonConfig)
#include "tst_commonconfig.moc"
