// Label records, their enciphered file and the configuration manager on a temp "ConfigDir".
#include "CMachineType.h"
#include "HostBridge.h"
#include "LabelConfigManager.h"
#include "LabelModel.h"
#include "XmlStream.h"

#include "testsupport/LogCapture.h"
#include "testsupport/PythonRun.h"
#include "common/DefaultsFile.h"
#include "common/EventParams.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QLoggingCategory>

using namespace PRODENTITY;
using namespace velmor::labeling;

namespace {

// Gives empty bytes for a file that cannot be opened as well as for an empty one, so a test that
// cares about the difference checks for the file separately.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the missing parent folders first. A failed QVERIFY marks the test as failed but returns
// from this helper only, so the caller runs on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QSharedPointer<DataRuleModel> rule(const QString &name, const QString &key, const QString &script, const QString &remark)
{
    auto r = QSharedPointer<DataRuleModel>::create();
    r->set_Name(name);
    r->set_Key(key);
    r->set_Script(script);
    r->set_Remark(remark);
    return r;
}

// A record with every field away from its default.
LabelModel fullRecord()
{
    LabelModel m;
    m.set_LableFormat(QStringLiteral("bmp"));
    // Quotes, an ampersand and angle brackets must all be escaped inside an XML attribute.
    m.set_LabelPrinterName(QStringLiteral("标签打印机 \"A\" & <B>"));
    // A raw newline in an attribute is read back as a space by an XML parser, so this value
    // survives only if the newline is written as a character reference.
    m.set_LabelNameFormat(QStringLiteral("{mater}-{color}/{name}_{no}\n第二行"));
    m.set_BoardPDFFolderSetting(QStringLiteral("PDF/{mater}"));
    m.set_LabelDatumLW(QStringLiteral("右上"));
    m.set_LabelDatumWL(QStringLiteral("右下"));
    m.set_PanelLabelFixFromEdgeScript(QStringLiteral("result.P1 = input.a < 3 and 'x' or \"y\"\n-- ]] <&>"));
    m.LabelDepthFormat = 13;
    m.IsBoardPDF = true;
    m.IsAllLabelPDF = true;
    m.IsMergeWasteLabel = true;
    m.LabelResolution = 7;
    m.IsLabelAvoid = true;
    m.IsLabelToEdge = true;
    // 0.1 has no exact binary form and 1e-7 is written with an exponent, so both show whether
    // enough digits are stored and read.
    m.OddLabelToEdgeLength = 0.1;
    m.OddLabelToEdgeWidth = 1e-7;
    m.LabelDatumLWDistance1 = 12.5;
    m.LabelDatumLWDistance2 = -3;
    m.LabelDatumWLDistance1 = 123456789.123;
    // Zero differs from the default of 100, so a reader that took 0 for a missing value would be
    // noticed.
    m.LabelDatumWLDistance2 = 0;
    // Three rules, so that their order is checked too. The middle one has an empty key, script and
    // remark and must still come back as a rule of its own.
    m.set_DataRules({rule(QStringLiteral("板件名"), QStringLiteral("name"), QStringLiteral("return first .. '&<>\"'"), QStringLiteral("备注\n两行")),
                     rule(QStringLiteral("空"), QString(), QString(), QString()),
                     rule(QStringLiteral("c"), QStringLiteral("k3"), QStringLiteral("return second"), QStringLiteral("'"))});
    return m;
}

// Stops at the first field that differs. As in any helper, that return ends this function and not
// the calling test, which is marked as failed all the same.
void compareRecords(const LabelModel &a, const LabelModel &b)
{
    QCOMPARE(a.get_LableFormat(), b.get_LableFormat());
    QCOMPARE(a.get_LabelPrinterName(), b.get_LabelPrinterName());
    QCOMPARE(a.get_LabelNameFormat(), b.get_LabelNameFormat());
    QCOMPARE(a.get_BoardPDFFolderSetting(), b.get_BoardPDFFolderSetting());
    QCOMPARE(a.get_LabelDatumLW(), b.get_LabelDatumLW());
    QCOMPARE(a.get_LabelDatumWL(), b.get_LabelDatumWL());
    QCOMPARE(a.get_PanelLabelFixFromEdgeScript(), b.get_PanelLabelFixFromEdgeScript());
    QCOMPARE(a.LabelDepthFormat, b.LabelDepthFormat);
    QCOMPARE(a.IsBoardPDF, b.IsBoardPDF);
    QCOMPARE(a.IsAllLabelPDF, b.IsAllLabelPDF);
    QCOMPARE(a.IsMergeWasteLabel, b.IsMergeWasteLabel);
    QCOMPARE(a.LabelResolution, b.LabelResolution);
    QCOMPARE(a.IsLabelAvoid, b.IsLabelAvoid);
    QCOMPARE(a.IsLabelToEdge, b.IsLabelToEdge);
    // Exact: a distance must come back as the very number that was saved.
    QVERIFY(a.OddLabelToEdgeLength == b.OddLabelToEdgeLength);
    QVERIFY(a.OddLabelToEdgeWidth == b.OddLabelToEdgeWidth);
    QVERIFY(a.LabelDatumLWDistance1 == b.LabelDatumLWDistance1);
    QVERIFY(a.LabelDatumLWDistance2 == b.LabelDatumLWDistance2);
    QVERIFY(a.LabelDatumWLDistance1 == b.LabelDatumWLDistance1);
    QVERIFY(a.LabelDatumWLDistance2 == b.LabelDatumWLDistance2);
    const auto ra = a.get_DataRules();
    const auto rb = b.get_DataRules();
    // Must come before the loop: with a shorter second list the loop would index past its end.
    QCOMPARE(ra.size(), rb.size());
    for (int i = 0; i < ra.size(); ++i) {
        QCOMPARE(ra[i]->get_Name(), rb[i]->get_Name());
        QCOMPARE(ra[i]->get_Key(), rb[i]->get_Key());
        QCOMPARE(ra[i]->get_Script(), rb[i]->get_Script());
        QCOMPARE(ra[i]->get_Remark(), rb[i]->get_Remark());
    }
}

// Puts the parameters on the shared stack before the event goes out and takes them off afterwards.
// This works because sendEvent is synchronous: the handlers have finished reading the top list by
// the time it is popped.
void sendWithParams(int type, const QVariantList &params)
{
    velmor::pushEventParams(params);
    QEvent event(static_cast<QEvent::Type>(type));
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
    velmor::popEventParams();
}

// Plays the host: records the events that reach the application object.
class Receiver : public QObject
{
public:
    QList<int> types;
    bool event(QEvent *e) override { return QObject::event(e); }

protected:
    // Notes the type and returns false, so the event goes on unhindered. Types below QEvent::User
    // are left out, since Qt's own events would otherwise upset the exact list comparisons in the
    // tests.
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == QCoreApplication::instance() && e->type() >= QEvent::User)
            types.append(int(e->type()));
        return false;
    }
};

} // namespace

