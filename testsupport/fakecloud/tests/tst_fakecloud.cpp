// The VelmorFakeCloud program on its own, as the platform client of Velmor.Core meets it.
#include "BraskoServicesManeger.h"
#include "FakeOrderStore.h"
#include "GatewayFake.h"
#include "KeltraServiceManager.h"
#include "OrderServiceManager.h"
#include "HttpUtil.h"
#include "ServiceProxy.h"
#include "SettingManager.h"
#include "StringCipher_p.h"

#include <QDir>
#include <QJsonDocument>
#include <QTextCodec>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QCborStreamReader>
#include <QXmlStreamReader>

using Platform = dbg::BraskoServicesManeger;
using Gateway = dbg::KeltraServiceManager;

namespace {

// The Panel elements of an order file, read with Qt's stream reader; -1 when it is no XML.
int panelsIn(const QString &path)
{
    // The file is opened here because QXmlStreamReader only reads from a device that is already
    // open. A missing file therefore gives -1, the same answer as a damaged one.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QXmlStreamReader reader(&file);
    int panels = 0;
    // Each pass reads one token, and atEnd() also turns true after an error, so a damaged file
    // ends the loop instead of hanging it.
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Panel"))
            ++panels;
    // A file cut off halfway may already have counted some panels; the error check discards that
    // partial count.
    return reader.hasError() ? -1 : panels;
}

} // namespace

// Drives the real program as a child process and checks it through the client classes. Qt Test
// runs the slots in the order declared, and they share one long-running process and one set of
// "Login" settings. A test that points those settings at a process of its own has to point them
// back at m_base, or the tests after it would talk to a program that has ended.
class TestFakeCloud : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void loginHeartbeatAndLogout();
    void demoOrder();
    void packing();
    void customerServiceAndLanguage();
    void refusedLogin();
    void faultSwitches_data();
    void faultSwitches();
    void gatewayBackEnds();
    void packsKeptAcrossRuns();

private:
    // Starts the program; the base address from its first line.
    QString start(QProcess &process, const QStringList &arguments);
    // The shared program, running from initTestCase to cleanupTestCase. What one test books in it
    // is still there for the next.
    QProcess m_cloud;
    // Address of m_cloud without a trailing slash, so routes are appended as "/api/...".
    QString m_base;
};

// Returns an empty string when the program does not start, ends without a line, stays silent or
// prints something other than its address. The caller owns the process and has to end it.
QString TestFakeCloud::start(QProcess &process, const QStringList &arguments)
{
    process.start(QStringLiteral(VELMOR_FAKE_CLOUD), arguments);
    if (!process.waitForStarted(30000))
        return QString();
    // A read can deliver half a line, so the loop waits until a whole one is there.
    // waitForReadyRead gives false on a timeout or when the program ends, which stops the loop;
    // the 30 seconds count anew for each wait.
    while (!process.canReadLine() && process.waitForReadyRead(30000)) {
    }
    // With no line to read this is an empty text, which fails the prefix check below. Trimming
    // takes off the line end, which would otherwise spoil every address built from the base.
    const QString line = QString::fromUtf8(process.readLine()).trimmed();
    // Bound to the loopback address only.
    return line.startsWith(QStringLiteral("http://127.0.0.1:")) ? line : QString();
}

void TestFakeCloud::initTestCase()
{
    m_base = start(m_cloud, {});
    // A failure here makes Qt Test skip all the test functions, so none of them has to check
    // m_base again.
    QVERIFY2(!m_base.isEmpty(), m_cloud.readAllStandardError().constData());
    // One process plays all three services, so the three settings get the same address.
    auto settings = SettingManager::getSetting();
    for (const char *key : {"MachineUrl", "OmsUrl", "GatewayUrl"})
        QVERIFY(settings->setValue("Login", key, m_base));
}

void TestFakeCloud::cleanupTestCase()
{
    // The program has to end on a polite request within the wait; a QProcess destroyed while still
    // running would kill it instead.
    m_cloud.terminate();
    QVERIFY(m_cloud.waitForFinished(30000));
}

