// The wait-to-pack column dialog and the packing page's reader of its file.
#include "DiyWaitPackTable.h"

#include "PythonRun.h"
#include "common/BaseFolder.h"
#include "station/app/tests/StationTestSupport.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using stationtest::BoxCollector;

namespace {

// The dialog and readDiyWaitPackColumns both work on this one file, so a test sets the state of
// both by writing it.
QString configPath()
{
    return velmor::baseSubFolder(QStringLiteral("Config")) + QStringLiteral("/diyWaitPackTableCfg.xml");
}

// Replaces whatever stands at the config path. The function is void because QVERIFY returns
// without a value when it fails, and it then leaves only this helper: the calling test goes on.
void writeConfig(const QByteArray &bytes)
{
    QDir().mkpath(velmor::baseSubFolder(QStringLiteral("Config")));
    // failedWriteKeepsDialog leaves a folder under the file's name, and QFile::remove does not
    // delete folders. On a plain file or an absent path this line does nothing.
    QDir(configPath()).removeRecursively();
    QFile::remove(configPath());
    QFile file(configPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Copies the config from the source tree, so the tests check the columns that really ship. The row
// numbers in moves_data and item 3 in saveReadBack depend on the order of that file.
void installShippedConfig()
{
    QFile shipped(QStringLiteral(VELMOR_SOURCE_DIR "/station/packing/config/diyWaitPackTableCfg.xml"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    writeConfig(shipped.readAll());
}

// Builds a config with the entries in the given order. The numbers are Qt::CheckState values: 0
// unticked, 1 partly ticked, 2 ticked. Names go in unescaped, so they must not hold quotes, & or
// <.
QByteArray configOf(const QList<QPair<QString, int>> &entries)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n";
    for (const auto &e : entries)
        xml += "  <TableSeg FieldName=\"" + e.first.toUtf8() + "\" Enabled=\"" + QByteArray::number(e.second) + "\"/>\n";
    return xml + "</Root>\n";
}

// Finds the view by its object name. The callers use the result unchecked, so the view must keep
// that name and a QStandardItemModel.
QStandardItemModel *modelOf(DiyWaitPackTable &dialog)
{
    return qobject_cast<QStandardItemModel *>(dialog.findChild<QTableView *>("tableView")->model());
}

// Each row as "name:state" with "!" when the operator cannot change it.
QStringList rows(DiyWaitPackTable &dialog)
{
    QStringList out;
    QStandardItemModel *model = modelOf(dialog);
    for (int r = 0; r < model->rowCount(); ++r) {
        const QStandardItem *item = model->item(r);
        // A disabled item and one without the user-checkable flag both refuse a click on the tick,
        // so either counts as locked.
        const bool locked = !item->isEnabled() || !(item->flags() & Qt::ItemIsUserCheckable);
        // A free, unticked column reads "颜色:0", a ticked and locked one "数量:2!".
        out << item->text() + ":" + QString::number(int(item->checkState())) + (locked ? "!" : "");
    }
    return out;
}

// Cuts each entry at its first colon, so "数量:2!" gives "数量".
QStringList names(const QStringList &rows)
{
    QStringList out;
    for (const QString &r : rows)
        out << r.section(':', 0, 0);
    return out;
}

} // namespace

// init runs before each test function and also before each data row, so a test may damage or
// remove the config without a repair at its end.
class TestDiyWaitPackTable : public QObject
{
    Q_OBJECT
private slots:
    void init() { installShippedConfig(); }
    void shippedFile();
    void moves_data();
    void moves();
    void quantityStaysTicked();
    void selectAll();
    void saveReadBack();
    void partlyTicked();
    void missingFile();
    void unparsableReplaced();
    void failedWriteKeepsDialog();
    void reader_data();
    void reader();
};

// Reads the same shipped file twice, through the dialog and through the page's reader, and expects
// the same three leading columns from both.
void TestDiyWaitPackTable::shippedFile()
{
    DiyWaitPackTable dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("自定义待包装表格列"));
    const QStringList seen = rows(dialog);
    QCOMPARE(seen.mid(0, 3), (QStringList{"操作:2!", "条码:2!", "部件名称:2!"}));
    QVERIFY(seen.contains("数量:2!"));
    QStringList columns;
    QVERIFY(readDiyWaitPackColumns(columns));
    // The three leading columns and 数量 are ticked and locked, so the reader finds at least four.
    QVERIFY(columns.size() >= 4);
    QCOMPARE(columns.mid(0, 3), (QStringList{"操作", "条码", "部件名称"}));
}

// The rows count from 0 in the shipped file, whose last row is 9. Rows 0 to 2 are fixed: they do
// not move, and row 3 cannot move up into them. A column added to or taken from the shipped file
// shifts the two cases for the last row.
void TestDiyWaitPackTable::moves_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("movedTo"); // -1: nothing moves
    QTest::newRow("row 3 up") << 3 << true << -1;
    QTest::newRow("row 2 up") << 2 << true << -1;
    QTest::newRow("row 2 down") << 2 << false << -1;
    QTest::newRow("row 0 down") << 0 << false << -1;
    QTest::newRow("row 4 up") << 4 << true << 3;
    QTest::newRow("row 3 down") << 3 << false << 4;
    QTest::newRow("last row down") << 9 << false << -1;
    QTest::newRow("last row up") << 9 << true << 8;
}

// Presses one button with one row selected. A refused move must leave names, ticks and locks as
// they were; an allowed one swaps two neighbours.
void TestDiyWaitPackTable::moves()
{
    QFETCH(int, row);
    QFETCH(bool, up);
    QFETCH(int, movedTo);
    DiyWaitPackTable dialog;
    dialog.show();
    const QStringList before = rows(dialog);
    auto *view = dialog.findChild<QTableView *>("tableView");
    // The buttons act on the current row, so it is set before the click.
    view->setCurrentIndex(view->model()->index(row, 0));
    dialog.findChild<QPushButton *>(up ? "btnDiversionUp" : "btnDiversionDown")->click();
    const QStringList after = rows(dialog);
    if (movedTo < 0) {
        QCOMPARE(after, before);
        return;
    }
    QStringList expected = names(before);
    expected.swapItemsAt(row, movedTo);
    QCOMPARE(names(after), expected);
    // The selection follows the moved column, so a second press moves the same column on.
    QCOMPARE(view->currentIndex().row(), movedTo);
    // The tick and the lock travel with the name: the whole entry is compared here, not the name
    // alone.
    QCOMPARE(after.at(movedTo), before.at(row));
}

// The lock on 数量 belongs to the column, not to a position. It starts in row 4 below 颜色, goes up to
// row 3 and comes back, and reads "2!" in both places.
void TestDiyWaitPackTable::quantityStaysTicked()
{
    writeConfig(configOf({{"操作", 2}, {"条码", 2}, {"部件名称", 2}, {"颜色", 0}, {"数量", 2}}));
    DiyWaitPackTable dialog;
    dialog.show();
    auto *view = dialog.findChild<QTableView *>("tableView");
    view->setCurrentIndex(view->model()->index(4, 0));
    dialog.findChild<QPushButton *>("btnDiversionUp")->click();
    QCOMPARE(rows(dialog).mid(3), (QStringList{"数量:2!", "颜色:0"}));
    // No row is selected again here: the press works because the selection went along to row 3.
    dialog.findChild<QPushButton *>("btnDiversionDown")->click();
    QCOMPARE(rows(dialog).mid(3), (QStringList{"颜色:0", "数量:2!"}));
}

void TestDiyWaitPackTable::selectAll()
{
    DiyWaitPackTable dialog;
    dialog.show();
    auto *box = dialog.findChild<QCheckBox *>("selectAllBox");
    QVERIFY(box);
    // setChecked signals only a change, so the box must start clear for the next step to have an
    // effect.
    QVERIFY(!box->isChecked());
    QCOMPARE(box->width(), 16);
    box->setChecked(true);
    // Looks for ":2" anywhere in the entry, since locked rows carry "!" after the state.
    for (const QString &r : rows(dialog))
        QVERIFY2(r.contains(":2"), qPrintable(r));
    box->setChecked(false);
    for (const QString &r : rows(dialog)) {
        // Clearing the box unticks the free columns only; the four locked ones keep their 2.
        const bool stays = r.startsWith("操作") || r.startsWith("条码") || r.startsWith("部件名称") || r.startsWith("数量");
        QVERIFY2(r.contains(stays ? ":2" : ":0"), qPrintable(r));
    }
}

void TestDiyWaitPackTable::saveReadBack()
{
    DiyWaitPackTable dialog;
    dialog.show();
    // Ticking and then clearing the box brings the free columns to 0 whatever the shipped file
    // says, so the saved values below are known.
    dialog.findChild<QCheckBox *>("selectAllBox")->setChecked(true);
    dialog.findChild<QCheckBox *>("selectAllBox")->setChecked(false);
    QStandardItemModel *model = modelOf(dialog);
    model->item(3)->setCheckState(Qt::Checked); // 颜色
    dialog.findChild<QPushButton *>("btnSubmit")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    QByteArray out;
    QString error;
    // Python's own XML parser reads the result, so an error shared by the dialog's writer and the
    // page's reader cannot hide.
    const QString program = "import sys, xml.etree.ElementTree as ET\n"
                            "for e in ET.parse(sys.argv[1]).getroot():\n"
                            "    print(e.tag, e.get('FieldName'), e.get('Enabled'))\n";
    QVERIFY2(velmor::test::runPython({"-c", program, configPath()}, {}, &out, &error), qPrintable(error));
    const QStringList lines = QString::fromUtf8(out).trimmed().split('\n');
    // Unticked columns are saved too, with 0. Without them they would be gone from the dialog the
    // next time it opens.
    QCOMPARE(lines.size(), model->rowCount());
    QCOMPARE(lines.mid(0, 4), (QStringList{"TableSeg 操作 2", "TableSeg 条码 2", "TableSeg 部件名称 2", "TableSeg 颜色 2"}));
    QVERIFY(lines.contains("TableSeg 数量 2"));
    QVERIFY(lines.contains("TableSeg 规格 0"));
}

// A value of 1 shows as partly ticked and is kept as 1, and the reader counts it as enabled. Only
// 板厚 with 0 is left out.
void TestDiyWaitPackTable::partlyTicked()
{
    writeConfig(configOf({{"操作", 2}, {"条码", 2}, {"部件名称", 2}, {"颜色", 1}, {"板厚", 0}}));
    DiyWaitPackTable dialog;
    QCOMPARE(rows(dialog).at(3), QStringLiteral("颜色:1"));
    QStringList columns;
    QVERIFY(readDiyWaitPackColumns(columns));
    QCOMPARE(columns, (QStringList{"操作", "条码", "部件名称", "颜色"}));
}

void TestDiyWaitPackTable::missingFile()
{
    QFile::remove(configPath());
    const QString expected = "错误|自定义包装表格配置文件" + configPath() + "不存在，请检查！";
    {
        BoxCollector boxes;
        DiyWaitPackTable dialog;
        QCOMPARE(modelOf(dialog)->rowCount(), 0);
        dialog.show();
        dialog.findChild<QPushButton *>("btnSubmit")->click();
        // The same message comes twice while the dialog is built, shown and submitted; the dialog
        // stays open and no file is created.
        QCOMPARE(boxes.texts(), (QStringList{expected, expected}));
        QVERIFY(dialog.isVisible());
        QVERIFY(!QFile::exists(configPath()));
    }
    // The first collector ended with its block, so this one holds the reader's message alone.
    BoxCollector boxes;
    QStringList columns;
    QVERIFY(!readDiyWaitPackColumns(columns));
    QCOMPARE(boxes.texts(), QStringList{expected});
}

// A file that exists but cannot be parsed is treated unlike a missing one: the dialog opens empty,
// and submitting replaces the file with a valid one that has a root and no columns.
void TestDiyWaitPackTable::unparsableReplaced()
{
    writeConfig("<Root><TableSeg FieldName=\"操作\" Enabled=\"2\"");
    DiyWaitPackTable dialog;
    QCOMPARE(modelOf(dialog)->rowCount(), 0);
    dialog.findChild<QPushButton *>("btnSubmit")->click();
    QFile file(configPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    QVERIFY2(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), saved.constData());
    QVERIFY(saved.contains("<Root"));
    QVERIFY(!saved.contains("TableSeg"));
}

void TestDiyWaitPackTable::failedWriteKeepsDialog()
{
    DiyWaitPackTable dialog;
    dialog.show();
    // The file turned into a folder after the dialog read it: the write cannot land.
    QFile::remove(configPath());
    QVERIFY(QDir().mkpath(configPath()));
    // Collecting starts after the dialog was built, so the single message counted is that of the
    // failed save.
    BoxCollector boxes;
    dialog.findChild<QPushButton *>("btnSubmit")->click();
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.first().title, QStringLiteral("错误"));
    QVERIFY2(boxes.seen.first().text.contains(configPath()), qPrintable(boxes.seen.first().text));
    QVERIFY(dialog.isVisible());
    QVERIFY(QFileInfo(configPath()).isDir());
}

