/*
 * Tests how cutting lists, as text files or workbooks, become cabinets with panels and hardware
 * items. Some tests drive CImportExcelFile step by step: read a file, load the column
 * configuration, turn the rows into cabinets. Others call importOrderFiles and check the cabinets
 * or the error text. Input files and ExcelConfig.xml lie in a base folder shared by the tests, so
 * init restores the shipped configuration before each one. The large workbooks are made once, up
 * front, by a script that needs /usr/bin/python3.
 */
#include "ImportExcelFile.h"
#include "OrderImport.h"
#include "common/BaseFolder.h"
#include "ListTestSupport.h"
#include "DamagedUtf8.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTemporaryDir>
#include <QTest>

using namespace PRODENTITY;

namespace {

// In the column order of the shipped configuration, which shippedConfiguration checks, and of
// Header below. Its size, 11, also serves as the column limit given to the readers.
const QStringList Fields{"长度", "宽度", "厚度", "数量", "颜色", "板件ID", "部件名称", "所属柜", "订单编号", "规格(五金)", "类型"};

QString configPath()
{
    return velmor::baseSubFolder(QStringLiteral("Config")) + QStringLiteral("/ExcelConfig.xml");
}

// The old file is removed first because QFile::copy does not overwrite. A failing QVERIFY marks
// the test as failed but returns from this helper alone, not from the test.
void installShippedConfig()
{
    QDir().mkpath(velmor::baseSubFolder(QStringLiteral("Config")));
    QFile::remove(configPath());
    QVERIFY(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/station/import/config/ExcelConfig.xml"), configPath()));
}

// `body` is what goes inside Root. The file replaces the shipped configuration until init runs
// again.
void writeConfig(const QByteArray &body)
{
    QDir().mkpath(velmor::baseSubFolder(QStringLiteral("Config")));
    QFile f(configPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>" + body + "</Root>");
}

// Truncates, so tests can reuse a name. The suffix in `name` matters: the reader splits .csv at
// commas and .pnx at semicolons, and takes no rows from .txt.
QString writeFile(const QString &name, const QByteArray &data)
{
    const QString path = velmor::baseSubFolder(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
    return path;
}

// The first argument is both the variant and the file name; further ones follow the path on the
// command line. A failing script gives just a warning here, so the test fails later, when it reads
// the workbook.
QString makeWorkbook(const QStringList &args)
{
    const QString path = velmor::baseSubFolder(args.at(0) + QStringLiteral(".xlsx"));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(VELMOR_TEST_DATA_DIR "/cuttinglists.py"), args.at(0), path} + args.mid(1));
    python.waitForFinished(-1);
    if (python.exitCode() != 0)
        qWarning() << python.readAllStandardError();
    return path;
}

// The file must have been read before. A configuration that does not load gives an empty list,
// which the callers' counts then catch.
QList<QSharedPointer<CCabinet>> import(CImportExcelFile &file)
{
    QMap<int, QString> columns;
    if (!file.loadConfig(columns))
        return {};
    return file.rowsToCabinets(columns);
}

const QByteArray Header = "长度,宽度,厚度,数量,颜色,板件ID,部件名称,所属柜,订单编号,规格(五金),类型\r\n";

} // namespace

class TestCuttingList : public QObject
{
    Q_OBJECT

private slots:
    // The workbooks of the tests below, made by one run of the fixture script.
    void initTestCase()
    {
        QVERIFY(m_fixtures.isValid());
        QList<QStringList> commands;
        // The script writes each workbook to the path that fixture() gives for its variant; a test
        // asking for a variant not listed here finds no file.
        for (const char *variant : {"widestring", "farvalues", "farblank", "widerows", "stringbomb", "colbomb",
                                    "longstring", "sheets:big:6", "deepcell", "badsheet", "plainzip"})
            commands.append({QStringLiteral("handmade"), fixture(QLatin1String(variant)), QLatin1String(variant)});
        QString error;
        QVERIFY2(xlsxtest::makeFixtures(commands, &error), qPrintable(error));
    }

    // Qt calls this before each test function and each of its data rows, so a test may replace or
    // delete the configuration without affecting the next.
    void init()
    {
        installShippedConfig();
    }