void TestFakeCloud::loginHeartbeatAndLogout()
{
    // The dialog's enciphered login and the host platform's plain one.
    QCOMPARE(Platform::Login_Encrypt("demo", "wrong").userID, QString());
    // A refused login is told by an empty userID, an accepted one by the user's data and by the
    // ticket that getUserTicket returns until Logout.
    const dbg::CustomerInfo user = Platform::Login_Encrypt("demo", "demo");
    QCOMPARE(user.userName, QStringLiteral("演示用户"));
    QVERIFY(!Platform::getUserTicket().isEmpty());
    // Filled by the heartbeat and used as the message when the check fails.
    QString reason;
    QVERIFY2(Platform::clientHeartBeat(reason), qPrintable(reason));
    Platform::Logout();
    QVERIFY(Platform::getUserTicket().isEmpty());
    QCOMPARE(Platform::Login("demo", "demo").userName, QStringLiteral("演示用户"));
    QVERIFY(Platform::clientHeartBeat(reason));
}

void TestFakeCloud::demoOrder()
{
    // Each test that needs a session logs in itself, so it can also be run alone from the command
    // line.
    QVERIFY(!Platform::Login("demo", "demo").userID.isEmpty());
    int total = 0;
    // Page 1 with 20 orders to a page: total counts all the matches and the list holds this page
    // only, so 45 orders would fill pages of 20, 20 and 5.
    QList<dbg::QuentaOrderInfo> orders = Platform::getTorvikProduceOrderList2(
        total, 1, 20, QDate(2026, 1, 1), QDate(2026, 1, 31), 0, QString(), {});
    QCOMPARE(total, 45); // the demo orders and the sample orders of the order page
    QCOMPARE(orders.size(), 20);
    // The search text narrows total as well as the page, from 45 down to 2.
    orders = Platform::getTorvikProduceOrderList2(total, 1, 20, QDate(2026, 1, 1), QDate(2026, 1, 31), 0,
                                                  QStringLiteral("DEMO"), {});
    QCOMPARE(total, 2);
    QCOMPARE(orders.size(), 2);
    QCOMPARE(orders.first().orderNo, QStringLiteral("DEMO-0001"));
    QCOMPARE(orders.last().orderNo, QStringLiteral("DEMO-0002"));
    QCOMPARE(orders.first().orderName, QStringLiteral("演示订单"));

    // Removed with its contents when the test returns, also when a check fails early.
    QTemporaryDir folder;
    QVERIFY(Platform::getXml("DEMO-0001", folder.path(), false));
    QCOMPARE(panelsIn(folder.filePath("DEMO-0001.xml")), 12);
}

