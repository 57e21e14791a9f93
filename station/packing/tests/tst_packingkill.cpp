// The packing page in a child process, killed with SIGKILL between scans and among the
// saves of a local packing folder: what was confirmed is there when the next page resumes.
#include "PackingPageFixture.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

// Until the child has written `text` (or ended), its output gathered in `output`.
bool waitForOutput(QProcess &child, QByteArray &output, const QByteArray &text)
{
    return QTest::qWaitFor(
               [&] {
                   output += child.readAllStandardOutput();
                   return output.contains(text) || child.state() == QProcess::NotRunning;
               },
               30000)
        && output.contains(text);
}

} // namespace

using namespace packingtest;

class TestPackingKill : public QObject, public PackingPageFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { startFixture(); }
    void init()
    {
        resetFixture();
        QVERIFY(QDir(Velmor::basePath("temp/local")).removeRecursively());
    }
    void cleanup() { endFixture(); }
    void killedBetweenScans_data();
    void killedBetweenScans();
    void killsDuringSaves();
    void killedBeforeTheLabel_data();
    void killedBeforeTheLabel();
};

void TestPackingKill::killedBetweenScans_data()
{
    QTest::addColumn<bool>("local");
    QTest::newRow("local folder") << true;
    QTest::newRow("DEMO-0001 at the fake") << false;
}

void TestPackingKill::killedBetweenScans()
{
    QFETCH(bool, local);
    const QString folder = local ? makeFolder() : QString();
    const QMap<QString, QString> ids = local ? partIdsOf(folder + "/files/KeltraData.xml") : QMap<QString, QString>();
    QProcess child;
    child.start(QStringLiteral(VELMOR_PACKING_HELPER), local ? QStringList{folder} : QStringList());
    QByteArray output;
    auto waitFor = [&](const QByteArray &text) { return waitForOutput(child, output, text); };
    QVERIFY2(waitFor("ready\n"), child.readAllStandardError().constData());
    for (const char *code : {"1001", "1002", "00000000", "1003", "1004"}) {
        child.write(QByteArray(code) + '\n');
        QVERIFY2(waitFor("scanned " + QByteArray(code) + '\n'), code);
    }
    child.kill();
    QVERIFY(child.waitForFinished(10000));

    if (local) {
        openFolder(folder);
        QCOMPARE(partIdsOf(folder + "/files/KeltraData.xml"), ids);
        const QJsonArray packs = packagesOf(folder);
        QCOMPARE(packs.size(), 1);
        QCOMPARE(packs.first().toObject().value("partIDs").toArray(), (QJsonArray{ids.value("1001"), ids.value("1002")}));
    } else {
        scan("DEMO-0001");
        QCOMPARE(m_cloud.cloud->store().packs("DEMO-0001").size(), 1);
    }
    QCOMPARE(rows("tableWidget_Package"), 1);
    QCOMPARE(cell("tableWidget_Package", 0, 5), QStringLiteral("已包装"));
    QCOMPARE(rows("tableWidget_temp"), 0);
    QCOMPARE(waitingUnits("1003"), QStringLiteral("1"));
    QCOMPARE(waitingUnits("1004"), QStringLiteral("1"));
    QCOMPARE(waitingUnits("1001"), QStringLiteral("-"));
    QCOMPARE(label("label_scandedtxt"), QStringLiteral("2"));
}

void TestPackingKill::killsDuringSaves()
{
    const QString folder = makeFolder();
    const QString file = folder + "/packages.json";
    for (int round = 0; round < 2; ++round) {
        QProcess child;
        child.start(QStringLiteral(VELMOR_PACKING_HELPER), {folder});
        QByteArray output;
        QVERIFY(QTest::qWaitFor(
            [&] {
                output += child.readAllStandardOutput();
                return output.contains("ready\n") || child.state() == QProcess::NotRunning;
            },
            30000));
        // Packs of one part each, completed one after the other; the kill lands among the saves.
        QByteArray lines;
        for (int i = 1 + 6 * round; i <= 6 + 6 * round; ++i)
            lines += QByteArray::number(1000 + i) + "\n00000000\n";
        child.write(lines);
        const int seen = 2 + round * 2;
        QVERIFY(QTest::qWaitFor(
            [&] {
                output += child.readAllStandardOutput();
                return output.count("scanned 00000000") >= seen || child.state() == QProcess::NotRunning;
            },
            30000));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        const QByteArray bytes = readFile(file);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        QVERIFY2(error.error == QJsonParseError::NoError && doc.isArray(), qPrintable(error.errorString()));
        QVERIFY(doc.array().size() >= 2 + round * 4);
        // The folder still loads, with every pack it holds.
        QString reason;
        LocalDataProxy resumed(folder, reason);
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        QVERIFY(QDir(folder).exists());
    }
}