// Each row gives the file's bytes, the reader's return value and the columns it must deliver.
void TestDiyWaitPackTable::reader_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("1, 0, 2") << configOf({{"操作", 2}, {"条码", 1}, {"部件名称", 2}, {"颜色", 0}, {"数量", 2}}) << true
                             << QStringList{"操作", "条码", "部件名称", "数量"};
    QTest::newRow("three names") << configOf({{"操作", 2}, {"条码", 2}, {"部件名称", 2}}) << true
                                 << QStringList{"操作", "条码", "部件名称"};
    // A file that parses but enables nothing is a failure, not a success with an empty list.
    QTest::newRow("none enabled") << configOf({{"操作", 0}, {"条码", 0}}) << false << QStringList();
    // Only TableSeg elements count, so Other is skipped although it has a 2. Attribute names match
    // in any case, and an Enabled value that is no number counts as off. That leaves 条码.
    QTest::newRow("other elements, any case") << QByteArray("<Root><Other FieldName=\"x\" Enabled=\"2\"/>"
                                                            "<TableSeg fieldname=\"条码\" ENABLED=\"2\"/>"
                                                            "<TableSeg FieldName=\"颜色\" Enabled=\"x\"/></Root>")
                                              << true << QStringList{"条码"};
    QTest::newRow("not XML") << QByteArray("\xff\xfe garbage") << false << QStringList();
}

void TestDiyWaitPackTable::reader()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, ok);
    QFETCH(QStringList, columns);
    writeConfig(file);
    QStringList read;
    QCOMPARE(readDiyWaitPackColumns(read), ok);
    // Checked for the failing files too: the list must still be empty then.
    QCOMPARE(read, columns);
}

QTEST_MAIN(TestDiyWaitPackTable)
#include "tst_diywaitpacktable.moc"
