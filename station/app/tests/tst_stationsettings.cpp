/*
 * Runs the station settings loader, the factory file copy and the translator-to-locale mapping in
 * a fresh home folder, and checks what ends up on disk, in memory and in the log. A typical test
 * writes Config/setting.ini, calls loadStationSettings(), then reads the file back through a
 * separate INI reader and the loaded values through CommonConfig::instance(). The home and the
 * captured messages are renewed for each test run, but CommonConfig is one shared instance, so its
 * values count only after the loader has run in the same test. The copy tests call
 * copyDirectoryFiles() directly on folders inside that home.
 */
#include "AppIdentity.h"
#include "StationSettings.h"
#include "TranslatorName.h"

#include "BraskoServicesManeger.h"
#include "BuiltInValues.h"
#include "CommonConfig.h"
#include "StringCipher.h"
#include "DamagedUtf8.h"
#include "FileBytes.h"
#include "IniReader.h"
#include "TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {

// Gives the text a stored password has in the INI file. The password goes in as UTF-8, so Chinese
// characters survive. loginGroups() calls this again to compare with the file, which works only
// while equal passwords give equal cipher text.
QString enciphered(const QString &password)
{
    return QString::fromStdString(CFB_AESEncryptStr(password.toUtf8().constData()));
}

QString settingFile(const velmor::test::TempHome &home)
{
    return home.path() + QStringLiteral("/Config/setting.ini");
}

// Messages of the loader, kept to check that no password reaches the log.
QStringList g_messages;
// qInstallMessageHandler() takes a plain function pointer, so the messages are gathered in a
// global and not in the test object. The text arrives without any message pattern applied, which
// lets tests look for whole lines with contains(). Nothing is passed on to the previous handler.
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages.append(text);
}

} // namespace

// Qt Test runs the private slots in declaration order, with init() and cleanup() around each data
// row. A slot ending in _data feeds the slot of the same name without that ending, so such a pair
// must be renamed together.
class TestStationSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newFileCompleted_data();
    void newFileCompleted();
    void presentValuesKept();
    void translatorNames_data();
    void translatorNames();
    void systemType_data();
    void systemType();
    void loginGroups();
    void updateMark_data();
    void updateMark();
    void unwritableFileIsReported();
    void damagedTextIsLeftAlone_data();
    void damagedTextIsLeftAlone();
    void copyOnlyMissingFiles();
    void copyFailures();
    void localeNames_data();
    void localeNames();

private:
    std::unique_ptr<velmor::test::TempHome> m_home;
    QtMessageHandler m_previous = nullptr;
};

// The Config folder is made here, but setting.ini is not, so a test that writes nothing starts
// with the file missing. Messages are cleared before the handler is installed, so that a test sees
// only lines from its own run.
void TestStationSettings::init()
{
    m_home = std::make_unique<velmor::test::TempHome>();
    QVERIFY(QDir().mkpath(m_home->path() + QStringLiteral("/Config")));
    g_messages.clear();
    m_previous = qInstallMessageHandler(keepMessage);
}

// Runs after a failed check too, as QVERIFY and QCOMPARE merely return from the test method. The
// handler goes back first, so anything logged while the home is torn down no longer lands in
// g_messages.
void TestStationSettings::cleanup()
{
    qInstallMessageHandler(m_previous);
    m_home.reset();
}

void TestStationSettings::newFileCompleted_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("empty file") << true;
    QTest::newRow("no file") << false;
}

