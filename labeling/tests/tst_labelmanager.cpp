// The label manager against the real report engine, and the panel ordering on boards.
#include "LabelingTestSupport.h"

#include "LabelAPI.h"
#include "LabelConfigManager.h"
#include "LabelManager.h"
#include "platform/reportengine/tests/ToolRun.h"
#include "testsupport/LogCapture.h"

#include <QApplication>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <random>

using labeltest::Host;

// Qt Test carries each data row's cells as QVariant values. Declaring the element type lets
// QList<cPanelView> be used as a column in ordering_data() and orderingEnds_data().
Q_DECLARE_METATYPE(cPanelView)

namespace {

// Sizes l and w are those before any turn, and x, y is the offset on the board. The roll angle
// sits inside the outline, so the outline is read, changed and written back with its other fields
// as they were.
cPanelView panelAt(const QString &id, double x, double y, double l, double w, int roll = 0)
{
    cPanelView p;
    p.setStrID(id);
    p.setOffset(x, y);
    p.setActualSize(l, w);
    sOutline outline = p.getOutline();
    outline.contour.rollAngle = roll;
    p.setOutline(outline);
    return p;
}

// Reduces panels to ids, keeping order and repeats, so that an order can be compared with a plain
// string list and a failed comparison prints readable ids.
QStringList idsOf(const QList<cPanelView> &panels)
{
    QStringList ids;
    for (const cPanelView &p : panels)
        ids << p.getStrID();
    return ids;
}

// Counts the matching lines in the whole captured log, which other tests add to as well. The
// result means something only as a difference from an earlier count, as printerOnlyOnChange() uses
// it.
int printerCalls()
{
    int n = 0;
    // qAsConst keeps the range loop from detaching, that is deep copying, the shared Qt container.
    for (const QString &line : qAsConst(velmor::test::capturedLog()))
        n += line.contains(QLatin1String("no printer named")) ? 1 : 0;
    return n;
}

} // namespace

// The tests share one process, so LabelManager's static state, the two temporary folders and the
// captured log outlive each test. Most tests write their own data set into m_work, point
// getInstance() at it for a machine and type, and check the results through files, the host's
// messages or m_curLabel.
class TestLabelManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test runs this before each test function and again before each data row. The entries in
    // LabelManager::_mapLabels are not reset here, so a machine's paths carry over from one test
    // to the next unless the test passes new ones.
    void init() { m_host.clear(); LabelManager::m_curLabel.clear(); }
    void cleanupTestCase() { velmor::test::stopLogCapture(); }

    void loadsOnce();
    void templatePaths_data();
    void templatePaths();
    void loadFailures();
    void templateWithoutData();
    void printerOnlyOnChange();
    void saveImages();
    void saveImagesFailures();
    void folderDialogCancelled();
    void savePdf();
    void loadedOrder();
    void ordering_data();
    void ordering();
    void orderingEnds_data();
    void orderingEnds();
    void orderingCorpus();
    void copiesShareLists();

private:
    // The result has no trailing slash, so callers add "/LabelConfig/..." themselves.
    QString machineFolder(const QString &m) const { return m_config.filePath(QStringLiteral("Machines/") + m); }
    QString file(const QString &name) const { return m_work.filePath(name); }

    // Plays the application's configuration folder. Both temporary folders are deleted with the
    // test object.
    QTemporaryDir m_config;
    // Holds data files and output of all tests side by side, so each test needs its own file
    // names: a reused name would overwrite data or add stray files to a folder listing.
    QTemporaryDir m_work;
    // Records what the label manager tells the user. A test that provokes several rounds of
    // messages clears it between them.
    Host m_host;
};