// Tests the label records from three sides: conversion to a tree, to XML and to the enciphered
// file; the manager's cache with its two reload events; and the parameter stack used for talking
// to a host. Records are compared field by field through compareRecords, while pointer comparisons
// tell a cached record from a reloaded one. Every test starts through init() with no machine
// folders, an empty cache and an empty log, so a test may reuse a machine name that another one
// has used.
class TestLabelConfig : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase() { velmor::test::stopLogCapture(); }

    void machineTypes();
    void defaults();
    void recordRoundTrip();
    void storedFileIsEnciphered();
    void damagedFile_data();
    void damagedFile();
    void getLoadsOnce();
    void reloadAll();
    void reloadOne_data();
    void reloadOne();
    void unsafeMachineNames_data();
    void unsafeMachineNames();
    void saveUnknownMachine();
    void bridge();

private:
    QTemporaryDir m_config;
    // Ends in a slash, so fileOf() can append the machine name directly.
    QString machines() const { return m_config.path() + QStringLiteral("/Machines/"); }
    QString fileOf(const QString &m) const { return machines() + m + QStringLiteral("/LabelConfig.xml"); }
    // Starts every test on an empty cache.
    void reloadAllNow()
    {
        QEvent e(static_cast<QEvent::Type>(ReloadAllEvent));
        QCoreApplication::sendEvent(QCoreApplication::instance(), &e);
    }
};