// An empty file and a missing one must give the same result: each default is written to the file
// and also loaded into CommonConfig.
void TestStationSettings::newFileCompleted()
{
    QFETCH(bool, exists);
    if (exists)
        m_home->write(QStringLiteral("Config/setting.ini"), QByteArray());
    QVERIFY(loadStationSettings());

    const QMap<QString, QString> ini = velmor::test::readIniWithPython(settingFile(*m_home));
    for (const char *key : {"MachineUrl", "OmsUrl", "CustomerServicePlatform", "GatewayUrl"}) {
        const Velmor::BuiltInValue address = Velmor::builtInValue(QStringLiteral("Login"), QLatin1String(key));
        QVERIFY2(address.ok, qPrintable(address.error));
        QVERIFY(address.value.contains(QLatin1String(".invalid")));
        QCOMPARE(ini.value(QStringLiteral("Login/") + QLatin1String(key)), address.value);
    }
    QCOMPARE(ini.value(QStringLiteral("SystemConfig/CurrentSystem")), QStringLiteral("0"));
    QCOMPARE(ini.value(QStringLiteral("Translator/TranslatorName")), QStringLiteral("torvik_zh"));
    QCOMPARE(ini.value(QStringLiteral("AutoUpdate/ProductVesion")), QStringLiteral("V1.13.1029.0"));
    QCOMPARE(ini.value(QStringLiteral("AutoUpdate/ProductSwitch")), QStringLiteral("1"));
    QCOMPARE(ini.value(QStringLiteral("AutoUpdate/ProductVersionAutoCheck")), QStringLiteral("true"));
    // The stamp is the modification time of the running program, here the test executable itself,
    // down to milliseconds. The format gives 4+2+2+2+2+2+3 = 17 digits; midnight on 1 January 2023
    // would read 20230101000000000.
    const QString stamp = QFileInfo(QCoreApplication::applicationFilePath()).lastModified().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    QCOMPARE(ini.value(QStringLiteral("AutoUpdate/ProductStamp")), stamp);
    QCOMPARE(stamp.size(), 17);
    // Four Login addresses, one SystemConfig key, one Translator key and four AutoUpdate keys make
    // 10. A new default written by the loader has to be counted here.
    QCOMPARE(ini.size(), 10); // no login groups
    QVERIFY(g_messages.contains(QStringLiteral("SoftSettingDlg::loadsettingConfig CurrentSystem: 0")));
    QVERIFY(g_messages.contains(QStringLiteral("SoftSettingDlg::loadsettingConfig systemType: 0")));

    CommonConfig *config = CommonConfig::instance();
    QCOMPARE(config->getSystemConfig(), 0);
    QCOMPARE(config->getUserLanguage(), QStringLiteral("torvik_zh"));
    QCOMPARE(config->getAutoUpdateSetting().ProductVesion, QStringLiteral("V1.13.1029.0"));
    QCOMPARE(config->getAutoUpdateSetting().ProductStamp, stamp);
    QCOMPARE(config->getAutoUpdateSetting().ProductSwitch, 1);
    QVERIFY(config->getAutoUpdateSetting().ProductVersionAutoCheck);
    // QCOMPARE treats a null and an empty QString as equal, so this accepts either for a login
    // group that is absent from the file.
    QCOMPARE(config->getCRMLogin().CRMUserName, QString());
    QCOMPARE(config->getOrderLogin().OrderPassword, QString());
}

// Completion works key by key and not by group: the Login group is there with its own MachineUrl,
// yet the missing OmsUrl is still filled in beside it.
void TestStationSettings::presentValuesKept()
{
    // The escapes are the UTF-8 bytes of 张三. A hex escape swallows every hex digit after it, so a
    // value continued with a digit or a letter from a to f would need the literal split at that
    // point.
    m_home->write(QStringLiteral("Config/setting.ini"),
                  "[Login]\nMachineUrl=https://machine.example.com\nUserName=\xe5\xbc\xa0\xe4\xb8\x89\n"
                  "[AutoUpdate]\nProductVesion=V1.0.0\nProductStamp=20230101000000000\nProductSwitch=0\n"
                  "ProductVersionAutoCheck=false\n");
    QVERIFY(loadStationSettings());
    const QMap<QString, QString> ini = velmor::test::readIniWithPython(settingFile(*m_home));
    QCOMPARE(ini.value(QStringLiteral("Login/MachineUrl")), QStringLiteral("https://machine.example.com"));
    QCOMPARE(ini.value(QStringLiteral("Login/UserName")), QStringLiteral("张三"));
    QVERIFY(ini.value(QStringLiteral("Login/OmsUrl")).endsWith(QLatin1String(".invalid")));
    // Without the update mark a different installed version stays.
    QCOMPARE(ini.value(QStringLiteral("AutoUpdate/ProductVesion")), QStringLiteral("V1.0.0"));
    QCOMPARE(ini.value(QStringLiteral("AutoUpdate/ProductSwitch")), QStringLiteral("0"));
    const AutoUpdateSetting update = CommonConfig::instance()->getAutoUpdateSetting();
    QCOMPARE(update.ProductVesion, QStringLiteral("V1.0.0"));
    QCOMPARE(update.ProductStamp, QStringLiteral("20230101000000000"));
    QCOMPARE(update.ProductSwitch, 0);
    QVERIFY(!update.ProductVersionAutoCheck);
}

