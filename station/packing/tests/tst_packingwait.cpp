// The packing page while the cloud answers late: what the operator does while a request of
// the page waits.
#include "PackingPageFixture.h"

#include "CancelableProgress.h"
#include "PackLabelData.h"
#include "PageRequestGuard.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>

using namespace packingtest;

class TestPackingWait : public QObject, public PackingPageFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { startFixture(); }
    void init() { resetFixture(); }
    void cleanup()
    {
        m_cloud.platform.clearFaults();
        endFixture();
    }
    void changeOrderDuringScan();
    void partLoadCanceled_data();
    void partLoadCanceled();
    void partLoadFailsAlone_data();
    void partLoadFailsAlone();
    void scanRequestCanceled_data();
    void scanRequestCanceled();
    void labelOrderRowCanceled();
    void partDataCreationCanceled();
    void scansWithMisbehavingSpeechService_data();
    void scansWithMisbehavingSpeechService();
};

// A panel scanned while the cloud is slow, 切换订单 clicked and the next panel scanned during
// the wait: the click does nothing, the held scan is handled after the reply, one pack asked.
void TestPackingWait::changeOrderDuringScan()
{
    scan("DEMO-0001");
    QVERIFY(rows("tableWidget_Panel") > 0);
    m_cloud.platform.clearRequests();
    m_cloud.platform.addFault("/api/torvik/*", {FakeFault::Delay, 600, 0});
    auto *change = m_page->findChild<QPushButton *>("btn_changeOrder");
    bool waited = false;
    m_cloud.platform.whenRequestArrives("/api/torvik/getPkgBarCode", [&] {
        waited = PageRequestGuard::instance()->isWaiting();
        QTest::mouseClick(change, Qt::LeftButton);
        scan("1002");
        QTest::mouseClick(change, Qt::LeftButton);
    });
    scan("1001");
    QVERIFY(waited);
    QTRY_COMPARE(rows("tableWidget_temp"), 2);
    m_cloud.platform.clearFaults();
    // 切换订单 neither emptied the page nor asked to finish the pack first.
    QVERIFY(rows("tableWidget_Panel") > 0);
    QCOMPARE(m_boxes->texts(), QStringList());
    QCOMPARE(m_cloud.platform.requests("/api/torvik/getPkgBarCode").size(), 1);
    // In the order scanned.
    auto *pack = m_page->findChild<QTableWidget *>("tableWidget_temp");
    QStringList codes;
    for (int row = 0; row < pack->rowCount(); ++row)
        for (int c = 0; c < pack->columnCount(); ++c)
            if (cell("tableWidget_temp", row, c) == QLatin1String("1001") || cell("tableWidget_temp", row, c) == QLatin1String("1002"))
                codes << cell("tableWidget_temp", row, c);
    QCOMPARE(codes, QStringList({"1001", "1002"}));
}

