/*
 * Runs SettingManager and the readers of the defaults file against real INI files, checking the
 * values read, the errors reported and the bytes left on disk. Apart from
 * emptyPathIsSharedSettingIni and builtInValues, the test functions work in a TempHome of their
 * own, so they share no files. They put a starting file there, act through the accessor from
 * getSetting(), and often confirm the result by another route: raw bytes, a second accessor,
 * QSettings or Python's configparser. An expected warning is announced with ignoreMessage before
 * the call that raises it; an announced warning that never comes fails the test.
 */
#include "DamagedUtf8.h"
#include "BuiltInValues.h"
#include "SettingManager.h"
#include "SettingManager_p.h"
#include "common/DefaultsFile.h"

#include "FileBytes.h"
#include "PythonRun.h"
#include "TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTextCodec>
#include <QTest>
#include <QRegularExpression>
#include <QSettings>

#include <unistd.h>

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void emptyPathIsSharedSettingIni();
    void twoPathTextsShareOneFile();
    void overwriteFlag();
    void severalValuesInOneWrite();
    void listFilesKeepTheirLists();
    void typedReaders_data();
    void typedReaders();
    void handEditedListsKeptByWrites();
    void chineseValuesStayUtf8();
    void removeGroup();
    void failedWriteReportedAndFileKept_data();
    void failedWriteReportedAndFileKept();
    void faultyFilesStillWritten_data();
    void faultyFilesStillWritten();
    void neitherUtf8NorGb18030LeftAlone_data();
    void neitherUtf8NorGb18030LeftAlone();
    void builtInValues();
    void largeFileNotRead();
    void oneParsePerChange();
    void writePastBoundRefused_data();
    void writePastBoundRefused();
    void defaultsFileBoundedAndParsedOnce();
};

// Leaving the path out and passing a null one must give the very same object, hence the comparison
// of pointers. The expected path is built from VELMOR_HOME, so that variable has to name the home
// the manager works with.
void TestSettings::emptyPathIsSharedSettingIni()
{
    const auto a = SettingManager::getSetting();
    const auto b = SettingManager::getSetting(QString());
    QCOMPARE(a.data(), b.data());
    QCOMPARE(a->settingPath(), QDir::cleanPath(qEnvironmentVariable("VELMOR_HOME") + "/Config/setting.ini"));
}

// Two spellings of one path give two separate accessors, yet a value written through either is
// seen through the other at once. An accessor may therefore not go on serving values it read
// before the other one wrote.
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
    // With the last argument false a present key is left alone, and the call still returns true:
    // having nothing to do counts as success. The bytes are compared as well, since an equal value
    // alone would not show that the file was left unwritten.
    QVERIFY(s->setValue("G", "k", "second", false));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QVERIFY(s->setValue("G", "k", "third", true));
    QCOMPARE(s->valueToString("G", "k"), QStringLiteral("third"));
}

