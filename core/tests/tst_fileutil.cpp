#include "BaseLine.h"
#include "Cabinet.h"
#include "FileUtil.h"
#include "Metal.h"
#include "Sliding.h"
#include "Table.h"

#include "testsupport/TempHome.h"

#include <QtTest>

using namespace PRODENTITY;

namespace {

QString cabinetError(const QString &fileName)
{
    return QStringLiteral("文件[%1]不是Velmor拆单文件格式，请导入正确拆单文件；").arg(fileName);
}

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

QStringList names(const QList<QSharedPointer<CCabinet>> &cabinets)
{
    QStringList result;
    for (const auto &c : cabinets)
        result << c->get_Name();
    return result;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

private:
    velmor::test::TempHome m_home;
};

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
    const QStringList paths{order, broken, order};

    const auto hardware = FileUtil::ComAPI_LoadHardware(paths);
    QCOMPARE(hardware.size(), 6);
    QCOMPARE(hardware.at(2)->get_Name(), QStringLiteral("H3"));

    const auto sliding = FileUtil::ComAPI_LoadSliding({order});
    QCOMPARE(sliding.size(), 3);
    QCOMPARE(sliding.at(1)->get_name(), QStringLiteral("S2"));   // a childless set keeps its attributes

    const auto tables = FileUtil::ComAPI_LoadTables({order});
    QCOMPARE(tables.size(), 1);
    QCOMPARE(tables.first()->get_OrderNo(), QStringLiteral("T1"));

    const auto baseLines = FileUtil::ComAPI_LoadBaseLine({order});
    QCOMPARE(baseLines.size(), 1);
    QCOMPARE(baseLines.first()->get_Lines().first()->get_name(), QStringLiteral("b"));
}

void TestFileUtil::emptyPathList()
{
    QString error = QStringLiteral("kept");
    QVERIFY(FileUtil::ComAPI_LoadCabinet({}, error).isEmpty());
    QCOMPARE(error, QStringLiteral("kept"));
    QVERIFY(FileUtil::ComAPI_LoadHardware({QString()}).isEmpty());
}

void TestFileUtil::writeFileEncodings_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("GB18030: 文 in two bytes") << int(GB18030) << QByteArray("a\xCE\xC4\r\n");
    QTest::newRow("UTF-8 without a mark") << int(UTF8) << QByteArray("a\xE6\x96\x87\r\n");
    QTest::newRow("UTF-8 with a mark") << int(UTF8_BOM) << QByteArray("\xEF\xBB\xBF" "a\xE6\x96\x87\r\n");
    QTest::newRow("Big5") << int(Big5) << QByteArray("a\xA4\xE5\r\n");
}

void TestFileUtil::writeFileEncodings()
{
    QFETCH(int, code);
    QFETCH(QByteArray, bytes);
    const QString path = m_home.file(QStringLiteral("text-%1.txt").arg(code));
    QString error;
    FileUtil::WriteFile(path, QStringLiteral("a文\r\n"), TextCode(code), error);
    QCOMPARE(error, QString());
    QCOMPARE(readAll(path), bytes);   // line ends are written as given
}

void TestFileUtil::gb18030ReadsBackEqual()
{
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"GB18030\"?>\n<Root><Cabinet Name=\"衣柜 文件\" Customer=\"张三\"/></Root>\n");
    const QString path = m_home.file(QStringLiteral("gb.xml"));
    QString error;
    FileUtil::WriteFile(path, text, GB18030, error);
    QCOMPARE(error, QString());
    QCOMPARE(QTextCodec::codecForName("GB18030")->toUnicode(readAll(path)), text);
    QVERIFY(!readAll(path).contains("\xE6\x96\x87"));   // not UTF-8 on disk

    const auto cabinets = FileUtil::ComAPI_LoadCabinet({path}, error);
    QCOMPARE(error, QString());
    QCOMPARE(cabinets.size(), 1);
    QCOMPARE(cabinets.first()->get_Name(), QStringLiteral("衣柜 文件"));
    QCOMPARE(cabinets.first()->get_Customer(), QStringLiteral("张三"));
}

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
    QCOMPARE(readAll(existing), QByteArray("old"));
}

QTEST_GUILESS_MAIN(TestFileUtil)
#include "tst_fileutil.moc"