void TestLabelManager::initTestCase()
{
    // Must come before the first getInstance(), since printerCalls() finds in the log only what
    // was written after the capture began.
    velmor::test::startLogCapture();
    QVERIFY(m_config.isValid() && m_work.isValid());
    // pdftotext reads the PDF pages back in savePdf() and zbarimg the barcodes in saveImages(). A
    // missing tool fails here under its own name and not later as a wrong result.
    for (const char *t : {"pdftotext", "zbarimg"})
        QVERIFY2(tool::available(QString::fromLatin1(t)), t);
    // Set before the first getInstance(), because the default template paths are built under this
    // folder.
    qApp->setProperty("ConfigDir", m_config.path());
    // Each machine gets both template names, so the machine type alone decides which of the two is
    // used: label.lrxml for a router, dzj_label.lrxml for a saw.
    for (const QString &m : {QStringLiteral("雕刻机1"), QStringLiteral("雕刻机2"), QStringLiteral("电子锯1")}) {
        QVERIFY(labeltest::copyOver(labeltest::panelTemplate(), machineFolder(m) + QStringLiteral("/LabelConfig/label.lrxml")));
        QVERIFY(labeltest::copyOver(labeltest::panelTemplate(), machineFolder(m) + QStringLiteral("/LabelConfig/dzj_label.lrxml")));
    }
    // Nothing loaded yet in this process: no order to give.
    QVERIFY(LabelManager::getInstance(QStringLiteral("雕刻机1"), QStringLiteral("雕刻机"), QString(), QString())
                ->LabelAPI_SortPanelIDs(1, 1).isEmpty());
}

void TestLabelManager::loadsOnce()
{
    const QString data = labeltest::cuttingFiles(file(QStringLiteral("once")));
    LabelManager *m = LabelManager::getInstance(QStringLiteral("雕刻机1"), QStringLiteral("雕刻机"), data, QString());
    QVERIFY(m->ChangeLabel(false));
    QCOMPARE(LabelManager::m_curLabel, QStringLiteral("雕刻机1_雕刻机"));
    // A free function that reports the rows now loaded. The number is kept as the measure for the
    // second change below.
    const int rows = LabelAPI_GetTableDataCount();
    QVERIFY(rows > 0);

    // The data file is spoilt after the load: a second change must not read it again.
    QFile broken(data);
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The tag is left open, so parsing this file would fail. An unchanged row count after the next
    // ChangeLabel() therefore comes from the first load.
    broken.write("<Root><BoardList");
    broken.close();
    QVERIFY(m->ChangeLabel(false));
    QCOMPARE(LabelAPI_GetTableDataCount(), rows);

    // The same call with empty paths keeps the label; a new data path reloads.
    LabelManager::getInstance(QStringLiteral("雕刻机1"), QStringLiteral("雕刻机"), QString(), QString());
    QCOMPARE(LabelManager::m_curLabel, QStringLiteral("雕刻机1_雕刻机"));
    QVERIFY(m->ChangeLabel(false));
    LabelManager::getInstance(QStringLiteral("雕刻机1"), QStringLiteral("雕刻机"), data, QString());
    QCOMPARE(LabelManager::m_curLabel, QStringLiteral("雕刻机1_雕刻机"));   // the same path changes nothing
    const QString other = labeltest::cuttingFiles(file(QStringLiteral("other")));
    LabelManager::getInstance(QStringLiteral("雕刻机1"), QStringLiteral("雕刻机"), other, QString());
    // An empty m_curLabel marks the label as not loaded. getInstance() itself loads nothing here;
    // the ChangeLabel() that follows reads the new file and sets the key again.
    QCOMPARE(LabelManager::m_curLabel, QString());
    QVERIFY(m->ChangeLabel(false));
    QCOMPARE(LabelManager::m_curLabel, QStringLiteral("雕刻机1_雕刻机"));
    QVERIFY(m_host.messages().isEmpty());
}

void TestLabelManager::templatePaths_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("expected");   // relative to ConfigDir, or absolute when it starts with '/'
    // initTestCase() makes no folder for M1: the path is put together from machine and type
    // without the file having to exist.
    QTest::newRow("router") << QStringLiteral("M1") << QStringLiteral("雕刻机") << QStringLiteral("Machines/M1/LabelConfig/label.lrxml");
    QTest::newRow("aluminium") << QStringLiteral("M1") << QStringLiteral("铝板雕刻机") << QStringLiteral("Machines/M1/LabelConfig/label.lrxml");
    QTest::newRow("saw") << QStringLiteral("M1") << QStringLiteral("电子锯") << QStringLiteral("Machines/M1/LabelConfig/dzj_label.lrxml");
    QTest::newRow("leftover ignores the argument") << QStringLiteral("M1") << QStringLiteral("余料") << QStringLiteral("Machines/M1/LabelConfig/yuliao_label.lrxml");
    QTest::newRow("other type keeps the argument") << QStringLiteral("M1") << QStringLiteral("封边机") << QStringLiteral("/given.lrxml");
    // A name that would climb out of the Machines folder gives an empty path, and the template
    // argument is not used in its place.
    QTest::newRow("unsafe machine name") << QStringLiteral("../x") << QStringLiteral("雕刻机") << QString();
}