void TestSettings::severalValuesInOneWrite()
{
    velmor::test::TempHome home;
    const auto s = SettingManager::getSetting(home.write("Config/m.ini", "[A]\nkept=old\n"));
    // Only the missing keys, in one write; the present one keeps its value.
    QString error;
    // The three entries cover both cases in one call: A/kept is present and stays "old", while A/n
    // and B/t are missing and get added, B along with its group.
    QVERIFY(s->setValues({{"A", "kept", "new"}, {"A", "n", 3}, {"B", "t", QStringLiteral("文本")}}, false, &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(s->valueToString("A", "kept"), QStringLiteral("old"));
    QCOMPARE(s->valueToInt("A", "n"), 3);
    QCOMPARE(s->valueToString("B", "t"), QStringLiteral("文本"));
    // Nothing missing: the file is not touched at all.
    const QFileInfo before(s->settingPath());
    const QByteArray bytes = velmor::test::readFile(s->settingPath());
    QVERIFY(s->setValues({{"A", "n", 4}, {"B", "t", "x"}}, false));
    QCOMPARE(velmor::test::readFile(s->settingPath()), bytes);
    QCOMPARE(QFileInfo(s->settingPath()).lastModified(), before.lastModified());
    // Without the flag the call overwrites, so A/n goes from 3 to 4.
    QVERIFY(s->setValues({{"A", "n", 4}, {"B", "t", "x"}}));
    QCOMPARE(s->valueToInt("A", "n"), 4);

    // A folder in the file's place: refused with the reason, nothing written.
    const auto folder = SettingManager::getSetting(home.file("Config/dir.ini"));
    QVERIFY(QDir().mkpath(folder->settingPath()));
    // A refused write raises one warning that names all its keys in the order given, not one
    // warning for each key.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not write A/n, B/t .*folder"));
    QVERIFY(!folder->setValues({{"A", "n", 1}, {"B", "t", "x"}}, false, &error));
    QCOMPARE(error, QStringLiteral("the path is a folder"));
    QVERIFY(QDir(folder->settingPath()).isEmpty());
}

// After setListValues(true) a comma-separated value reads as a list, where the other tests get its
// plain text. Writing another key must leave the Areas line byte for byte as it was, without
// quotes or changed blanks, and reader(), which takes "group/key" in one string, must give the
// same list.
void TestSettings::listFilesKeepTheirLists()
{
    velmor::test::TempHome home;
    const auto s = SettingManager::getSetting(home.write("Config/lists.ini", "[S]\nAreas=A, B\n"));
    s->setListValues(true);
    QCOMPARE(s->value("S", "Areas").toStringList(), (QStringList{"A", "B"}));
    QVERIFY(s->setValue("S", "x", 1));
    QVERIFY(velmor::test::readFile(s->settingPath()).contains("Areas=A, B\n"));
    QCOMPARE(s->reader()->value("S/Areas").toStringList(), (QStringList{"A", "B"}));
}

// Each row is one line of a [G] section, read through all four typed readers. A value that does
// not convert gives 0 or 0.0 and no error. As bool, text is true unless it is empty, "0" or
// "false" in any case, so "abc" is true as well.
void TestSettings::typedReaders_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<QString>("asString");

    QTest::newRow("absent") << QByteArray() << false << 0 << 0.0 << QString();
    QTest::newRow("whole") << QByteArray("v=42") << true << 42 << 42.0 << "42";
    // The int reader does not cut 2.5 down to 2: text that is no whole number gives 0.
    QTest::newRow("fraction") << QByteArray("v=2.5") << true << 0 << 2.5 << "2.5";
    QTest::newRow("letters") << QByteArray("v=abc") << true << 0 << 0.0 << "abc";
    QTest::newRow("FALSE") << QByteArray("v=FALSE") << false << 0 << 0.0 << "FALSE";
    QTest::newRow("zero") << QByteArray("v=0") << false << 0 << 0.0 << "0";
    QTest::newRow("yes") << QByteArray("v=yes") << true << 0 << 0.0 << "yes";
    // QString comparison holds a null and an empty string equal, so this row and the absent one do
    // not tell the two apart.
    QTest::newRow("empty") << QByteArray("v=") << false << 0 << 0.0 << QString("");
    // Hand-edited values read as the text that stands in the file, not as lists or comments.
    QTest::newRow("comma list") << QByteArray("v=1, 2") << true << 0 << 0.0 << "1, 2";
    QTest::newRow("comma and semicolon") << QByteArray("v=plain,pw;x") << true << 0 << 0.0 << "plain,pw;x";
    // A semicolon right after a character belongs to the value; the blanks at the end of the line
    // do not.
    QTest::newRow("semicolon") << QByteArray("v=a;b  ") << true << 0 << 0.0 << "a;b";
    QTest::newRow("quoted comma") << QByteArray("v=\"1, 2\"") << true << 0 << 0.0 << "1, 2";
    // A semicolon after a blank starts a comment, as INI files have always read.
    QTest::newRow("number, comment") << QByteArray("v=30 ; seconds") << true << 30 << 30.0 << "30";
    QTest::newRow("text, tab comment") << QByteArray("v=abc\t;note;x") << true << 0 << 0.0 << "abc";
    QTest::newRow("list, comment") << QByteArray("v=1, 2 ;note") << true << 0 << 0.0 << "1, 2";
    // Both rules in one line: the first semicolon follows "w" and stays, the second follows a
    // blank and cuts the rest, which leaves "plain,pw;x".
    QTest::newRow("semicolons, comment") << QByteArray("v=plain,pw;x ; old password") << true << 0 << 0.0 << "plain,pw;x";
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

// Adding one key must not change how the hand-edited ones read. The four starting lines cover a
// comma with a semicolon, a plain list, a number with a comment and a list with a comment.
void TestSettings::handEditedListsKeptByWrites()
{
    velmor::test::TempHome home;
    const QString path = home.write("Config/l.ini", "[Login]\npassword=plain,pw;x\nlist=a, b\nwait=30 ; seconds\n"
                                                    "pair=a, b ; two\n");
    const auto s = SettingManager::getSetting(path);
    QVERIFY(s->setValue("Login", "user", QStringLiteral("王")));
    QCOMPARE(s->valueToString("Login", "password"), QStringLiteral("plain,pw;x"));
    QCOMPARE(s->valueToString("Login", "list"), QStringLiteral("a, b"));
    QCOMPARE(s->valueToString("Login", "wait"), QStringLiteral("30"));
    QCOMPARE(s->valueToString("Login", "pair"), QStringLiteral("a, b"));
    QCOMPARE(s->valueToString("Login", "user"), QStringLiteral("王"));
    // Any INI reader sees the same text.
    QSettings raw(path, QSettings::IniFormat);
    // QSettings splits an unquoted value at its commas, and toString() on a list of several items
    // is empty. This check therefore passes only if the write stored the password in a form that
    // QSettings takes as one string.
    QCOMPARE(raw.value("Login/password").toString(), QStringLiteral("plain,pw;x"));

    // Read whole, a hand-edited list reads as its text and the file stays as it was.
    const QByteArray edited("[Login]\nlist=a, b\n");
    // No setListValues here, so the whole-file reader must give "a, b" as one string, unlike in
    // listFilesKeepTheirLists. Asking for the reader must not rewrite the file either.
    const auto r = SettingManager::getSetting(home.write("Config/r.ini", edited));
    QCOMPARE(r->reader()->value("Login/list").toString(), QStringLiteral("a, b"));
    QCOMPARE(velmor::test::readFile(r->settingPath()), edited);
}

// The value has to stand in the file as readable UTF-8. By default QSettings in Qt 5 writes such
// characters as \x escapes, which would read back the same through QSettings, so the raw bytes are
// searched instead.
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

// The second argument picks the extent: a key removes that key alone, an empty string the whole
// group. Removing A/x leaves y=2; removing A with "" then takes y too, while B/z=3 stays. A
// removed key reads as an invalid QVariant, not as empty text.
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

void TestSettings::failedWriteReportedAndFileKept_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::newRow("plain file") << QByteArray("[Login]\nOmsUrl=http://keep/\n");
    // The INI reader finds fault with these, which must not hide the failed write.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[Login]\nOmsUrl=http://keep/\n");
    QTest::newRow("line without =") << QByteArray("[Login]\nOmsUrl=http://keep/\nstray\n");
    QTest::newRow("GB18030 value") << QByteArray("[Login]\nOmsUrl=http://keep/\nName=\xD5\xC5\xC8\xFD\n");
}

void TestSettings::failedWriteReportedAndFileKept()
{
    QFETCH(QByteArray, original);
    velmor::test::TempHome home;
    const QString path = home.write("Config/setting.ini", original);
    // The file and both folders stay readable for others, so that the user switched to below can
    // still reach and read the file. Only writing is barred: the file is read-only, and Config
    // without write permission admits no new file that could take its place.
    QVERIFY(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                    | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(home.path() + "/Config", QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                                               | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadOther));
    // Root writes anywhere: act as an ordinary user for the write.
    const bool asRoot = geteuid() == 0;
    // Only the effective user changes, so root can be taken back afterwards. Until then the result
    // is just stored in "written": a failing QVERIFY returns from the function, and the rest of
    // the program would go on as user 65534.
    if (asRoot)
        QVERIFY(seteuid(65534) == 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not write Login/OmsUrl"));
    const bool written = SettingManager::getSetting(path)->setValue("Login", "OmsUrl", "http://lost/");
    if (asRoot)
        QVERIFY(seteuid(0) == 0);
    // An ordinary user cannot delete a file from a folder without write permission, so Config gets
    // it back before the checks that may return early.
    QFile::setPermissions(home.path() + "/Config", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!written);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), original);
}