void TestStationSettings::translatorNames_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("name");
    // An empty byte array makes an empty file, so the key is absent. The plain literal for the
    // name is turned into a QString by Qt Test, whereas the stored column needs an explicit
    // QByteArray, since the streamed type must match the column.
    QTest::newRow("absent") << QByteArray() << "torvik_zh";
    // This one name is rewritten, in the file as well as in memory. The next two rows show that
    // the loader does not replace whatever differs from the default: even a name it does not know
    // is kept.
    QTest::newRow("quenta_zh is replaced") << QByteArray("[Translator]\nTranslatorName=quenta_zh\n") << "torvik_zh";
    QTest::newRow("torvik_tw stays") << QByteArray("[Translator]\nTranslatorName=torvik_tw\n") << "torvik_tw";
    QTest::newRow("unknown stays") << QByteArray("[Translator]\nTranslatorName=abc\n") << "abc";
}

void TestStationSettings::translatorNames()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, name);
    m_home->write(QStringLiteral("Config/setting.ini"), stored);
    QVERIFY(loadStationSettings());
    QCOMPARE(velmor::test::readIniWithPython(settingFile(*m_home)).value(QStringLiteral("Translator/TranslatorName")), name);
    QCOMPARE(CommonConfig::instance()->getUserLanguage(), name);
}

void TestStationSettings::systemType_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("inFile");
    QTest::newRow("MES gateway") << QByteArray("[SystemConfig]\nCurrentSystem=2\n") << 2 << "2";
    // The number in memory and the text in the file may differ: abc loads as 0, but the file keeps
    // abc and is not corrected to 0.
    QTest::newRow("not a number reads 0 and stays") << QByteArray("[SystemConfig]\nCurrentSystem=abc\n") << 0 << "abc";
}

void TestStationSettings::systemType()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, type);
    QFETCH(QString, inFile);
    m_home->write(QStringLiteral("Config/setting.ini"), stored);
    QVERIFY(loadStationSettings());
    QCOMPARE(CommonConfig::instance()->getSystemConfig(), type);
    QCOMPARE(velmor::test::readIniWithPython(settingFile(*m_home)).value(QStringLiteral("SystemConfig/CurrentSystem")), inFile);
    // newFileCompleted() expects this line when the key is missing. Here the key is present, so it
    // must not appear, even in the abc row where the loaded type is 0 and the systemType line does
    // say 0.
    QVERIFY(!g_messages.contains(QStringLiteral("SoftSettingDlg::loadsettingConfig CurrentSystem: 0")));
    QVERIFY(g_messages.contains(QStringLiteral("SoftSettingDlg::loadsettingConfig systemType: %1").arg(type)));
}

void TestStationSettings::loginGroups()
{
    const QString orderPassword = QStringLiteral("订单Pass#1");
    const QString nivexaPassword = QStringLiteral("mes-secret");
    // The groups cover three cases: an enciphered password (Order and Nivexa), a user name with no
    // password key (CRM), and a password in clear (Sorvel). The order password mixes Chinese with
    // ASCII to check that deciphering gives back the same UTF-8 text.
    const QByteArray ini = "[OrderSysLogin]\nOrderUserName=order-user\nOrderPassword=" + enciphered(orderPassword).toUtf8()
        + "\n[CRMSysLogin]\nCRMUserName=\xe6\x9d\x8e\xe5\x9b\x9b\n"
          "[NivexaSysLogin]\nNivexaUserName=mes\nNivexaPassword=" + enciphered(nivexaPassword).toUtf8()
        + "\n[SorvelSysLogin]\nSorvelUserName=line\nSorvelPassword=clear!pass\n";
    m_home->write(QStringLiteral("Config/setting.ini"), ini);
    QVERIFY(loadStationSettings());

    CommonConfig *config = CommonConfig::instance();
    const OrderLoginSetting order = config->getOrderLogin();
    QCOMPARE(order.OrderUserName, QStringLiteral("order-user"));
    QCOMPARE(order.OrderPassword, orderPassword);
    // Keys missing from a group that is present load as empty strings and do not make the rest of
    // the group fail.
    QVERIFY(order.OrderUrl.isEmpty() && order.OrderAuthCode.isEmpty() && order.OrderOrder.isEmpty());
    // A user name without a password.
    QCOMPARE(config->getCRMLogin().CRMUserName, QStringLiteral("李四"));
    QCOMPARE(config->getCRMLogin().CRMPassword, QString());
    QCOMPARE(config->getNivexaLogin().NivexaUserName, QStringLiteral("mes"));
    QCOMPARE(config->getNivexaLogin().NivexaPassword, nivexaPassword);
    // A password an earlier version kept in clear is used as it is.
    QCOMPARE(config->getSorvelLogin().SorvelUserName, QStringLiteral("line"));
    QCOMPARE(config->getSorvelLogin().SorvelPassword, QStringLiteral("clear!pass"));

    // The login groups are read, never completed or rewritten.
    const QMap<QString, QString> after = velmor::test::readIniWithPython(settingFile(*m_home));
    QCOMPARE(after.value(QStringLiteral("OrderSysLogin/OrderPassword")), enciphered(orderPassword));
    QVERIFY(!after.contains(QStringLiteral("CRMSysLogin/CRMPassword")));

    // No password, clear or enciphered, reaches a log line.
    for (const QString &message : qAsConst(g_messages)) {
        // The enciphered form is listed beside the clear one because a log line quoting the raw
        // INI value would not contain the clear password.
        for (const QString &secret : {orderPassword, nivexaPassword, QStringLiteral("clear!pass"), enciphered(orderPassword)})
            QVERIFY2(!message.contains(secret), qPrintable(message));
    }
}