void TestLabelManager::templatePaths()
{
    QFETCH(QString, machine);
    QFETCH(QString, type);
    QFETCH(QString, expected);
    LabelManager::getInstance(machine, type, QString(), QStringLiteral("/given.lrxml"));
    // The map key has the same form as m_curLabel, for example "M1_雕刻机". value() gives a null
    // pointer for an unknown key, hence the check before the fields are read.
    const auto info = LabelManager::_mapLabels.value(machine + QLatin1Char('_') + type);
    QVERIFY(info);
    QCOMPARE(info->machineName, machine);
    QCOMPARE(info->machineType, type);
    // Empty and absolute expectations are compared literally. Relative ones are resolved against
    // the configuration folder, with cleanPath() on both sides so that a doubled slash makes no
    // difference.
    if (expected.isEmpty() || expected.startsWith(QLatin1Char('/')))
        QCOMPARE(info->templatePath, expected);
    else
        QCOMPARE(QDir::cleanPath(info->templatePath), QDir::cleanPath(m_config.filePath(expected)));
}

void TestLabelManager::loadFailures()
{
    // A wrong suffix fails without a word; a missing companion says so; the key stays unloaded.
    QFile::copy(labeltest::sourceFile(QStringLiteral("labeldata/tests/data/join_boards.xml")), file(QStringLiteral("wrong.txt")));
    // The same machine and type are used again below with another path, which shows that a failed
    // load does not block a later attempt.
    LabelManager *m = LabelManager::getInstance(QStringLiteral("雕刻机2"), QStringLiteral("雕刻机"), file(QStringLiteral("wrong.txt")), QString());
    QVERIFY(!m->ChangeLabel(false));
    QVERIFY(m_host.messages().isEmpty());
    QCOMPARE(LabelManager::m_curLabel, QString());

    // The false argument leaves out the .bak companion, so the suffix is right and the load fails
    // at the missing partner file.
    const QString lonely = labeltest::cuttingFiles(file(QStringLiteral("lonely")), false);
    m = LabelManager::getInstance(QStringLiteral("雕刻机2"), QStringLiteral("雕刻机"), lonely, QString());
    QVERIFY(!m->ChangeLabel(false));
    QCOMPARE(m_host.messages(), QStringList{QStringLiteral("没有对应的bak数据文件")});
    // The first parameter of the recorded call is the title of the message box, checked apart from
    // its text.
    QCOMPARE(m_host.seen.first().params.value(0).toString(), QStringLiteral("提示信息"));
    QCOMPARE(LabelManager::m_curLabel, QString());

    // A preview and a print of a label that does not load tell the user why.
    m_host.clear();
    QStringList ids{QStringLiteral("1001")};
    m->LabelAPI_Preview(ids, QString());
    m->LabelAPI_PrintByPanelID(QStringLiteral("1001"));
    // Four messages for two calls: as the key stays unloaded, preview and print each try the load
    // again. Each attempt first reports the cause and then its own failure.
    QCOMPARE(m_host.messages(), (QStringList{QStringLiteral("没有对应的bak数据文件"),
                                             QStringLiteral("标签预览失败，原因：解析标签数据失败，请检查XML里面是否存在特殊字符"),
                                             QStringLiteral("没有对应的bak数据文件"),
                                             QStringLiteral("标签打印失败，原因：解析标签数据失败，请检查XML里面是否存在特殊字符")}));

    // A template that does not load.
    m_host.clear();
    // This machine type takes its template from the argument, so a path to a file that does not
    // exist reaches the loader unchanged.
    m = LabelManager::getInstance(QStringLiteral("X"), QStringLiteral("封边机"), QString(), file(QStringLiteral("none.lrxml")));
    QVERIFY(!m->ChangeLabel(false));
    QCOMPARE(m_host.messages(), QStringList{QStringLiteral("加载标签模板失败！")});
}