namespace {

// Every value of the INI file as configparser reads it (strict UTF-8), "group/key=value" sorted.
QStringList readByConfigParser(const QString &path)
{
    QByteArray out;
    QString error;
    // configparser serves as a strict second opinion. strict=True raises an error on a repeated
    // section or key, optionxform = str keeps the case of keys, which would otherwise be lowered,
    // and plain 'utf-8' does not strip a byte-order mark, so a mark left before the first header
    // would make the read fail.
    const bool ok = velmor::test::runPython(
        {QStringLiteral("-c"),
         QStringLiteral("import configparser, sys\n"
                        "c = configparser.RawConfigParser(strict=True)\n"
                        "c.optionxform = str\n"
                        "c.read_file(open(sys.argv[1], encoding='utf-8', errors='strict'))\n"
                        "for s in c.sections():\n"
                        "    for k, v in c.items(s):\n"
                        "        sys.stdout.buffer.write(('%s/%s=%s\\n' % (s, k, v)).encode('utf-8'))\n"),
         path},
        QByteArray(), &out, &error);
    // The marker line matches no expected list, so a file that Python cannot read fails the
    // comparison, and the warning gives the reason.
    if (!ok) {
        qWarning() << "configparser failed:" << error;
        return {QStringLiteral("<unreadable>")};
    }
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorting makes the result independent of the order in the file. The expected lists in
    // faultyFilesStillWritten_data must therefore be sorted the same way, by character code.
    lines.sort();
    return lines;
}

QByteArray gb18030(const QString &text)
{
    return QTextCodec::codecForName("GB18030")->fromUnicode(text);
}

} // namespace