    // One part through all eleven columns. The colour ends up as the material and the quantity as
    // the text of the part number; the cabinet's Uid is not in the file, so just its form is
    // checked, 32 lower-case hex digits.
    void partLine()
    {
        CImportExcelFile file;
        QVERIFY(file.readTextFile(writeFile("a.csv", Header + "600,400,18,2,白,P1,左侧板,柜A,D1,,板件\r\n")));
        const auto cabinets = import(file);
        QCOMPARE(cabinets.size(), 1);
        QCOMPARE(cabinets.at(0)->get_Name(), QStringLiteral("柜A"));
        QCOMPARE(cabinets.at(0)->get_OrderNo(), QStringLiteral("D1"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(cabinets.at(0)->get_Uid()).hasMatch());
        const auto panels = cabinets.at(0)->get_Panels();
        QCOMPARE(panels.size(), 1);
        QCOMPARE(panels.at(0)->get_Length(), 600.0);
        QCOMPARE(panels.at(0)->get_Width(), 400.0);
        QCOMPARE(panels.at(0)->get_Thickness(), 18.0);
        QCOMPARE(panels.at(0)->get_Material(), QStringLiteral("白"));
        QCOMPARE(panels.at(0)->get_PartNumber(), QStringLiteral("2"));
        QCOMPARE(panels.at(0)->get_ID(), QStringLiteral("P1"));
        QCOMPARE(panels.at(0)->get_Name(), QStringLiteral("左侧板"));
        QCOMPARE(panels.at(0)->get_Category(), QStringLiteral("Board"));
    }

    void hardwareLine()
    {
        CImportExcelFile file;
        QVERIFY(file.readTextFile(writeFile("a.pnx", "x\n100;50;30;4;;H1;铰链;柜A;D1;35mm;五金\n")));
        const auto cabinets = import(file);
        QCOMPARE(cabinets.size(), 1);
        const auto metals = cabinets.at(0)->get_Metals();
        QCOMPARE(metals.size(), 1);
        QCOMPARE(metals.at(0)->get_Height(), 30.0);
        QCOMPARE(metals.at(0)->get_Num(), 4);
        QCOMPARE(metals.at(0)->get_Style(), QStringLiteral("35mm"));
        QCOMPARE(metals.at(0)->get_Id(), QStringLiteral("H1"));
        QCOMPARE(metals.at(0)->get_Type(), QStringLiteral("hardware"));
    }

    // Raw rows as the reader splits them, before any configuration is applied. The encoding rows
    // hold the same few characters in different bytes and must all give the same text.
    void splitting_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QStringList>>("rows");
        // An empty value in the middle has to stay, or the values after it would move into the
        // wrong columns.
        QTest::newRow("pnx empty middle") << "s.pnx" << QByteArray("a;;b\n") << QList<QStringList>{{"a", "", "b"}};
        QTest::newRow("csv separator at the end") << "s.csv" << QByteArray("a,b,\n") << QList<QStringList>{{"a", "b"}};
        QTest::newRow("csv quoted comma") << "s.csv" << QByteArray("1,\"左,右\",\"say \"\"hi\"\"\",x\r\n")
                                          << QList<QStringList>{{"1", "左,右", "say \"hi\"", "x"}};
        // Quotes make the last value explicit, so it is kept though empty, while the bare
        // separator above adds none.
        QTest::newRow("csv quoted empty last") << "s.csv" << QByteArray("a,\"\"\n") << QList<QStringList>{{"a", ""}};
        // A .pnx file has no quoting: the separator inside the quotes splits, and the quote
        // characters stay in the values.
        QTest::newRow("pnx quotes kept") << "s.pnx" << QByteArray("\"a;b\"\n")
                                         << QList<QStringList>{{"\"a", "b\""}};
        QTest::newRow("UTF-8") << "u.csv" << QString("柜,板\n").toUtf8() << QList<QStringList>{{"柜", "板"}};
        QTest::newRow("UTF-8 with BOM") << "b.csv" << QByteArray("\xEF\xBB\xBF") + QString("柜,板\n").toUtf8()
                                        << QList<QStringList>{{"柜", "板"}};
        QTest::newRow("GBK bytes") << "g.csv" << QTextCodec::codecForName("GBK")->fromUnicode(QString("柜,板\r\n"))
                                   << QList<QStringList>{{"柜", "板"}};
        // The line break inside the quotes comes back as a single LF, whether the file has CR LF,
        // as here, or a lone CR, as in the row for CR only.
        QTest::newRow("csv quoted line break") << "q.csv" << QByteArray("a,\"x\r\ny\",b\nc,d\n")
                                               << QList<QStringList>{{"a", "x\ny", "b"}, {"c", "d"}};
        // A spreadsheet's "CSV (Macintosh)": a lone CR ends a line.
        QTest::newRow("csv, CR line ends") << "mac.csv" << QString("柜,板\r门,窗\r").toUtf8()
                                           << QList<QStringList>{{"柜", "板"}, {"门", "窗"}};
        QTest::newRow("pnx, CR line ends, GB18030") << "mac.pnx"
            << QTextCodec::codecForName("GB18030")->fromUnicode(QString("柜;板\r门;窗"))
            << QList<QStringList>{{"柜", "板"}, {"门", "窗"}};
        // CR LF counts as one line end but CR CR as two, hence the empty row between d and e.
        QTest::newRow("csv, CR, LF and CR LF mixed") << "mixed.csv" << QByteArray("a\rb\nc\r\nd\r\re")
                                                     << QList<QStringList>{{"a"}, {"b"}, {"c"}, {"d"}, {}, {"e"}};
        QTest::newRow("csv quoted line break, CR only") << "qmac.csv" << QByteArray("a,\"x\ry\",b\rc,d\r")
                                                        << QList<QStringList>{{"a", "x\ny", "b"}, {"c", "d"}};
        // The ASCII lines are valid in either encoding, so the middle line alone decides how the
        // file is read.
        QTest::newRow("GB18030 lines and ASCII lines") << "g2.csv"
            << QByteArray("a,b\n") + QTextCodec::codecForName("GB18030")->fromUnicode(QString("柜,板\n")) + QByteArray("c\n")
            << QList<QStringList>{{"a", "b"}, {"柜", "板"}, {"c"}};
        // The length is given in bytes, 8 units of 2, because the ASCII characters contain zero
        // bytes that would end a plain C string. The units lie in memory in the host's byte order,
        // which has to be little-endian to match the FF FE mark.
        QTest::newRow("UTF-16 with mark") << "w.csv"
            << QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(u"柜,板\n门,窗\n"), 8 * 2)
            << QList<QStringList>{{"柜", "板"}, {"门", "窗"}};
        // The encoding is the whole file's: a GB18030 line may happen to be valid UTF-8 alone.
        QTextCodec *gb18030 = QTextCodec::codecForName("GB18030");
        QTest::newRow("GB18030 list, one line valid UTF-8") << "g3.csv"
            << gb18030->fromUnicode(QString("柜,板\n,,,,原木色,x\n门,窗\n"))
            << QList<QStringList>{{"柜", "板"}, {"", "", "", "", "原木色", "x"}, {"门", "窗"}};
        QTest::newRow("GB18030 list of two lines, one valid UTF-8") << "g4.csv"
            << gb18030->fromUnicode(QString(",,,,原木色\n柜,板\n"))
            << QList<QStringList>{{"", "", "", "", "原木色"}, {"柜", "板"}};
        // Kept from line to line, the quote state reads a long value once.
        QTest::newRow("quoted value over 19,998 lines") << "long.csv"
            << QByteArray("a,\"") + QByteArray("x\n").repeated(19998) + QByteArray("\",b\n")
            << QList<QStringList>{{"a", QString("x\n").repeated(19998), "b"}};
        // A quoted line is split no further than an unquoted one: 5 million values of one
        // 10 MB line took 3 s and 300 MB.
        QStringList many{"a"};
        // The expected row: "a" and 1000 times "b" are split off, which uses up 1001 separators.
        // The other 100 "b," and the "c" stay together as one last value, 1002 values in all.
        for (int i = 0; i < 1000; ++i)
            many.append("b");
        many.append(QString("b,").repeated(100) + "c");
        QTest::newRow("quoted line, more than 1001 separators") << "seps.csv"
            << QByteArray("\"a\",") + QByteArray("b,").repeated(1100) + QByteArray("c\n") << QList<QStringList>{many};
        // A suffix the reader does not split still counts as read, but yields no rows; an empty
        // file does the same.
        QTest::newRow("other suffix") << "s.txt" << QByteArray("a,b\n") << QList<QStringList>();
        QTest::newRow("empty file") << "e.csv" << QByteArray() << QList<QStringList>();
    }