void TestLabelManager::templateWithoutData()
{
    // An empty data path is no error: the template alone loads, the key is set and the user sees
    // no message.
    LabelManager *m = LabelManager::getInstance(QStringLiteral("T"), QStringLiteral("封边机"), QString(), labeltest::panelTemplate());
    QVERIFY(m->ChangeLabel(false));
    QCOMPARE(LabelManager::m_curLabel, QStringLiteral("T_封边机"));
    QVERIFY(m_host.messages().isEmpty());
}

void TestLabelManager::printerOnlyOnChange()
{
    // The engine warns about each printer it is handed that is not installed: one line per hand-over.
    const auto record = LabelConfigManager::instance()->get(QStringLiteral("P1"));
    // The name must be set before getInstance(), which is where the printer is handed to the
    // engine. The name must also belong to no installed printer, or the engine writes no line to
    // count.
    record->set_LabelPrinterName(QStringLiteral("无此打印机"));
    const int before = printerCalls();
    LabelManager::getInstance(QStringLiteral("P1"), QStringLiteral("封边机"), QString(), QString());
    QCOMPARE(printerCalls(), before + 1);
    LabelManager::getInstance(QStringLiteral("P1"), QStringLiteral("封边机"), QString(), QString());
    // Same name as before, so no new hand-over: the count stays at before + 1. The changed name
    // below brings it to before + 2.
    QCOMPARE(printerCalls(), before + 1);
    record->set_LabelPrinterName(QStringLiteral("另一台"));
    LabelManager::getInstance(QStringLiteral("P1"), QStringLiteral("封边机"), QString(), QString());
    QCOMPARE(printerCalls(), before + 2);
}

void TestLabelManager::saveImages()
{
    const QString data = labeltest::cuttingFiles(file(QStringLiteral("images")));
    LabelManager *m = LabelManager::getInstance(QStringLiteral("雕刻机1"), QStringLiteral("雕刻机"), data, QString());
    const QString dir = file(QStringLiteral("images/"));
    QDir().mkpath(dir);
    // There is no ChangeLabel() before this call although init() has emptied m_curLabel, so the
    // save has to load the label itself.
    m->LabelAPI_SaveImage(dir, QStringLiteral("png"), 2, QImage::Format_Grayscale8);
    QVERIFY2(m_host.messages().isEmpty(), qPrintable(m_host.messages().join(QLatin1Char('\n'))));
    const QStringList images = QDir(dir).entryList(QDir::Files);
    QVERIFY(images.size() >= 3);
    // A panel placed twice has two labels, the second written as <id>_2.
    QVERIFY2(images.contains(QStringLiteral("1003_2.png")), qPrintable(images.join(QLatin1Char(' '))));
    for (const QString &name : images) {
        // Strips the copy number to get back the panel id: "1003_2.png" becomes "1003_2" and then
        // "1003", so the second label must carry the barcode "CODE-128:1003" as well.
        const QString id = QFileInfo(name).completeBaseName().remove(QRegularExpression(QStringLiteral("_\\d+$")));
        QCOMPARE(tool::symbols(QDir(dir).filePath(name)), QStringList{QStringLiteral("CODE-128:") + id});
    }

    // One panel into a given folder, as a bitmap.
    const QString one = file(QStringLiteral("one/"));
    QDir().mkpath(one);
    QVERIFY(m->LabelAPI_SaveImageByPanelID(QStringLiteral("1002"), one));
    // The exact list shows three things: the format is bmp although the call names none, a panel
    // with one label gets no number, and no other panel is written.
    QCOMPARE(QDir(one).entryList(QDir::Files), QStringList{QStringLiteral("1002.bmp")});
}