void TestStationSettings::updateMark_data()
{
    QTest::addColumn<bool>("mark");
    QTest::newRow("mark present") << true;
    QTest::newRow("mark absent") << false;
}

// With the mark, missing factory files are copied into Config and version, stamp and switch are
// renewed: V1.0.0 becomes V1.13.1029.0 and switch 0 becomes 1. Without it the same input stays as
// it was. Expected values are therefore written in terms of the mark flag.
void TestStationSettings::updateMark()
{
    QFETCH(bool, mark);
    m_home->write(QStringLiteral("Config/setting.ini"),
                  "[AutoUpdate]\nProductVesion=V1.0.0\nProductStamp=20230101000000000\nProductSwitch=0\n"
                  "ProductVersionAutoCheck=false\n");
    m_home->write(QStringLiteral("Config/UserConfig.ini"), "[Store]\nmine=1\n");
    // Same file name as in Config but different content, so an overwrite would show up as
    // factory=1. LocalConfig.ini and the label file exist only on the factory side and show
    // whether the copy ran, the latter also for subfolders.
    m_home->write(QStringLiteral("FactorySetting/UserConfig.ini"), "[Store]\nfactory=1\n");
    m_home->write(QStringLiteral("FactorySetting/LocalConfig.ini"), "[Local]\nfactory=1\n");
    m_home->write(QStringLiteral("FactorySetting/LabelConfig/Label.lrxml"), "<Report/>");
    if (mark)
        m_home->write(QStringLiteral("updateFlag.Keltra"), QByteArray());
    QVERIFY(loadStationSettings());

    const QMap<QString, QString> ini = velmor::test::readIniWithPython(settingFile(*m_home));
    const QString config = m_home->path() + QStringLiteral("/Config/");
    // Holds for both rows: with the mark, the loader has to delete it, or the update would be
    // repeated at each start.
    QVERIFY(!QFile::exists(m_home->path() + QStringLiteral("/updateFlag.Keltra")));
    QCOMPARE(QFile::exists(config + QStringLiteral("LocalConfig.ini")), mark);
    QCOMPARE(QFile::exists(config + QStringLiteral("LabelConfig/Label.lrxml")), mark);
    // A factory file that exists in Config is never copied over.
    QFile user(config + QStringLiteral("UserConfig.ini"));
    QVERIFY(user.open(QIODevice::ReadOnly));
    QCOMPARE(user.readAll(), QByteArray("[Store]\nmine=1\n"));

    QCOMPARE(ini.value(QStringLiteral("AutoUpdate/ProductVesion")), mark ? QStringLiteral("V1.13.1029.0") : QStringLiteral("V1.0.0"));
    QCOMPARE(ini.value(QStringLiteral("AutoUpdate/ProductSwitch")), mark ? QStringLiteral("1") : QStringLiteral("0"));
    // Compares two booleans: the stamp must differ from the old one exactly when the mark was
    // there. Its new value depends on the executable's file time, so it is not spelled out.
    QCOMPARE(ini.value(QStringLiteral("AutoUpdate/ProductStamp")) != QStringLiteral("20230101000000000"), mark);
    // The auto-check choice is the operator's, also across an update.
    QCOMPARE(ini.value(QStringLiteral("AutoUpdate/ProductVersionAutoCheck")), QStringLiteral("false"));
    QCOMPARE(CommonConfig::instance()->getAutoUpdateSetting().ProductVesion, ini.value(QStringLiteral("AutoUpdate/ProductVesion")));
}

