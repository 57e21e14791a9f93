// The packing page's form, scan entry, order loading and pack assembly.
#include "PackingPageFixture.h"
#include "OrderFolder.h"
#include "SlicedLoad_p.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>

using namespace packingtest;

class TestPackingPage : public QObject, public PackingPageFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { startFixture(); }
    void init() { resetFixture(); }
    void cleanup() { endFixture(); }
    void loadByOrderNumber();
    void detailsAndCombinedCabinets();
    void drawingFollowsSelection();
    void packsAlreadyStored();
    void barCodesSortAsTheyRead();
    void scanPackAndComplete();
    void packDemoToTheEnd();
    void packDemoAtScannerSpeed();
    void refusals_data();
    void refusals();
    void damagedOrderFileAfterARefusal();
    void changeOrderWithOpenPack();
    void feedback_data();
    void feedback();
    void badColumnsFile_data();
    void badColumnsFile();
    void confirmButton_data();
    void confirmButton();
    void packNumberFillsGap();
    void barCodeRequest_data();
    void barCodeRequest();
    void unitsOfOnePanel_data();
    void unitsOfOnePanel();
    void refusedMoves();
    void typeFilterRowsAsShown_data();
    void typeFilterRowsAsShown();
    void oneClickPerCabinet();
    void printWhileBusy();
    void acceptedPhrases_data();
    void acceptedPhrases();
    void completedPackStaysShown();
    void scanEntryKeepsFocus();
    void scanDuringTheLoadWaitsForIt();
};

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
    // A panel's size as the platform's part record gives it, thickness included.
    QCOMPARE(cell("tableWidget_Panel", waitRow("1001"), 4), QStringLiteral("720*560*18"));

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
    const int row = waitRow("1005");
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

