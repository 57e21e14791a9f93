/*
 * Runs the label parameter store against a real _Config.xml in the base folder and checks what it
 * reads, writes and refuses. A typical test puts a fixture on disk, constructs a cSettingConfig,
 * calls it, and then compares the raw bytes or the parameters as Python sees them. The order
 * matters: construction itself creates an absent file and adds missing default parameters, so a
 * fixture has to be in place before it, and a "before" snapshot is usually taken after it. The
 * tests share that one path and the library's process-wide read cache, so they cannot run side by
 * side in one folder.
 */
#include "cSettingConfig.h"

#include "common/BaseFolder.h"

#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "PythonRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using velmor::test::readFile;
using velmor::test::writeFile;

namespace {

// Has to name the same file as the library's own path. The library keeps its path in a static from
// the first use on, while this one is worked out at each call, so the base folder must not change
// during a run.
QString configPath()
{
    return QDir(velmor::baseFolder()).filePath(QStringLiteral("_Config.xml"));
}

// The parameters as Python's ElementTree reads the file: "Name=Value|ReadOnly|Describe", in order.
QStringList parametersByPython(const QString &path)
{
    QByteArray out;
    QString error;
    // iter('Param') walks the whole tree in document order, so a Param outside the list would show
    // up too. An absent attribute prints as None and an empty one as nothing: Odd gives
    // "Odd=v|None|None", a new default gives "PrintName=|0|". Writing encoded bytes to the buffer
    // keeps Chinese text independent of Python's console encoding.
    if (!velmor::test::runPython({QStringLiteral("-c"),
                                  QStringLiteral("import sys, xml.etree.ElementTree as ET\n"
                                                 "for p in ET.parse(sys.argv[1]).getroot().iter('Param'):\n"
                                                 "  a = p.attrib\n"
                                                 "  sys.stdout.buffer.write(('%s=%s|%s|%s\\n' % (a.get('Name'),"
                                                 " a.get('Value'), a.get('ReadOnly'), a.get('Describe'))).encode())\n"),
                                  path},
                                 QByteArray(), &out, &error))
        qWarning() << error;
    // The script ends each line with a newline, so without SkipEmptyParts the list would carry an
    // empty last entry and the size checks would be one off.
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A parameter file whose <Other> element holds `levels` nested elements; the parameters
// themselves sit at the top, `inParam` puts the nesting inside the first parameter instead.
QByteArray nested(int levels, bool inParam)
{
    // Each level costs 13 bytes, 9 to open and 4 to close. Root is depth 1, ParamList and Other
    // are depth 2 and Param is depth 3, so the deepest element sits at levels + 2 inside Other and
    // at levels + 3 inside the parameter.
    const QByteArray open = QByteArray("<x a=\"1\">").repeated(levels);
    const QByteArray close = QByteArray("</x>").repeated(levels);
    // This holds the only Describe attribute in the result. The entity rows replace the text
    // Describe="" and rely on it occurring once.
    const QByteArray param = "<Param Name=\"TemplateFilePath\" Value=\"v\" ReadOnly=\"0\" Describe=\"\">"
        + (inParam ? open + close : QByteArray()) + "</Param>";
    // All five default names are present, so construction has nothing to add and leaves the file
    // alone; only a later set rewrites it.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root><ParamList>" + param
        + "<Param Name=\"PrintPanelId\" Value=\"\"/><Param Name=\"SaveImageDir\" Value=\"\"/>"
          "<Param Name=\"OpenQuentaFilePath\" Value=\"\"/><Param Name=\"PrintName\" Value=\"\"/></ParamList><Other>"
        + (inParam ? QByteArray() : open + close) + "</Other></Root>\n";
}

// Lacks OpenQuentaFilePath and PrintName, so constructing an object over it rewrites the file with
// those two added. It also carries a repeated name, a parameter without ReadOnly and Describe, and
// attributes and an element the library has no use for, all of which must survive that rewrite.
const QByteArray sample =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Root Type=\"label\">\n"
    "    <ParamList>\n"
    "        <Param Name=\"TemplateFilePath\" Value=\"/labels/a.lrxml\" ReadOnly=\"1\" Describe=\"模板\" Type=\"path\" Code=\"T1\"/>\n"
    "        <Param Name=\"PrintPanelId\" Value=\"P-1\" ReadOnly=\"0\" Describe=\"\"/>\n"
    "        <Param Name=\"SaveImageDir\" Value=\"\" ReadOnly=\"0\" Describe=\"\"/>\n"
    "        <Param Name=\"PrintPanelId\" Value=\"second\" ReadOnly=\"0\" Describe=\"twin\"/>\n"
    "        <Param Name=\"Odd\" Value=\"v\"/>\n"
    "    </ParamList>\n"
    "    <Other Code=\"7\">kept</Other>\n"
    "</Root>\n";

// Every parameter the constructor looks for is present, with comments, tabs, CDATA and
// Windows line ends around them.
const QByteArray complete =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<!-- 标签参数 -->\r\n"
    "<Root Type=\"label\">\r\n"
    "\t<ParamList>\r\n"
    "\t\t<Param Name=\"TemplateFilePath\" Value=\"/labels/a.lrxml\" ReadOnly=\"1\" Describe=\"模板\"/>\r\n"
    "\t\t<Param Name=\"PrintPanelId\" Value=\"P-1\" ReadOnly=\"0\" Describe=\"\"/>\r\n"
    "\t\t<Param Name=\"SaveImageDir\" Value=\"\" ReadOnly=\"0\" Describe=\"\"/>\r\n"
    "\t\t<Param Name=\"OpenQuentaFilePath\" Value=\"/temp/labledata.xml\" ReadOnly=\"0\" Describe=\"数据\"/>\r\n"
    "\t\t<Param Name=\"PrintName\" Value=\"Zebra\" ReadOnly=\"0\" Describe=\"\"/>\r\n"
    "\t</ParamList>\r\n"
    "\t<Other><![CDATA[a < b]]><?keep this?></Other>\r\n"
    "</Root>\r\n";

using velmor::test::FileSizeLimit;

} // namespace

// Qt Test runs each private slot as a test, except init and the slots ending in _data, which
// supply the rows for the slot of the same name. A new test with rows needs both slots declared
// here.
class TestSettingConfig : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void createsTheFile();
    void keepsWhatItDoesNotKnow();
    void lookUps_data();
    void lookUps();
    void changes_data();
    void changes();
    void unknownNameIsNotAdded();
    void textXmlCannotCarryIsRefused_data();
    void textXmlCannotCarryIsRefused();
    void defaultsJoinAnOldFile();
    void invalidFileStaysUntouched_data();
    void invalidFileStaysUntouched();
    void nestingWithinTheBoundIsRead();
    void missingFile();
    void unwritableFile();
    void twoObjectsShareTheFile();
    void otherEncodingIsRewrittenAsUtf8_data();
    void otherEncodingIsRewrittenAsUtf8();
    void handleCopiesDoNothing();
    void readsLeaveTheFileAsItIs_data();
    void readsLeaveTheFileAsItIs();
    void aChangeWritesOnlyItself();
};

