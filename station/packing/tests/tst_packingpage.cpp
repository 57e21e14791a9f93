// The packing page offscreen against the fake cloud, typed into as a scanner does: the
// keys of a bar code, then Return.
#include "MyPacking2.h"

#include "app/tests/CloudFixture.h"
#include "app/tests/RecordingSpeech.h"
#include "app/tests/StationTestSupport.h"

#include "BaseFolder.h"
#include "HttpUtil.h"
#include "PlatformFake.h"
#include "ServiceProxy.h"
#include "ToastTipWidget.h"
#include "VoicePlayer.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace velmor::test;
using stationtest::BoxCollector;

namespace {

void installColumns()
{
    QDir().mkpath(Velmor::basePath("Config"));
    const QString target = Velmor::basePath("Config/diyWaitPackTableCfg.xml");
    QFile::remove(target);
    QVERIFY(QFile::copy(VELMOR_SOURCE_DIR "/station/packing/config/diyWaitPackTableCfg.xml", target));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

// The texts of the toasts on screen now; they are closed so the next step starts clean.
QStringList takeToasts()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *toast = qobject_cast<ToastTipWidget *>(w)) {
            if (auto *label = toast->findChild<QLabel *>("label"))
                texts << label->text();
            toast->hide();
            toast->deleteLater();
        }
    }
    return texts;
}

stationtest::RecordingEngine *g_speech = nullptr;

// Every phrase the page had the player speak since the last call.
QStringList spoken()
{
    int before = -1;
    while (g_speech && before != g_speech->said.size()) {
        before = g_speech->said.size();
        g_speech->finish();
    }
    const QStringList said = g_speech ? g_speech->said : QStringList();
    if (g_speech)
        g_speech->said.clear();
    return said;
}

QString soundPlayed()
{
    QMediaPlayer *player = VoicePlayerTestAccess::player(VoicePlayer::instance());
    const QString file = player->media().request().url().fileName();
    player->setMedia(QMediaContent());
    return file;
}

} // namespace

class TestPackingPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadByOrderNumber();
    void detailsAndCombinedCabinets();
    void packsAlreadyStored();
    void barCodesSortAsTheyRead();
    void scanPackAndComplete();
    void packDemoToTheEnd();
    void refusals_data();
    void refusals();
    void changeOrderWithOpenPack();
    void feedback_data();
    void feedback();
    void badColumnsFile_data();
    void badColumnsFile();
    void confirmButton_data();
    void confirmButton();

private:
    void scan(const QString &code);
    QString cell(const char *table, int row, int column) const;
    int rows(const char *table) const { return m_page->findChild<QTableWidget *>(table)->rowCount(); }
    QString label(const char *name) const { return m_page->findChild<QLabel *>(name)->text(); }

    stationtest::CloudFixture m_cloud;
    QScopedPointer<MyPacking2> m_page;
    QScopedPointer<BoxCollector> m_boxes; // answers every box a test does not watch itself
};

void TestPackingPage::initTestCase()
{
    QVERIFY(m_cloud.start());
    setSpeechEngineFactoryForTesting([] {
        auto engine = std::make_unique<stationtest::RecordingEngine>();
        g_speech = engine.get();
        return std::unique_ptr<SpeechEngine>(std::move(engine));
    });
    QVERIFY(VoicePlayer::instance()->initSpeech(3));
}

void TestPackingPage::init()
{
    m_cloud.cloud.reset(new FakeCloud(m_cloud.platform));
    m_cloud.cloud->addAccount("demo", "demo", "U1", "演示用户");
    QString error;
    QVERIFY2(m_cloud.cloud->addDemoOrder(&error), qPrintable(error));
    QVERIFY(QDir(Velmor::basePath("temp")).removeRecursively());
    installColumns();
    stationtest::CloudFixture::configure(0, true);
    dbg::ServiceProxy::instance()->setServiceType(0);
    CommonConfig::instance()->setFunctionnalConfig(FunctionnalConfig());
    CommonConfig::instance()->setPrintSetting(PrintSetting());
    CommonConfig::instance()->setVoiceSetting(VoiceTips());
    QVERIFY(stationtest::CloudFixture::logInToPlatform());
    m_cloud.platform.clearRequests();
    m_boxes.reset(new BoxCollector);
    m_page.reset(new MyPacking2());
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.data()));
    takeToasts();
    spoken();
    soundPlayed();
}