void TestLabelManager::saveImagesFailures()
{
    const QString data = labeltest::cuttingFiles(file(QStringLiteral("fail")));
    LabelManager *m = LabelManager::getInstance(QStringLiteral("雕刻机1"), QStringLiteral("雕刻机"), data, QString());
    // An empty folder is reported with its reason. The unwritable target below gets the general
    // message without one.
    m->LabelAPI_SaveImage(QString(), QStringLiteral("png"), 2, QImage::Format_Grayscale8);
    QCOMPARE(m_host.messages(), QStringList{QStringLiteral("导出标签失败，原因：输出路径为空")});

    m_host.clear();
    // A plain file takes the name that the save is then given as a folder, so nothing can be
    // written below it, whatever the rights of the user running the test.
    QFile plain(file(QStringLiteral("a-file")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    m->LabelAPI_SaveImage(file(QStringLiteral("a-file/")), QStringLiteral("png"), 2, QImage::Format_Grayscale8);
    QCOMPARE(m_host.messages(), QStringList{QStringLiteral("导出标签失败")});
}

void TestLabelManager::folderDialogCancelled()
{
    const QString data = labeltest::cuttingFiles(file(QStringLiteral("dialog")));
    LabelManager *m = LabelManager::getInstance(QStringLiteral("雕刻机1"), QStringLiteral("雕刻机"), data, QString());
    QVERIFY(m->ChangeLabel(false));
    bool dialogSeen = false;
    // The save blocks in the dialog's own event loop, so the dialog has to be closed from a timer
    // that fires inside that loop.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        // The cast gives null when no modal widget is open or it is of another kind. Such a tick
        // does nothing and the timer tries again 20 ms later.
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            dialogSeen = true;
            dialog->reject();
        }
    });
    closer.start(20);
    // Taken after the data files were written, so a difference at the end can come only from the
    // cancelled save.
    const QStringList before = QDir(m_work.path()).entryList(QDir::AllEntries, QDir::Name);
    QVERIFY(!m->LabelAPI_SaveImageByPanelID(QStringLiteral("1001"), QString()));
    QVERIFY(dialogSeen);
    QCOMPARE(QDir(m_work.path()).entryList(QDir::AllEntries, QDir::Name), before);
}

void TestLabelManager::savePdf()
{
    const QString data = labeltest::cuttingFiles(file(QStringLiteral("pdf")));
    LabelManager *m = LabelManager::getInstance(QStringLiteral("雕刻机1"), QStringLiteral("雕刻机"), data, QString());
    const QString pdf = file(QStringLiteral("order.pdf"));
    const QStringList order{QStringLiteral("1003"), QStringLiteral("1002"), QStringLiteral("1001")};
    // The key is the PDF file to write, the value the panel ids in the page order wanted. The ids
    // run downwards here so that a PDF in load order would not pass.
    QMap<QString, QStringList> pages{{pdf, order}};
    QVERIFY(m->LabelAPI_SavePDF(pages));
    QStringList found;
    for (int page = 1; page <= tool::pdfPages(pdf); ++page) {
        const QString text = tool::pdfText(pdf, page);
        for (const QString &id : order) {
            // The blank after the id keeps "1001" from matching a longer id that begins with the
            // same digits.
            if (text.contains(QStringLiteral("板件 ") + id + QLatin1Char(' ')))
                found << id;
        }
    }
    // Repeated ids ("1003" is placed twice) bring all their pages, in the order asked.
    found.removeDuplicates();
    // removeDuplicates() keeps the first occurrence, so pages 1003, 1003, 1002 count as 1003, 1002
    // and the order asked for can still be checked.
    QCOMPARE(found, order);

    // A board that lists an id with no label: no PDF, and the host is told which id.
    m_host.clear();
    const QString short_ = file(QStringLiteral("short.pdf"));
    QMap<QString, QStringList> withUnknown{{short_, {QStringLiteral("1001"), QStringLiteral("9999")}}};
    // Must stand before the call. Qt Test also fails the test if the announced warning does not
    // come, so this line checks the log text too.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("PDF not written.*9999")));
    QVERIFY(!m->LabelAPI_SavePDF(withUnknown));
    // One unknown id stops the whole file: no PDF with just the known 1001 is left behind.
    QVERIFY(!QFile::exists(short_));
    QCOMPARE(m_host.messages(), QStringList{QStringLiteral("导出PDF失败，原因：没有以下标签：9999")});
}