// The packing routes over the one pack store: one order by its number or a panel's bar
// code, packs booked, renumbered and deleted; a pack sent twice stays one pack.
void TestFakeCloud::packing()
{
    QVERIFY(!Platform::Login("demo", "demo").userID.isEmpty());
    // getPart reports through these three: the order's parts, the packs booked so far and the
    // order itself.
    QList<QSharedPointer<PartModel>> parts;
    QList<QSharedPointer<PackModel>> packs;
    QSharedPointer<OrderModel> order;
    QVERIFY2(Platform::getPart("DEMO-0001", parts, packs, order), qPrintable(Platform::getErrorMsg()));
    QCOMPARE(parts.size(), 15);
    QCOMPARE(order->orderNo, QStringLiteral("DEMO-0001"));
    QCOMPARE(order->orderId, QStringLiteral("DEMO-ORDER-1"));
    // Three of the 15 parts have partType 1. The other twelve match the twelve Panel elements that
    // demoOrder finds in the same order's file.
    int hardware = 0;
    for (const auto &part : parts)
        hardware += part->partType == 1 ? 1 : 0;
    QCOMPARE(hardware, 3);
    parts.clear();
    // "1007" is a panel's bar code, yet the answer is the whole order it belongs to. "9999"
    // belongs to nothing and has to fail.
    QVERIFY(Platform::getPart("1007", parts, packs, order));
    QCOMPARE(order->orderNo, QStringLiteral("DEMO-0001"));
    QVERIFY(!Platform::getPart("9999", parts, packs, order));

    // Builds a pack with a single part. partIDs and partNums run in parallel: entry 0 of partNums
    // is how many units of part 0 go in. Numbers are sent as text here and come back as integers,
    // so units "2" is read later as partItems 2 and packedNum 2.0.
    auto makePack = [](const QString &number, const QString &seq, const QString &partID, const QString &units) {
        auto pack = QSharedPointer<PackPartModel>::create();
        pack->packNo = number;
        pack->packSeq = seq;
        pack->packQty = 1;
        pack->partIDs = QStringList{partID};
        pack->partNums = QStringList{units};
        return pack;
    };
    // Two calls with the same argument have to give two numbers, as a pack is told from the others
    // by its number.
    const QString first = Platform::getPkgBarCode("1");
    const QString second = Platform::getPkgBarCode("1");
    QVERIFY(!first.isEmpty() && first != second);
    QVERIFY(Platform::packPart({makePack(first, "1", "DEMO-0001-P01", "1"), makePack(second, "2", "DEMO-0001-M01", "2")}));
    // Sent again (its reply lost): the same pack, not a third.
    QVERIFY(Platform::packPart({makePack(first, "1", "DEMO-0001-P01", "1")}));

    // Emptied so that the counts below come from the next answer alone. Two packs are expected
    // although three were sent, since the third repeated the number of the first.
    packs.clear();
    parts.clear();
    QVERIFY(Platform::getPart("DEMO-0001", parts, packs, order));
    QCOMPARE(packs.size(), 2);
    QCOMPARE(packs.at(0)->packNo, first);
    QCOMPARE(packs.at(1)->partItems.value("DEMO-0001-M01"), 2);
    for (const auto &part : parts)
        if (part->partID == "DEMO-0001-M01")
            QVERIFY(part->isPack && part->packedNum == 2.0);

    // The two packs swap places: the first goes from 1 to 2, the second from 2 to 1. Deleting the
    // second must then leave the first at 2, which shows that a deletion does not renumber the
    // rest.
    QVERIFY(Platform::updatePackSeq({{packs.at(0)->packID, 2}, {packs.at(1)->packID, 1}}));
    QVERIFY(Platform::packDelete({packs.at(1)->packID}));
    // A list of its own, so that packs keeps the ids and the order read before the renumbering.
    QList<QSharedPointer<PackModel>> left;
    parts.clear();
    QVERIFY(Platform::getPart("DEMO-0001", parts, left, order));
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first()->packNo, first);
    QCOMPARE(left.first()->packSeq, 2);
}

void TestFakeCloud::customerServiceAndLanguage()
{
    QVERIFY(!Platform::Login("demo", "demo").userID.isEmpty());
    QString url;
    QVERIFY(Platform::getCutomerServicePlatformUrl(url));
    // The address is made from the program's own base, so it stays right whatever port the program
    // got.
    QCOMPARE(url, m_base + "/customer-service");
    // A small package in the asked language, which the translator loads.
    QTemporaryDir folder;
    QString language = QStringLiteral("en-US");
    const QString package = folder.filePath("torvik_en-US.xml");
    QVERIFY(Platform::getPackageUrlByCode(package, language));
    // Hidden files are listed too, so a temporary file left behind by the download would show up
    // here.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"torvik_en-US.xml"});
    QFile file(package);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("<TS version=\"2.1\" language=\"en-US\">"));
}

void TestFakeCloud::refusedLogin()
{
    QProcess refusing;
    // A second program beside m_cloud, since the refusal is fixed by its arguments at the start.
    // The same name and password are accepted by m_cloud.
    const QString base = start(refusing, {"--refuse-login", "演示已停用"});
    QVERIFY(!base.isEmpty());
    QVERIFY(SettingManager::getSetting()->setValue("Login", "MachineUrl", base));
    const dbg::CustomerInfo user = Platform::Login("demo", "demo");
    QVERIFY(user.userID.isEmpty());
    // The text given on the command line has to reach the client unchanged, Chinese characters
    // included.
    QCOMPARE(user.message, QStringLiteral("演示已停用"));
    QVERIFY(SettingManager::getSetting()->setValue("Login", "MachineUrl", m_base));
    refusing.terminate();
    QVERIFY(refusing.waitForFinished(30000));
}