// Qt Test calls this before each test function and before each data row, so every one starts
// without a file. The library's read cache is not reset: it outlives the tests, and a new fixture
// is noticed through the file's stamp or its bytes.
void TestSettingConfig::init()
{
    QFile::remove(configPath());
}

void TestSettingConfig::createsTheFile()
{
    cSettingConfig config;
    const QByteArray text = readFile(configPath());
    // The text pins the auto-formatted layout with its indent of four, which is used only when the
    // file is created; later rewrites copy the white space they find.
    QVERIFY(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n    <ParamList>\n        <Param "));
    // The order is that of the library's list of default names, which differs from the order of
    // the constants in the header: OpenQuentaFilePath comes before PrintName.
    QCOMPARE(parametersByPython(configPath()),
             (QStringList{"TemplateFilePath=|0|", "PrintPanelId=|0|", "SaveImageDir=|0|", "OpenQuentaFilePath=|0|",
                          "PrintName=|0|"}));
    // A second object finds them all and adds nothing.
    cSettingConfig again;
    QCOMPARE(parametersByPython(configPath()).size(), 5);
}

void TestSettingConfig::keepsWhatItDoesNotKnow()
{
    QVERIFY(writeFile(configPath(), sample));
    // This already rewrites the file once to add the two missing defaults, and the set below
    // rewrites it again, so the unknown content has to survive both kinds of copy.
    cSettingConfig config;
    QVERIFY(config.setParameter(cSettingConfig::SaveImageDir, QStringLiteral("/导出/图片")));
    // Searched as plain text because the Python helper prints only four attributes of Param
    // elements and would not show a lost Type, Code or Other.
    const QString text = QString::fromUtf8(readFile(configPath()));
    QVERIFY(text.contains(QStringLiteral("<Other Code=\"7\">kept</Other>")));
    QVERIFY(text.contains(QStringLiteral("Type=\"label\"")));
    QVERIFY(text.contains(QStringLiteral("Type=\"path\"")));
    QVERIFY(text.contains(QStringLiteral("Code=\"T1\"")));
    // The list moved behind the other element when the defaults joined it.
    QVERIFY(text.indexOf(QStringLiteral("<Other")) < text.indexOf(QStringLiteral("<ParamList")));
    // The added defaults stand after Odd because they are written just before the list's end tag.
    // The second PrintPanelId keeps its own place, value and description.
    QCOMPARE(parametersByPython(configPath()),
             (QStringList{"TemplateFilePath=/labels/a.lrxml|1|模板", "PrintPanelId=P-1|0|", "SaveImageDir=/导出/图片|0|",
                          "PrintPanelId=second|0|twin", "Odd=v|None|None", "OpenQuentaFilePath=|0|",
                          "PrintName=|0|"}));
}

// In the rows that find nothing, the expected outputs are the values the test puts in beforehand,
// which shows that a failed lookup leaves the caller's variables alone.
void TestSettingConfig::lookUps_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("describe");
    QTest::addColumn<bool>("readOnly");

    QTest::newRow("read-only with description") << "TemplateFilePath" << true << "/labels/a.lrxml" << "模板" << true;
    // The lookup table takes a name only if it is not there yet, so the later twin with the value
    // "second" is never returned.
    QTest::newRow("first of two with one name") << "PrintPanelId" << true << "P-1" << "" << false;
    // An absent attribute reads as empty text, and empty text converts to 0, hence an empty
    // description and a parameter that is not read-only.
    QTest::newRow("missing attributes") << "Odd" << true << "v" << "" << false;
    QTest::newRow("name differs in case") << "templatefilepath" << false << "keep" << "keep" << true;
    QTest::newRow("unknown name") << "Nothing" << false << "keep" << "keep" << true;
}

