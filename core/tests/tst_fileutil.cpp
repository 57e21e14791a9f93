/*
 * Runs the XML loaders and WriteFile of FileUtil against real files in a temporary home. The
 * loaders take a list of paths and return the objects found in them, and the cabinet loader and
 * WriteFile add their failures to a string the caller passes in. Tests of writing compare the
 * bytes on disk or send the file back through the cabinet loader, which ties the two halves
 * together. The home belongs to the test object and is shared by all tests, so they use different
 * file names to keep out of each other's way.
 */
#include "BaseLine.h"
#include "Cabinet.h"
#include "FileUtil.h"
#include "Metal.h"
#include "Sliding.h"
#include "Table.h"

#include "FileBytes.h"
#include "testsupport/TempHome.h"

#include <QTest>
#include <QTextCodec>

using velmor::test::readFile;
using namespace PRODENTITY;

namespace {

// The message for one bad file carries its bare name without the folder. It ends with a separator,
// so messages for several files can simply be joined.
QString cabinetError(const QString &fileName)
{
    return QStringLiteral("文件[%1]不是Velmor拆单文件格式，请导入正确拆单文件；").arg(fileName);
}

// Holds near misses beside the real elements: a Cabinet inside a group, names in another letter
// case, and tables and baseLine elements with neither attributes nor children. Only 地柜 and 吊柜
// count as cabinets. The numbers expected in the tests below are counted from this text, so adding
// an element here changes them.
const QByteArray twoCabinets = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <Cabinet Name="地柜" Id="C1">
    <Hardwares><Hardware Name="H1"/><Hardware Name="H2"/></Hardwares>
    <Hardwares><Hardware Name="H3"/></Hardwares>
    <Sliding name="S1"><Rail/></Sliding>
  </Cabinet>
  <GroupCabinet><Cabinet Name="nested"/></GroupCabinet>
  <cabinet Name="lower-case"/>
  <Cabinet Name="吊柜" Id="C2"><Sliding name="S2"/><Sliding name="S3"/></Cabinet>
  <tables/>
  <tables OrderNo="T1"/>
  <Tables OrderNo="T2"/>
  <baseLine/>
  <baseLine><lines><Line name="b"/></lines></baseLine>
  <BaseLine OrderNo="x"/>
</Root>)";

// Keeps the order of the list, so comparing the names also checks the order in which cabinets were
// loaded.
QStringList names(const QList<QSharedPointer<CCabinet>> &cabinets)
{
    QStringList result;
    for (const auto &c : cabinets)
        result << c->get_Name();
    return result;
}

} // namespace

class TestFileUtil : public QObject
{
    Q_OBJECT
private slots:
    void loadCabinetsReportsBadFiles();
    void loadCabinetOnlyUnderDocumentElement();
    void otherLoaders();
    void emptyPathList();
    void writeFileEncodings_data();
    void writeFileEncodings();
    void gb18030ReadsBackEqual();
    void writeFileIntoMissingFolder();
    void cabinetsInEveryEncoding_data();
    void cabinetsInEveryEncoding();
    void utf8WithLegacyDeclarationAfterWriteFile();
    void unencodableTextFailsAndKeepsFile_data();
    void unencodableTextFailsAndKeepsFile();

private:
    velmor::test::TempHome m_home;
};

// One bad file does not spoil the rest: the good file's cabinets are returned, and the broken and
// the missing file each add a message, in path order, behind the text already in the string. The
// first cabinet's three Hardware items come from two Hardwares groups, 2 + 1.
void TestFileUtil::loadCabinetsReportsBadFiles()
{
    const QString good = m_home.write(QStringLiteral("orders/good.xml"), twoCabinets);
    const QString broken = m_home.write(QStringLiteral("orders/broken.xml"), "<Root><Cabinet Name=\"x\"></Root>");
    const QString missing = m_home.file(QStringLiteral("orders/missing.xml"));

    QString error = QStringLiteral("earlier;");
    const auto cabinets = FileUtil::ComAPI_LoadCabinet({good, broken, missing}, error);
    QCOMPARE(names(cabinets), QStringList({"地柜", "吊柜"}));
    QCOMPARE(error, QStringLiteral("earlier;") + cabinetError(QStringLiteral("broken.xml"))
                        + cabinetError(QStringLiteral("missing.xml")));
    // Children were read with the flag set.
    QCOMPARE(cabinets.first()->get_Hardwares().size(), 3);
    QCOMPARE(cabinets.first()->get_Sliding()->get_name(), QStringLiteral("S1"));
}