void TestFakeCloud::faultSwitches_data()
{
    // The words "answer", "timeout", "garbage" and "html" each select a set of checks in
    // faultSwitches. Any other value is a text that the client's error message has to contain.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expect");
    // The heartbeat is under the pattern, the logout is not.
    QTest::newRow("delay") << QStringList{"--delay", "/api/login/client*=300"} << "answer";
    QTest::newRow("stall") << QStringList{"--stall", "/api/login/client*"} << "timeout";
    // The switch and its value are joined by "=" here and given as two arguments in the other
    // rows, so both spellings are covered. The last "=" separates the pattern from the status.
    QTest::newRow("fail 503") << QStringList{"--fail=/api/login/client*=503"} << "503";
    QTest::newRow("garbage") << QStringList{"--garble", "/api/login/client*"} << "garbage";
    QTest::newRow("html") << QStringList{"--html", "/api/login/client*"} << "html";
    // Both patterns match the heartbeat route. If the later switch won, the request would time out
    // instead of failing with 502.
    QTest::newRow("first switch wins")
        << QStringList{"--fail", "/api/login/clientHeart*=502", "--stall", "/api/login/client*"} << "502";
}

// The switches through the platform client: the matching route fails as asked, the other
// routes answer as ever.
void TestFakeCloud::faultSwitches()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expect);
    QProcess faulty;
    const QString base = start(faulty, arguments);
    QVERIFY2(!base.isEmpty(), faulty.readAllStandardError().constData());

    dbg::HttpUtil http;
    // The limit has to leave time for the delayed answer to arrive, and it is what ends the
    // stalled request.
    http.setRequestTimeout(1500);
    http.setContentType(QStringLiteral("application/json"));
    const int code = http.sendRequest(base + "/api/login/clientHeartBeatII", 1, "{}");
    const QByteArray body = http.getReplyData();
    if (expect == QLatin1String("answer")) {
        QCOMPARE(code, 0);
        QVERIFY2(QJsonDocument::fromJson(body).isObject(), body.constData());
    } else if (expect == QLatin1String("timeout")) {
        QCOMPARE(code, int(dbg::HttpUtil::TimeoutCode));
    } else if (expect == QLatin1String("garbage")) {
        // The transfer itself succeeds, so the code is 0 and the damage shows only when the body
        // is read.
        QCOMPARE(code, 0);
        QVERIFY(QJsonDocument::fromJson(body).isNull());
        // The converter state counts the bytes that are no valid UTF-8. At least one is required,
        // so a body that is merely broken JSON does not pass.
        QTextCodec::ConverterState state;
        QTextCodec::codecForName("UTF-8")->toUnicode(body.constData(), body.size(), &state);
        QVERIFY(state.invalidChars > 0);
    } else if (expect == QLatin1String("html")) {
        QCOMPARE(code, 0);
        QVERIFY(body.startsWith("<html>"));
    } else {
        QVERIFY(code != 0);
        // Here expect is the status itself, such as "503", looked for in the error text.
        QVERIFY2(http.m_errorText.contains(expect), qPrintable(http.m_errorText));
    }
    // A route outside the pattern answers.
    QCOMPARE(http.sendRequest(base + "/api/login/logout", 1, "{}"), 0);
    // The same HttpUtil object is used again after the failed request, so this also shows that one
    // failure does not spoil the next call.
    QVERIFY(QJsonDocument::fromJson(http.getReplyData()).isObject());
    faulty.terminate();
    QVERIFY(faulty.waitForFinished(30000));
}