void TestSettings::faultyFilesStillWritten_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QString>("readBefore");   // G/k through the accessor before the write
    QTest::addColumn<QStringList>("after");

    // Expected in every row, because the test adds this key to each file. The rest of "after"
    // shows what the mending keeps: "[Broken" becomes the section Broken with z=2, the junk line
    // goes while the m=3 below it stays in G, and GB18030 values come back as UTF-8.
    const QString added = QStringLiteral("G/new=板件已扫描");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[G]\nk=1\n") << "1"
                                     << QStringList{"G/k=1", added};
    QTest::newRow("unclosed section") << QByteArray("[G]\nk=1\n[Broken\nz=2\n") << "1"
                                      << QStringList{"Broken/z=2", "G/k=1", added};
    QTest::newRow("line without =") << QByteArray("[G]\nk=1\njunk line\nm=3\n") << "1"
                                    << QStringList{"G/k=1", "G/m=3", added};
    QTest::newRow("GB18030 values") << gb18030("[G]\nk=扫描成功\n[Voice]\nScanedSuccess=入库成功\nPath=D:/订单/一\n")
                                    << QStringLiteral("扫描成功")
                                    << QStringList{"G/k=扫描成功", added, "Voice/Path=D:/订单/一",
                                                   "Voice/ScanedSuccess=入库成功"};
    QTest::newRow("UTF-8 values") << QStringLiteral("[G]\nk=完成包件\n").toUtf8() << QStringLiteral("完成包件")
                                  << QStringList{"G/k=完成包件", added};
}

void TestSettings::faultyFilesStillWritten()
{
    QFETCH(QByteArray, original);
    QFETCH(QString, readBefore);
    QFETCH(QStringList, after);
    velmor::test::TempHome home;
    // Reading is tried on a copy of its own, so that the first thing done to faulty.ini further
    // down is the write.
    const auto reader = SettingManager::getSetting(home.write("Config/read-only-copy.ini", original));
    QCOMPARE(reader->valueToString("G", "k"), readBefore);

    // The write comes first: the INI layer's findings on a file are fresh only then.
    const auto s = SettingManager::getSetting(home.write("Config/faulty.ini", original));
    QVERIFY(s->setValue("G", "new", QStringLiteral("板件已扫描")));
    QCOMPARE(s->valueToString("G", "new"), QStringLiteral("板件已扫描"));
    QCOMPARE(s->valueToString("G", "k"), readBefore);
    QCOMPARE(readByConfigParser(s->settingPath()), after);
    // A second write on the mended file, and a removal, succeed as well.
    QVERIFY(s->setValue("G", "new", QStringLiteral("x")));
    QVERIFY(s->removeGroup("G", "new"));
    QCOMPARE(s->value("G", "new"), QVariant());
}