    // Called without a column limit, so the rows hold all values the line was split into.
    void splitting()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QStringList>, rows);
        CImportExcelFile file;
        QVERIFY(file.readTextFile(writeFile(name, bytes)));
        QCOMPARE(file.rows(), rows);
    }

    // Quoted CSV against Python's csv module on a seeded random corpus. The one rule of
    // the station's own: a separator at the very end adds no empty last value.
    void csvAgainstPython()
    {
        // The fixed seed gives the same lines on each run, so a failure can be repeated.
        QRandomGenerator random(20240305);
        // Commas and quotes stand in the list twice, which makes each of them 2 picks out of 9.
        // With 0 to 11 pieces to a line, empty lines occur too.
        const QStringList pieces{"a", "b", "柜", ",", ",", "\"", "\"", "\"\"", " "};
        QStringList lines;
        for (int i = 0; i < 400; ++i) {
            QString line;
            const int n = random.bounded(12);
            for (int k = 0; k < n; ++k)
                line += pieces.at(random.bounded(pieces.size()));
            lines << line;
        }
        const QString path = writeFile("random.csv", (lines.join('\n') + '\n').toUtf8());
        CImportExcelFile file;
        QVERIFY(file.readTextFile(path));

        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(VELMOR_TEST_DATA_DIR "/cuttinglists.py"), QStringLiteral("csv"), path});
        QVERIFY(python.waitForFinished(-1));
        const QJsonArray peer = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        // Quoted values run across lines, so records and lines differ.
        QVERIFY(peer.size() < lines.size());
        // Compared before the loop, which indexes our rows by Python's count.
        QCOMPARE(file.rows().size(), peer.size());
        for (int i = 0; i < peer.size(); ++i) {
            QStringList expected;
            for (const auto v : peer.at(i).toArray())
                expected << v.toString();
            const QStringList &ours = file.rows().at(i);
            // Drops Python's empty last value when ours is exactly one shorter. A quoted empty
            // last value is kept on both sides, so the lengths agree and nothing is dropped.
            if (ours.size() + 1 == expected.size() && expected.last().isEmpty())
                expected.removeLast();
            QVERIFY2(ours == expected, qPrintable(QString::number(i) + ": " + ours.join('|') + " / " + expected.join('|')));
        }
    }

    // A record that runs to the end of the file inside quotes, or a line that does not
    // decode by the file's encoding, fails the whole list with its line number: read on,
    // it swallowed every later part or became a cabinet with a garbled name.
    void refusedTextFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        const QByteArray part = QString("600,400,18,1,白,P1,门,柜A,D1,,板件\n").toUtf8();
        const QString openQuote = QStringLiteral("第%1行的引号直到文件结尾都没有结束");
        const QString undecodable = QStringLiteral("第%1行的文字编码无法识别");
        QTest::newRow("quote opened on the first part") << Header + "\"600,400,18\n" + part.repeated(999)
                                                        << openQuote.arg(2);
        QTest::newRow("quote opened mid-line") << Header + part.repeated(3) + "600,\"400,18\n" + part.repeated(2)
                                               << openQuote.arg(5);
        QTest::newRow("quote opened on the last line") << Header + part.repeated(3) + "600,400,18,\"1\n" << openQuote.arg(5);
        QTest::newRow("quote opened, no line end") << Header + part + "\"600" << openQuote.arg(3);
        for (const auto &copy : velmor::test::damagedUtf8Copies(Header + part.repeated(3), QStringLiteral("门")))
            QTest::newRow(copy.name) << copy.bytes << undecodable.arg(copy.line);
        // A lone 0xB0 cannot start a UTF-8 character, and in the next row E7 99 is a three-byte
        // character cut short by the comma. The other lines are good UTF-8, so the list must not
        // be taken for GB18030 because of one bad line.
        QTest::newRow("stray byte, UTF-8 list, first part") << Header + "600,\xB0,18\n" + part.repeated(3)
                                                            << undecodable.arg(2);
        QTest::newRow("stray byte, UTF-8 list, last part") << Header + part.repeated(3) + "600,400,18,1,\xE7\x99,P9\n"
                                                           << undecodable.arg(5);
        QTest::newRow("quote opened before 20,000 parts") << Header + "\"" + part.repeated(20000) << openQuote.arg(2);
        QTest::newRow("UTF-16 with a lone surrogate")
            << QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(u"柜,板\n"), 4 * 2)
                   + QByteArray("\x00\xD8", 2) + QByteArray(reinterpret_cast<const char *>(u",板\n"), 3 * 2)
            << undecodable.arg(2);
        // Big-endian by its mark: 67DC, 002C and then a single 67, five bytes in all. The last
        // character lacks its second byte, and the file has one line.
        QTest::newRow("UTF-16 ending in half a character")
            << QByteArray("\xFE\xFF") + QByteArray("\x67\xDC\x00,\x67", 5) << undecodable.arg(1);
        // A text list is bounded as a workbook is: 1.7 million short lines took 15 s and 1.4 GB.
        QTest::newRow("list of more than a million values") << Header + part.repeated(92000)
                                                            << QStringLiteral("文件的值超过100万个，超出了下料单的大小");
        // The commas alone make up 16 MB and Header takes the file over it. The size must be the
        // reason given, although the file also holds over 16 million separators.
        QTest::newRow("list over 16 MB") << Header + QByteArray(16 * 1024 * 1024, ',')
                                         << QStringLiteral("文件超过16 MB，超出了下料单的大小");
        QTextCodec *gbk = QTextCodec::codecForName("GBK");
        QTest::newRow("byte no GB18030 has, GBK list")
            << gbk->fromUnicode(QString::fromUtf8(Header + part.repeated(2))) + "600,\x80,18\n" + gbk->fromUnicode(QString::fromUtf8(part))
            << undecodable.arg(4);
    }

    // Besides the reason, the message must name the file, and must not suggest that the file is
    // open elsewhere, since it could be read. The refused file keeps its bytes and no cabinet is
    // handed over, not even for the good lines before the bad one.
    void refusedTextFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        CabinetList cabinets;
        QString error;
        const QString path = writeFile("refused.csv", bytes);
        QVERIFY(!importOrderFiles({path}, cabinets, error));
        QVERIFY2(error.contains(why) && error.contains(QStringLiteral("refused.csv")), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == bytes);
        QVERIFY(!error.contains(QStringLiteral("请检查是否已经打开了该文件")));
        QVERIFY(cabinets.isEmpty());
    }

    // Rows keep the configured columns only: a value at the sheet's last column in every
    // row made each row 16,384 values wide.
    // One part name of the most a cell holds, in every row of 20,000: read as one text
    // shared by every part, not a copy per row (that took gigabytes).
    void oneLongNameInEveryRow()
    {
        const QString path = fixture(QStringLiteral("widestring"));
        CabinetList cabinets;
        QString error;
        QVERIFY2(importOrderFiles({path}, cabinets, error), qPrintable(error));
        QCOMPARE(cabinets.size(), 1);
        const auto panels = cabinets.first()->get_Panels();
        QCOMPARE(panels.size(), 20000);
        // 32,765 times one character, the name the script is expected to have put in each row.
        const QString name = QString(32765, QChar(0x677F));
        QCOMPARE(panels.first()->get_Name(), name);
        QCOMPARE(panels.last()->get_Name(), name);
        // Equal data pointers show that the first and the last panel share one buffer; equal text
        // alone would also hold for 20,000 copies.
        QCOMPARE(panels.last()->get_Name().constData(), panels.first()->get_Name().constData());
    }

    void valuesRightOfTheConfiguredColumns()
    {
        const QString path = fixture(QStringLiteral("farvalues"));
        CImportExcelFile file;
        QVERIFY(file.readExcelFile(path, Fields.size()));
        // The header row and 200 parts. The limit passed above caps the width of the rows, and
        // importOrderFiles below must still find all 200 panels.
        QCOMPARE(file.rows().size(), 201);
        for (const QStringList &row : file.rows())
            QVERIFY(row.size() <= Fields.size());
        CabinetList cabinets;
        QString error;
        QVERIFY2(importOrderFiles({path}, cabinets, error), qPrintable(error));
        int panels = 0;
        for (const auto &cabinet : cabinets)
            panels += cabinet->get_Panels().size();
        QCOMPARE(panels, 200);

        // A text list alike, quoted or not.
        QByteArray csv = Header;
        // Each line carries 2000 surplus values, unquoted in odd lines and quoted in even ones, so
        // both ways of splitting have to respect the limit.
        for (int i = 0; i < 50; ++i)
            csv += QString("600,400,18,1,白,P%1,门,柜A,D1,,板件").arg(i).toUtf8()
                + (i % 2 ? QByteArray(",x").repeated(2000) : QByteArray(",\"x\"").repeated(2000)) + "\n";
        CImportExcelFile text;
        QVERIFY(text.readTextFile(writeFile("wide.csv", csv), Fields.size()));
        QCOMPARE(text.rows().size(), 51);
        for (const QStringList &row : text.rows())
            QVERIFY(row.size() <= Fields.size());
    }

    // A workbook that opens but is refused says why, not that it may be open elsewhere.
    void refusedWorkbookSaysWhy_data()
    {
        // Each variant breaks a different bound or is damaged in a different way; `why` is the
        // part of the message that tells them apart.
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("why");
        // The station's own words, never the reader's English.
        QTest::newRow("2,000,000 shared strings") << "stringbomb" << "超过100万个";
        QTest::newRow("1,500,000 column records") << "colbomb" << "超过100万个";
        QTest::newRow("a shared string of 1,000,000 characters") << "longstring" << "超过32767个字符";
        QTest::newRow("six 700,000-cell sheets") << "sheets:big:6" << "超过48 MB";
        QTest::newRow("100,000 levels in a cell") << "deepcell" << "已损坏或格式错误";
        QTest::newRow("sheet does not parse") << "badsheet" << "已损坏或格式错误";
        QTest::newRow("zip that is no workbook") << "plainzip" << "不是可读的Excel文件";
    }

    void refusedWorkbookSaysWhy()
    {
        QFETCH(QString, variant);
        QFETCH(QString, why);
        const QString path = fixture(variant);
        CabinetList cabinets;
        QString error;
        // The message must say that the import failed, and why, without the full path or the hint
        // that the file may be open.
        QVERIFY(!importOrderFiles({path}, cabinets, error));
        QVERIFY2(error.contains(why), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("导入失败")), qPrintable(error));
        QVERIFY(!error.contains(QStringLiteral("请检查是否已经打开了该文件")));
        QVERIFY(!error.contains(path));
        // Whole English words would show that the reader's own message came through untranslated;
        // the word boundaries keep "not" from matching inside a longer word.
        QVERIFY2(!error.contains(QRegularExpression(QStringLiteral("\\b(the|more|than|not|does|sheet|cell)\\b"))),
                 qPrintable(error));
        // A file that does not open at all may still be held by another program.
        QVERIFY(!importOrderFiles({velmor::baseSubFolder(QStringLiteral("absent.xlsx"))}, cabinets, error));
        QVERIFY2(error.contains(QStringLiteral("请检查是否已经打开了该文件")), qPrintable(error));
    }

    void everyLineRead_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        // Read as one line, 20,000 parts gave "没有读到任何板件或五金".
        QTest::newRow("CR only") << QByteArray("\r");
    }

    void everyLineRead()
    {
        QFETCH(QByteArray, lineEnd);
        // Header's own CR LF is replaced too, so the whole file uses the one line end under test.
        QByteArray data = QByteArray(Header).replace("\r\n", lineEnd);
        // The remainder by 3 spreads the parts over three cabinets whose lines alternate, so the
        // rows of a cabinet are not adjacent and must still come together in one.
        for (int i = 0; i < 20000; ++i)
            data += "600,400,18,1,白,P" + QByteArray::number(i) + ",板,柜" + QByteArray::number(i % 3) + ",D1,,板件" + lineEnd;
        CImportExcelFile file;
        const QString path = writeFile("big.csv", data);
        QVERIFY(file.readTextFile(path));
        QCOMPARE(file.rows().size(), 20001);
        // The same file goes through both ways in: step by step for the number of panels, then
        // through importOrderFiles for the number of cabinets.
        int panels = 0;
        for (const auto &c : import(file))
            panels += c->get_Panels().size();
        QCOMPARE(panels, 20000);
        CabinetList cabinets;
        QString error;
        QVERIFY2(importOrderFiles({path}, cabinets, error), qPrintable(error));
        QCOMPARE(cabinets.size(), 3);
    }

    void raggedRowsCarryNothing()
    {
        CImportExcelFile file;
        QVERIFY(file.readTextFile(writeFile("r.csv", Header + "600,400,18,2,白,P1,左侧板,柜A,D1,,板件\n700,300\n")));
        // ignoreMessage also makes the test fail when the message does not appear, so these two
        // lines check the log, with columns counted from 1.
        QTest::ignoreMessage(QtDebugMsg, "配置的列:3大于数据表格的总列数:2");
        QTest::ignoreMessage(QtDebugMsg, "文件格式错误，柜体名称为空,行号:3;");
        const auto cabinets = import(file);
        QCOMPARE(cabinets.size(), 1);
        QCOMPARE(cabinets.at(0)->get_Panels().size(), 1);
    }

    // The cabinet is made from the row although its type is unknown; just the part is left out,
    // with a message that names the type and the line.
    void undefinedType()
    {
        CImportExcelFile file;
        QVERIFY(file.readTextFile(writeFile("t.csv", Header + "600,400,18,1,白,P1,门,柜Z,D1,,门板\n")));
        QTest::ignoreMessage(QtDebugMsg, "文件格式错误，部件类型未定义:门板,行号:2;");
        const auto cabinets = import(file);
        QCOMPARE(cabinets.size(), 1);
        QCOMPARE(cabinets.at(0)->get_Name(), QStringLiteral("柜Z"));
        QVERIFY(cabinets.at(0)->get_Panels().isEmpty());
        QVERIFY(cabinets.at(0)->get_Metals().isEmpty());
    }

    // Three columns come from the file, while the customer and the thickness have no column and
    // take their default. StartRow 0 makes the first line a part, as this file has no header.
    void orderLevelFields()
    {
        writeConfig(R"(<RowConfig StartRow="0"/>
            <ImportFile Enabled="2" FieldName="所属柜" FieldColum="1"/>
            <ImportFile Enabled="2" FieldName="订单名称" FieldColum="2"/>
            <ImportFile Enabled="2" FieldName="类型" FieldColum="3"/>
            <ImportFile Enabled="0" FieldName="客户名称" DefaultValue="王"/>
            <ImportFile Enabled="0" FieldName="厚度" DefaultValue="18"/>)");
        CImportExcelFile file;
        QVERIFY(file.readTextFile(writeFile("o.csv", "柜A,甲,板件\n柜A,乙,板件\n柜B,丙,板件\n")));
        // Three lines but two cabinets, since the first two lines name the same one.
        const auto cabinets = import(file);
        QCOMPARE(cabinets.size(), 2);
        // The first order name of the file wins, for every cabinet.
        QCOMPARE(cabinets.at(0)->get_OrderName(), QStringLiteral("甲"));
        QCOMPARE(cabinets.at(1)->get_OrderName(), QStringLiteral("甲"));
        QCOMPARE(cabinets.at(0)->get_Customer(), QStringLiteral("王"));
        QCOMPARE(cabinets.at(0)->get_Panels().at(0)->get_Thickness(), 18.0);
        // No order number column or default: the time of day.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(cabinets.at(0)->get_OrderNo()).hasMatch());
    }

    // Lines count from 1 and 0 means the same as 1, so both read all three lines; 2 leaves out one
    // line and 3 leaves out two.
    void startRow_data()
    {
        QTest::addColumn<QString>("startRow");
        QTest::addColumn<int>("panels");
        QTest::newRow("0") << "0" << 3;
        QTest::newRow("1") << "1" << 3;
        QTest::newRow("2") << "2" << 2;
        QTest::newRow("3") << "3" << 1;
    }

    // The file has just a cabinet column and the type comes from its default, so each line read
    // makes a cabinet with one panel and the panel count equals the lines read.
    void startRow()
    {
        QFETCH(QString, startRow);
        QFETCH(int, panels);
        const QByteArray entries = R"(<ImportFile Enabled="2" FieldName="所属柜" FieldColum="1"/>
            <ImportFile Enabled="0" FieldName="类型" DefaultValue="板件"/>)";
        writeConfig("<RowConfig StartRow=\"" + startRow.toLatin1() + "\"/>" + entries);
        CImportExcelFile file;
        QVERIFY(file.readTextFile(writeFile("s.csv", "a\nb\nc\n")));
        int n = 0;
        for (const auto &c : import(file))
            n += c->get_Panels().size();
        QCOMPARE(n, panels);
    }

    // Column numbers start at 1 in the configuration, so 0 is refused like a negative number, an
    // empty text or a letter.
    void configuration_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("ok");
        QTest::newRow("column 3") << QByteArray("3") << true;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("zero") << QByteArray("0") << false;
        QTest::newRow("negative") << QByteArray("-2") << false;
        QTest::newRow("not a number") << QByteArray("x") << false;
    }

    // A refused entry must fail the whole load and log a warning that names the field. An accepted
    // one is stored counting from 0: column 3 becomes key 2.
    void configuration()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, ok);
        writeConfig("<RowConfig StartRow=\"2\"/><ImportFile Enabled=\"2\" FieldName=\"颜色\" FieldColum=\"" + entry + "\"/>");
        if (!ok)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("字段\\[颜色\\]")));
        CImportExcelFile file;
        QMap<int, QString> columns;
        QCOMPARE(file.loadConfig(columns), ok);
        if (ok) {
            QCOMPARE(columns, (QMap<int, QString>{{2, QStringLiteral("颜色")}}));
            QCOMPARE(file.startRow(), 2);
        }
    }

    // init has just installed the shipped file, so it has to be removed first; the next init puts
    // it back.
    void missingConfiguration()
    {
        QFile::remove(configPath());
        QTest::ignoreMessage(QtDebugMsg, "配置文件ExcelConfig.xml不存在,请检查！");
        CImportExcelFile file;
        QMap<int, QString> columns;
        QVERIFY(!file.loadConfig(columns));
    }

    void shippedConfiguration()
    {
        CImportExcelFile file;
        QMap<int, QString> columns;
        QVERIFY(file.loadConfig(columns));
        // QMap returns its values in key order, so this compares the order of the columns as well
        // as their names.
        QCOMPARE(columns.values(), Fields);
        QCOMPARE(columns.firstKey(), 0);
        QCOMPARE(file.startRow(), 2);
        // Four fields have a default in the shipped file, all of them empty, so it puts no value
        // of its own into a part.
        QCOMPARE(file.defaults().keys().size(), 4);
        for (const QString &v : file.defaults())
            QVERIFY(v.isEmpty());
    }

    void workbook()
    {
        CImportExcelFile file;
        QVERIFY(file.readExcelFile(makeWorkbook({"gaps"})));
        const QList<QStringList> rows = file.rows();
        QCOMPARE(rows.size(), 4); // the empty sheet row is not added
        // Numbers arrive as their shortest text, 400.5 and 600 rather than 600.0, so workbook rows
        // look like those of a text list.
        QCOMPARE(rows.at(1).mid(0, 6), (QStringList{"600", "400.5", "18", "2", "白", "P1"}));
        QCOMPARE(rows.at(1).size(), 11);
        QCOMPARE(rows.at(2).at(1), QString());   // empty cell keeps its position
        QCOMPARE(rows.at(2).at(2), QStringLiteral("3"));
        // Date cells become text with year, month, day, hour and minute; a date without a time
        // reads as 00:00.
        QCOMPARE(rows.at(3).at(0), QStringLiteral("2024/03/05 08:09"));
        QCOMPARE(rows.at(3).at(1), QString());   // a time alone falls in 1899
        QCOMPARE(rows.at(3).at(2), QStringLiteral("2023/12/31 00:00"));
        QCOMPARE(rows.at(3).at(7), QStringLiteral("柜B"));

        // The same rows go on through the configuration: a panel and a hardware item share the
        // first cabinet, and the last row opens the second.
        const auto cabinets = import(file);
        QCOMPARE(cabinets.size(), 2);
        QCOMPARE(cabinets.at(0)->get_Panels().size(), 1);
        QCOMPARE(cabinets.at(0)->get_Metals().size(), 1);
        QCOMPARE(cabinets.at(0)->get_Panels().at(0)->get_Width(), 400.5);
    }

    // Rows are as long as their own last value: a styled blank far away costs nothing.
    void strayBlankCells()
    {
        for (const char *variant : {"farblank", "widerows"}) {
            const QString path = fixture(QLatin1String(variant));
            CImportExcelFile file;
            QVERIFY(file.readExcelFile(path));
            if (QByteArray(variant) == "farblank") {
                // The second row comes back without values instead of being padded out to the
                // blank cell.
                QCOMPARE(file.rows(), (QList<QStringList>{{"1"}, {}}));
                continue;
            }
            // The first row has one value and the others three; no row takes its length from a
            // longer one or from a blank beyond its values.
            QCOMPARE(file.rows().size(), 20000);
            QCOMPARE(file.rows().at(0), QStringList{"0"});
            for (int i = 1; i < file.rows().size(); ++i)
                QCOMPARE(file.rows().at(i).size(), 3);
            QCOMPARE(file.rows().last(), (QStringList{"20000", "2", "3"}));
        }
    }

    // Content that is no workbook at all, in contrast to the damaged and oversized ones of
    // refusedWorkbookSaysWhy.
    void badWorkbook_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text named xlsx") << QByteArray("not a workbook");
        QTest::newRow("empty") << QByteArray();
    }

    // Bad content and absent files are both reported by the return value, for workbooks and for
    // text lists.
    void badWorkbook()
    {
        QFETCH(QByteArray, bytes);
        CImportExcelFile file;
        QVERIFY(!file.readExcelFile(writeFile("bad.xlsx", bytes)));
        QVERIFY(!file.readExcelFile(velmor::baseSubFolder(QStringLiteral("missing.xlsx"))));
        QVERIFY(!file.readTextFile(velmor::baseSubFolder(QStringLiteral("missing.csv"))));
    }

private:
    // The path of a workbook made in initTestCase. Colons become hyphens to give a plain file
    // name: "sheets:big:6" is found as sheets-big-6.xlsx, while the script gets the variant
    // unchanged.
    QString fixture(const QString &variant) const
    {
        return m_fixtures.filePath(QString(variant).replace(u':', u'-') + QStringLiteral(".xlsx"));
    }

    // Created with the test object and deleted with it, so the workbooks last for all tests of the
    // run; initTestCase checks that the folder could be made.
    QTemporaryDir m_fixtures;
};

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCuttingList)
#include "tst_cuttinglist.moc"
