/*
 * Checks that writeVersionKeys sets three keys in the [AutoUpdate] group of an INI file and leaves
 * the remaining bytes as they were. Each case puts a file in a fresh temporary directory, calls
 * the function once, then compares raw bytes, values parsed by a separate reader, or both. The
 * refusal cases expect a false return, an error naming the path and an unchanged directory.
 */
#include "VersionKeys.h"
#include "UpdaterTestSupport.h"

#include "IniReader.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace velmor::updater;
using namespace updatertest;

namespace {

const QString version = QStringLiteral("2.0.1");
const QString stamp = QStringLiteral("20240102030405678");
// Repeats the text of version and stamp, as do many expected strings below, so all of them must
// change together. The line order matters too: it is the order in which missing keys are added.
const QByteArray keys = "ProductVesion=2.0.1\nProductStamp=20240102030405678\nProductSwitch=1\n";

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name ending
// in _data, so the two must be renamed together.
class TestVersionKeys : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void edits_data();
    void edits();
    void stationFileKeepsEveryOtherLine();
    void valuesReadBackThroughSettings_data();
    void valuesReadBackThroughSettings();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestVersionKeys::init()
{
    // Runs before every data row. Assigning a new directory destroys the previous one and its
    // files, so no row sees another's leftovers.
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("Config/setting.ini"));
}

void TestVersionKeys::edits_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // The null array means no file is written, and init only builds the path, so the function has
    // to create the Config folder as well.
    QTest::newRow("no file") << QByteArray() << QByteArray("[AutoUpdate]\n" + keys);
    // Only the text after the equals sign is replaced: "ProductSwitch = 0" becomes "ProductSwitch
    // =1", keeping the blank before the sign and the key's position.
    QTest::newRow("keys replaced in place")
        << QByteArray("[A]\nx=1\n[AutoUpdate]\nProductSwitch = 0\nProductVesion=1.0\nOther=keep\nProductStamp=1\n\n[B]\ny=2\n")
        << QByteArray("[A]\nx=1\n[AutoUpdate]\nProductSwitch =1\nProductVesion=2.0.1\nOther=keep\n"
                      "ProductStamp=20240102030405678\n\n[B]\ny=2\n");
    // New keys go below the last non-blank line, here the note, so both blank lines still separate
    // the group from [B].
    QTest::newRow("missing keys after the group's last line")
        << QByteArray("[AutoUpdate]\nProductVesion=1.0\n; note\n\n\n[B]\ny=2\n")
        << QByteArray("[AutoUpdate]\nProductVesion=2.0.1\n; note\nProductStamp=20240102030405678\nProductSwitch=1\n"
                      "\n\n[B]\ny=2\n");
    // The unfinished line first gets its own break, then a blank line precedes the new group.
    QTest::newRow("no group, no final line break")
        << QByteArray("[B]\ny=2") << QByteArray("[B]\ny=2\n\n[AutoUpdate]\n" + keys);
    QTest::newRow("group last without a line break")
        << QByteArray("[AutoUpdate]\nOther=1") << QByteArray("[AutoUpdate]\nOther=1\n" + keys);
    QTest::newRow("windows line breaks")
        << QByteArray("[AutoUpdate]\r\nProductVesion=1\r\n[B]\r\ny=2\r\n")
        << QByteArray("[AutoUpdate]\r\nProductVesion=2.0.1\r\nProductStamp=20240102030405678\r\nProductSwitch=1\r\n"
                      "[B]\r\ny=2\r\n");
    QTest::newRow("commented keys stay comments")
        << QByteArray("[AutoUpdate]\n;ProductVesion=0.1\n#ProductStamp=0\n")
        << QByteArray("[AutoUpdate]\n;ProductVesion=0.1\n#ProductStamp=0\n" + keys);
    // A trailing backslash continues the value on the next line, so "34" must go too; left behind,
    // it would be a stray line.
    QTest::newRow("a continued old value goes whole")
        << QByteArray("[AutoUpdate]\nProductStamp=12\\\n34\nProductVesion=1\nProductSwitch=0\n")
        << QByteArray("[AutoUpdate]\nProductStamp=20240102030405678\nProductVesion=2.0.1\nProductSwitch=1\n");
    QTest::newRow("a key in another group is not ours")
        << QByteArray("[Old]\nProductVesion=9\n") << QByteArray("[Old]\nProductVesion=9\n\n[AutoUpdate]\n" + keys);
    // The stamp exists only in the second group, so it is not added to the first. The switch is in
    // neither and goes into the last one.
    QTest::newRow("two groups of the name: both updated, none duplicated")
        << QByteArray("[AutoUpdate]\nProductVesion=1\n[B]\n[AutoUpdate]\nProductStamp=1\n")
        << QByteArray("[AutoUpdate]\nProductVesion=2.0.1\n[B]\n[AutoUpdate]\nProductStamp=20240102030405678\n"
                      "ProductSwitch=1\n");
    // The mark must stay at the very start, and no blank line is put between it and the group.
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF")
                                          << QByteArray("\xEF\xBB\xBF[AutoUpdate]\n" + keys);
}