void TestPackingPage::cleanup()
{
    m_page.reset();
    if (!m_boxes->seen.isEmpty() && QTest::currentTestFailed())
        qWarning() << "boxes shown:" << m_boxes->texts();
    m_boxes.reset();
    dbg::HttpUtil::setTimeoutsForTest(0, 0);
    takeToasts();
}

void TestPackingPage::scan(const QString &code)
{
    auto *entry = m_page->findChild<QLineEdit *>("scanEnter");
    entry->setFocus();
    QTest::keyClicks(entry, code);
    QTest::keyClick(entry, Qt::Key_Return);
}

QString TestPackingPage::cell(const char *table, int row, int column) const
{
    const QTableWidgetItem *item = m_page->findChild<QTableWidget *>(table)->item(row, column);
    return item ? item->text() : QString();
}

void TestPackingPage::loadByOrderNumber()
{
    scan("DEMO-0001");
    QCOMPARE(rows("tableWidget_Panel"), 15);
    QCOMPARE(rows("tableWidget_temp"), 0);
    QCOMPARE(rows("tableWidget_Package"), 0);
    QCOMPARE(label("label_count"), QStringLiteral("15"));
    QCOMPARE(label("label_scandedtxt"), QStringLiteral("0"));
    QCOMPARE(label("label_noScan"), QStringLiteral("15"));
    QCOMPARE(m_page->findChild<QLineEdit *>("scanEnter")->text(), QString());
    QCOMPARE(m_cloud.platform.requests("/api/torvik/packPart").size(), 0);

    // The type filter counts its own kind.
    auto *type = m_page->findChild<QComboBox *>("combo_Type");
    type->setCurrentIndex(2);
    QCOMPARE(rows("tableWidget_Panel"), 3);
    QCOMPARE(label("label_count"), QStringLiteral("3"));
    type->setCurrentIndex(1);
    QCOMPARE(rows("tableWidget_Panel"), 12);
    QCOMPARE(label("label_count"), QStringLiteral("12"));
}

void TestPackingPage::detailsAndCombinedCabinets()
{
    FunctionnalConfig functions;
    functions.PackCondition = 3;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    m_page->hide();
    m_page->show();
    scan("DEMO-0001");
    auto *wait = m_page->findChild<QTableWidget *>("tableWidget_Panel");
    int row = -1;
    for (int r = 0; r < wait->rowCount(); ++r)
        if (wait->item(r, 1)->text() == "1005")
            row = r;
    QVERIFY(row >= 0);
    // Under the combined-cabinet condition both kitchen cabinets are one group.
    QCOMPARE(cell("tableWidget_Panel", row, 6), QStringLiteral("转角组合柜"));
    wait->setCurrentCell(row, 2);
    QCOMPARE(label("lbl_orderName"), QStringLiteral("演示订单"));
    QCOMPARE(label("lbl_boardName"), QStringLiteral("左侧板"));
    QCOMPARE(label("lbl_boardSize"), QStringLiteral("720*560*18"));
    QCOMPARE(label("lbl_cabName"), QStringLiteral("转角组合柜"));
    QCOMPARE(label("lbl_roomName"), QStringLiteral("厨房"));
    QCOMPARE(m_page->findChild<QLabel *>("lbl_cabName")->toolTip(), QStringLiteral("转角组合柜"));

    // A pack of the group takes parts of both its cabinets, and no bedroom part.
    scan("1001");
    scan("1008");
    QCOMPARE(rows("tableWidget_temp"), 2);
    scan("1009");
    QCOMPARE(takeToasts(), QStringList{"该部件不属于当前包装的组合柜，请稍后扫描!"});
    QCOMPARE(rows("tableWidget_Panel"), 6); // the group's other panels
}