// The order counts: the log capture starts first so that nothing is missed, and "ConfigDir" is set
// before the manager is created.
void TestLabelConfig::initTestCase()
{
    velmor::test::startLogCapture();
    QVERIFY(m_config.isValid());
    QCoreApplication::instance()->setProperty("ConfigDir", m_config.path());
    // Creates the manager now, so that it exists when init() sends the first reload event.
    LabelConfigManager::instance();
}

void TestLabelConfig::init()
{
    // The folders go before the reload. The other way round, the reload would load the previous
    // test's machines again from their files.
    QDir(machines()).removeRecursively();
    reloadAllNow();
    // Cleared last, so that messages from the reload itself do not count for the test.
    velmor::test::capturedLog().clear();
}

void TestLabelConfig::machineTypes()
{
    const CMachineType *t = CMachineType::getInstance();
    // The same pointer on both calls: there is one shared instance.
    QVERIFY(t == CMachineType::getInstance());
    QCOMPARE(t->firstLabelType, QStringLiteral("雕刻机"));
    QCOMPARE(t->secondLabelType, QStringLiteral("铝板雕刻机"));
    QCOMPARE(t->thirdLabelType, QStringLiteral("电子锯"));
    QCOMPARE(t->leftoverLabelType, QStringLiteral("余料"));
}

void TestLabelConfig::defaults()
{
    const LabelModel m;
    QCOMPARE(m.get_LableFormat(), QStringLiteral("png"));
    QCOMPARE(m.LabelDepthFormat, 24);
    QCOMPARE(m.LabelResolution, 10);
    QCOMPARE(m.get_LabelDatumLW(), QStringLiteral("左下"));
    QCOMPARE(m.get_LabelDatumWL(), QStringLiteral("左上"));
    QCOMPARE(m.LabelDatumLWDistance1, 100.0);
    QCOMPARE(m.LabelDatumWLDistance2, 100.0);
    QVERIFY(!m.IsBoardPDF && !m.IsAllLabelPDF && !m.IsMergeWasteLabel && !m.IsLabelAvoid && !m.IsLabelToEdge);
    QVERIFY(m.get_DataRules().isEmpty());
    // An empty tree (an old or foreign file) keeps the defaults.
    BaseModel empty(QStringLiteral("LabelModel"));
    // The tree carries a tag name and no attributes, so each field has to fall back to its default
    // rather than to zero or an empty text.
    compareRecords(LabelModel(&empty), m);
}

void TestLabelConfig::recordRoundTrip()
{
    const LabelModel original = fullRecord();
    // The tree is held in a variable because the record below is built from a raw pointer into it.
    QSharedPointer<BaseModel> tree = original.Serialize();
    compareRecords(LabelModel(tree.data()), original);

    // Through the XML text as well: newlines and quotes survive attribute escaping.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.xml"));
    // Both calls pass false and so work on plain XML. A failure here points at the XML text and
    // not at the cipher.
    QVERIFY(XmlStream::SerializeXml_Encrypt(*tree, path, false));
    BaseModel back = XmlStream::DeserializeXml_Decrypt(path, false);
    compareRecords(LabelModel(&back), original);
}