void TestPackingKill::killedBeforeTheLabel_data()
{
    QTest::addColumn<QByteArray>("autoPrint");
    QTest::addColumn<QStringList>("before"); // scanned before the save that is cut
    QTest::addColumn<QString>("last");       // the scan whose save is cut
    QTest::addColumn<int>("packs");
    QTest::newRow("each pack's label") << QByteArray("1") << QStringList{"1001"} << "00000000" << 1;
    QStringList panels;
    for (int i = 1; i <= 12; ++i)
        panels << QString::number(1000 + i) << (i == 6 ? "00000000" : "");
    panels.removeAll(QString());
    // The order ends with its hardware's pack, the panels all packed before it.
    const QStringList parts = panels + QStringList{"00000000", "2001", "2002", "2003"};
    QTest::newRow("every label at the order's end") << QByteArray("end") << parts << "00000000" << 3;
}

// A kill after the save booked the pack and before its label printed: the next run names
// the pack (every pack whose label that save owed), and its print takes it off the list.
void TestPackingKill::killedBeforeTheLabel()
{
    QFETCH(QByteArray, autoPrint);
    QFETCH(QStringList, before);
    QFETCH(QString, last);
    QFETCH(int, packs);
    installLabelTemplate(); // the child prints what it is due to
    QTemporaryDir pdfs;
    QVERIFY(pdfs.isValid());
    qputenv("VELMOR_LABEL_PDF_DIR", pdfs.path().toLocal8Bit());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PACKING_HELPER_AUTOPRINT", QString::fromLatin1(autoPrint));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(VELMOR_PACKING_HELPER), QStringList());
    QByteArray output;
    auto waitFor = [&](const QByteArray &text) { return waitForOutput(child, output, text); };
    QVERIFY2(waitFor("ready\n"), child.readAllStandardError().constData());
    for (const QString &code : qAsConst(before))
        QVERIFY(waitFor(child.write(code.toLatin1() + '\n') > 0 ? "scanned " + code.toLatin1() + '\n' : "-"));
    // The reload after the save waits for ever: the child is killed there, its pack booked.
    const int reloads = m_cloud.platform.requests("/api/torvik/getPart").size();
    m_cloud.cloud->setRouteFault("/api/torvik/getPart", FakeCloud::PackingFault::Stall);
    child.write(last.toLatin1() + '\n');
    QVERIFY(QTest::qWaitFor([&] { return m_cloud.platform.requests("/api/torvik/getPart").size() > reloads; }, 30000));
    child.kill();
    QVERIFY(child.waitForFinished(10000));
    m_cloud.cloud->setRouteFault("/api/torvik/getPart", FakeCloud::PackingFault::None);
    const QList<FakePack> booked = m_cloud.cloud->store().packs("DEMO-0001");
    QCOMPARE(booked.size(), packs);
    QCOMPARE(QDir(pdfs.path()).entryList({"*.pdf"}, QDir::Files), QStringList());

    scan("DEMO-0001");
    QCOMPARE(rows("tableWidget_Package"), packs);
    QCOMPARE(cell("tableWidget_Package", packs - 1, 5), QStringLiteral("已包装"));
    const QStringList told = m_boxes->texts().filter(QStringLiteral("没有打印标签"));
    QCOMPARE(told.size(), 1);
    for (const FakePack &pack : booked)
        QVERIFY2(told.first().contains(pack.packNo), qPrintable(told.first()));

    // Printed from the page, the pack owes nothing: the next load says nothing.
    m_page->findChild<QPushButton *>("btn_printLable")->click();
    QCOMPARE(QDir(pdfs.path()).entryList({"*.pdf"}, QDir::Files).size(), packs);
    QVERIFY(QDir(Velmor::basePath("temp/labelsPending")).isEmpty());
    m_page->findChild<QPushButton *>("btn_changeOrder")->click();
    scan("DEMO-0001");
    QCOMPARE(m_boxes->texts().filter(QStringLiteral("没有打印标签")).size(), 1);
    qunsetenv("VELMOR_LABEL_PDF_DIR");
}

QTEST_MAIN(TestPackingKill)
#include "tst_packingkill.moc"