void TestPackingPage::packsAlreadyStored()
{
    FakePack stored;
    stored.orderNo = "DEMO-0001";
    stored.packNo = "PK900002";
    stored.packSeq = 2;
    stored.packState = 2; // in storage
    stored.packQty = 1;
    stored.partItems = {{"DEMO-0001-P02", 1}};
    m_cloud.cloud->store().putPack(stored);
    stored.packNo = "PK900001";
    stored.packSeq = 1;
    stored.packState = 1;
    stored.partItems = {{"DEMO-0001-P01", 1}};
    m_cloud.cloud->store().putPack(stored);

    scan("DEMO-0001");
    QCOMPARE(rows("tableWidget_Package"), 2);
    QCOMPARE(cell("tableWidget_Package", 0, 2), QStringLiteral("PK900001"));
    QCOMPARE(cell("tableWidget_Package", 0, 5), QStringLiteral("已包装"));
    QCOMPARE(cell("tableWidget_Package", 1, 5), QStringLiteral("已入库"));
    auto *packs = m_page->findChild<QTableWidget *>("tableWidget_Package");
    // A packed pack may be deleted and repacked; one in storage may not.
    QVERIFY(packs->cellWidget(0, 0));
    QVERIFY(packs->cellWidget(0, 6) && packs->cellWidget(0, 6)->isEnabled());
    QVERIFY(!packs->cellWidget(1, 0));
    QVERIFY(!packs->cellWidget(1, 6));
    QVERIFY(packs->cellWidget(1, 7)->isEnabled());
    QCOMPARE(rows("tableWidget_Panel"), 13);
    QCOMPARE(label("label_scandedtxt"), QStringLiteral("2"));
    QVERIFY(m_page->findChild<QPushButton *>("btn_printLable")->isEnabled());

    // The next pack takes the first free number... here after both.
    scan("1003");
    QCOMPARE(cell("tableWidget_Package", 2, 1), QStringLiteral("3"));

    // Selecting a finished pack shows its parts while no pack is open.
    scan("00000000");
    packs->setCurrentCell(0, 1);
    QCOMPARE(rows("tableWidget_temp"), 1);
    QCOMPARE(cell("tableWidget_temp", 0, 1), QStringLiteral("1001"));
    QCOMPARE(label("lbl_currentPkgNo"), QStringLiteral("1"));
}

void TestPackingPage::barCodesSortAsTheyRead()
{
    const QByteArray xml = "<Root><Cabinet Name=\"柜\" Uid=\"T1\" OrderNo=\"T-1\"><Panels>"
                           "<Panel ID=\"000123\" panelID=\"T-P1\" Name=\"甲\" Length=\"10\" Width=\"10\" Thickness=\"18\"/>"
                           "<Panel ID=\"123\" panelID=\"T-P2\" Name=\"乙\" Length=\"10\" Width=\"10\" Thickness=\"18\"/>"
                           "<Panel ID=\"12A\" panelID=\"T-P3\" Name=\"丙\" Length=\"10\" Width=\"10\" Thickness=\"18\"/>"
                           "</Panels></Cabinet></Root>";
    QString error;
    QVERIFY2(m_cloud.cloud->store().addOrder(QJsonObject{{"orderNo", "T-1"}}, xml, &error), qPrintable(error));
    m_cloud.platform.route("GET", "/oss/t/T-1.xml", FakeReply::text(xml, 200, "application/xml"));
    m_cloud.platform.route("POST", "/api/torvik/getXml",
                           platformReply(QJsonArray{QJsonObject{{"fileName", "T-1.xml"}, {"fileOssKey", "t/T-1.xml"}}}));
    scan("T-1");
    QCOMPARE(rows("tableWidget_Panel"), 3);
    auto *wait = m_page->findChild<QTableWidget *>("tableWidget_Panel");
    QMap<QString, int> types;
    for (int r = 0; r < 3; ++r)
        types.insert(wait->item(r, 1)->text(), wait->item(r, 1)->data(Qt::DisplayRole).userType());
    QCOMPARE(types.value("000123"), int(QMetaType::QString));
    QCOMPARE(types.value("123"), int(QMetaType::LongLong));
    QCOMPARE(types.value("12A"), int(QMetaType::QString));
    // "000123" still scans as itself.
    scan("000123");
    QCOMPARE(rows("tableWidget_temp"), 1);
    QCOMPARE(cell("tableWidget_temp", 0, 1), QStringLiteral("000123"));
}