// A Cabinet that is itself the document element is not loaded, and its file is reported although
// the XML is well formed. Below the document element a bare Cabinet without attributes or children
// does count, unlike a bare tables or baseLine element.
void TestFileUtil::loadCabinetOnlyUnderDocumentElement()
{
    const QString rootIsCabinet = m_home.write(QStringLiteral("root-cabinet.xml"), "<Cabinet Name=\"top\"/>");
    const QString emptyCabinet = m_home.write(QStringLiteral("empty-cabinet.xml"), "<Root><Cabinet/></Root>");
    QString error;
    const auto cabinets = FileUtil::ComAPI_LoadCabinet({rootIsCabinet, emptyCabinet}, error);
    QCOMPARE(cabinets.size(), 1);
    QCOMPARE(cabinets.first()->get_Name(), QString());
    QCOMPARE(error, cabinetError(QStringLiteral("root-cabinet.xml")));
}

void TestFileUtil::otherLoaders()
{
    const QString order = m_home.write(QStringLiteral("order.xml"), twoCabinets);
    const QString broken = m_home.write(QStringLiteral("broken.xml"), "<Root>");
    // The good file is listed twice around a broken one. A path given twice is read twice and the
    // broken file adds nothing, so the hardware count is 3 + 0 + 3 = 6, and index 2 is the last
    // item of the first reading.
    const QStringList paths{order, broken, order};

    const auto hardware = FileUtil::ComAPI_LoadHardware(paths);
    QCOMPARE(hardware.size(), 6);
    QCOMPARE(hardware.at(2)->get_Name(), QStringLiteral("H3"));

    // Sets are gathered across cabinets in document order: S1 from the first, then S2 and S3 from
    // the second.
    const auto sliding = FileUtil::ComAPI_LoadSliding({order});
    QCOMPARE(sliding.size(), 3);
    QCOMPARE(sliding.at(1)->get_name(), QStringLiteral("S2"));   // a childless set keeps its attributes

    // Of the three candidates only T1 is left: the bare element is skipped and the capitalised one
    // does not match.
    const auto tables = FileUtil::ComAPI_LoadTables({order});
    QCOMPARE(tables.size(), 1);
    QCOMPARE(tables.first()->get_OrderNo(), QStringLiteral("T1"));

    // The bare baseLine is skipped and BaseLine differs in case, so the one that holds a line is
    // all that remains.
    const auto baseLines = FileUtil::ComAPI_LoadBaseLine({order});
    QCOMPARE(baseLines.size(), 1);
    QCOMPARE(baseLines.first()->get_Lines().first()->get_name(), QStringLiteral("b"));
}

// With no paths the error string must come back exactly as it was, and a list holding one empty
// path gives an empty result as well.
void TestFileUtil::emptyPathList()
{
    QString error = QStringLiteral("kept");
    QVERIFY(FileUtil::ComAPI_LoadCabinet({}, error).isEmpty());
    QCOMPARE(error, QStringLiteral("kept"));
    QVERIFY(FileUtil::ComAPI_LoadHardware({QString()}).isEmpty());
}

// The same text goes through each encoding, so the rows differ just in the bytes of 文 and in the
// leading mark. The codes travel as int and the test turns them back into TextCode.
void TestFileUtil::writeFileEncodings_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("GB18030: 文 in two bytes") << int(GB18030) << QByteArray("a\xCE\xC4\r\n");
    QTest::newRow("UTF-8 without a mark") << int(UTF8) << QByteArray("a\xE6\x96\x87\r\n");
    // The literal is split after the mark because the letter a is a hex digit and would otherwise
    // be read as part of the escape before it.
    QTest::newRow("UTF-8 with a mark") << int(UTF8_BOM) << QByteArray("\xEF\xBB\xBF" "a\xE6\x96\x87\r\n");
    QTest::newRow("Big5") << int(Big5) << QByteArray("a\xA4\xE5\r\n");
}

void TestFileUtil::writeFileEncodings()
{
    QFETCH(int, code);
    QFETCH(QByteArray, bytes);
    // The code is part of the name, so each row writes a file of its own.
    const QString path = m_home.file(QStringLiteral("text-%1.txt").arg(code));
    QString error;
    FileUtil::WriteFile(path, QStringLiteral("a文\r\n"), TextCode(code), error);
    QCOMPARE(error, QString());
    QCOMPARE(readFile(path), bytes);   // line ends are written as given
}