// With a gateway key the program is the gateway and the order platform as well: their logins
// deciphered with that key (each said on its output), the MES orders in two files each, the
// production lines and the order platform's list and file key.
void TestFakeCloud::gatewayBackEnds()
{
    QTemporaryDir keyFolder;
    // Made afresh for each run. The program gets the private half as a file, and the client's
    // public key is replaced below by the other half, so that the program can decipher what the
    // client sends.
    const velmor::test::TestRsaKey key = velmor::test::TestRsaKey::create(keyFolder.path());
    QVERIFY2(key.isValid(), qPrintable(key.error));
    QProcess cloud;
    const QString base = start(cloud, {"--gateway-key", key.privateKeyPath});
    QVERIFY(!base.isEmpty());
    auto settings = SettingManager::getSetting();
    QVERIFY(settings->setValue("Login", "MachineUrl", base));
    QVERIFY(settings->setValue("Login", "GatewayUrl", base));
    QVERIFY(settings->setValue("Login", "AccessConfigUrl", base));
    setRsaPublicKeyForTest(key.publicKeyBase64.toStdString());

    // The token is static and outlives a test; emptied so that the logins below start without one.
    Gateway::m_token.clear();
    QVERIFY(!Gateway::KeltraLogin("demo", "wrong"));
    QCOMPARE(Gateway::getErrorMsg(), QStringLiteral("用户名或密码错误"));
    QVERIFY2(Gateway::KeltraLogin("demo", "demo"), qPrintable(Gateway::getErrorMsg()));
    // start() has already taken the address line, so the next two lines are the ones about the
    // logins. The loop also ends when the program stays silent or stops, and the comparison then
    // fails with what was read.
    QStringList said;
    while (said.size() < 2 && (cloud.canReadLine() || cloud.waitForReadyRead(30000)))
        said << QString::fromUtf8(cloud.readLine()).trimmed();
    QCOMPARE(said, QStringList({"gateway login of demo: refused (用户名或密码错误)", "gateway login of demo: accepted"}));

    int total = 0;
    const QDate from(2026, 1, 1);
    const QDate to(2026, 12, 31);
    QCOMPARE(Gateway::getMesOrderPageList(total, from, to, 1, 20, 0, QString(), {}).size(), 20);
    QCOMPARE(total, 45);
    QList<dbg::MES_Prodline_Info> lines;
    QVERIFY2(Gateway::getProductionLineInfo(lines), qPrintable(Gateway::getErrorMsg()));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(1).proName, QStringLiteral("二号线"));
    QCOMPARE(lines.at(1).workshopName, QStringLiteral("一车间"));

    // A sample order in two files that hold the order's twelve panels between them.
    QTemporaryDir files;
    // The proxy is one shared object, so its service type is set only for this call and put back
    // to 0 right after it.
    dbg::ServiceProxy::instance()->setServiceType(2);
    QVERIFY2(dbg::ServiceProxy::instance()->getXml("VO-26001", false, files.path()),
             qPrintable(dbg::ServiceProxy::instance()->getErrorMsg()));
    dbg::ServiceProxy::instance()->setServiceType(0);
    const QStringList names = QDir(files.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(names.size(), 2);
    const int first = panelsIn(files.filePath(names.at(0)));
    const int second = panelsIn(files.filePath(names.at(1)));
    // panelsIn gives -1 for a file that is no XML, so asking for more than 0 in each rules out a
    // bad file as well as an empty one.
    QVERIFY(first > 0 && second > 0);
    QCOMPARE(first + second, 12);

    auto *orders = dbg::OrderServiceManager::instance();
    QString error;
    QVERIFY2(orders->Login("demo", "demo", {}, {}, {}, error), qPrintable(error));
    // The search text fits numbers from VO-26001 to VO-26009, which makes nine; VO-26010 does not
    // contain it.
    QCOMPARE(orders->getTorvikProduceOrderList(total, 1, 50, from, to, 0, QStringLiteral("VO-2600")).size(), 9);
    // Unlike the proxy's getXml above, which saves files, this one hands back an address to
    // download from.
    QString address;
    QVERIFY2(orders->getXml("VO-26002", false, address), qPrintable(orders->getErrorMsg()));
    QVERIFY2(address.startsWith(base + "/oss/"), qPrintable(address));

    QVERIFY(settings->setValue("Login", "MachineUrl", m_base));
    cloud.terminate();
    QVERIFY(cloud.waitForFinished(30000));
}