void TestPackingPage::scanPackAndComplete()
{
    scan("1001");
    // The first part loads the order and opens pack 1 with the fake's first bar code.
    QCOMPARE(rows("tableWidget_temp"), 1);
    QCOMPARE(cell("tableWidget_temp", 0, 1), QStringLiteral("1001"));
    QCOMPARE(rows("tableWidget_Package"), 1);
    QCOMPARE(cell("tableWidget_Package", 0, 1), QStringLiteral("1"));
    QCOMPARE(cell("tableWidget_Package", 0, 2), QStringLiteral("PK000001"));
    QCOMPARE(cell("tableWidget_Package", 0, 5), QStringLiteral("未包装"));
    QCOMPARE(rows("tableWidget_Panel"), 11); // the other panels of the order
    QCOMPARE(label("lbl_currentPkgNo"), QStringLiteral("1"));

    scan("1002");
    QCOMPARE(rows("tableWidget_temp"), 2);
    QCOMPARE(label("label_bjCount"), QStringLiteral("2"));

    // Hardware does not join a panel pack.
    scan("2001");
    QCOMPARE(takeToasts(), QStringList{"该部件不属于当前包装的订单，请稍后扫描!"});
    QCOMPARE(rows("tableWidget_temp"), 2);

    scan("00000000");
    const QList<FakePack> stored = m_cloud.cloud->store().packs("DEMO-0001");
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().packNo, QStringLiteral("PK000001"));
    QCOMPARE(stored.first().partItems.size(), 2);
    QCOMPARE(cell("tableWidget_Package", 0, 5), QStringLiteral("已包装"));
    QCOMPARE(label("label_scandedtxt"), QStringLiteral("2"));

    // A second scan of a packed part shows its pack and changes nothing.
    scan("1001");
    QCOMPARE(takeToasts(), QStringList{"板件已扫描,请不要重复扫描"});
    QCOMPARE(m_page->findChild<QTableWidget *>("tableWidget_Package")->currentRow(), 0);
    QCOMPARE(m_cloud.cloud->store().packs("DEMO-0001").size(), 1);
    QCOMPARE(m_cloud.platform.requests("/api/torvik/packPart").size(), 1);
}

void TestPackingPage::packDemoToTheEnd()
{
    for (int i = 1; i <= 12; ++i)
        scan(QString::number(1000 + i));
    scan("00000000");
    scan("33333333");
    QCOMPARE(rows("tableWidget_Panel"), 0);
    QCOMPARE(rows("tableWidget_Package"), 2);
    for (int r = 0; r < 2; ++r)
        QCOMPARE(cell("tableWidget_Package", r, 5), QStringLiteral("已包装"));
    QCOMPARE(label("label_count"), QStringLiteral("15"));
    QCOMPARE(label("label_scandedtxt"), QStringLiteral("15"));
    QCOMPARE(label("label_noScan"), QStringLiteral("0"));
    const QList<FakePack> stored = m_cloud.cloud->store().packs("DEMO-0001");
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0).partItems.size(), 12);
    QCOMPARE(stored.at(1).packType, 1);
    QCOMPARE(stored.at(1).partItems.size(), 3);
    QVERIFY(takeToasts().contains("所有部件已经打包完毕!"));
}