void TestLabelConfig::storedFileIsEnciphered()
{
    const QString machine = QStringLiteral("雕刻机A");
    // The first get for a machine also writes its file with the defaults, which the next line
    // relies on.
    QSharedPointer<LabelModel> record = LabelConfigManager::instance()->get(machine);
    QVERIFY(QFileInfo::exists(fileOf(machine)));
    *record = fullRecord();
    // The line before copies the values into the cached record instead of replacing the pointer,
    // so save() finds them under the machine name.
    LabelConfigManager::instance()->save(machine);

    const QByteArray stored = readAll(fileOf(machine));
    // A "<" would mean that the XML had reached the disk in clear.
    QVERIFY(!stored.contains("<"));
    // Upper-case hex digits and nothing else; the plus sign makes an empty file fail as well.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(QString::fromLatin1(stored)).hasMatch());

    reloadAllNow();   // the folder name begins with a machine type: reloaded from the file
    const QSharedPointer<LabelModel> again = LabelConfigManager::instance()->get(machine);
    // The old record is still held here, so a different pointer proves that a new object was built
    // from the file.
    QVERIFY(again != record);
    compareRecords(*again, fullRecord());

    // An independent reader: openssl deciphers it under the defaults file's texts, python parses it.
    const velmor::DefaultsValue key = velmor::defaultsValue(QStringLiteral("Crypto"), QStringLiteral("LabelConfigKeyText"));
    const velmor::DefaultsValue iv = velmor::defaultsValue(QStringLiteral("Crypto"), QStringLiteral("LabelConfigIVText"));
    // Both texts must have been found, since the openssl call below cannot be built without them;
    // the message joins whatever errors there were.
    QVERIFY2(key.ok && iv.ok, qPrintable(key.error + iv.error));
    QProcess openssl;
    // openssl takes the key and the IV as hex, so the bytes of each text are converted first: the
    // letter A, for example, becomes 41. CFB works as a stream mode, so the output is as long as
    // the input and there is no padding to strip.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-256-cfb"), QStringLiteral("-nopad"),
                   QStringLiteral("-K"), QString::fromLatin1(key.value.toLatin1().toHex()),
                   QStringLiteral("-iv"), QString::fromLatin1(iv.value.toLatin1().toHex())});
    // The file holds hex text, while openssl expects the raw bytes.
    openssl.write(QByteArray::fromHex(stored));
    // Without closing the channel openssl would go on waiting for more input and the wait below
    // would time out.
    openssl.closeWriteChannel();
    QVERIFY(openssl.waitForFinished(10000));
    QCOMPARE(openssl.exitCode(), 0);
    const QByteArray xml = openssl.readAllStandardOutput();
    QByteArray out;
    QString error;
    // The script prints six values joined by "|". None of the expected values contains that
    // character, so the split below cannot cut one in two.
    QVERIFY2(velmor::test::runPython({QStringLiteral("-c"), QStringLiteral(
        "import sys, xml.etree.ElementTree as ET\n"
        "root = ET.fromstring(sys.stdin.buffer.read())\n"
        "rules = root.findall('DataRule')\n"
        "sys.stdout.write('|'.join([root.tag, root.get('LabelPrinterName'), root.get('OddLabelToEdgeWidth'),\n"
        "    root.get('IsBoardPDF'), str(len(rules)), rules[0].get('Remark')]))\n")}, xml, &out, &error), qPrintable(error));
    const QStringList fields = QString::fromUtf8(out).split(QLatin1Char('|'));
    QCOMPARE(fields.value(0), QStringLiteral("LabelModel"));
    QCOMPARE(fields.value(1), fullRecord().get_LabelPrinterName());
    // Compared as a number, so the spelling of the exponent does not matter.
    QCOMPARE(fields.value(2).toDouble(), 1e-7);
    // Lower-cased first, so "True" and "true" are both accepted.
    QCOMPARE(fields.value(3).toLower(), QStringLiteral("true"));
    QCOMPARE(fields.value(4), QStringLiteral("3"));
    // The newline inside the remark has to reach a foreign parser as a newline, not as a space.
    QCOMPARE(fields.value(5), QStringLiteral("备注\n两行"));
}