void TestPackingPage::drawingFollowsSelection()
{
    scan("DEMO-0001");
    auto *view = m_page->findChild<QWidget *>("panelView");
    auto *wait = m_page->findChild<QTableWidget *>("tableWidget_Panel");
    const QImage blank = view->grab().toImage();
    wait->setCurrentCell(waitRow("1001"), 2);
    const QImage panel = view->grab().toImage();
    QVERIFY(panel != blank);

    // Hardware has no drawing: the panel shown before it goes.
    wait->setCurrentCell(waitRow("2002"), 2);
    QCOMPARE(label("lbl_boardName"), QStringLiteral("拉手"));
    QCOMPARE(view->grab().toImage(), blank);
    wait->setCurrentCell(waitRow("1001"), 2);
    QCOMPARE(view->grab().toImage(), panel);

    // A hardware part scanned into a pack alike.
    scan("2001");
    QCOMPARE(rows("tableWidget_temp"), 1);
    QCOMPARE(label("lbl_boardName"), QStringLiteral("铰链"));
    QCOMPARE(view->grab().toImage(), blank);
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
    // A packed pack may be deleted and repacked; one in storage may not. The buttons are
    // drawn: no row has a widget of its own.
    QCOMPARE(rowButton("tableWidget_Package", 0, 0), QStringLiteral("删除"));
    QCOMPARE(rowButton("tableWidget_Package", 0, 6), QStringLiteral("重新打包"));
    QCOMPARE(rowButton("tableWidget_Package", 1, 0), QString());
    QCOMPARE(rowButton("tableWidget_Package", 1, 6), QString());
    QCOMPARE(rowButton("tableWidget_Package", 1, 7), QStringLiteral("打印标签"));
    QCOMPARE(rowWidgets(), 0);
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

// The same pack run typed as a scanner types (10 ms a key, never waiting for the page) while
// every packing route answers late: each code is handled once, in order, and the result is
// that of scanning one code at a time.
void TestPackingPage::packDemoAtScannerSpeed()
{
    m_cloud.platform.addFault("/api/torvik/*", {FakeFault::Delay, 150, 0});
    const auto restore = qScopeGuard([this] { m_cloud.platform.clearFaults(); });
    QStringList codes;
    for (int i = 1; i <= 12; ++i)
        codes << QString::number(1000 + i);
    codes << "00000000" << "33333333";
    const QString keys = codes.join(QLatin1Char('\n')) + QLatin1Char('\n');
    auto *entry = m_page->findChild<QLineEdit *>("scanEnter");
    entry->setFocus();
    int next = 0;
    QTimer typist;
    typist.setInterval(10);
    connect(&typist, &QTimer::timeout, &typist, [&] {
        if (next >= keys.size()) {
            typist.stop();
            return;
        }
        const QChar key = keys.at(next++);
        if (key == QLatin1Char('\n'))
            QTest::keyClick(entry, Qt::Key_Return);
        else
            QTest::keyClick(entry, key.toLatin1());
    });
    typist.start();
    QTRY_VERIFY_WITH_TIMEOUT(!typist.isActive(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(label("label_scandedtxt"), QStringLiteral("15"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_cloud.cloud->store().packs("DEMO-0001").size(), 2, 20000);
    QCOMPARE(rows("tableWidget_Panel"), 0);
    QCOMPARE(rows("tableWidget_Package"), 2);
    QCOMPARE(label("label_noScan"), QStringLiteral("0"));
    const QList<FakePack> stored = m_cloud.cloud->store().packs("DEMO-0001");
    QCOMPARE(stored.at(0).partItems.size(), 12);
    QCOMPARE(stored.at(1).partItems.size(), 3);
    QCOMPARE(entry->text(), QString());
    QCOMPARE(m_boxes->texts(), QStringList());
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
    QTest::newRow("10 KB, empty page")
        << QString(10240, 'B') << false << none << "提示|获取打包信息失败：未找到订单或部件：" + QString(10240, 'B') << "";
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
    velmor::test::capturedLog().clear();
    scan(code);
    // The log keeps a scan's start and length, never the whole of a long one.
    for (const QString &line : qAsConst(velmor::test::capturedLog()))
        QVERIFY2(line.size() <= 1024, qPrintable(line.left(300)));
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

void TestPackingPage::damagedOrderFileAfterARefusal()
{
    // The order's file, damaged where the load reads it.
    const QString folder = Velmor::orderFolderPath("DEMO-0001");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + "/DEMO-0001.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n<Cabinet Name=\"\xff\"/>\n</Root>\n"));
    m_boxes->seen.clear();
    scan("XYZ");
    scan("DEMO-0001");
    const QStringList boxes = m_boxes->texts();
    QCOMPARE(boxes.size(), 2);
    // The file's refusal is its own, not the last load's text with it.
    QVERIFY2(boxes.at(1).startsWith("提示|获取打包信息失败：文件[DEMO-0001.xml]导入失败：") && !boxes.at(1).contains("XYZ"),
             qPrintable(boxes.at(1)));
    QCOMPARE(rows("tableWidget_Panel"), 0);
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
    QCOMPARE(takeSpoken(), acceptedPhrases);
    scan("NOPE");
    QCOMPARE(soundPlayed(), refusedSound);
    QCOMPARE(takeSpoken(), refusedPhrases);
    // A completed pack is announced whatever the scan settings say.
    scan("00000000");
    QCOMPARE(takeSpoken(), QStringList{"包装完成"});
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

void TestPackingPage::packNumberFillsGap()
{
    putPacks({1, 1, 1, 1});
    QString error;
    QVERIFY(m_cloud.cloud->store().deletePacks({m_cloud.cloud->store().pack("PKT4").packID}, &error));
    QVERIFY(m_cloud.cloud->store().renumberPacks({{m_cloud.cloud->store().pack("PKT3").packID, 4}}, &error));
    scan("DEMO-0001"); // packs 1, 2 and 4
    QCOMPARE(rows("tableWidget_Package"), 3);
    scan("1005");
    QCOMPARE(rows("tableWidget_Package"), 4);
    QCOMPARE(cell("tableWidget_Package", 2, 1), QStringLiteral("3"));
    QCOMPARE(cell("tableWidget_Package", 2, 5), QStringLiteral("未包装"));
    QCOMPARE(cell("tableWidget_Package", 3, 1), QStringLiteral("4"));
    QCOMPARE(label("lbl_currentPkgNo"), QStringLiteral("3"));
}

void TestPackingPage::barCodeRequest_data()
{
    QTest::addColumn<int>("backEnd");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::newRow("platform") << 0 << "/api/torvik/getPkgBarCode" << QJsonObject{{"qty", "1"}};
    QTest::newRow("order platform") << 1 << "/api/kavu/torvik/getPkgBarCode" << QJsonObject{{"qty", 1}};
    QTest::newRow("MES") << 2 << mesApi + "getPkgBarCode" << QJsonObject{{"factoryOrderId", ""}, {"packSeq", 1}, {"qty", 1}};
    QTest::newRow("whole line") << 3 << mesApi + "getPkgBarCode"
                                << QJsonObject{{"factoryOrderId", "DEMO-ORDER-1"}, {"packSeq", 2}, {"qty", 1}};
}

void TestPackingPage::barCodeRequest()
{
    QFETCH(int, backEnd);
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    putPacks({1});
    useBackEnd(backEnd);
    scan("1005");
    QCOMPARE(rows("tableWidget_temp"), 1);
    QCOMPARE(cell("tableWidget_Package", 1, 1), QStringLiteral("2"));
    QCOMPARE(cell("tableWidget_Package", 1, 2), QStringLiteral("PK000001"));
    const FakeHttpService &service = backEnd == 0 ? m_cloud.platform : m_cloud.gateway;
    const QList<RecordedRequest> requests = service.requests(path);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().json(), body);
}

void TestPackingPage::unitsOfOnePanel_data()
{
    QTest::addColumn<bool>("projectList");
    QTest::addColumn<QStringList>("units");   // column 4 of the pack row after each scan
    QTest::addColumn<QStringList>("waiting"); // the wait row's "数量" after each scan, "-": no row
    QTest::newRow("project list: one unit a scan") << true << QStringList{"1", "2", "3"} << QStringList{"2", "1", "-"};
    QTest::newRow("whole part at once") << false << QStringList{"3"} << QStringList{"-"};
}

void TestPackingPage::unitsOfOnePanel()
{
    QFETCH(bool, projectList);
    QFETCH(QStringList, units);
    QFETCH(QStringList, waiting);
    addOrder("Q-1", unitsOrder);
    CommonConfig::instance()->setProjListConfig(projectList);
    useBackEnd(3);
    auto *wait = m_page->findChild<QTableWidget *>("tableWidget_Panel");
    for (int i = 0; i < units.size(); ++i) {
        scan("Q-P1");
        QCOMPARE(rows("tableWidget_temp"), 1);
        QCOMPARE(cell("tableWidget_temp", 0, 4), units.at(i));
        QCOMPARE(waitingUnits("Q-P1"), waiting.at(i));
        QCOMPARE(label("label_scandedtxt"), units.at(i));
    }
    // The hinges move whole, in a pack of their own.
    scan("00000000");
    scan("Q-M1");
    QCOMPARE(cell("tableWidget_temp", 0, 4), QStringLiteral("2"));
    for (int r = 0; r < wait->rowCount(); ++r)
        QVERIFY(wait->item(r, 1)->text() != "Q-M1");
}

void TestPackingPage::refusedMoves()
{
    FunctionnalConfig functions;
    functions.PackCondition = 2;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    m_page->hide();
    m_page->show();
    scan("1001");
    QCOMPARE(rows("tableWidget_Panel"), 3); // the rest of the cabinet
    // The type filter lists every part again; the "选择" buttons still refuse what does not fit.
    m_page->findChild<QComboBox *>("combo_Type")->setCurrentIndex(0);
    auto *wait = m_page->findChild<QTableWidget *>("tableWidget_Panel");
    auto select = [&](const QString &code) {
        if (const int r = waitRow(code); r >= 0)
            wait->setCurrentCell(r, 1);
        m_page->slot_selected_clicked();
    };
    m_boxes->seen.clear();
    select("1005");
    select("2001");
    QCOMPARE(m_boxes->texts(), (QStringList{"提示|选择的部件与包内部件不属于同一个柜体！", "提示|暂时不支持生成属性不同的打包操作"}));
    QCOMPARE(rows("tableWidget_temp"), 1);
    select("1002");
    QCOMPARE(rows("tableWidget_temp"), 2);
    // Hardware is not packed into an open panel pack.
    m_boxes->seen.clear();
    m_page->findChild<QPushButton *>("btn_packMetal")->click();
    QCOMPARE(m_boxes->texts(), QStringList{"警告|不支持不同部件属性的打包操作"});
    QCOMPARE(rows("tableWidget_temp"), 2);
}

namespace {

// The bar codes of a table's rows from top to bottom, as the view orders them.
QStringList shownCodes(const QTableWidget *table)
{
    QStringList codes;
    for (int visual = 0; visual < table->rowCount(); ++visual) {
        const QTableWidgetItem *item = table->item(table->verticalHeader()->logicalIndex(visual), 1);
        codes << (item ? item->text() : QString());
    }
    return codes;
}

// What the window shows of the table is the table drawn whole from its rows now.
bool drawnAsItsRows(QTableWidget *table)
{
    QApplication::processEvents();
    QApplication::processEvents();
    QWidget *viewport = table->viewport();
    QWidget *window = viewport->window();
    const QPoint at = viewport->mapTo(window, QPoint());
    const QImage shown = window->screen()
                             ->grabWindow(window->winId(), at.x(), at.y(), viewport->width(), viewport->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    return shown == viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The type filter writes the rows it keeps in place and adds the rest: every row must show
// what it holds, and its "选择" must act on the part it shows. A part taken back out of the
// open pack returns under the filter in force.
void TestPackingPage::typeFilterRowsAsShown_data()
{
    QTest::addColumn<QString>("open");       // the part whose scan opens a pack first, if any
    QTest::addColumn<QList<int>>("filters"); // 0 全部, 1 板件, 2 五金
    QTest::addColumn<bool>("takeBack");      // then "删除" of the open part in the current pack
    QTest::addColumn<QString>("choose");     // then "选择" on the row that shows this part
    QTest::newRow("no pack, 五金 then 全部") << QString() << QList<int>{2, 0} << false << "1009";
    QTest::newRow("no pack, 板件, 五金, 全部") << QString() << QList<int>{1, 2, 0} << false << "2002";
    QTest::newRow("panel pack open, 板件 then 全部") << "1001" << QList<int>{1, 0} << false << "1009";
    QTest::newRow("hardware pack open, 全部") << "2001" << QList<int>{0} << false << "2003";
    QTest::newRow("panel taken back under 五金") << "1005" << QList<int>{2} << true << "1005";
    QTest::newRow("panel taken back under 板件") << "1005" << QList<int>{2, 1} << true << "1005";
    QTest::newRow("panel taken back under 全部") << "1005" << QList<int>{1, 0} << true << "1005";
    QTest::newRow("hardware taken back under 板件") << "2001" << QList<int>{1} << true << "2001";
    QTest::newRow("hardware taken back under 五金") << "2001" << QList<int>{0, 2} << true << "2001";
}

void TestPackingPage::typeFilterRowsAsShown()
{
    QFETCH(QString, open);
    QFETCH(QList<int>, filters);
    QFETCH(bool, takeBack);
    QFETCH(QString, choose);
    scan("DEMO-0001");
    if (!open.isEmpty())
        scan(open);
    takeToasts();
    QStringList panels, hardware;
    for (int i = 1001; i <= 1012; ++i)
        panels << QString::number(i);
    for (int i = 2001; i <= 2003; ++i)
        hardware << QString::number(i);
    auto *wait = m_page->findChild<QTableWidget *>("tableWidget_Panel");
    auto *type = m_page->findChild<QComboBox *>("combo_Type");
    const auto expectShown = [&](int filter, bool openInPack) {
        QStringList expected = filter == 1 ? panels : filter == 2 ? hardware : panels + hardware;
        if (openInPack)
            expected.removeAll(open);
        QStringList codes = shownCodes(wait);
        codes.sort();
        expected.sort();
        QCOMPARE(codes, expected);
        for (const char *name : {"tableWidget_Panel", "tableWidget_temp", "tableWidget_Package"})
            QVERIFY2(drawnAsItsRows(m_page->findChild<QTableWidget *>(name)),
                     qPrintable(QStringLiteral("%1 after filter %2 shows other rows than it holds").arg(name).arg(filter)));
    };
    for (const int filter : filters) {
        type->setCurrentIndex(filter);
        expectShown(filter, true);
        if (QTest::currentTestFailed())
            return;
    }
    if (takeBack) {
        auto *current = m_page->findChild<QTableWidget *>("tableWidget_temp");
        clickRowButton("tableWidget_temp", shownCodes(current).indexOf(open), 0);
        QVERIFY(!shownCodes(current).contains(open));
        expectShown(filters.last(), false);
        if (QTest::currentTestFailed())
            return;
        // The part is listed again once the filter shows its kind.
        type->setCurrentIndex(0);
        expectShown(0, false);
        if (QTest::currentTestFailed())
            return;
    }
    const int row = wait->verticalHeader()->logicalIndex(shownCodes(wait).indexOf(choose));
    QVERIFY(row >= 0);
    clickRowButton("tableWidget_Panel", row, 0);
    takeToasts();
    auto *current = m_page->findChild<QTableWidget *>("tableWidget_temp");
    QCOMPARE(shownCodes(current).last(), choose);
    QVERIFY(!shownCodes(wait).contains(choose));
    for (QTableWidget *table : {wait, current})
        QVERIFY(drawnAsItsRows(table));
}

void TestPackingPage::oneClickPerCabinet()
{
    FunctionnalConfig functions;
    functions.MetalPackCondition = 2;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    m_page->hide();
    m_page->show();
    scan("DEMO-0001");
    auto *button = m_page->findChild<QPushButton *>("btn_packMetal");
    button->click();
    QList<FakePack> stored = m_cloud.cloud->store().packs("DEMO-0001");
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.at(0).packType, 1);
    // Outside quantity mode each row is one unit of the pack.
    QCOMPARE(stored.at(0).partItems, (QList<QPair<QString, double>>{{"DEMO-0001-M01", 1}}));
    QCOMPARE(rowOfState("未包装"), -1);
    button->click();
    stored = m_cloud.cloud->store().packs("DEMO-0001");
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(1).partItems, (QList<QPair<QString, double>>{{"DEMO-0001-M02", 1}}));
    QCOMPARE(label("label_scandedtxt"), QStringLiteral("2"));
}

void TestPackingPage::printWhileBusy()
{
    putPacks({1});
    scan("DEMO-0001");
    const QString packId = m_cloud.cloud->store().pack("PKT1").packID;
    // A repack whose deletion fails holds the pack lock while its message is open.
    m_cloud.cloud->setRouteFault("/api/torvik/packDelete", FakeCloud::PackingFault::Refuse, "包件已锁定");
    m_boxes.reset();
    QStringList whileBusy;
    QString shown;
    stationtest::whenBoxShows([&](VelmorMessageBox *box) {
        shown = stationtest::describe(box).text;
        clickRowButton("tableWidget_Package", 0, 7);
        whileBusy = printed();
        stationtest::clickButton(box, "btn_OK");
    });
    clickRowButton("tableWidget_Package", 0, 6);
    m_boxes.reset(new BoxCollector);
    QCOMPARE(shown, QStringLiteral("包重置失败：包件已锁定！"));
    QCOMPARE(whileBusy, QStringList());
    clickRowButton("tableWidget_Package", 0, 7);
    QCOMPARE(printed(), QStringList{packId});
    m_cloud.cloud->setRouteFault("/api/torvik/packDelete", FakeCloud::PackingFault::None);
}

void TestPackingPage::acceptedPhrases_data()
{
    QTest::addColumn<int>("play"); // 0 ScanedSuccess, 1 name, 2 craft mark, 3 produce number
    QTest::addColumn<QStringList>("phrases");
    QTest::newRow("success phrase") << 0 << QStringList{"扫描成功", "扫描成功", "全部完成"};
    QTest::newRow("name") << 1 << QStringList{"门板", "顶板", "全部完成"};
    QTest::newRow("craft mark") << 2 << QStringList{"K1", "K2", "全部完成"};
    QTest::newRow("produce number") << 3 << QStringList{"N1", "N2", "全部完成"};
}

void TestPackingPage::acceptedPhrases()
{
    QFETCH(int, play);
    QFETCH(QStringList, phrases);
    addOrder("V-1", "<Root><Cabinet Name=\"柜\" Uid=\"VC\" OrderNo=\"V-1\"><Panels>"
                    "<Panel ID=\"V-P1\" panelID=\"V-P1\" Name=\"门板\" CraftMark=\"K1\" ProduceNumber=\"N1\" Length=\"10\" Width=\"10\"/>"
                    "<Panel ID=\"V-P2\" panelID=\"V-P2\" Name=\"顶板\" CraftMark=\"K2\" ProduceNumber=\"N2\" Length=\"10\" Width=\"10\"/>"
                    "</Panels></Cabinet></Root>");
    VoiceTips voice;
    voice.IsOpen = true;
    voice.ScanedSuccess = "扫描成功";
    voice.ScanedOver = "全部完成";
    CommonConfig::instance()->setVoiceSetting(voice);
    FunctionnalConfig functions;
    functions.IsPackedPlayName = play == 1;
    functions.IsPackedPlayCraft = play == 2;
    functions.IsPackedPlayProdCraft = play == 3;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    scan("V-P1");
    scan("V-P2");
    QCOMPARE(takeSpoken(), phrases);
}

// The demo's print setting: each pack's labels as it is completed. Printing and the reload
// replace every pack record; the page goes on from the pack's number, not from a record.
void TestPackingPage::completedPackStaysShown()
{
    PrintSetting print;
    print.autoPrint = true;
    print.printTime = 0;
    CommonConfig::instance()->setPrintSetting(print);
    scan("1001");
    scan("1002");
    printed();
    scan("00000000");
    QCOMPARE(printed(), QStringList{m_cloud.cloud->store().pack("PK000001").packID});
    // The completed pack is the current one: its parts, its number, no part to take out.
    QCOMPARE(m_page->findChild<QTableWidget *>("tableWidget_Package")->currentRow(), 0);
    QCOMPARE(rows("tableWidget_temp"), 2);
    QCOMPARE(cell("tableWidget_temp", 0, 1), QStringLiteral("1001"));
    QCOMPARE(cell("tableWidget_temp", 1, 1), QStringLiteral("1002"));
    QCOMPARE(label("lbl_currentPkgNo"), QStringLiteral("1"));
    QCOMPARE(rowButton("tableWidget_temp", 0, 0), QStringLiteral("删除 (off)"));
    QCOMPARE(rowButton("tableWidget_Package", 0, 6), QStringLiteral("重新打包"));
    // The next part opens pack 2 with only itself.
    scan("1003");
    QCOMPARE(rows("tableWidget_temp"), 1);
    QCOMPARE(label("lbl_currentPkgNo"), QStringLiteral("2"));
    QCOMPARE(rowButton("tableWidget_temp", 0, 0), QStringLiteral("删除"));
    QCOMPARE(rowWidgets(), 0);
}

// The scanner types into whatever has the focus: after every action of the page the scan
// entry has it again, and a Tab suffix ends a scan as Return does.
void TestPackingPage::scanEntryKeepsFocus()
{
    auto *entry = m_page->findChild<QLineEdit *>("scanEnter");
    QApplication::setActiveWindow(m_page.data());
    QVERIFY(QTest::qWaitForWindowActive(m_page.data()));
    entry->setFocus();
    // What the scanner sends goes to the focus, once the window system has settled.
    auto scanned = [](const QString &code, Qt::Key suffix) {
        QTest::qWait(20);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus, "no widget has the focus");
        QTest::keyClicks(focus, code);
        QTest::keyClick(focus, suffix);
    };

    // 本地导入, its file dialog cancelled.
    answerFileDialog({});
    QTest::mouseClick(m_page->findChild<QPushButton *>("btn_ImportXml"), Qt::LeftButton);
    scanned("1001", Qt::Key_Tab);
    QCOMPARE(rows("tableWidget_temp"), 1);
    QTRY_COMPARE(QApplication::focusWidget(), entry);
    scanned("1002", Qt::Key_Tab);
    QCOMPARE(rows("tableWidget_temp"), 2);

    // A click on the pack table.
    auto *packs = m_page->findChild<QTableWidget *>("tableWidget_Package");
    QTest::mouseClick(packs->viewport(), Qt::LeftButton, Qt::NoModifier,
                      packs->visualRect(packs->model()->index(0, 2)).center());
    scanned("1003", Qt::Key_Return);
    QCOMPARE(rows("tableWidget_temp"), 3);

    // A click on the wait table and on the type filter.
    auto *wait = m_page->findChild<QTableWidget *>("tableWidget_Panel");
    QTest::mouseClick(wait->viewport(), Qt::LeftButton, Qt::NoModifier, wait->visualRect(wait->model()->index(0, 2)).center());
    scanned("1004", Qt::Key_Return);
    QCOMPARE(rows("tableWidget_temp"), 4);
    QTRY_COMPARE(QApplication::focusWidget(), entry);
    // A lone Tab is no scan.
    QTest::keyClick(entry, Qt::Key_Tab);
    QCOMPARE(rows("tableWidget_temp"), 4);
    QVERIFY(m_boxes->seen.isEmpty());
}

// The order loads in slices (the event loop runs between them, so the window repaints);
// a part scanned meanwhile is held and packed once the whole order is there.
void TestPackingPage::scanDuringTheLoadWaitsForIt()
{
    slicedload::setPointsPerSlice(1);
    const auto restore = qScopeGuard([] { slicedload::setPointsPerSlice(0); });
    auto *entry = m_page->findChild<QLineEdit *>("scanEnter");
    int passes = 0;
    QTimer loop;
    loop.setInterval(0);
    connect(&loop, &QTimer::timeout, [&passes] { ++passes; });
    QList<int> waitRowsWhenHandled;
    connect(entry, &QLineEdit::returnPressed, this, [&] { waitRowsWhenHandled << rows("tableWidget_Panel"); });
    QTimer::singleShot(0, entry, [entry] {
        QTest::keyClicks(entry, "1001");
        QTest::keyClick(entry, Qt::Key_Return);
    });
    loop.start();
    scan("DEMO-0001");
    loop.stop();
    QVERIFY2(passes >= 15, qPrintable(QString::number(passes)));
    QTRY_COMPARE(rows("tableWidget_temp"), 1);
    QCOMPARE(cell("tableWidget_temp", 0, 1), QStringLiteral("1001"));
    // Handled twice: the order number first, then the part, on the whole order (its other
    // panels wait, as after a scan on a loaded order).
    QCOMPARE(waitRowsWhenHandled.size(), 2);
    QCOMPARE(waitRowsWhenHandled.last(), 11);
    QVERIFY(takeToasts().isEmpty());
}

QTEST_MAIN(TestPackingPage)
#include "tst_packingpage.moc"