void TestPackingPage::refusals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("loadedFirst");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("box");   // message box text, empty: none
    QTest::addColumn<QString>("toast"); // toast text, empty: none
    const int none = int(FakeCloud::PackingFault::None);
    QTest::newRow("empty entry") << "" << false << none << "提示|请输入条码" << "";
    QTest::newRow("unknown code") << "XYZ" << false << none << "提示|获取打包信息失败：未找到订单或部件：XYZ" << "";
    QTest::newRow("4000 characters, empty page")
        << QString(4000, 'A') << false << none << "提示|获取打包信息失败：未找到订单或部件：" + QString(4000, 'A') << "";
    QTest::newRow("4000 characters, loaded page") << QString(4000, 'A') << true << none << "" << "板件不属于此订单，请稍后扫描!";
    QTest::newRow("unknown code, loaded page") << "XYZ" << true << none << "" << "板件不属于此订单，请稍后扫描!";
    QTest::newRow("refused by the service") << "1001" << false << int(FakeCloud::PackingFault::Refuse)
                                            << "提示|获取打包信息失败：订单已锁定" << "";
}

void TestPackingPage::refusals()
{
    QFETCH(QString, code);
    QFETCH(bool, loadedFirst);
    QFETCH(int, fault);
    QFETCH(QString, box);
    QFETCH(QString, toast);
    if (loadedFirst)
        scan("DEMO-0001");
    m_cloud.cloud->setPackingFault(FakeCloud::PackingFault(fault), "订单已锁定");
    const int waiting = rows("tableWidget_Panel");
    const int requests = m_cloud.platform.requests().size();
    m_boxes->seen.clear();
    scan(code);
    QCOMPARE(m_boxes->texts(), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(takeToasts(), toast.isEmpty() ? QStringList() : QStringList{toast});
    QCOMPARE(rows("tableWidget_Panel"), waiting);
    QCOMPARE(rows("tableWidget_temp"), 0);
    QCOMPARE(rows("tableWidget_Package"), 0);
    QVERIFY(m_cloud.platform.requests("/api/torvik/getPkgBarCode").isEmpty());
    if (loadedFirst)
        QCOMPARE(m_cloud.platform.requests().size(), requests);
    // The entry is ready for the next scan (an empty one is left as it was).
    auto *entry = m_page->findChild<QLineEdit *>("scanEnter");
    QCOMPARE(entry->text(), QString());
    QVERIFY(!entry->signalsBlocked());
}

void TestPackingPage::changeOrderWithOpenPack()
{
    scan("1001");
    QCOMPARE(rows("tableWidget_temp"), 1);
    m_boxes->seen.clear();
    scan("11111111");
    m_page->findChild<QPushButton *>("btn_changeOrder")->click();
    QCOMPARE(m_boxes->texts(), (QStringList{"提示|请先完成正在进行的打包操作!", "提示|请先完成正在进行的打包操作!"}));
    QCOMPARE(rows("tableWidget_temp"), 1);

    scan("00000000");
    m_page->findChild<QPushButton *>("btn_changeOrder")->click();
    QCOMPARE(rows("tableWidget_Panel"), 0);
    QCOMPARE(rows("tableWidget_Package"), 0);
    // The next scan loads afresh, with the pack the fake holds.
    scan("DEMO-0001");
    QCOMPARE(rows("tableWidget_Package"), 1);
    QCOMPARE(rows("tableWidget_Panel"), 14);
}

void TestPackingPage::feedback_data()
{
    QTest::addColumn<bool>("sound");
    QTest::addColumn<bool>("speech");
    QTest::addColumn<bool>("playName");
    QTest::addColumn<QString>("acceptedSound");
    QTest::addColumn<QStringList>("acceptedPhrases");
    QTest::addColumn<QString>("refusedSound");
    QTest::addColumn<QStringList>("refusedPhrases");
    QTest::newRow("sound wins over speech") << true << true << false << "success.mp3" << QStringList() << "error.mp3"
                                            << QStringList();
    QTest::newRow("speech") << false << true << false << "" << QStringList{"扫描成功"} << ""
                            << QStringList{"不属于此订单"};
    QTest::newRow("speech, the part's name") << false << true << true << "" << QStringList{"左侧板"} << ""
                                             << QStringList{"不属于此订单"};
    QTest::newRow("neither") << false << false << true << "" << QStringList() << "" << QStringList();
}

void TestPackingPage::feedback()
{
    QFETCH(bool, sound);
    QFETCH(bool, speech);
    QFETCH(bool, playName);
    QFETCH(QString, acceptedSound);
    QFETCH(QStringList, acceptedPhrases);
    QFETCH(QString, refusedSound);
    QFETCH(QStringList, refusedPhrases);
    VoiceTips voice;
    voice.IsOpenMp3 = sound;
    voice.IsOpen = speech;
    voice.ScanedSuccess = "扫描成功";
    voice.PanelNotInOrder = "不属于此订单";
    voice.PackageOver = "包装完成";
    CommonConfig::instance()->setVoiceSetting(voice);
    FunctionnalConfig functions;
    functions.IsPackedPlayName = playName;
    CommonConfig::instance()->setFunctionnalConfig(functions);

    scan("1001");
    QCOMPARE(soundPlayed(), acceptedSound);
    QCOMPARE(spoken(), acceptedPhrases);
    scan("NOPE");
    QCOMPARE(soundPlayed(), refusedSound);
    QCOMPARE(spoken(), refusedPhrases);
    // A completed pack is announced whatever the scan settings say.
    scan("00000000");
    QCOMPARE(spoken(), QStringList{"包装完成"});
}

void TestPackingPage::badColumnsFile_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("three names") << QByteArray("<Root><TableSeg FieldName=\"操作\" Enabled=\"2\"/>"
                                               "<TableSeg FieldName=\"条码\" Enabled=\"2\"/>"
                                               "<TableSeg FieldName=\"部件名称\" Enabled=\"2\"/></Root>");
}