// Each row puts something unusable where the record file belongs. The rows differ in the stage at
// which reading has to give up: the hex text, the deciphered content or the opening of the file.
void TestLabelConfig::damagedFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("folder");
    // 16 digits repeated 8 times make 128 digits, or 64 bytes: sound hex, whose deciphered content
    // is not XML.
    const QByteArray good = QByteArray("0123456789ABCDEF").repeated(8);
    QTest::newRow("empty") << QByteArray() << false;
    // Three digits do not make whole bytes.
    QTest::newRow("odd length") << QByteArray("ABC") << false;
    // Readable XML, but not enciphered. If it were accepted, the format would come back as "bmp"
    // and the comparison with the defaults would fail.
    QTest::newRow("not hex") << QByteArray("<LabelModel LableFormat=\"bmp\"/>") << false;
    QTest::newRow("hex of non-xml") << good << false;
    // The length is given because the constructor would otherwise stop at the NUL and keep just
    // "AB".
    QTest::newRow("embedded nul") << QByteArray("AB\0CD", 5) << false;
    QTest::newRow("folder in its place") << QByteArray() << true;
}

// An unreadable file must yield a usable record with the defaults, a log entry naming the path,
// and no change on disk. The last point matters to users: writing the defaults back would destroy
// whatever could still be recovered.
void TestLabelConfig::damagedFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, folder);
    const QString machine = QStringLiteral("电子锯1");
    if (folder)
        QVERIFY(QDir().mkpath(fileOf(machine)));
    else
        writeAll(fileOf(machine), bytes);

    const QSharedPointer<LabelModel> record = LabelConfigManager::instance()->get(machine);
    QVERIFY(record);
    compareRecords(*record, LabelModel());
    // The lines are joined first because the path is just a part of a message, and contains() on
    // the list itself would look for a whole line.
    QVERIFY(velmor::test::capturedLog().join(QLatin1Char('\n')).contains(fileOf(machine)));
    if (folder)
        QVERIFY(QFileInfo(fileOf(machine)).isDir());
    else
        QCOMPARE(readAll(fileOf(machine)), bytes);
}

void TestLabelConfig::getLoadsOnce()
{
    const QString machine = QStringLiteral("雕刻机1");
    const QSharedPointer<LabelModel> first = LabelConfigManager::instance()->get(machine);
    QVERIFY(QFileInfo::exists(fileOf(machine)));
    compareRecords(*first, LabelModel());
    // The file goes away: a second get must not look at the disk.
    QVERIFY(QFile::remove(fileOf(machine)));
    // The very same pointer, so edits made through one holder are seen by all others.
    QCOMPARE(LabelConfigManager::instance()->get(machine), first);
    // The cached answer must not write the file again either.
    QVERIFY(!QFileInfo::exists(fileOf(machine)));
}

void TestLabelConfig::reloadAll()
{
    const QString machine = QStringLiteral("雕刻机1");
    const QSharedPointer<LabelModel> before = LabelConfigManager::instance()->get(machine);
    // "jpg" goes to disk and "bmp" stays in memory. After the reload the new record must say
    // "jpg", while the old one, still held here, keeps "bmp".
    before->set_LableFormat(QStringLiteral("jpg"));
    LabelConfigManager::instance()->save(machine);
    before->set_LableFormat(QStringLiteral("bmp"));   // not saved
    // This folder name begins with none of the machine types, so the reload has to pass it over.
    QVERIFY(QDir().mkpath(machines() + QStringLiteral("其他机器")));

    Receiver receiver;
    QCoreApplication::instance()->installEventFilter(&receiver);
    reloadAllNow();
    QCoreApplication::instance()->removeEventFilter(&receiver);
    QCOMPARE(receiver.types, QList<int>{ReloadAllEvent});   // the event went on to its receiver

    const QSharedPointer<LabelModel> after = LabelConfigManager::instance()->get(machine);
    // Holders of the old record are not updated by a reload; they have to call get() again to see
    // the new values.
    QVERIFY(after != before);
    QCOMPARE(after->get_LableFormat(), QStringLiteral("jpg"));
    QCOMPARE(before->get_LableFormat(), QStringLiteral("bmp"));   // still usable
    // Not a machine folder: never loaded, so no file appeared in it.
    QVERIFY(!QFileInfo::exists(fileOf(QStringLiteral("其他机器"))));
}