void TestLabelManager::loadedOrder()
{
    const QString data = labeltest::cuttingFiles(file(QStringLiteral("sort")));
    // Before any load of the process the answer is empty is covered by construction; here
    // the saw keeps the load order, the router orders boards by their cut numbers.
    LabelManager *m = LabelManager::getInstance(QStringLiteral("雕刻机1"), QStringLiteral("雕刻机"), data, QString());
    QVERIFY(m->ChangeLabel(true));
    const QStringList byCut = m->LabelAPI_SortPanelIDs(0, 1);
    // B/1: cut 1 "1001", cut 2 "1002" (the unknown "1001 " is not placed, the leftover not merged);
    // B2: cut 1 "1003", 2 "1001", 3 "1003".
    QCOMPARE(byCut, (QStringList{QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003"),
                                 QStringLiteral("1001"), QStringLiteral("1003")}));

    // The companion that cuttingFiles() wrote beside the data file serves here as the saw's own
    // input.
    const QString bak = file(QStringLiteral("sort.bak"));
    m = LabelManager::getInstance(QStringLiteral("电子锯1"), QStringLiteral("电子锯"), bak, QString());
    QVERIFY(m->ChangeLabel(false));
    const QStringList sawOrder = m->LabelAPI_SortPanelIDs(1, 2);
    QVERIFY(!sawOrder.isEmpty());
    // Another order and another corner give the same list: for the saw these two arguments have no
    // effect.
    QCOMPARE(m->LabelAPI_SortPanelIDs(2, 0), sawOrder);
    QCOMPARE(sawOrder.first(), QStringLiteral("1001"));   // the cabinet file's first panel
}

void TestLabelManager::ordering_data()
{
    QTest::addColumn<QList<cPanelView>>("panels");
    // In the rows below 1 means row by row and 2 column by column.
    QTest::addColumn<int>("order");
    // The corner where the order starts: 0 top left, 1 bottom left, 2 bottom right, 3 top right.
    // The y offset grows upwards, so the panels at y = 600 form the top row.
    QTest::addColumn<int>("corner");
    QTest::addColumn<QStringList>("expected");
    // Board 2440 x 1220. Row at the bottom, left to right: a, b, c.
    const QList<cPanelView> row{panelAt(QStringLiteral("b"), 900, 0, 800, 300), panelAt(QStringLiteral("a"), 0, 0, 800, 300),
                                panelAt(QStringLiteral("c"), 1800, 0, 600, 300)};
    QTest::newRow("row, corner 1: left to right") << row << 1 << 1 << QStringList{"a", "b", "c"};
    // Seen from the right edge at 2440, the right ends of c, b and a lie 40, 740 and 1640 away,
    // which gives c, b, a.
    QTest::newRow("row, corner 2: right to left") << row << 1 << 2 << QStringList{"c", "b", "a"};
    // Two rows: top row t1 t2, bottom row b1 b2.
    const QList<cPanelView> rows{panelAt(QStringLiteral("b1"), 0, 0, 1000, 500), panelAt(QStringLiteral("b2"), 1100, 0, 1000, 500),
                                 panelAt(QStringLiteral("t1"), 0, 600, 1000, 600), panelAt(QStringLiteral("t2"), 1100, 600, 1000, 600)};
    // The row counts before the distance. From the top left corner (0, 1220), b1's corner at (0,
    // 500) is 720 away and t2's at (1100, 1200) about 1100, yet t2 comes first because it shares
    // the top row with t1.
    QTest::newRow("two rows, corner 0: top row first") << rows << 1 << 0 << QStringList{"t1", "t2", "b1", "b2"};
    QTest::newRow("two rows, corner 1: bottom row first") << rows << 1 << 1 << QStringList{"b1", "b2", "t1", "t2"};
    QTest::newRow("two rows, corner 3: top row from the right") << rows << 1 << 3 << QStringList{"t2", "t1", "b2", "b1"};
    QTest::newRow("columns, corner 0: left column top down") << rows << 2 << 0 << QStringList{"t1", "b1", "t2", "b2"};
    QTest::newRow("columns, corner 2: right column bottom up") << rows << 2 << 2 << QStringList{"b2", "t2", "b1", "t1"};
    // Rotations: a 90° panel of 300 x 1000 stands 1000 tall and reaches the top row's band.
    // Top-left corner: turned, r's corner is (0, 1000), 220 away, before n's (300, 1100), 323 away;
    // unturned it is (0, 300), 920 away, after n.
    const cPanelView n = panelAt(QStringLiteral("n"), 300, 0, 800, 1100);
    QTest::newRow("rotation 90 exchanges the sizes") << QList<cPanelView>{n, panelAt(QStringLiteral("r"), 0, 0, 1000, 300, 90)} << 1 << 0 << QStringList{"r", "n"};
    QTest::newRow("rotation 180 keeps them") << QList<cPanelView>{n, panelAt(QStringLiteral("r"), 0, 0, 1000, 300, 180)} << 1 << 0 << QStringList{"n", "r"};
    // An oblique angle gives the same order as 90, so r again counts as 300 wide and 1000 tall.
    QTest::newRow("rotation 45 exchanges them") << QList<cPanelView>{n, panelAt(QStringLiteral("r"), 0, 0, 1000, 300, 45)} << 1 << 0 << QStringList{"r", "n"};
    QTest::newRow("rotation 0") << QList<cPanelView>{n, panelAt(QStringLiteral("r"), 0, 0, 1000, 300, 0)} << 1 << 0 << QStringList{"n", "r"};
}