void TestSettingConfig::lookUps()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(QString, value);
    QFETCH(QString, describe);
    QFETCH(bool, readOnly);

    QVERIFY(writeFile(configPath(), sample));
    cSettingConfig config;
    // The starting values differ from what most found rows expect, so an output that was not
    // assigned shows up; the flag starts as true for the same reason.
    QString gotValue = QStringLiteral("keep");
    QString gotDescribe = QStringLiteral("keep");
    bool gotReadOnly = true;
    QCOMPARE(config.getParameterEx(name, gotValue, gotDescribe, gotReadOnly), found);
    QCOMPARE(gotValue, value);
    QCOMPARE(gotDescribe, describe);
    QCOMPARE(gotReadOnly, readOnly);

    // getParameter goes through getParameterEx with throwaway outputs, so both must agree on each
    // row.
    QString plain = QStringLiteral("keep");
    QCOMPARE(config.getParameter(name, plain), found);
    QCOMPARE(plain, value);
}

void TestSettingConfig::changes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QString>("describe");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QStringList>("expected");

    // The part of the file most rows leave alone. The expected text is split at commas, so no
    // value or description used here may contain one.
    const QString tail = QStringLiteral("SaveImageDir=|0|,PrintPanelId=second|0|twin,Odd=v|None|None,"
                                        "OpenQuentaFilePath=|0|,PrintName=|0|");
    // A ReadOnly of 1 does not block a write. The plain setter passes false and an empty
    // description, so the flag drops from 1 to 0 while the description stays.
    QTest::newRow("read-only value is changed and freed")
        << "TemplateFilePath" << false << "" << false
        << QString("TemplateFilePath=新值|0|模板,PrintPanelId=P-1|0|," + tail).split(',');
    QTest::newRow("extended with empty description keeps it")
        << "TemplateFilePath" << true << "" << true
        << QString("TemplateFilePath=新值|1|模板,PrintPanelId=P-1|0|," + tail).split(',');
    QTest::newRow("extended replaces a description")
        << "TemplateFilePath" << true << "新说明" << false
        << QString("TemplateFilePath=新值|0|新说明,PrintPanelId=P-1|0|," + tail).split(',');
    // The pass stops matching once it has found the name, so the twin in the tail keeps "second".
    QTest::newRow("only the first of two is changed")
        << "PrintPanelId" << false << "" << false
        << QString("TemplateFilePath=/labels/a.lrxml|1|模板,PrintPanelId=新值|0|," + tail).split(',');
    // The fixture does not hold this name; the set succeeds only because construction added it
    // first.
    QTest::newRow("added default is set")
        << "OpenQuentaFilePath" << false << "" << false
        << QString("TemplateFilePath=/labels/a.lrxml|1|模板,PrintPanelId=P-1|0|," + tail)
               .replace("OpenQuentaFilePath=|0|", "OpenQuentaFilePath=新值|0|")
               .split(',');
}