// A row gives the machine type and name sent with the event and the machines that must come back
// as new records. An empty name stands for every machine of the type.
void TestLabelConfig::reloadOne_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("reloaded");
    const QString a = QStringLiteral("雕刻机1"), b = QStringLiteral("雕刻机2"), s = QStringLiteral("电子锯1");
    QTest::newRow("one machine") << QStringLiteral("雕刻机") << a << QStringList{a};
    QTest::newRow("every machine of a type") << QStringLiteral("雕刻机") << QString() << QStringList{a, b};
    QTest::newRow("saws") << QStringLiteral("电子锯") << QString() << QStringList{s};
    // The name belongs to a cached machine, yet nothing is reloaded, because the type is checked
    // as well.
    QTest::newRow("unlisted type") << QStringLiteral("封边机") << a << QStringList{};
    // This text is one of CMachineType's four, the leftover one, but it does not take part in
    // reloading.
    QTest::newRow("unlisted type, no name") << QStringLiteral("余料") << QString() << QStringList{};
}

void TestLabelConfig::reloadOne()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QStringList, reloaded);
    const QStringList all{QStringLiteral("雕刻机1"), QStringLiteral("雕刻机2"), QStringLiteral("电子锯1")};
    // Keeps the three old records alive, so a reloaded one cannot turn up at an old address and
    // pass for unchanged.
    QMap<QString, QSharedPointer<LabelModel>> before;
    for (const QString &m : all)
        before.insert(m, LabelConfigManager::instance()->get(m));

    Receiver receiver;
    QCoreApplication::instance()->installEventFilter(&receiver);
    // The handler reads type and name from the parameter stack in this order.
    sendWithParams(ReloadMachineEvent, {type, name});
    QCoreApplication::instance()->removeEventFilter(&receiver);
    QCOMPARE(receiver.types, QList<int>{ReloadMachineEvent});

    // Checks both directions for each machine. In the row "saws" 电子锯1 must have a new pointer, and
    // the two 雕刻机 machines must still have their old ones.
    for (const QString &m : all)
        QCOMPARE(LabelConfigManager::instance()->get(m) != before.value(m), reloaded.contains(m));
}

// Names that would lead out of the machine's own folder or that name no folder at all. The
// backslash counts as a separator on every platform.
void TestLabelConfig::unsafeMachineNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << QStringLiteral("../x");
    QTest::newRow("separator") << QStringLiteral("a/b");
    QTest::newRow("backslash") << QStringLiteral("a\\b");
    QTest::newRow("empty") << QString();
    QTest::newRow("dot dot") << QStringLiteral("..");
}

