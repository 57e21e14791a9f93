#include "BuiltInValues.h"
#include "SettingManager.h"

#include "TempHome.h"

#include <QtTest>

#include <unistd.h>

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void emptyPathIsSharedSettingIni();
    void twoPathTextsShareOneFile();
    void overwriteFlag();
    void typedReaders_data();
    void typedReaders();
    void chineseValuesStayUtf8();
    void removeGroup();
    void failedWriteReportedAndFileKept();
    void builtInValues();
};

void TestSettings::emptyPathIsSharedSettingIni()
{
    const auto a = SettingManager::getSetting();
    const auto b = SettingManager::getSetting(QString());
    QCOMPARE(a.data(), b.data());
    QCOMPARE(a->settingPath(), QDir::cleanPath(qEnvironmentVariable("VELMOR_HOME") + "/Config/setting.ini"));
}

void TestSettings::twoPathTextsShareOneFile()
{
    velmor::test::TempHome home;
    const QString plain = home.file("Config/x.ini");
    const QString other = home.path() + "/Config/./x.ini";
    const auto a = SettingManager::getSetting(plain);
    const auto b = SettingManager::getSetting(other);
    QVERIFY(a.data() != b.data());
    QVERIFY(a->setValue("Login", "OmsUrl", "http://a/"));
    QCOMPARE(b->valueToString("Login", "OmsUrl"), QStringLiteral("http://a/"));
    QVERIFY(b->setValue("Login", "OmsUrl", "http://b/"));
    QCOMPARE(a->valueToString("Login", "OmsUrl"), QStringLiteral("http://b/"));
}

void TestSettings::overwriteFlag()
{
    velmor::test::TempHome home;
    const auto s = SettingManager::getSetting(home.file("Config/o.ini"));
    QVERIFY(s->setValue("G", "k", "first", false));
    QCOMPARE(s->valueToString("G", "k"), QStringLiteral("first"));
    QFile f(s->settingPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    QVERIFY(s->setValue("G", "k", "second", false));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QVERIFY(s->setValue("G", "k", "third", true));
    QCOMPARE(s->valueToString("G", "k"), QStringLiteral("third"));
}

void TestSettings::typedReaders_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<QString>("asString");

    QTest::newRow("absent") << QByteArray() << false << 0 << 0.0 << QString();
    QTest::newRow("whole") << QByteArray("v=42") << true << 42 << 42.0 << "42";
    QTest::newRow("fraction") << QByteArray("v=2.5") << true << 0 << 2.5 << "2.5";
    QTest::newRow("letters") << QByteArray("v=abc") << true << 0 << 0.0 << "abc";
    QTest::newRow("FALSE") << QByteArray("v=FALSE") << false << 0 << 0.0 << "FALSE";
    QTest::newRow("zero") << QByteArray("v=0") << false << 0 << 0.0 << "0";
    QTest::newRow("yes") << QByteArray("v=yes") << true << 0 << 0.0 << "yes";
    QTest::newRow("empty") << QByteArray("v=") << false << 0 << 0.0 << QString("");
    QTest::newRow("comma list") << QByteArray("v=1, 2") << false << 0 << 0.0 << QString();
    QTest::newRow("quoted comma") << QByteArray("v=\"1, 2\"") << true << 0 << 0.0 << "1, 2";
}

void TestSettings::typedReaders()
{
    QFETCH(QByteArray, line);
    velmor::test::TempHome home;
    const auto s = SettingManager::getSetting(home.write("Config/t.ini", "[G]\n" + line + "\n"));
    QFETCH(bool, asBool);
    QFETCH(int, asInt);
    QFETCH(double, asDouble);
    QFETCH(QString, asString);
    QCOMPARE(s->valueToBool("G", "v"), asBool);
    QCOMPARE(s->valueToInt("G", "v"), asInt);
    QCOMPARE(s->valueToDouble("G", "v"), asDouble);
    QCOMPARE(s->valueToString("G", "v"), asString);
}

void TestSettings::chineseValuesStayUtf8()
{
    velmor::test::TempHome home;
    const QString path = home.write("Config/c.ini", "[Voice]\nScanedSuccess=扫描成功\n");
    const auto s = SettingManager::getSetting(path);
    QCOMPARE(s->valueToString("Voice", "ScanedSuccess"), QStringLiteral("扫描成功"));
    QVERIFY(s->setValue("Voice", "PanelScaned", QStringLiteral("板件已扫描")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("PanelScaned=板件已扫描"));
}

void TestSettings::removeGroup()
{
    velmor::test::TempHome home;
    const auto s = SettingManager::getSetting(home.write("Config/r.ini", "[A]\nx=1\ny=2\n[B]\nz=3\n"));
    QVERIFY(s->removeGroup("A", "x"));
    QCOMPARE(s->valueToInt("A", "y"), 2);
    QVERIFY(s->removeGroup("A", ""));
    QCOMPARE(s->value("A", "y"), QVariant());
    QCOMPARE(s->valueToInt("B", "z"), 3);
    QSettings raw(s->settingPath(), QSettings::IniFormat);
    QCOMPARE(raw.childGroups(), QStringList{"B"});
}

void TestSettings::failedWriteReportedAndFileKept()
{
    velmor::test::TempHome home;
    const QByteArray original = "[Login]\nOmsUrl=http://keep/\n";
    const QString path = home.write("Config/setting.ini", original);
    QVERIFY(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                    | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(home.path() + "/Config", QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                                               | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadOther));
    // Root writes anywhere: act as an ordinary user for the write.
    const bool asRoot = geteuid() == 0;
    if (asRoot)
        QVERIFY(seteuid(65534) == 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not write Login/OmsUrl"));
    const bool written = SettingManager::getSetting(path)->setValue("Login", "OmsUrl", "http://lost/");
    if (asRoot)
        QVERIFY(seteuid(0) == 0);
    QFile::setPermissions(home.path() + "/Config", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!written);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), original);
}

void TestSettings::builtInValues()
{
    // The build copies the defaults file beside the test programs.
    QCOMPARE(Velmor::builtInValuesPath(), QCoreApplication::applicationDirPath() + "/Config/defaults.ini");
    const Velmor::BuiltInValue id = Velmor::builtInValue("BraskoServices", "client_id");
    QVERIFY2(id.ok, qPrintable(id.error));
    QCOMPARE(id.value.size(), 32);

    const Velmor::BuiltInValue missing = Velmor::builtInValue("BraskoServices", "no_such_key");
    QVERIFY(!missing.ok);
    QVERIFY(missing.value.isEmpty());
    QVERIFY(missing.error.contains("[BraskoServices] no_such_key"));
    QVERIFY(missing.error.contains("defaults.ini"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