void TestSettingConfig::changes()
{
    QFETCH(QString, name);
    QFETCH(bool, extended);
    QFETCH(QString, describe);
    QFETCH(bool, readOnly);
    QFETCH(QStringList, expected);

    QVERIFY(writeFile(configPath(), sample));
    cSettingConfig config;
    const QString value = QStringLiteral("新值");
    // Rows for the plain setter leave the describe and readOnly columns unused, as it takes
    // neither.
    QVERIFY(extended ? config.setParameterEx(name, value, describe, readOnly) : config.setParameter(name, value));
    QCOMPARE(parametersByPython(configPath()), expected);
}

void TestSettingConfig::unknownNameIsNotAdded()
{
    // Creates the file with the defaults, so the refusals below come from the unknown name and not
    // from an absent file.
    cSettingConfig config;
    const QStringList before = parametersByPython(configPath());
    // The pass finds no such parameter and the setter returns before writing. Adding names is left
    // to the constructor, and only for the defaults.
    QVERIFY(!config.setParameter(QStringLiteral("NoSuchParameter"), QStringLiteral("x")));
    QVERIFY(!config.setParameterEx(QStringLiteral("NoSuchParameter"), QStringLiteral("x"), QStringLiteral("d"), true));
    QCOMPARE(parametersByPython(configPath()), before);
}

// XML 1.0 excludes U+FFFE, U+FFFF, unpaired surrogates and the control characters below U+0020
// other than tab, line feed and carriage return. Name, value and description each get a row
// because the setter checks all three.
void TestSettingConfig::textXmlCannotCarryIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("describe");
    QTest::newRow("U+FFFF in a value") << "PrintPanelId" << QString(QChar(0xFFFF)) << "";
    QTest::newRow("U+FFFE in a description") << "PrintPanelId" << "v" << QString(QChar(0xFFFE));
    QTest::newRow("control character in a value") << "PrintPanelId" << QString("a") + QChar(1) << "";
    QTest::newRow("lone surrogate in a value") << "PrintPanelId" << QString(QChar(0xD800)) << "";
    QTest::newRow("control character in a name") << QString("Print") + QChar(8) << "v" << "";
}

// One character that XML cannot carry would make the file unreadable and lose every
// parameter: it is refused, and the file stays as it was.
void TestSettingConfig::textXmlCannotCarryIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, describe);
    QVERIFY(writeFile(configPath(), sample));
    cSettingConfig config;
    // Taken after construction, which has just added the two defaults the sample lacks; taken
    // earlier, it would differ for that reason alone.
    const QStringList before = parametersByPython(configPath());
    // Has to come before the call that warns. It also makes the warning a requirement: Qt Test
    // fails the test if no matching message arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot carry")));
    QVERIFY(!config.setParameterEx(name, value, describe, false));
    QCOMPARE(parametersByPython(configPath()), before);
    QString read;
    QVERIFY(config.getParameter(QStringLiteral("TemplateFilePath"), read));
    QCOMPARE(read, QStringLiteral("/labels/a.lrxml"));
    // A second parser, independent of Qt and Python, confirms that the file is still well-formed.
    // The xmllint program must be on the path, or the wait below returns false and the test fails.
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), configPath()});
    QVERIFY(xmllint.waitForFinished(30000));
    QCOMPARE(xmllint.exitCode(), 0);
}