void TestPackingPage::badColumnsFile()
{
    QFETCH(QByteArray, file);
    m_page.reset();
    const QString path = Velmor::basePath("Config/diyWaitPackTableCfg.xml");
    QFile::remove(path);
    if (!file.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    m_boxes->seen.clear();
    m_page.reset(new MyPacking2());
    // A missing file is named first by the reader.
    QCOMPARE(m_boxes->seen.size(), file.isEmpty() ? 2 : 1);
    QCOMPARE(m_boxes->seen.last().title, QStringLiteral("错误"));
    QCOMPARE(m_boxes->seen.last().text, QStringLiteral("加载自定义包装表格配置文件diyWaitPackTableCfg.xml异常！"));
    m_page->show();
    scan("1001");
    QVERIFY(m_cloud.platform.requests().isEmpty());
    QCOMPARE(rows("tableWidget_Panel"), 0);
}

void TestPackingPage::confirmButton_data()
{
    QTest::addColumn<int>("backEnd");
    QTest::addColumn<bool>("confirmFlag");
    QTest::addColumn<bool>("netPacking");
    QTest::addColumn<bool>("shown");
    QTest::newRow("platform, flag") << 0 << true << true << true;
    QTest::newRow("platform, no flag") << 0 << false << true << false;
    QTest::newRow("whole line, flag") << 3 << true << true << true;
    QTest::newRow("order platform") << 1 << true << true << false;
    QTest::newRow("MES") << 2 << true << true << false;
    QTest::newRow("local folder") << 0 << true << false << false;
}

void TestPackingPage::confirmButton()
{
    QFETCH(int, backEnd);
    QFETCH(bool, confirmFlag);
    QFETCH(bool, netPacking);
    QFETCH(bool, shown);
    CommonConfig::instance()->setSystemConfig(backEnd);
    FunctionnalConfig functions;
    functions.IsConfirmPacked = confirmFlag;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    CommonConfig::instance()->setNetPackageFlag(netPacking);
    m_page->hide();
    m_page->show();
    QCOMPARE(m_page->findChild<QPushButton *>("btn_confirmPack")->isVisible(), shown);
}

QTEST_MAIN(TestPackingPage)
#include "tst_packingpage.moc"