void TestLabelManager::ordering()
{
    QFETCH(QList<cPanelView>, panels);
    QFETCH(int, order);
    QFETCH(int, corner);
    QFETCH(QStringList, expected);
    cBoard board(18, 2440, 1220);
    for (const cPanelView &p : panels)
        board.addPanelView(p);
    // A copy of the list from before the sort, against which the board's ids and machining numbers
    // are checked at the end.
    const QList<cPanelView> before = board.getPanelViewList();
    LabelManager *m = LabelManager::getInstance(QStringLiteral("雕刻机1"), QStringLiteral("雕刻机"), QString(), QString());
    QList<cPanelView> out;
    // Width goes before length here, the reverse of the cBoard constructor's 2440, 1220.
    m->sortPanelByX(board.getPanelViewList(), out, board.getWidth(), board.getLength(), order, corner);
    QCOMPARE(idsOf(out), expected);
    // The sort also numbers its result: the machining number is the place in the output, counted
    // from 0.
    for (int i = 0; i < out.size(); ++i)
        QCOMPARE(out.at(i).getMachiningNo(), i);
    // The board's own list is untouched.
    QCOMPARE(idsOf(board.getPanelViewList()), idsOf(before));
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(board.getPanelViewList().at(i).getMachiningNo(), before.at(i).getMachiningNo());
}

void TestLabelManager::orderingEnds_data()
{
    QTest::addColumn<QList<cPanelView>>("panels");
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("corner");
    QTest::addColumn<QStringList>("expected");
    // The edge panel stands second in the input, so its last place in the result comes from the
    // sort and not from the list.
    const QList<cPanelView> edge{panelAt(QStringLiteral("a"), 0, 0, 800, 300), panelAt(QStringLiteral("edge"), 2430, 500, 10, 300),
                                 panelAt(QStringLiteral("b"), 900, 0, 800, 300)};
    // The panel 10 from the right edge never falls into a band: it follows the others.
    QTest::newRow("10 from the right edge, corner 0") << edge << 1 << 0 << QStringList{"a", "b", "edge"};
    const QList<cPanelView> off{panelAt(QStringLiteral("a"), 0, 0, 800, 300), panelAt(QStringLiteral("off"), 3000, 2000, 100, 100),
                                panelAt(QStringLiteral("b"), 900, 0, 800, 300)};
    QTest::newRow("outside the board") << off << 1 << 1 << QStringList{"a", "b", "off"};
    // The distances from the bottom left corner are 0 for a, 900 for b and about 3606 for off at
    // (3000, 2000).
    QTest::newRow("order 3: corner distance") << off << 3 << 1 << QStringList{"a", "b", "off"};
    // The list comes in as a, off, b and leaves the same way, since an unknown corner gives
    // nothing to sort by. The panels are still numbered from 0.
    QTest::newRow("corner 7: list order") << off << 1 << 7 << QStringList{"a", "off", "b"};
}

void TestLabelManager::orderingEnds()
{
    QFETCH(QList<cPanelView>, panels);
    QFETCH(int, order);
    QFETCH(int, corner);
    QFETCH(QStringList, expected);
    LabelManager *m = LabelManager::getInstance(QStringLiteral("雕刻机1"), QStringLiteral("雕刻机"), QString(), QString());
    QList<cPanelView> out;
    // The list goes straight to the sort without a cBoard, with width and length as plain numbers.
    // The expected lists hold all three ids: a panel that fits no band is put last, not dropped.
    m->sortPanelByX(panels, out, 1220, 2440, order, corner);
    QCOMPARE(idsOf(out), expected);
    for (int i = 0; i < out.size(); ++i)
        QCOMPARE(out.at(i).getMachiningNo(), i);
}