void TestVersionKeys::edits()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    if (!before.isNull())
        QVERIFY(writeFile(m_path, before));
    QVERIFY(writeVersionKeys(m_path, version, stamp));
    QCOMPARE(readFile(m_path), after);
}

void TestVersionKeys::stationFileKeepsEveryOtherLine()
{
    // A line the settings layer cannot parse once made it drop everything after it.
    const QByteArray head = "\xEF\xBB\xBF; 站点设置\n"
                            "[Login]\n"
                            "User=张三\n"
                            "# 上次登录\n"
                            "\"broken line without equals\n";
    const QByteArray middle = "[AutoUpdate]\n"
                              "ProductVesion=1.0.0\n"
                              "ProductStamp=20230101000000000\n"
                              "ProductSwitch=0\n";
    const QByteArray tail = "\n[Printer]\n"
                            "Name=Zebra\n"
                            "纸张=100x50\n"
                            "Path=C:\\\\labels\\\\标签\n";
    QVERIFY(writeFile(m_path, head + middle + tail));
    QMap<QString, QString> expected = velmor::test::readIniWithPython(m_path, velmor::test::IniRead::PastErrors);
    // Proves the reader got past the broken line; otherwise both maps could lack [Printer] and
    // still compare equal.
    QCOMPARE(expected.value(QStringLiteral("Printer/Name")), QStringLiteral("Zebra"));

    QVERIFY(writeVersionKeys(m_path, version, stamp));

    QCOMPARE(readFile(m_path), head + "[AutoUpdate]\n" + keys + tail);
    expected.insert(QStringLiteral("AutoUpdate/ProductVesion"), version);
    expected.insert(QStringLiteral("AutoUpdate/ProductStamp"), stamp);
    expected.insert(QStringLiteral("AutoUpdate/ProductSwitch"), QStringLiteral("1"));
    QCOMPARE(velmor::test::readIniWithPython(m_path, velmor::test::IniRead::PastErrors), expected);
}

void TestVersionKeys::valuesReadBackThroughSettings_data()
{
    QTest::addColumn<QString>("versionText");
    QTest::newRow("plain") << "3.1.4";
    // Unquoted, QSettings would split this at the comma into a list and trim the outer blanks, so
    // the text survives only if it is written quoted.
    QTest::newRow("comma and blanks") << " 3.1, beta ";
    QTest::newRow("quote, backslash, semicolon") << "v\"2\\x;y=z";
    QTest::newRow("chinese") << "正式版 3";
    QTest::newRow("empty") << "";
}

void TestVersionKeys::valuesReadBackThroughSettings()
{
    QFETCH(QString, versionText);
    QVERIFY(writeFile(m_path, "[AutoUpdate]\nProductVesion=1\n"));
    QVERIFY(writeVersionKeys(m_path, versionText, stamp));
    QSettings settings(m_path, QSettings::IniFormat);
    // Must come before the values are read, or the UTF-8 bytes of the Chinese row would be decoded
    // as Latin-1.
    settings.setIniCodec("UTF-8");
    QCOMPARE(settings.status(), QSettings::NoError);
    QCOMPARE(settings.value(QStringLiteral("AutoUpdate/ProductVesion")).toString(), versionText);
    QCOMPARE(settings.value(QStringLiteral("AutoUpdate/ProductStamp")).toString(), stamp);
    QCOMPARE(settings.value(QStringLiteral("AutoUpdate/ProductSwitch")).toInt(), 1);
}

void TestVersionKeys::refusesWhatItCannotRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder in its place") << "folder";
    QTest::newRow("binary bytes") << "binary";
    QTest::newRow("utf-16 text") << "utf16";
}

void TestVersionKeys::refusesWhatItCannotRead()
{
    QFETCH(QString, kind);
    QByteArray content;
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(m_path));
    } else {
        // The explicit length of 10 is needed because both literals contain zero bytes, where the
        // plain constructor would stop.
        content = kind == QLatin1String("binary") ? QByteArray("[A]\nx=\0\x01\x02\n", 10)
                                                  : QByteArray("\xFF\xFE[\0A\0]\0\n\0", 10);
        QVERIFY(writeFile(m_path, content));
    }
    const auto before = snapshot(m_dir->path());
    QString error;
    QVERIFY(!writeVersionKeys(m_path, version, stamp, &error));
    QVERIFY(error.contains(m_path));
    QCOMPARE(snapshot(m_dir->path()), before);
}

QTEST_GUILESS_MAIN(TestVersionKeys)
#include "tst_versionkeys.moc"