void TestSettings::neitherUtf8NorGb18030LeftAlone_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<int>("line");
    // 0xFF begins no character in either encoding.
    QTest::newRow("0xFF bytes") << QByteArray("[G]\nk=\xFF\xFFz\n") << 2;
    // Damaged UTF-8 often reads as GB18030: rewritten from it, every value was lost.
    const QByteArray utf8 = QStringLiteral("[G]\nk=扫描成功\n[Voice]\nScanedSuccess=入库成功\n").toUtf8();
    for (const auto &copy : velmor::test::damagedUtf8Copies(utf8, QStringLiteral("入库成功")))
        QTest::newRow(copy.name) << copy.bytes << copy.line;
    // The file's only Chinese one short value: read as GB18030 it was text.
    for (const auto &damage : velmor::test::shortValueDamages("[G]\nk=1\n[Voice]\nScanedSuccess=%1\n"))
        QTest::newRow(damage.name.constData()) << damage.bytes << damage.line;
}

void TestSettings::neitherUtf8NorGb18030LeftAlone()
{
    QFETCH(QByteArray, original);
    QFETCH(int, line);
    velmor::test::TempHome home;
    const auto s = SettingManager::getSetting(home.write("Config/binary.ini", original));
    // Read, it is named by its line and holds nothing: no value with U+FFFD in it.
    QCOMPARE(s->textFault(), QStringLiteral("第%1行的文字编码无法识别").arg(line));
    // One bad line voids the whole file. In the rows from shortValueDamages k=1 is plain ASCII and
    // stands above the damaged value, yet it must read as absent too.
    QVERIFY(!s->value("G", "k").isValid());
    QCOMPARE(s->valueToString("Voice", "ScanedSuccess"), QString());
    // With no readable text there is no reader at all: the pointer is null, so callers have to
    // test it before use.
    QVERIFY(!s->reader());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not write G/new .*neither UTF-8 nor GB18030"));
    QVERIFY(!s->setValue("G", "new", "1"));
    // A removal rewrites the file just as a write does, so it is refused with the same reason and
    // names its key in the warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not write G/k .*neither UTF-8 nor GB18030"));
    QVERIFY(!s->removeGroup("G", "k"));
    QFile f(s->settingPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), original);
}

void TestSettings::builtInValues()
{
    // The build copies the defaults file beside the test programs.
    QCOMPARE(Velmor::builtInValuesPath(), QCoreApplication::applicationDirPath() + "/Config/defaults.ini");
    const Velmor::BuiltInValue id = Velmor::builtInValue("BraskoServices", "client_id");
    QVERIFY2(id.ok, qPrintable(id.error));
    // Only the length is checked, so the value in the defaults file may change as long as it keeps
    // 32 characters.
    QCOMPARE(id.value.size(), 32);

    const Velmor::BuiltInValue missing = Velmor::builtInValue("BraskoServices", "no_such_key");
    QVERIFY(!missing.ok);
    QVERIFY(missing.value.isEmpty());
    // The error has to name the section, the key and the file, so that whoever reads it knows
    // which entry to add.
    QVERIFY(missing.error.contains("[BraskoServices] no_such_key"));
    QVERIFY(missing.error.contains("defaults.ini"));
}