void TestLabelManager::copiesShareLists()
{
    const QString data = labeltest::cuttingFiles(file(QStringLiteral("copies")));
    LabelManager *m = LabelManager::getInstance(QStringLiteral("雕刻机1"), QStringLiteral("雕刻机"), data, QString());
    QVERIFY(m->ChangeLabel(true));
    const QStringList ids = m->LabelAPI_SortPanelIDs(0, 1);
    {
        // Lives in an inner block so that its destructor runs before the last comparison. A
        // destructor that freed the shared lists would leave the instance reading dead memory
        // there.
        LabelManager copy(*m);
        QCOMPARE(copy.LabelAPI_SortPanelIDs(0, 1), ids);
    }
    // The copy is gone; the instance's lists are still alive.
    QCOMPARE(m->LabelAPI_SortPanelIDs(0, 1), ids);
}

// Seeded random boards (overlaps, rotations, panels off the board, every order and corner,
// rows of equal panels) against the orders recorded from the first, list-copying version of
// the ordering: any change of the order shows here.
void TestLabelManager::orderingCorpus()
{
    // The recorded lines belong to this seed and this sequence of draws: a draw added, removed or
    // moved changes all later layouts. How uniform_int_distribution maps its numbers is left to
    // the standard library, so the recording also belongs to the library it was made with.
    std::mt19937 rng(20261217);
    const auto uniform = [&rng](int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); };
    LabelManager *m = LabelManager::getInstance(QStringLiteral("雕刻机1"), QStringLiteral("雕刻机"), QString(), QString());
    QStringList lines;
    for (int layout = 0; layout < 300; ++layout) {
        const double length = uniform(500, 3000), width = uniform(300, 1500);
        QList<cPanelView> panels;
        // Zero is included, so empty boards occur too; they give an empty line in the recording.
        const int count = uniform(0, 40);
        // Eight panels to a row, 200 apart across and 150 apart upwards: panel 10 lies in column 2
        // of row 1, at (400, 150). A grid layout draws no numbers for its panels.
        const bool grid = layout % 3 == 0;   // equal panels in rows: many equal distances
        // In the other layouts the angle list has seven entries with 0 twice, so two panels in
        // seven are unturned on average. The index range 0 to 6 has to follow the length of that
        // list.
        for (int i = 0; i < count; ++i) {
            const QString id = QString::number(i);
            if (grid)
                panels << panelAt(id, (i % 8) * 200, (i / 8) * 150, 180, 130);
            else
                panels << panelAt(id, uniform(-100, int(length)), uniform(-100, int(width)), uniform(1, 900), uniform(1, 600),
                                  QList<int>{0, 0, 90, 180, 270, 45, -90}.at(uniform(0, 6)));
        }
        // Both ranges reach past the values with a named meaning: orders 0 and 3 and corners -1
        // and 4 pin down what happens with unknown arguments.
        const int order = uniform(0, 3), corner = uniform(-1, 4);
        QList<cPanelView> out;
        m->sortPanelByX(panels, out, width, length, order, corner);
        lines << idsOf(out).join(QLatin1Char(','));
    }
    QFile recorded(QFINDTESTDATA("data/ordering_corpus.txt"));
    // With the variable set, even to nothing, the run overwrites the recording and returns before
    // any comparison. Such a run says nothing about the order, so the changed file has to be
    // looked at before it is kept.
    if (qEnvironmentVariableIsSet("VELMOR_RECORD_ORDERING")) {
        QVERIFY(recorded.open(QIODevice::WriteOnly));
        recorded.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
        return;
    }
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    // The newline at the end of the file leaves one extra empty entry after the split, which is
    // why the loop below counts by lines and not by expected.
    const QStringList expected = QString::fromUtf8(recorded.readAll()).split(QLatin1Char('\n'));
    // value() gives an empty string past the end of a short recording, so a missing line shows as
    // a mismatch instead of an index error.
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lines.at(i), expected.value(i));
}

// The widget form of this macro creates the QApplication that the file dialog test needs. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestLabelManager)
#include "tst_labelmanager.moc"
