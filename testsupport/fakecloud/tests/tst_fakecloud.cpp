// The VelmorFakeCloud program on its own, as the platform client of Velmor.Core meets it.
#include "BraskoServicesManeger.h"
#include "SettingManager.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using Platform = dbg::BraskoServicesManeger;

class TestFakeCloud : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void loginHeartbeatAndLogout();
    void demoOrder();
    void customerServiceAndLanguage();
    void refusedLogin();

private:
    // Starts the program; the base address from its first line.
    QString start(QProcess &process, const QStringList &arguments);
    QProcess m_cloud;
    QString m_base;
};

QString TestFakeCloud::start(QProcess &process, const QStringList &arguments)
{
    process.start(QStringLiteral(VELMOR_FAKE_CLOUD), arguments);
    if (!process.waitForStarted(30000))
        return QString();
    while (!process.canReadLine() && process.waitForReadyRead(30000)) {
    }
    const QString line = QString::fromUtf8(process.readLine()).trimmed();
    // Bound to the loopback address only.
    return line.startsWith(QStringLiteral("http://127.0.0.1:")) ? line : QString();
}

void TestFakeCloud::initTestCase()
{
    m_base = start(m_cloud, {});
    QVERIFY2(!m_base.isEmpty(), m_cloud.readAllStandardError().constData());
    auto settings = SettingManager::getSetting();
    for (const char *key : {"MachineUrl", "OmsUrl", "GatewayUrl"})
        QVERIFY(settings->setValue("Login", key, m_base));
}

void TestFakeCloud::cleanupTestCase()
{
    m_cloud.terminate();
    QVERIFY(m_cloud.waitForFinished(30000));
}

void TestFakeCloud::loginHeartbeatAndLogout()
{
    // The dialog's enciphered login and the host platform's plain one.
    QCOMPARE(Platform::Login_Encrypt("demo", "wrong").userID, QString());
    const dbg::CustomerInfo user = Platform::Login_Encrypt("demo", "demo");
    QCOMPARE(user.userName, QStringLiteral("演示用户"));
    QVERIFY(!Platform::getUserTicket().isEmpty());
    QString reason;
    QVERIFY2(Platform::clientHeartBeat(reason), qPrintable(reason));
    Platform::Logout();
    QVERIFY(Platform::getUserTicket().isEmpty());
    QCOMPARE(Platform::Login("demo", "demo").userName, QStringLiteral("演示用户"));
    QVERIFY(Platform::clientHeartBeat(reason));
}

void TestFakeCloud::demoOrder()
{
    QVERIFY(!Platform::Login("demo", "demo").userID.isEmpty());
    int total = 0;
    const QList<dbg::QuentaOrderInfo> orders = Platform::getTorvikProduceOrderList2(
        total, 1, 20, QDate(2026, 1, 1), QDate(2026, 1, 31), 0, QString(), {});
    QCOMPARE(total, 2);
    QCOMPARE(orders.size(), 2);
    QCOMPARE(orders.first().orderNo, QStringLiteral("DEMO-0001"));
    QCOMPARE(orders.last().orderNo, QStringLiteral("DEMO-0002"));
    QCOMPARE(orders.first().orderName, QStringLiteral("演示订单"));

    QTemporaryDir folder;
    QVERIFY(Platform::getXml("DEMO-0001", folder.path(), false));
    QFile xml(folder.filePath("DEMO-0001.xml"));
    QVERIFY(xml.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&xml);
    int panels = 0;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Panel"))
            ++panels;
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(panels, 3);
}

void TestFakeCloud::customerServiceAndLanguage()
{
    QVERIFY(!Platform::Login("demo", "demo").userID.isEmpty());
    QString url;
    QVERIFY(Platform::getCutomerServicePlatformUrl(url));
    QCOMPARE(url, m_base + "/customer-service");
    // No language package: the station falls back to its own file.
    QTemporaryDir folder;
    QString language = QStringLiteral("en-US");
    QVERIFY(!Platform::getPackageUrlByCode(folder.filePath("torvik_en-US.xml"), language));
    QVERIFY(QDir(folder.path()).isEmpty());
}

void TestFakeCloud::refusedLogin()
{
    QProcess refusing;
    const QString base = start(refusing, {"--refuse-login", "演示已停用"});
    QVERIFY(!base.isEmpty());
    QVERIFY(SettingManager::getSetting()->setValue("Login", "MachineUrl", base));
    const dbg::CustomerInfo user = Platform::Login("demo", "demo");
    QVERIFY(user.userID.isEmpty());
    QCOMPARE(user.message, QStringLiteral("演示已停用"));
    QVERIFY(SettingManager::getSetting()->setValue("Login", "MachineUrl", m_base));
    refusing.terminate();
    QVERIFY(refusing.waitForFinished(30000));
}

QTEST_GUILESS_MAIN(TestFakeCloud)
#include "tst_fakecloud.moc"