// Clicks 取消 on the progress box once the next request to `route` of `service` waits, and
// keeps the box's button text and label, and whether the page guard held input meanwhile.
struct CancelWhenWaiting
{
    QString cancelText;
    QString label;
    bool waited = false;
    CancelWhenWaiting(velmor::test::FakeHttpService &service, const QString &route)
    {
        service.addFault(route, {FakeFault::Stall, 0, 0});
        service.whenRequestArrives(route, [this] {
            waited = PageRequestGuard::instance()->isWaiting();
            QPushButton *cancel = nullptr;
            QProgressDialog *dialog = stationtest::widgets::shownProgress(&cancel);
            if (!dialog || !cancel)
                return;
            cancelText = cancel->text();
            label = dialog->labelText();
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
    }
};

void TestPackingWait::partLoadCanceled_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("parts") << "/api/torvik/getPart";
    QTest::newRow("order files") << "/api/torvik/getXml";
}

// The first scan of an order whose parts or files never come: 取消 on the progress box ends
// the load at once, not the request's time-out. The scan is refused, saying why; the page
// stays as it was, no file of the order is left, and the next scan loads the order.
void TestPackingWait::partLoadCanceled()
{
    QFETCH(QString, route);
    const CancelWhenWaiting canceler(m_cloud.platform, route);
    scan("DEMO-0001");
    m_cloud.platform.clearFaults();
    QVERIFY(canceler.waited);
    QCOMPARE(canceler.cancelText, QStringLiteral("取消"));
    QCOMPARE(canceler.label, QStringLiteral("获取部件信息……"));
    QCOMPARE(m_cloud.platform.requests(route).size(), 1);
    QCOMPARE(m_boxes->texts().size(), 1);
    QVERIFY2(m_boxes->texts().first().startsWith(QStringLiteral("提示|获取打包信息失败：")), qPrintable(m_boxes->texts().first()));
    QVERIFY2(m_boxes->texts().first().contains(QStringLiteral("已取消")), qPrintable(m_boxes->texts().first()));
    m_boxes->seen.clear();
    QCOMPARE(rows("tableWidget_Panel"), 0);
    QCOMPARE(rows("tableWidget_Package"), 0);
    QVERIFY(!stationtest::widgets::shownProgress());
    QVERIFY(QDir(Velmor::basePath("temp/DEMO-0001")).entryList({"*.xml"}, QDir::Files).isEmpty());

    scan("DEMO-0001");
    QVERIFY(rows("tableWidget_Panel") > 0);
    QCOMPARE(m_boxes->texts(), QStringList());
}

void TestPackingWait::partLoadFailsAlone_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("said");
    QTest::newRow("parts") << "/api/torvik/getPart" << "获取打包信息失败：";
    QTest::newRow("order files") << "/api/torvik/getXml" << "获取打包信息失败：";
}

// The first scan of an order whose parts or files fail: the progress is gone before the box
// that says why shows, not after its 确定; nothing of the order is left for the next scan.
void TestPackingWait::partLoadFailsAlone()
{
    QFETCH(QString, route);
    QFETCH(QString, said);
    m_cloud.platform.addFault(route, {FakeFault::Error, 0, 500});
    scan("DEMO-0001");
    m_cloud.platform.clearFaults();
    QCOMPARE(m_boxes->seen.size(), 1);
    QVERIFY2(m_boxes->seen.first().text.startsWith(said), qPrintable(m_boxes->seen.first().text));
    QVERIFY(!m_boxes->seen.first().progressUnder);
    m_boxes->seen.clear();
    QVERIFY(!stationtest::widgets::shownProgress());
    QVERIFY(QDir(Velmor::basePath("temp/DEMO-0001")).entryList({"*.xml"}, QDir::Files).isEmpty());

    scan("DEMO-0001");
    QVERIFY(rows("tableWidget_Panel") > 0);
    QCOMPARE(m_boxes->texts(), QStringList());
}

void TestPackingWait::scanRequestCanceled_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QStringList>("codes"); // scanned after the order's first scan; the last one waits
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("box");
    QTest::newRow("opening a pack") << "/api/torvik/getPkgBarCode" << QStringList{"1001"} << "获取包条码……"
                                    << "提示|获取包条码失败：已取消！";
    // The server may have saved it: the pack stays open under its number, the next 完成 settles it.
    QTest::newRow("saving a pack") << "/api/torvik/packPart" << QStringList{"1001", "00000000"} << "保存包件信息……"
                                   << "提示|保存包件信息失败:" + CancelableProgress::unsettledText();
}