void TestStationSettings::unwritableFileIsReported()
{
    // A folder where the file should be: nothing can be written, and the loader says so.
    QVERIFY(QDir().mkpath(settingFile(*m_home)));
    // A failed write does not make the loader return false. The station still starts on defaults,
    // and the log line is what tells of the failure.
    QVERIFY(loadStationSettings());
    bool reported = false;
    for (const QString &message : qAsConst(g_messages))
        reported = reported || message.contains(QLatin1String("could not write"));
    QVERIFY(reported);
    QCOMPARE(CommonConfig::instance()->getSystemConfig(), 0);
}

void TestStationSettings::damagedTextIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    const QByteArray utf8 = QStringLiteral("[Login]\nMachineUrl=https://machine.example.com\n[SystemConfig]\n"
                                           "CurrentSystem=2\n[Translator]\nTranslatorName=torvik_tw\n"
                                           "[OrderSysLogin]\nOrderUserName=张三丰\n")
                                .toUtf8();
    for (const auto &copy : velmor::test::damagedUtf8Copies(utf8, QStringLiteral("张三丰")))
        QTest::newRow(copy.name) << copy.bytes << copy.line;
    // The file's only Chinese one short name, damaged.
    for (const auto &damage : velmor::test::shortValueDamages(QByteArray(utf8).replace(QStringLiteral("张三丰").toUtf8(), "%1")))
        QTest::newRow(damage.name.constData()) << damage.bytes << damage.line;
}

// A file whose text cannot be read is neither read (no value with U+FFFD in it) nor written:
// the run goes on the defaults, the service addresses are the built-in ones, and the line
// at fault is named.
void TestStationSettings::damagedTextIsLeftAlone()
{
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    const QString path = m_home->write(QStringLiteral("Config/setting.ini"), file);
    QString fault;
    // Damaged text still counts as a successful load; the reason comes back only through the
    // optional argument.
    QVERIFY(loadStationSettings(&fault));
    QCOMPARE(fault, QStringLiteral("第%1行的文字编码无法识别").arg(line));
    QCOMPARE(velmor::test::readFile(path), file);
    // Hidden files are listed too, so a temporary or backup file left beside setting.ini would
    // fail the comparison.
    QCOMPARE(QDir(m_home->path() + QStringLiteral("/Config")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("setting.ini")});
    QVERIFY(!g_messages.filter(path + QStringLiteral(": ") + fault).isEmpty());

    CommonConfig *config = CommonConfig::instance();
    QCOMPARE(config->getSystemConfig(), 0);
    QCOMPARE(config->getUserLanguage(), QStringLiteral("torvik_zh"));
    // loginGroups() runs earlier and loads order-user into the same CommonConfig instance. An
    // empty name here therefore also needs the loader to drop values of a previous load when it
    // cannot read the file.
    QCOMPARE(config->getOrderLogin().OrderUserName, QString());
    QCOMPARE(config->getAutoUpdateSetting().ProductVesion, QStringLiteral("V1.13.1029.0"));
    QVERIFY(config->getAutoUpdateSetting().ProductVersionAutoCheck);
    // getSetting() must likewise refuse the damaged file: the file holds machine.example.com for
    // this key, but the built-in address is expected. CloudAccount, which the file does not
    // contain, comes out empty.
    QCOMPARE(dbg::BraskoServicesManeger::getSetting(QStringLiteral("MachineUrl"), QStringLiteral("Login")),
             Velmor::builtInValue(QStringLiteral("Login"), QStringLiteral("MachineUrl")).value);
    QCOMPARE(dbg::BraskoServicesManeger::getSetting(QStringLiteral("CloudAccount"), QStringLiteral("Login")), QString());
}