// Reads the written file back in two ways. Decoding the raw bytes compares the whole text, and
// loading it shows that the cabinet loader gets the same Chinese names from a GB18030 file.
void TestFileUtil::gb18030ReadsBackEqual()
{
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"GB18030\"?>\n<Root><Cabinet Name=\"衣柜 文件\" Customer=\"张三\"/></Root>\n");
    const QString path = m_home.file(QStringLiteral("gb.xml"));
    QString error;
    FileUtil::WriteFile(path, text, GB18030, error);
    QCOMPARE(error, QString());
    QCOMPARE(QTextCodec::codecForName("GB18030")->toUnicode(readFile(path)), text);
    QVERIFY(!readFile(path).contains("\xE6\x96\x87"));   // not UTF-8 on disk

    // The string was just checked to be empty, so anything in it after this call comes from the
    // loader.
    const auto cabinets = FileUtil::ComAPI_LoadCabinet({path}, error);
    QCOMPARE(error, QString());
    QCOMPARE(cabinets.size(), 1);
    QCOMPARE(cabinets.first()->get_Name(), QStringLiteral("衣柜 文件"));
    QCOMPARE(cabinets.first()->get_Customer(), QStringLiteral("张三"));
}

// WriteFile does not create a missing folder. It reports the full path, unlike the cabinet
// loader's bare file name, and adds this behind the text the string already holds.
void TestFileUtil::writeFileIntoMissingFolder()
{
    const QString folder = m_home.path() + QStringLiteral("/no-such-folder");
    const QString path = folder + QStringLiteral("/out.txt");
    QString error = QStringLiteral("before;");
    FileUtil::WriteFile(path, QStringLiteral("x"), UTF8, error);
    QCOMPARE(error, QStringLiteral("before;写入文件失败【%1】").arg(path));
    QVERIFY(!QFileInfo::exists(folder));

    // A path through a plain file fails as well, and leaves that file alone.
    const QString existing = m_home.write(QStringLiteral("keep.txt"), "old");
    error.clear();
    FileUtil::WriteFile(existing + QStringLiteral("/child"), QStringLiteral("new"), UTF8, error);
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(existing), QByteArray("old"));
}

namespace {

// Characters that GB2312 and Big5 both hold; 名 is U+540D, whose UTF-16 holds a 0x0D byte.
const QString kCabinetName = QStringLiteral("左板名字");
const QString kPanelName = QStringLiteral("木門 大小");

// A null name leaves the declaration out; an empty one would still write it. The name goes into
// the text only and does not choose the bytes, so callers can pair any declaration with any codec
// in encoded.
QString orderText(const QString &declared)
{
    const QString declaration = declared.isNull()
        ? QString()
        : QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(declared);
    return declaration
        + QStringLiteral("<Root>\n    <Cabinet Name=\"%1\"><Panels><Panel Name=\"%2\"/></Panels></Cabinet>\n</Root>\n")
              .arg(kCabinetName, kPanelName);
}

QByteArray encoded(const char *codec, const QString &text, const QByteArray &mark = QByteArray())
{
    // IgnoreHeader stops the codec from writing a byte order mark of its own, so a mark is there
    // only when the caller passes one. Without it the UTF-16 rows said to have no mark would get
    // one.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString t = text;
    return mark + QTextCodec::codecForName(codec)->fromUnicode(t.constData(), t.size(), &state);
}

} // namespace

// Pairs the real encoding of the bytes with declarations that are right, wrong or absent. All rows
// must load the same cabinet and panel, so the loader cannot rely on the declaration alone.
void TestFileUtil::cabinetsInEveryEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The bytes are UTF-8 in all five files and only the declared name changes, so four of the
    // declarations are wrong.
    for (const char *declared : {"UTF-8", "GB2312", "GBK", "Big5", "ISO-8859-1"})
        QTest::addRow("UTF-8, declared %s", declared) << encoded("UTF-8", orderText(QString::fromLatin1(declared)));
    QTest::newRow("UTF-8, no declaration") << encoded("UTF-8", orderText(QString()));
    QTest::newRow("UTF-8 with a mark, declared GB2312")
        << encoded("UTF-8", orderText("GB2312"), "\xEF\xBB\xBF");
    QTest::newRow("GB18030 without a mark, declared GB18030") << encoded("GB18030", orderText("GB18030"));
    QTest::newRow("GB18030 without a mark, declared GBK") << encoded("GB18030", orderText("GBK"));
    // What writing an order text in GB18030 gives: its declaration still says UTF-8.
    QTest::newRow("GB18030 without a mark, declared UTF-8") << encoded("GB18030", orderText("UTF-8"));
    QTest::newRow("GB18030 without a mark, no declaration") << encoded("GB18030", orderText(QString()));
    QTest::newRow("Big5 without a mark, declared Big5") << encoded("Big5", orderText("Big5"));
    QTest::newRow("UTF-16 LE with a mark") << encoded("UTF-16LE", orderText("UTF-16"), "\xFF\xFE");
    QTest::newRow("UTF-16 BE with a mark") << encoded("UTF-16BE", orderText("UTF-16"), "\xFE\xFF");
    // The declaration says UTF-16 but not which byte comes first, so with no mark the order has to
    // be found from the bytes themselves.
    QTest::newRow("UTF-16 LE without a mark") << encoded("UTF-16LE", orderText("UTF-16"));
    QTest::newRow("UTF-16 BE without a mark") << encoded("UTF-16BE", orderText("UTF-16"));
}