void TestSettingConfig::defaultsJoinAnOldFile()
{
    // A file of the three first parameters only: the station's and the printer's join, so their writes are kept.
    QVERIFY(writeFile(configPath(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root><ParamList>"
                                    "<Param Name=\"TemplateFilePath\" Value=\"t\" ReadOnly=\"0\" Describe=\"\"/>"
                                    "<Param Name=\"PrintPanelId\" Value=\"\" ReadOnly=\"0\" Describe=\"\"/>"
                                    "<Param Name=\"SaveImageDir\" Value=\"\" ReadOnly=\"0\" Describe=\"\"/>"
                                    "</ParamList></Root>\n"));
    // Adds the two absent names. A set on a name the file does not hold returns false, so without
    // this step both writes below would be lost.
    cSettingConfig config;
    QVERIFY(config.setParameter(cSettingConfig::OpenQuentaFilePath, QStringLiteral("/home/站/temp/labledata.xml")));
    QVERIFY(config.setParameter(cSettingConfig::PrintName, QStringLiteral("Zebra ZT410")));
    QString value;
    QVERIFY(config.getParameter(cSettingConfig::OpenQuentaFilePath, value));
    QCOMPARE(value, QStringLiteral("/home/站/temp/labledata.xml"));
    // The older parameter must come through the rewrite that added the defaults and the two that
    // stored values.
    QVERIFY(config.getParameter(cSettingConfig::TemplateFilePath, value));
    QCOMPARE(value, QStringLiteral("t"));
}

void TestSettingConfig::invalidFileStaysUntouched_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("unclosed element") << QByteArray("<?xml version=\"1.0\"?>\n<Root><ParamList><Param Name=\"a\">");
    QTest::newRow("not xml") << QByteArray("TemplateFilePath=/x\n");
    // An empty file still exists, so the constructor does not take it for a missing one and does
    // not create a new file over it.
    QTest::newRow("empty") << QByteArray();
    // The character takes three bytes in UTF-8 and indexOf gives the first, so the content ends
    // after one byte of three.
    QTest::newRow("cut in a multi-byte character") << QByteArray(sample.left(sample.indexOf("模") + 1));
    // Nesting is refused before the tree is built: deep files crashed or took seconds per access.
    QTest::newRow("257 levels beside the parameters") << nested(257, false);
    // At 13 bytes a level this is about 65,000 bytes, well under the 256 * 1024 of the bounds, so
    // the depth is what gets it refused. The next row, at 1,300,000 bytes, is past the size bound
    // as well.
    QTest::newRow("5,000 levels in a parameter") << nested(5000, true);
    QTest::newRow("100,000 levels beside the parameters") << nested(100000, false);
    // Declared entities are refused before anything expands: read, they took minutes and
    // gigabytes, and the file was written back expanded.
    QByteArray used = nested(1, true);
    // Expanded, the attribute would hold 4,000 x 100,000 = 400 million characters.
    used.replace("Describe=\"\"", "Describe=\"" + QByteArray("&e;").repeated(100000) + "\"");
    // The text ?> with a line feed occurs once, after the XML declaration, so the DOCTYPE lands
    // between it and the root, where XML requires it.
    used.replace("?>\n", "?>\n<!DOCTYPE Root [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]>\n");
    QTest::newRow("one 4,000-character entity used 100,000 times") << used;
    QByteArray laughs = "<!ENTITY a0 \"" + QByteArray(100, 'x') + "\">";
    // Each entity is ten of the one before: a0 has 100 characters, a1 has 1,000, and a9 would have
    // 100,000,000,000. The file itself stays tiny, so its size gives no hint.
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY a" + QByteArray::number(i) + " \"" + ("&a" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    QByteArray bomb = nested(1, true);
    bomb.replace("Describe=\"\"", "Describe=\"&a9;\"");
    bomb.replace("?>\n", "?>\n<!DOCTYPE Root [" + laughs + "]>\n");
    QTest::newRow("nested entities") << bomb;
    QByteArray hidden = nested(10000, false);
    // The bracket inside the comment makes two opening and one closing in a well-formed DOCTYPE,
    // so counting brackets would not find its end. The 130,000 bytes of nesting after it must
    // still be refused for their depth.
    hidden.replace("?>\n", "?>\n<!DOCTYPE Root [<!-- [ -->]>\n");
    QTest::newRow("10,000 levels behind an unbalanced '[' in the DOCTYPE") << hidden;
    QTest::newRow("<![> before 40,000 levels") << "<![>" + nested(40000, false);
}

void TestSettingConfig::nestingWithinTheBoundIsRead()
{
    // The deepest element is at 250 + 3 = 253 and must be accepted, while the refused row of 257
    // levels beside the parameters reaches 257 + 2 = 259. Together the two pin the depth bound
    // between those numbers.
    QVERIFY(writeFile(configPath(), nested(250, true)));
    cSettingConfig config;
    QString value;
    QVERIFY(config.getParameter(cSettingConfig::TemplateFilePath, value));
    QCOMPARE(value, QStringLiteral("v"));
    // The set copies all the nested elements too, so the read after it shows that the rewritten
    // file is still within the bound.
    QVERIFY(config.setParameter(cSettingConfig::TemplateFilePath, QStringLiteral("w")));
    QVERIFY(config.getParameter(cSettingConfig::TemplateFilePath, value));
    QCOMPARE(value, QStringLiteral("w"));
}

void TestSettingConfig::invalidFileStaysUntouched()
{
    QFETCH(QByteArray, content);
    QVERIFY(writeFile(configPath(), content));
    // Noted before construction, since the constructor looks at the file as well and must not
    // repair or replace it.
    const QDateTime modified = QFileInfo(configPath()).lastModified();

    cSettingConfig config;
    QString value = QStringLiteral("keep");
    QString describe = QStringLiteral("keep");
    bool readOnly = true;
    QVERIFY(!config.getParameter(cSettingConfig::TemplateFilePath, value));
    QVERIFY(!config.getParameterEx(cSettingConfig::TemplateFilePath, value, describe, readOnly));
    QVERIFY(!config.setParameter(cSettingConfig::TemplateFilePath, QStringLiteral("x")));
    QVERIFY(!config.setParameterEx(cSettingConfig::TemplateFilePath, QStringLiteral("x"), QStringLiteral("d"), true));
    // Checked after all four calls, so neither failed getter may have touched its outputs.
    QCOMPARE(value, QStringLiteral("keep"));
    QCOMPARE(describe, QStringLiteral("keep"));
    QCOMPARE(readOnly, true);
    QCOMPARE(readFile(configPath()), content);
    // Equal bytes alone would not reveal a rewrite with the same content; the modification time
    // can.
    QCOMPARE(QFileInfo(configPath()).lastModified(), modified);
}

void TestSettingConfig::missingFile()
{
    cSettingConfig config;
    // Removed only after construction, which would otherwise create the file again.
    QVERIFY(QFile::remove(configPath()));
    QString value = QStringLiteral("keep");
    QVERIFY(!config.getParameter(cSettingConfig::TemplateFilePath, value));
    QCOMPARE(value, QStringLiteral("keep"));
    QVERIFY(!config.setParameter(cSettingConfig::TemplateFilePath, QStringLiteral("x")));
    // Neither a get nor a set brings the file back; only constructing an object does.
    QVERIFY(!QFile::exists(configPath()));
}

void TestSettingConfig::unwritableFile()
{
    QVERIFY(writeFile(configPath(), sample));
    // Construction has to write the two missing defaults, so it runs before the size limit is in
    // force.
    cSettingConfig config;
    const QByteArray before = readFile(configPath());
    {
        // Sixteen bytes are fewer than the XML declaration alone needs, so a new copy cannot be
        // completed. The object lives only for this block, which keeps the checks after it outside
        // its scope.
        FileSizeLimit noRoom(16);
        QString value = QStringLiteral("keep");
        QVERIFY(!config.setParameter(cSettingConfig::TemplateFilePath, QStringLiteral("x")));
        // A read writes nothing, so it answers whatever room there is.
        QVERIFY(config.getParameter(cSettingConfig::TemplateFilePath, value));
        QCOMPARE(value, QStringLiteral("/labels/a.lrxml"));
    }
    QCOMPARE(readFile(configPath()), before);
    // The trailing star also matches a temporary file named after the target, so one left behind
    // by the failed write would appear in the list.
    const QStringList temps = QDir(velmor::baseFolder()).entryList({QStringLiteral("_Config.xml*")}, QDir::Files);
    QCOMPARE(temps, QStringList{QStringLiteral("_Config.xml")});
}

void TestSettingConfig::twoObjectsShareTheFile()
{
    // Both objects exist before the first change, so the second can only learn of it from the
    // file, not from its own construction.
    cSettingConfig writer;
    cSettingConfig reader;
    QVERIFY(writer.setParameterEx(cSettingConfig::PrintPanelId, QStringLiteral("板-42"), QStringLiteral("当前"), true));
    QString value, describe;
    bool readOnly = false;
    QVERIFY(reader.getParameterEx(cSettingConfig::PrintPanelId, value, describe, readOnly));
    QCOMPARE(value, QStringLiteral("板-42"));
    QCOMPARE(describe, QStringLiteral("当前"));
    QVERIFY(readOnly);
    // The parameter was stored as read-only just above, and the plain setter still changes it,
    // from the other object this time.
    QVERIFY(reader.setParameter(cSettingConfig::PrintPanelId, QStringLiteral("板-43")));
    QVERIFY(writer.getParameter(cSettingConfig::PrintPanelId, value));
    QCOMPARE(value, QStringLiteral("板-43"));
}

void TestSettingConfig::otherEncodingIsRewrittenAsUtf8_data()
{
    QTest::addColumn<QByteArray>("content");
    QByteArray gbk("<?xml version=\"1.0\" encoding=\"GBK\"?>\n<Root><ParamList>"
                   "<Param Name=\"SaveImageDir\" Value=\"");
    // Written as bytes because a literal in this UTF-8 source would put UTF-8 into a file declared
    // as GBK.
    gbk += QByteArray::fromHex("b5bcb3f6"); // 导出 in GBK
    gbk += "\" ReadOnly=\"0\" Describe=\"\"/></ParamList></Root>\n";
    QTest::newRow("GBK") << gbk;
    // Three levels and many parameters: every end tag once counted as a level.
    QString wide = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Root><ParamList>");
    for (int i = 0; i < 300; ++i)
        wide += QStringLiteral("<Param Name=\"p%1\" Value=\"\" ReadOnly=\"0\" Describe=\"\"/>").arg(i);
    wide += QStringLiteral("<Param Name=\"SaveImageDir\" Value=\"导出\" ReadOnly=\"0\" Describe=\"\"/></ParamList></Root>\n");
    // utf16() gives code units in the host's byte order, two bytes each. The mark FF FE put in
    // front below means little-endian, so these rows suit a little-endian host.
    const QByteArray utf16(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2);
    QTest::newRow("UTF-16, 301 parameters") << QByteArray("\xFF\xFE", 2) + utf16;
    QTest::newRow("UTF-16 without a byte-order mark") << utf16;
}

void TestSettingConfig::otherEncodingIsRewrittenAsUtf8()
{
    QFETCH(QByteArray, content);
    QVERIFY(writeFile(configPath(), content));

    // The rewrite to UTF-8 happens here: the fixtures hold only one of the five defaults, and
    // adding the other four writes the whole file anew. A file with nothing to add would keep its
    // encoding.
    cSettingConfig config;
    QString value;
    QVERIFY(config.getParameter(cSettingConfig::SaveImageDir, value));
    QCOMPARE(value, QStringLiteral("导出"));
    QVERIFY(readFile(configPath()).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QVERIFY(parametersByPython(configPath()).contains(QStringLiteral("SaveImageDir=导出|0|")));
}

void TestSettingConfig::handleCopiesDoNothing()
{
    cSettingConfig a;
    cSettingConfig b(a);
    // Both assignment operators return the object as it is; the copy assignment is used here and
    // the move assignment on the next line.
    b = a;
    b = cSettingConfig();
    QVERIFY(b.setParameter(cSettingConfig::SaveImageDir, QStringLiteral("d")));
    QString value;
    QVERIFY(a.getParameter(cSettingConfig::SaveImageDir, value));
    QCOMPARE(value, QStringLiteral("d"));
}

void TestSettingConfig::readsLeaveTheFileAsItIs_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("UTF-8, comments, tabs, CRLF") << complete;
    QByteArray gbk = complete;
    // The declaration and every Chinese text have to change together, or the fixture would mix two
    // encodings and not be valid in either.
    gbk.replace("encoding=\"UTF-8\"", "encoding=\"GBK\"");
    gbk.replace(QString::fromUtf8("模板").toUtf8(), QByteArray::fromHex("c4a3b0e5"));
    gbk.replace(QString::fromUtf8("数据").toUtf8(), QByteArray::fromHex("cafdbedd"));
    gbk.replace(QString::fromUtf8("标签参数").toUtf8(), QByteArray::fromHex("b1eac7a9b2cecafd"));
    QTest::newRow("GBK") << gbk;
    const QString text = QString::fromUtf8(complete).replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16"));
    // The size in bytes is twice the number of code units, and the mark tells the reader the byte
    // order.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE", 2)
            + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// Reads, the constructor's look for its parameters and changes to the value a parameter
// holds write nothing: the station sets the same data file before every label, and each
// of those rewrote the whole file.
void TestSettingConfig::readsLeaveTheFileAsItIs()
{
    QFETCH(QByteArray, content);
    QVERIFY(writeFile(configPath(), content));
    // A day back, so that even a rewrite within the same clock tick as the fixture would show as a
    // changed time.
    const QDateTime old = QDateTime::currentDateTime().addDays(-1);
    {
        // The time can only be set on an open file, and the block closes it before the time is
        // read back.
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QDateTime modified = QFileInfo(configPath()).lastModified();

    for (int i = 0; i < 20; ++i) {
        cSettingConfig config;
        QString value, describe;
        bool readOnly = false;
        QVERIFY(config.getParameter(cSettingConfig::TemplateFilePath, value));
        QCOMPARE(value, QStringLiteral("/labels/a.lrxml"));
        QVERIFY(config.getParameterEx(cSettingConfig::OpenQuentaFilePath, value, describe, readOnly));
        QCOMPARE(describe, QStringLiteral("数据"));
        QVERIFY(!config.getParameter(QStringLiteral("Nothing"), value));
        // Value and flag equal what is stored, and the empty description is not compared, so the
        // pass reports no change and the setter returns true without writing.
        QVERIFY(config.setParameter(cSettingConfig::OpenQuentaFilePath, QStringLiteral("/temp/labledata.xml")));
        // This parameter is stored with ReadOnly 1, so the flag has to be passed as true; the
        // plain setter would turn it to 0 and rewrite the file.
        QVERIFY(config.setParameterEx(cSettingConfig::TemplateFilePath, QStringLiteral("/labels/a.lrxml"), QString(), true));
        QVERIFY(config.setParameterEx(cSettingConfig::PrintPanelId, QStringLiteral("P-1"), QString(), false));
        QVERIFY(!config.setParameter(QStringLiteral("Nothing"), QStringLiteral("x")));
    }
    QCOMPARE(readFile(configPath()), content);
    QCOMPARE(QFileInfo(configPath()).lastModified(), modified);
    QCOMPARE(QDir(velmor::baseFolder()).entryList({QStringLiteral("_Config.xml*")}, QDir::Files),
             QStringList{QStringLiteral("_Config.xml")});
}

// A change rewrites the value it changes and leaves the rest of the file as it stood,
// but for line ends, which every XML reader gives as one character.
void TestSettingConfig::aChangeWritesOnlyItself()
{
    QVERIFY(writeFile(configPath(), complete));
    // The fixture holds all the defaults, so this writes nothing. Otherwise the list would move
    // behind the Other element and the comparison below could not hold.
    cSettingConfig config;
    QVERIFY(config.setParameterEx(cSettingConfig::OpenQuentaFilePath, QStringLiteral("/新/a & \"b\".xml"),
                                  QString(), false));
    // Line breaks outside the root are not copied but written anew, one after the declaration, one
    // after the comment and one at the end of the document. The fixture keeps one item per line
    // there, so the result can match exactly.
    QByteArray expected = complete;
    expected.replace("\r\n", "\n");
    // The writer escapes the ampersand and the quotes inside the attribute; the last check reads
    // them back unescaped.
    expected.replace("Value=\"/temp/labledata.xml\"", QString::fromUtf8("Value=\"/新/a &amp; &quot;b&quot;.xml\"").toUtf8());
    QCOMPARE(QString::fromUtf8(readFile(configPath())), QString::fromUtf8(expected));
    QString value;
    QVERIFY(cSettingConfig().getParameter(cSettingConfig::OpenQuentaFilePath, value));
    QCOMPARE(value, QStringLiteral("/新/a & \"b\".xml"));
}

// Supplies main, which creates the application object and runs the slots. The class is declared in
// this source file, so its generated moc code has to be included after it.
QTEST_MAIN(TestSettingConfig)
#include "tst_settingconfig.moc"