// A scan whose request never gets an answer: the progress box with its 取消 shows, and 取消
// refuses the scan at once, saying why; the same scan then goes through, booking once.
void TestPackingWait::scanRequestCanceled()
{
    QFETCH(QString, route);
    QFETCH(QStringList, codes);
    QFETCH(QString, label);
    QFETCH(QString, box);
    scan("DEMO-0001");
    QVERIFY(rows("tableWidget_Panel") > 0);
    for (int i = 0; i + 1 < codes.size(); ++i)
        scan(codes.at(i));
    const int openRows = rows("tableWidget_temp");
    const int packs = rows("tableWidget_Package");
    m_cloud.platform.clearRequests();
    CancelWhenWaiting canceler(m_cloud.platform, route);
    QElapsedTimer run;
    run.start();
    scan(codes.last());
    QVERIFY2(run.elapsed() < 60000, qPrintable(QString::number(run.elapsed())));
    m_cloud.platform.clearFaults();
    QCOMPARE(canceler.cancelText, QStringLiteral("取消"));
    QCOMPARE(canceler.label, label);
    QCOMPARE(m_boxes->texts(), QStringList{box});
    m_boxes->seen.clear();
    QVERIFY(!stationtest::widgets::shownProgress());
    QCOMPARE(rows("tableWidget_temp"), openRows);
    QCOMPARE(rows("tableWidget_Package"), packs);

    scan(codes.last());
    QCOMPARE(m_boxes->texts(), QStringList());
    QCOMPARE(m_cloud.platform.requests(route).size(), 2);
    if (codes.size() == 1) {
        QCOMPARE(rows("tableWidget_temp"), openRows + 1);
    } else {
        // Both saves name the same pack: the server holds it once, whatever the first did.
        const auto saves = m_cloud.platform.requests(route);
        const auto packNo = [](const velmor::test::RecordedRequest &r) {
            return r.json().value("packList").toArray().first().toObject().value("packNo").toString();
        };
        QVERIFY(!packNo(saves.first()).isEmpty());
        QCOMPARE(packNo(saves.last()), packNo(saves.first()));
        const auto stored = m_cloud.cloud->store().packs("DEMO-0001");
        QCOMPARE(std::count_if(stored.cbegin(), stored.cend(),
                               [&](const velmor::test::FakePack &p) { return p.packNo == packNo(saves.first()); }),
                 1);
        QCOMPARE(rows("tableWidget_Package"), packs);
    }
}

// A pack's label asks the cloud for the order's row: while it waits the progress box with its
// 取消 shows, and 取消 refuses the print at once, saying why, with no label data written. The
// next print asks again.
void TestPackingWait::labelOrderRowCanceled()
{
    putPacks({1});
    scan("DEMO-0001");
    QCOMPARE(rows("tableWidget_Package"), 1);
    const QString route = QStringLiteral("/api/torvik/getOrder");
    QFile::remove(packLabelDataPath());
    m_boxes->seen.clear();
    {
        CancelWhenWaiting canceler(m_cloud.platform, route);
        QElapsedTimer run;
        run.start();
        clickRowButton("tableWidget_Package", 0, 7);
        QVERIFY2(run.elapsed() < 60000, qPrintable(QString::number(run.elapsed())));
        m_cloud.platform.clearFaults();
        QCOMPARE(canceler.cancelText, QStringLiteral("取消"));
        QCOMPARE(canceler.label, QStringLiteral("获取订单信息……"));
    }
    QCOMPARE(m_boxes->texts(), QStringList{"错误|打印标签失败！已取消"});
    m_boxes->seen.clear();
    QVERIFY(!stationtest::widgets::shownProgress());
    QVERIFY(!QFileInfo::exists(packLabelDataPath()));

    clickRowButton("tableWidget_Package", 0, 7);
    QCOMPARE(m_cloud.platform.requests(route).size(), 2);
    QVERIFY(QFileInfo::exists(packLabelDataPath()));
}

// An order of the whole-line service without part data: the page offers to create it, and the
// creation waits behind the progress box with its 取消. 取消 ends it at once; the server may have
// begun, so the box says the outcome is unknown and asking again is safe.
void TestPackingWait::partDataCreationCanceled()
{
    useBackEnd(3);
    m_cloud.fakeGateway->route(mesApi + "getPart", gatewayReply(18009500));
    const QString route = mesApi + "createTorvikData";
    stationtest::whenModalShows<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
    CancelWhenWaiting canceler(m_cloud.gateway, route);
    QElapsedTimer run;
    run.start();
    scan("G1");
    QVERIFY2(run.elapsed() < 60000, qPrintable(QString::number(run.elapsed())));
    m_cloud.gateway.clearFaults();
    QCOMPARE(m_cloud.gateway.requests(route).size(), 1);
    QCOMPARE(canceler.cancelText, QStringLiteral("取消"));
    QCOMPARE(canceler.label, QStringLiteral("创建部件数据……"));
    QCOMPARE(m_boxes->texts(), QStringList{"提示|创建TorvikSorvel部件数据失败：" + CancelableProgress::unsettledText()});
    QVERIFY(!stationtest::widgets::shownProgress());
    QCOMPARE(rows("tableWidget_Panel"), 0);
}