void TestStationSettings::copyOnlyMissingFiles()
{
    const QString from = m_home->path() + QStringLiteral("/from");
    const QString to = m_home->path() + QStringLiteral("/to/deeper");
    m_home->write(QStringLiteral("from/a.ini"), "a");
    m_home->write(QStringLiteral("from/sub/b.ini"), "b");
    m_home->write(QStringLiteral("from/sub/sub2/c.xml"), "c");
    m_home->write(QStringLiteral("from/.hidden"), "h");
    m_home->write(QStringLiteral("to/deeper/sub/b.ini"), "kept");
    // Group may read, others may not. Copying only the content would usually leave a file that
    // others can read as well, so the permission check below can tell whether the mode was carried
    // over.
    QFile::setPermissions(from + QStringLiteral("/a.ini"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);

    QVERIFY(copyDirectoryFiles(from, to));
    // Returns a marker text when the file cannot be opened, so a missing file is not mistaken for
    // an empty one.
    auto content = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    QCOMPARE(content(to + QStringLiteral("/a.ini")), QByteArray("a"));
    QCOMPARE(content(to + QStringLiteral("/sub/b.ini")), QByteArray("kept"));
    QCOMPARE(content(to + QStringLiteral("/sub/sub2/c.xml")), QByteArray("c"));
    QVERIFY(!QFile::exists(to + QStringLiteral("/.hidden")));
    // The mask keeps just the two read bits of interest. ReadGroup alone must remain, as set on
    // the source; a result with ReadOther, or with neither, fails.
    QCOMPARE(QFile::permissions(to + QStringLiteral("/a.ini")) & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions(QFile::ReadGroup));
    // Looks for leftover temporary files directly in the target folder, including those whose
    // names begin with a dot; subfolders are not searched.
    QVERIFY(QDir(to).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")).isEmpty());
    QVERIFY(g_messages.contains(QStringLiteral("copyDirectoryFiles fromDir: %1 toDir: %2").arg(from, to)));
}

// Separates a source that is missing, which counts as success, from a target folder that cannot be
// made, which gives false at the top level and also from within a subfolder.
void TestStationSettings::copyFailures()
{
    // A missing source copies nothing but makes the target.
    QVERIFY(copyDirectoryFiles(m_home->path() + QStringLiteral("/none"), m_home->path() + QStringLiteral("/made")));
    QVERIFY(QFileInfo(m_home->path() + QStringLiteral("/made")).isDir());
    // A target that is a file cannot become a folder.
    m_home->write(QStringLiteral("from/a.ini"), "a");
    m_home->write(QStringLiteral("blocked"), "file");
    QVERIFY(!copyDirectoryFiles(m_home->path() + QStringLiteral("/from"), m_home->path() + QStringLiteral("/blocked")));
    // A subfolder that cannot be made ends the whole copy with false.
    m_home->write(QStringLiteral("from2/sub/x.ini"), "x");
    m_home->write(QStringLiteral("to2/sub"), "a file where the folder should be");
    QVERIFY(!copyDirectoryFiles(m_home->path() + QStringLiteral("/from2"), m_home->path() + QStringLiteral("/to2")));
}

void TestStationSettings::localeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("locale");
    QTest::newRow("English") << "torvik_en" << "en-US";
    QTest::newRow("Simplified Chinese") << "torvik_zh" << "zh-CN";
    QTest::newRow("Traditional Chinese") << "torvik_tw" << "zh-TW";
    QTest::newRow("Vietnamese") << "torvik_vi" << "vi-VN";
    QTest::newRow("unknown is itself") << "abc" << "abc";
    // The renaming of quenta_zh belongs to the loader, not to this mapping. A caller passing the
    // old name straight in gets it back and no locale, so names should come from loaded settings.
    QTest::newRow("old name is itself") << "quenta_zh" << "quenta_zh";
    QTest::newRow("empty") << "" << "";
}

void TestStationSettings::localeNames()
{
    QFETCH(QString, name);
    QFETCH(QString, locale);
    QCOMPARE(localeNameOfTranslator(name), locale);
}

// Supplies main() with an application object, which applicationFilePath() needs for the expected
// stamp. The moc include after it is required because a class with Q_OBJECT is declared in this
// source file and not in a header.
QTEST_MAIN(TestStationSettings)
#include "tst_stationsettings.moc"