// Such a name still gets a default record that can be edited and is kept in the cache, but neither
// get() nor save() may touch the disk for it.
void TestLabelConfig::unsafeMachineNames()
{
    QFETCH(QString, name);
    // "Machines/../x" would end up directly in the config folder, so its entries are noted here
    // and compared at the end.
    const QStringList before = QDir(m_config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QSharedPointer<LabelModel> record = LabelConfigManager::instance()->get(name);
    QVERIFY(record);
    compareRecords(*record, LabelModel());
    record->set_LableFormat(QStringLiteral("bmp"));
    LabelConfigManager::instance()->save(name);
    QCOMPARE(QDir(m_config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // init() removed this folder, so its presence would mean that a call had created it.
    QVERIFY(!QFileInfo::exists(machines()));
    // The edited record is still the cached one, although it could not be stored.
    QCOMPARE(LabelConfigManager::instance()->get(name), record);
}

void TestLabelConfig::saveUnknownMachine()
{
    // The message is looked for with debug output switched on for this category; the rule is reset
    // right after the call so that other tests keep the normal level.
    QLoggingCategory::setFilterRules(QStringLiteral("velmor.labeling.debug=true"));
    QVERIFY(!LabelConfigManager::instance()->save(QStringLiteral("雕刻机9")));
    QLoggingCategory::setFilterRules(QString());
    // Matches a whole log entry, so the wording and the machine name both have to be exact.
    QVERIFY(velmor::test::capturedLog().contains(QStringLiteral("PTP配置[雕刻机9]不存在，无法保存")));
    // A failed save must not leave a folder or a default file behind.
    QVERIFY(!QFileInfo::exists(fileOf(QStringLiteral("雕刻机9"))));
}

void TestLabelConfig::bridge()
{
    QCoreApplication::instance()->setProperty("ReturnParams", 0);
    QCoreApplication::instance()->setProperty("someInt", 42);
    // Whatever type the property has, it is handed out as text: the integer 42 becomes "42".
    QCOMPARE(getAppProperty(QStringLiteral("someInt")), QStringLiteral("42"));
    QCOMPARE(getAppProperty(QStringLiteral("missing")), QString());
    QObject page;
    page.setProperty("machDir", QStringLiteral("雕刻机1"));
    // With an object given, the property is read from that object instead of the application.
    QCOMPARE(getAppProperty(QStringLiteral("machDir"), &page), QStringLiteral("雕刻机1"));
    setReturnValue(true, &page);
    QCOMPARE(page.property("ReturnParams"), QVariant(true));

    // An unanswered question reads as declined, and "ReturnParams" is 0 after every send.
    QVERIFY(!answerAsBool(sendAppEvent(QuestionEvent, QStringLiteral("问"), QStringLiteral("是否？"))));
    QCOMPARE(QCoreApplication::instance()->property("ReturnParams"), QVariant(0));

    // A host that answers, and sends a nested event of its own while handling the outer one.
    struct Host : QObject
    {
        QList<QVariantList> seen;
        QVariant innerAnswer;
        // -1 shows that the question never arrived, which 0 could not, as 0 is also a possible
        // stack size.
        int depthInside = -1;
        bool eventFilter(QObject *w, QEvent *e) override
        {
            // Leaves Qt's own events and other receivers alone.
            if (w != QCoreApplication::instance() || e->type() < QEvent::User)
                return false;
            seen.append(velmor::topEventParams());
            if (int(e->type()) == QuestionEvent) {
                // This send passes through the same filter again. It is not a question, so the
                // nesting ends after one level, and as nobody sets an answer it returns 0.
                innerAnswer = sendAppEvent(MessageEvent, QStringLiteral("内"), QStringLiteral("内层"));
                depthInside = velmor::readEventParamStack("EventParams").size();
                // Has to follow the inner send: "ReturnParams" is put back to 0 after every send,
                // which would wipe an answer given earlier.
                QCoreApplication::instance()->setProperty("ReturnParams", true);
            }
            // Ends the event here, as a host does that has dealt with it.
            return true;
        }
    } host;
    QCoreApplication::instance()->installEventFilter(&host);
    const QVariant answer = sendAppEvent(QuestionEvent, QStringLiteral("外"), QStringLiteral("外层"));
    QCoreApplication::instance()->removeEventFilter(&host);
    QVERIFY(answerAsBool(answer));
    QCOMPARE(host.innerAnswer, QVariant(0));
    QCOMPARE(host.depthInside, 1);   // the outer list stayed after the inner send
    QCOMPARE(host.seen.size(), 2);
    // The outer list comes first because it was noted before the nested send began.
    QCOMPARE(host.seen.at(0), (QVariantList{QStringLiteral("外"), QStringLiteral("外层")}));
    QCOMPARE(host.seen.at(1), (QVariantList{QStringLiteral("内"), QStringLiteral("内层")}));
    // As many pops as pushes, even with one send inside the other.
    QVERIFY(velmor::readEventParamStack("EventParams").isEmpty());
    QCOMPARE(QCoreApplication::instance()->property("ReturnParams"), QVariant(0));
}

// These tests need an event loop object but no widgets, so they run without a display.
QTEST_GUILESS_MAIN(TestLabelConfig)
#include "tst_labelconfig.moc"