// A wrong guess at the encoding shows up either as an error or as changed names. The panel is
// checked too, so the text must be right further down the tree and not just on the cabinet.
void TestFileUtil::cabinetsInEveryEncoding()
{
    QFETCH(QByteArray, bytes);
    const QString path = m_home.write(QStringLiteral("encodings/%1.xml").arg(QTest::currentDataTag()), bytes);
    QString error;
    const auto cabinets = FileUtil::ComAPI_LoadCabinet({path}, error);
    QCOMPARE(error, QString());
    QCOMPARE(names(cabinets), QStringList{kCabinetName});
    const auto panels = cabinets.first()->Panels();
    QCOMPARE(panels.size(), 1);
    QCOMPARE(panels.first()->get_Name(), kPanelName);
}

// WriteFile leaves the declaration in the text alone, so the file says GB2312 while its bytes are
// UTF-8. The loader must still read the names correctly.
void TestFileUtil::utf8WithLegacyDeclarationAfterWriteFile()
{
    // The older download path keeps the declaration of the file it was given.
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n"
                                        "<Root><Cabinet Name=\"左侧板\" Customer=\"张三\"/></Root>\n");
    const QString path = m_home.file(QStringLiteral("download/order.xml"));
    QString error;
    FileUtil::WriteFile(path, text, UTF8, error);
    QCOMPARE(error, QString());
    const auto cabinets = FileUtil::ComAPI_LoadCabinet({path}, error);
    QCOMPARE(error, QString());
    QCOMPARE(names(cabinets), QStringList{QStringLiteral("左侧板")});
    QCOMPARE(cabinets.first()->get_Customer(), QStringLiteral("张三"));
}

// The third column is the character that the error message has to contain.
void TestFileUtil::unencodableTextFailsAndKeepsFile_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("culprit");
    QTest::newRow("Big5, simplified 侧") << int(Big5) << QStringLiteral("左侧板") << QStringLiteral("侧");
    // The emoji lies outside the 16-bit range and takes two QChars, so the message must show the
    // pair whole and not half of it.
    QTest::newRow("Big5, an emoji") << int(Big5) << QStringLiteral("門\U0001F600") << QStringLiteral("\U0001F600");
    // A surrogate is half of such a pair and stands for no character alone, so even encodings that
    // cover all of Unicode must refuse it.
    QTest::newRow("UTF-8, a lone surrogate") << int(UTF8) << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")
                                             << QString(QChar(0xD800));
    QTest::newRow("GB18030, a lone surrogate") << int(GB18030) << QString(QChar(0xDC00)) << QString(QChar(0xDC00));
}

// A text that cannot be encoded must be refused before the existing file is touched. Opening the
// file for writing first and encoding later would empty it and break the comparison with the old
// bytes.
void TestFileUtil::unencodableTextFailsAndKeepsFile()
{
    QFETCH(int, code);
    QFETCH(QString, content);
    QFETCH(QString, culprit);
    const QString path = m_home.write(QStringLiteral("keep-%1.txt").arg(QTest::currentDataTag()), "old");
    QString error = QStringLiteral("before;");
    FileUtil::WriteFile(path, content, TextCode(code), error);
    // Only the start is fixed, because more text naming the character follows the path.
    QVERIFY2(error.startsWith(QStringLiteral("before;写入文件失败【%1】").arg(path)), qPrintable(error));
    QVERIFY2(error.contains(culprit), qPrintable(error));
    QCOMPARE(readFile(path), QByteArray("old"));

    // The same encoding takes a text it can hold.
    error.clear();
    // Both characters exist in the three encodings used by the rows, so this second write to the
    // same path has to succeed and replace the old content.
    FileUtil::WriteFile(path, QStringLiteral("門板"), TextCode(code), error);
    QCOMPARE(error, QString());
    QVERIFY(readFile(path) != QByteArray("old"));
}

QTEST_GUILESS_MAIN(TestFileUtil)
#include "tst_fileutil.moc"