// Ended and started again on the same store file, the fake still knows the packs booked and
// goes on numbering after them; a store file it cannot read stops it with a message.
void TestFakeCloud::packsKeptAcrossRuns()
{
    // Declared before the loop, so the store file outlives both processes.
    QTemporaryDir home;
    const QString storeFile = home.filePath(QStringLiteral("fakecloud-store.json"));
    auto settings = SettingManager::getSetting();
    const auto pointAt = [&settings](const QString &base) {
        for (const char *key : {"MachineUrl", "OmsUrl", "GatewayUrl"})
            settings->setValue("Login", key, base);
    };
    // A failed check returns from the function at once. The guard still runs then and leads the
    // settings back to the shared program.
    const auto cleanup = qScopeGuard([&] { pointAt(m_base); });
    QString booked;
    // Run 0 books a pack, run 1 looks for it. The QProcess lives inside the loop, so nothing but
    // the store file passes from one run to the other.
    for (int run = 0; run < 2; ++run) {
        QProcess fake;
        const QString base = start(fake, {QStringLiteral("--store"), storeFile});
        QVERIFY2(!base.isEmpty(), fake.readAllStandardError().constData());
        pointAt(base);
        QVERIFY(!Platform::Login("demo", "demo").userID.isEmpty());
        if (run == 0) {
            booked = Platform::getPkgBarCode("1");
            auto pack = QSharedPointer<PackPartModel>::create();
            pack->packNo = booked;
            pack->packSeq = QStringLiteral("1");
            pack->packQty = 1;
            pack->partIDs = QStringList{QStringLiteral("DEMO-0001-P01")};
            pack->partNums = QStringList{QStringLiteral("1")};
            QVERIFY(Platform::packPart({pack}));
        } else {
            QList<QSharedPointer<PartModel>> parts;
            QList<QSharedPointer<PackModel>> packs;
            QSharedPointer<OrderModel> order;
            QVERIFY(Platform::getPart("DEMO-0001", parts, packs, order));
            // Exactly one: the packs that packing() booked belong to the shared program, not to
            // this store file.
            QCOMPARE(packs.size(), 1);
            QCOMPARE(packs.first()->packNo, booked);
            // If numbering began anew after the restart, the first number handed out would be the
            // booked one again.
            QVERIFY(Platform::getPkgBarCode("1") != booked);
        }
        fake.terminate();
        QVERIFY(fake.waitForFinished(30000));
    }

    // Profile packs booked and profiles scanned are kept as well; the seeded ones give way.
    const QString profileFile = home.filePath(QStringLiteral("profile-store.json"));
    using velmor::test::FakeOrderStore;
    using velmor::test::FakeProfilePack;
    FakeProfilePack bookedPack;
    QJsonObject bookedRecord;
    // The same check without a process: each run builds a new store on the same file.
    for (int run = 0; run < 2; ++run) {
        FakeOrderStore store;
        for (const FakeProfilePack &pack : FakeOrderStore::demoProfilePacks())
            store.putProfilePack(pack);
        QString error;
        // Called after the demo packs are put in, so that in run 1 the kept state replaces the
        // fresh demo one.
        QVERIFY2(store.keepPacksIn(profileFile, &error), qPrintable(error));
        if (run == 0) {
            bookedPack = store.profilePacks(QStringLiteral("XC-0001")).first();
            for (const QString &profile : bookedPack.profiles)
                QVERIFY(!store.scanProfile(profile, &error).isEmpty());
            QVERIFY(store.markProfilePacks({bookedPack.id}, 1, 1, QStringLiteral("演示用户"), &error));
            // Taken after the scans and the marking, so the comparison in run 1 covers both.
            bookedRecord = store.profileRecord(store.profilePack(bookedPack.id));
        } else {
            const FakeProfilePack again = store.profilePack(bookedPack.id);
            QCOMPARE(again.scanStatus, 1);
            QCOMPARE(again.packerName, QStringLiteral("演示用户"));
            QCOMPARE(store.profileRecord(again), bookedRecord);
        }
    }

    // Opening for writing empties the good store file; what is written next lacks its closing
    // brace and cannot be parsed.
    QFile broken(storeFile);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{\"packs\": 3");
    broken.close();
    QProcess fake;
    // No address line comes from a program that stops at once, so start() returns an empty text.
    QVERIFY(start(fake, {QStringLiteral("--store"), storeFile}).isEmpty());
    // waitForFinished gives false for a process that has already ended, which may have happened
    // inside start(), so the state is asked first.
    QVERIFY(fake.state() == QProcess::NotRunning || fake.waitForFinished(30000));
    QCOMPARE(fake.exitCode(), 1);
    QVERIFY(fake.readAllStandardError().contains("cannot be read"));
}

// Runs with a QCoreApplication only, so the tests need no display.
QTEST_GUILESS_MAIN(TestFakeCloud)
#include "tst_fakecloud.moc"