// Settings files are kilobytes: a larger one (one long value of 20 MB held the window for
// seconds at every read) is not read, every value absent, every write refused, and the
// file stays as it is.
void TestSettings::largeFileNotRead()
{
    velmor::test::TempHome home;
    // 20 << 20 is 20971520 bytes. UserName is short and stands before the long value, which shows
    // that the file is refused as a whole and not read up to the bound.
    const QByteArray original = "[Login]\nUserName=demo\nNote=" + QByteArray(20 << 20, 'x') + "\n";
    const auto s = SettingManager::getSetting(home.write("Config/setting.ini", original));
    const QString why = QStringLiteral("设置文件超过%1 KB，不予读取").arg(velmor::kMaxSettingsFileBytes / 1024);
    QCOMPARE(s->textFault(), why);
    QVERIFY(!s->value("Login", "UserName").isValid());
    QVERIFY(!s->reader());
    QString error;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not write Login/UserName .*" + why));
    // The same sentence has to come out in three places: textFault(), the logged warning and the
    // error handed to the caller.
    QVERIFY(!s->setValues({{"Login", "UserName", "other"}}, true, &error));
    QCOMPARE(error, why);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not write Login/Note .*" + why));
    QVERIFY(!s->removeGroup("Login", "Note"));
    QFile f(s->settingPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == original);
}