void TestPackingWait::scansWithMisbehavingSpeechService_data()
{
    using stationtest::SpeechServiceStandIn;
    QTest::addColumn<int>("answers");
    QTest::addColumn<bool>("defaultSocket");
    QTest::addColumn<bool>("killedWhileWaiting");
    QTest::newRow("answers garbage") << int(SpeechServiceStandIn::Garbage) << false << false;
    QTest::newRow("answers the first line, then nothing") << int(SpeechServiceStandIn::FirstLine) << false << false;
    QTest::newRow("answers the first line, then killed") << int(SpeechServiceStandIn::FirstLine) << false << true;
    QTest::newRow("libspeechd's default socket, killed") << int(SpeechServiceStandIn::Never) << true << true;
}

// Voice on, with the speaker program against a stand-in speech service that misbehaves: every
// scan is handled at once, the speaker is let go with one line in the log, and the next prompt
// starts a new one.
void TestPackingWait::scansWithMisbehavingSpeechService()
{
    using stationtest::SpeechServiceStandIn;
    QFETCH(int, answers);
    QFETCH(bool, defaultSocket);
    QFETCH(bool, killedWhileWaiting);
    auto standIn = std::make_unique<SpeechServiceStandIn>(SpeechServiceStandIn::Answers(answers), defaultSocket);
    QVERIFY(standIn->isListening());
    setSpeechEngineFactoryForTesting(nullptr);
    setSpeechStartLimitForTesting(killedWhileWaiting ? 20000 : 600);
    VoicePlayer *player = VoicePlayer::instance();
    player->releaseSpeech();
    VoicePlayerTestAccess::forgetGivenUp(player);
    VoiceTips voice;
    voice.IsOpen = true;
    voice.ScanedSuccess = "扫描成功";
    CommonConfig::instance()->setVoiceSetting(voice);

    scan("DEMO-0001");
    capturedLog().clear();
    int packed = rows("tableWidget_temp");
    const auto scanned = [&](const QString &code) {
        QElapsedTimer clock;
        clock.start();
        scan(code);
        return clock.elapsed();
    };
    for (const char *code : {"1001", "1002"}) {
        const qint64 took = scanned(code);
        QVERIFY2(took < 1000, qPrintable(QString::number(took)));
        QCOMPARE(rows("tableWidget_temp"), ++packed);
    }
    if (killedWhileWaiting) {
        QTRY_VERIFY_WITH_TIMEOUT(standIn->received() > 0, 10000);
        standIn->kill();
    }
    QTRY_COMPARE_WITH_TIMEOUT(VoicePlayerTestAccess::failures(player, true), 1, 15000);
    // A service that is there again, and answers nothing: the next prompt starts a new speaker.
    standIn.reset();
    standIn = std::make_unique<SpeechServiceStandIn>(SpeechServiceStandIn::Never);
    for (const char *code : {"1003", "NOPE"}) {
        const qint64 took = scanned(code);
        QVERIFY2(took < 1000, qPrintable(QString::number(took)));
    }
    QCOMPARE(rows("tableWidget_temp"), packed + 1);
    QVERIFY(!takeToasts().isEmpty()); // NOPE is refused with a toast
    QCOMPARE(capturedLog().filter(QStringLiteral("speech speaker")).size(), 1);
    QVERIFY(VoicePlayerTestAccess::speakerPid(player, true) > 0);

    player->releaseSpeech();
    setSpeechStartLimitForTesting(0);
    VoicePlayerTestAccess::forgetGivenUp(player);
    stationtest::useRecordingEngine(stationtest::RecordingEngine::WaitForFinish, {});
    QVERIFY(player->initSpeech(3));
}

QTEST_MAIN(TestPackingWait)
#include "tst_packingwait.moc"