// Many values read from one file parse it once; a change made outside, even one of the same
// size at once, is parsed again and seen.
void TestSettings::oneParsePerChange()
{
    velmor::test::TempHome home;
    QByteArray text = "[Voice]\n";
    for (int i = 0; i < 300; ++i)
        text += "Key" + QByteArray::number(i) + "=" + QString::number(1000 + i).toUtf8() + "\n";
    const auto s = SettingManager::getSetting(home.write("Config/many.ini", text));
    // Only the difference to this starting count is compared, so parses made by earlier tests do
    // not matter.
    const int before = velmor::settingsParsesForTest();
    for (int i = 0; i < 300; ++i)
        QCOMPARE(s->valueToInt("Voice", "Key" + QString::number(i)), 1000 + i);
    QCOMPARE(velmor::settingsParsesForTest() - before, 1);
    // 1007 and 9007 are equally long, so the size of the file does not give the change away. The
    // "=" in the pattern keeps it from matching Key70 or Key170.
    home.write("Config/many.ini", QByteArray(text).replace("Key7=1007", "Key7=9007"));
    QCOMPARE(s->valueToInt("Voice", "Key7"), 9007);
    QCOMPARE(s->valueToInt("Voice", "Key8"), 1008);
    QCOMPARE(velmor::settingsParsesForTest() - before, 2);
    // Replaced by one of the same size with the time set back (an unpacked or copied file),
    // and a link turned to another such file: the new text is read, not the old one.
    QFile file(s->settingPath());
    const QDateTime modified = QFileInfo(file).lastModified();
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray replaced = file.readAll().replace("Key9=1009", "Key9=2009");
    // readAll() leaves the position at the end, hence the seek. The new text is exactly as long as
    // the old one, so it covers all of it and nothing needs to be cut off.
    QVERIFY(file.seek(0) && file.write(replaced) == replaced.size());
    // The time can only be set while the file is open, so this comes before close().
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(s->valueToInt("Voice", "Key9"), 2009);
    // Both files have the same size and, after the loop, the same modification time. Once the link
    // is turned, only its target and the text behind it differ.
    const QString a = home.write("Config/a.ini", "[G]\nv=A\n"), b = home.write("Config/b.ini", "[G]\nv=B\n");
    for (const QString &path : {a, b}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    const QString link = QFileInfo(a).dir().filePath("link.ini");
    QVERIFY(QFile::link("a.ini", link));
    const auto linked = SettingManager::getSetting(link);
    QCOMPARE(linked->valueToString("G", "v"), QStringLiteral("A"));
    // QFile::link does not replace an existing name, so the old link has to go first. The accessor
    // stays the same one and must now follow the link to b.ini.
    QVERIFY(QFile::remove(link) && QFile::link("b.ini", link));
    QCOMPARE(linked->valueToString("G", "v"), QStringLiteral("B"));
    // The accessor's own write has to show as well: Key8 was read as 1008 above and must now be 5.
    QVERIFY(s->setValue("Voice", "Key8", 5));
    QCOMPARE(s->valueToInt("Voice", "Key8"), 5);
}

// main needs only the class declaration, so the remaining slots can be defined below it.
QTEST_GUILESS_MAIN(TestSettings)
void TestSettings::writePastBoundRefused_data()
{
    QTest::addColumn<QByteArray>("original");
    const QByteArray head = "[Login]\nUserName=demo\nNote=";
    // The space left for the value once the head and the closing line feed are counted: the head
    // has 27 bytes, so room is the bound less 28, and the first row fills the file to the bound
    // exactly. In the second row each pair of bytes becomes three in UTF-8, so 200 bytes of text
    // would grow to 300.
    const qint64 room = velmor::kMaxSettingsFileBytes - head.size() - 1;
    // One byte more makes it one past the bound.
    QTest::newRow("at the bound") << head + QByteArray(room, 'x') + "\n";
    // GB18030 text is written back in UTF-8, half as long again.
    QTest::newRow("GB18030 within the bound") << head + QByteArray("\xD5\xC5").repeated(room / 2) + "\n";
}

// A write that would take a settings file past the bound is refused with the reason, and the
// file stays as it was, every value still read.
void TestSettings::writePastBoundRefused()
{
    QFETCH(QByteArray, original);
    velmor::test::TempHome home;
    // The bound itself is still allowed. A larger file would be refused on reading, and the test
    // would no longer be about the write.
    QVERIFY(original.size() <= velmor::kMaxSettingsFileBytes);
    const auto s = SettingManager::getSetting(home.write("Config/setting.ini", original));
    QCOMPARE(s->valueToString("Login", "UserName"), QStringLiteral("demo"));
    const QString why = velmor::settingsTooLargeText();
    QString error;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not write Login/UserName .*" + why));
    // "demo2" is one byte longer than "demo", which is enough to take the first row past the
    // bound.
    QVERIFY(!s->setValues({{"Login", "UserName", "demo2"}}, true, &error));
    QCOMPARE(error, why);
    QFile f(s->settingPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == original);
    // No second file may be left beside the settings file after the refusal.
    QVERIFY(QDir(QFileInfo(f).absolutePath()).entryList(QDir::Files) == QStringList{"setting.ini"});
    // The refusal concerns that one write only: the file is still sound, so the accessor reports
    // no fault and goes on giving its values.
    QCOMPARE(s->textFault(), QString());
    QCOMPARE(s->valueToString("Login", "UserName"), QStringLiteral("demo"));
}

// The defaults file goes the settings files' way: a large one is refused with the same
// reason, and many values read from it parse it once per change.
void TestSettings::defaultsFileBoundedAndParsedOnce()
{
    velmor::test::TempHome home;
    // 2 << 20 is 2097152 bytes for the one value, and the file has to be refused for its size.
    const QString large = home.write("Config/large.ini", "[Crypto]\nFillText=" + QByteArray(2 << 20, 'x') + "\n");
    const velmor::DefaultsValue refused = velmor::defaultsValueIn(large, "Crypto", "FillText");
    QVERIFY(!refused.ok);
    QVERIFY(refused.value.isEmpty());
    // The reason is the settings files' own text, here with the path of the file in front.
    QCOMPARE(refused.error, large + ": " + velmor::settingsTooLargeText());
    QByteArray text = "[Carving]\n";
    for (int i = 0; i < 300; ++i)
        text += "Key" + QByteArray::number(i) + "=" + QByteArray::number(1000 + i) + "\n";
    const QString path = home.write("Config/defaults.ini", text);
    const int before = velmor::defaultsParses().loadAcquire();
    for (int i = 0; i < 300; ++i)
        QCOMPARE(velmor::defaultsValueIn(path, "Carving", "Key" + QString::number(i)).value, QString::number(1000 + i));
    // The loop ends at Key299, so this key is absent. Looking for it must not parse the file
    // again: the count below is still 1 after 301 lookups.
    QVERIFY(!velmor::defaultsValueIn(path, "Carving", "Key300").ok);
    QCOMPARE(velmor::defaultsParses().loadAcquire() - before, 1);
    // Again a change that keeps the size of the file, which must be noticed and cost exactly one
    // more parse.
    home.write("Config/defaults.ini", QByteArray(text).replace("Key7=1007", "Key7=9007"));
    QCOMPARE(velmor::defaultsValueIn(path, "Carving", "Key7").value, QStringLiteral("9007"));
    QCOMPARE(velmor::defaultsParses().loadAcquire() - before, 2);
}

#include "tst_settings.moc"
