// The import check dialog with its name dialog, and the report print dialog: header menu
// choices, row marks and gathering, search, select-all, adding and deleting rows, the
// point test; the report as an A4 PDF read back by pdftotext and pdfinfo.
#include "StationTestSupport.h"

#include "DlgCheckImportInfo.h"
#include "DlgReport.h"
#include "InputLabelName.h"

#include "BaseFolder.h"
#include "FileBytes.h"
#include "LogCapture.h"
#include "platform/reportengine/tests/ToolRun.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace stationtest;

namespace {

// Cell text carries its column letter and a number counted from 1, while the marks in gathering()
// count table rows from 0: table row 2 is a3,b3.
QList<QStringList> fiveRows()
{
    return {{"a1", "b1"}, {"a2", "b2"}, {"a3", "b3"}, {"a4", "b4"}, {"a5", "b5"}};
}

// Finds the table by its object name, m_importTable. The callers dereference the result straight
// away, so renaming the widget in the dialog has to be matched here.
QTableWidget *tableOf(DlgCheckImportInfo &dialog)
{
    return dialog.findChild<QTableWidget *>(QStringLiteral("m_importTable"));
}

QMenu *menuOf(DlgCheckImportInfo &dialog)
{
    return dialog.findChild<QMenu *>(QStringLiteral("fieldMenu"));
}

// Starts at column 1, because column 0 holds the row numbers and takes no field.
QStringList dataHeaders(DlgCheckImportInfo &dialog)
{
    QStringList out;
    for (int c = 1; c < tableOf(dialog)->columnCount(); ++c)
        out << tableOf(dialog)->horizontalHeaderItem(c)->text();
    return out;
}

// Texts come in the order of the menu, not in the order they were chosen, so headerMenu() sorts
// them before comparing.
QStringList ticked(DlgCheckImportInfo &dialog)
{
    QStringList out;
    for (QAction *a : menuOf(dialog)->actions()) {
        if (a->isChecked())
            out << a->text();
    }
    return out;
}

// "起始行" or "结束行" on a row, from the table's context menu.
void mark(DlgCheckImportInfo &dialog, int row, const QString &which)
{
    // Triggering an action passes no row, so the current cell is what tells the dialog which row
    // is meant.
    tableOf(dialog)->setCurrentCell(row, 0);
    for (QAction *a : tableOf(dialog)->actions()) {
        if (a->text() == which)
            a->trigger();
    }
}

QStringList visibleRows(DlgCheckImportInfo &dialog)
{
    QStringList out;
    for (int r = 0; r < tableOf(dialog)->rowCount(); ++r) {
        if (!tableOf(dialog)->isRowHidden(r))
            out << tableOf(dialog)->item(r, 0)->text();
    }
    return out;
}

// Turns a gathered row into one string, {"a3", "b3"} into "a3,b3". The expected strings hold data
// cells without the row number, although headerNames() begins with 序号.
QStringList gathered(DlgCheckImportInfo &dialog)
{
    QStringList out;
    for (const QVariantList &row : dialog.importRows()) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << v.toString();
        out << cells.join(QLatin1Char(','));
    }
    return out;
}

} // namespace

// The tests drive the dialogs mostly as an operator would, through child widgets found by object
// name, and a data row gets a new dialog, so no marks or fields carry over. The captured log is
// the one thing shared by the whole class.
class TestSettingsDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Capturing starts once, before the first test, and runs across them all. A test that looks
    // for a message therefore has to clear the log first, as reportTargetMissing() does.
    void initTestCase() { velmor::test::startLogCapture(); }
    void cleanupTestCase() { velmor::test::stopLogCapture(); }
    void headerMenu_data();
    void headerMenu();
    void gathering_data();
    void gathering();
    void search_data();
    void search();
    void addAndDelete();
    void containsPoint_data();
    void containsPoint();
    void report();
    void reportTargetMissing();
};

void TestSettingsDialogs::headerMenu_data()
{
    QTest::addColumn<QStringList>("steps"); // "<column>:<field>"; "<new>=<name>" answers the name dialog
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QStringList>("ticked");
    // A column holds one field: choosing G after F renames the column and unticks F.
    QTest::newRow("F then G on column 2") << QStringList{"2:F", "2:G"} << QStringList{"", "G", ""} << QStringList{"G"};
    // A field belongs to one column at a time. The later choice for column 3 does not move F; it
    // stays with column 2 and column 3 keeps its empty header.
    QTest::newRow("F held by column 2, chosen for 3") << QStringList{"2:F", "3:F"} << QStringList{"", "F", ""}
                                                      << QStringList{"F"};
    QTest::newRow("(null) frees F") << QStringList{"2:F", "2:(null)", "3:F"} << QStringList{"", "", "F"}
                                    << QStringList{"F"};
    // Giving up the name dialog still costs column 2 its F. The expected tick list is one entry
    // with an empty text, which is not the same as an empty list.
    QTest::newRow("<new> closed without OK") << QStringList{"2:F", "2:<new>"} << QStringList{"", "", ""}
                                             << QStringList{""};
    QTest::newRow("<new> named") << QStringList{"1:<new>=H", "3:G"} << QStringList{"H", "", "G"}
                                 << QStringList{"G", "H"};
}

void TestSettingsDialogs::headerMenu()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, headers);
    QFETCH(QStringList, ticked);
    // One row of three cells gives three data columns for two fields. The last argument lists the
    // required fields, none here.
    DlgCheckImportInfo dialog({{"a", "b", "c"}}, {"F", "G"}, {});
    dialog.show();
    QMenu *menu = menuOf(dialog);
    // The two fields F and G, plus the entries (null) and <new>.
    QCOMPARE(menu->actions().size(), 4);
    // Column 0 holds the numbers: no menu.
    dialog.onHeaderClicked(0);
    QVERIFY(!menu->isVisible());

    for (const QString &step : steps) {
        // "1:<new>=H" splits into column 1, field "<new>" and typed name "H". A step without '='
        // leaves the typed name empty, which for <new> means closing the name dialog without OK.
        const int column = step.section(QLatin1Char(':'), 0, 0).toInt();
        const QString field = step.section(QLatin1Char(':'), 1).section(QLatin1Char('='), 0, 0);
        const QString typed = step.section(QLatin1Char('='), 1);
        dialog.onHeaderClicked(column);
        QTRY_VERIFY(menu->isVisible());
        if (field == QLatin1String("<new>")) {
            // Set up before the action is triggered, because the name dialog opens out of that
            // trigger and has to be answered while it is up.
            whenModalShows<InputLabelName>([typed](InputLabelName *input) {
                if (typed.isEmpty()) {
                    input->reject();
                    return;
                }
                input->findChild<QLineEdit *>(QStringLiteral("m_lineEditLabelName"))->setText(typed);
                input->findChild<QPushButton *>(QStringLiteral("m_pushButtonOK"))->click();
            });
        }
        // Actions are looked up by object name, which equals the field name in the step.
        menu->findChild<QAction *>(field)->trigger();
        // trigger() runs the action without a mouse click, so the popup is closed by hand. Left
        // open, it would let the next step's visibility check pass on the old popup.
        menu->hide();
    }
    QCOMPARE(dataHeaders(dialog), headers);
    // The leading :: is needed, as the fetched variable "ticked" hides the helper of the same
    // name.
    QStringList nowTicked = ::ticked(dialog);
    nowTicked.sort();
    QCOMPARE(nowTicked, ticked);
}

void TestSettingsDialogs::gathering_data()
{
    QTest::addColumn<int>("start"); // -1: not marked
    QTest::addColumn<int>("end");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("no marks") << -1 << -1 << QStringList{"a1,b1", "a2,b2", "a3,b3", "a4,b4", "a5,b5"};
    // Marks are table rows from 0 and both ends belong to the range: 2 to 4 gathers three rows,
    // a3, a4 and a5.
    QTest::newRow("start 2, end 4") << 2 << 4 << QStringList{"a3,b3", "a4,b4", "a5,b5"};
    QTest::newRow("end only") << -1 << 1 << QStringList{"a1,b1", "a2,b2"};
    // The marks are not swapped. The range is empty, yet the dialog still closes with OK and
    // gathers nothing.
    QTest::newRow("start beyond end") << 3 << 1 << QStringList();
    QTest::newRow("one row, start and end") << 2 << 2 << QStringList{"a3,b3"};
}

void TestSettingsDialogs::gathering()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QStringList, rows);
    // Both fields are required, so OK is refused until F and G each have a column.
    DlgCheckImportInfo dialog(fiveRows(), {"F", "G"}, {"F", "G"});
    dialog.show();
    if (start >= 0)
        mark(dialog, start, QStringLiteral("起始行"));
    if (end >= 0)
        mark(dialog, end, QStringLiteral("结束行"));
    // The mark replaces the row number in column 0, and a row with both marks shows them joined by
    // '&', start first.
    if (start >= 0 && start == end)
        QCOMPARE(tableOf(dialog)->item(start, 0)->text(), QStringLiteral("起始行&结束行"));

    // A required field without a column: the dialog stays open.
    dialog.onHeaderClicked(1);
    menuOf(dialog)->findChild<QAction *>(QStringLiteral("F"))->trigger();
    menuOf(dialog)->hide();
    // Must exist before the click, so that the message box is caught. Texts are compared as
    // "title|text".
    BoxCollector boxes;
    dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    QCOMPARE(boxes.texts(), QStringList{"提示|G未选择"});
    QVERIFY(dialog.isVisible());

    dialog.onHeaderClicked(2);
    menuOf(dialog)->findChild<QAction *>(QStringLiteral("G"))->trigger();
    menuOf(dialog)->hide();
    dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    // 1 is the value of QDialog::Accepted. The rows are read after the dialog has closed, so they
    // must outlast it.
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(gathered(dialog), rows);
    QCOMPARE(dialog.headerNames(), (QStringList{"序号", "F", "G"}));
}

void TestSettingsDialogs::search_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("visible");
    QTest::newRow("empty shows all") << "" << QStringList{"1", "2", "3", "4"};
    QTest::newRow("case-sensitive") << "Ab" << QStringList{"1"};
    // The key matches the cells of a row joined by a space: "Ab" and "c" contain "b c". Row 2,
    // "ab" and "C", fails on case alone.
    QTest::newRow("across two cells") << "b c" << QStringList{"1"};
    // No data cell holds a 3, so this match can come from the number column only.
    QTest::newRow("row number") << "3" << QStringList{"3"};
    QTest::newRow("nothing") << "zz" << QStringList();
}

void TestSettingsDialogs::search()
{
    QFETCH(QString, key);
    QFETCH(QStringList, visible);
    DlgCheckImportInfo dialog({{"Ab", "c"}, {"ab", "C"}, {"x", "y"}, {"12", "z"}}, {"F"}, {});
    auto *selectAll = dialog.findChild<QPushButton *>(QStringLiteral("m_checkSelectAll"));
    // Ticked beforehand to prove that a search clears it; otherwise the button would claim rows
    // that the new search has just brought in.
    selectAll->setChecked(true);
    dialog.findChild<QLineEdit *>(QStringLiteral("m_editSearch"))->setText(key);
    dialog.slotSearch();
    QVERIFY(!selectAll->isChecked());
    QCOMPARE(visibleRows(dialog), visible);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("m_labelFound"))->text(),
             QStringLiteral("已查找数量：%1 ").arg(visible.size()));

    // Select-all ticks the rows shown and leaves the hidden ones.
    selectAll->click();
    for (int r = 0; r < tableOf(dialog)->rowCount(); ++r)
        QCOMPARE(tableOf(dialog)->item(r, 0)->checkState() == Qt::Checked, !tableOf(dialog)->isRowHidden(r));
}

void TestSettingsDialogs::addAndDelete()
{
    // An empty table: the new row is number 1 with empty cells.
    DlgCheckImportInfo empty({}, {"F", "G"}, {});
    empty.findChild<QPushButton *>(QStringLiteral("btnAdd"))->click();
    QCOMPARE(tableOf(empty)->rowCount(), 1);
    // With no data to count, the columns come from the fields: the number column plus F and G.
    QCOMPARE(tableOf(empty)->columnCount(), 3);
    QCOMPARE(tableOf(empty)->item(0, 0)->text(), QStringLiteral("1"));
    QCOMPARE(tableOf(empty)->item(0, 1)->text(), QString());
    QCOMPARE(tableOf(empty)->item(0, 2)->text(), QString());

    // A new row repeats the last one, light green.
    DlgCheckImportInfo dialog(fiveRows(), {"F"}, {});
    dialog.findChild<QPushButton *>(QStringLiteral("btnAdd"))->click();
    QTableWidget *table = tableOf(dialog);
    QCOMPARE(table->rowCount(), 6);
    QCOMPARE(table->item(5, 0)->text(), QStringLiteral("6"));
    QCOMPARE(table->item(5, 2)->text(), QStringLiteral("b5"));
    // The comparison includes the alpha value of 40, so an opaque green would fail.
    QCOMPARE(table->item(5, 1)->background().color(), QColor(0, 255, 0, 40));
    QCOMPARE(table->item(5, 0)->checkState(), Qt::Unchecked);
    // Taken out of the table directly, which puts the five original rows back for the delete
    // check.
    table->removeRow(5);

    // Rows 2 and 3 of five ticked and deleted: 1 to 3 remain, numbered again.
    dialog.findChild<QLineEdit *>(QStringLiteral("m_editSearch"))->setText(QStringLiteral("a"));
    dialog.slotSearch();
    table->item(1, 0)->setCheckState(Qt::Checked);
    table->item(2, 0)->setCheckState(Qt::Checked);
    dialog.findChild<QPushButton *>(QStringLiteral("btnDelete"))->click();
    QCOMPARE(table->rowCount(), 3);
    QStringList rows;
    for (int r = 0; r < 3; ++r)
        rows << table->item(r, 0)->text() + QLatin1Char(':') + table->item(r, 1)->text();
    QCOMPARE(rows, (QStringList{"1:a1", "2:a4", "3:a5"}));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("m_labelFound"))->text(), QString());
}

void TestSettingsDialogs::containsPoint_data()
{
    QTest::addColumn<QPoint>("offset"); // from the widget's top-left on screen
    QTest::addColumn<bool>("inside");
    QTest::newRow("top-left corner") << QPoint(0, 0) << true;
    QTest::newRow("inside") << QPoint(50, 20) << true;
    // The child is 100 by 40 pixels, so its last pixel is (99, 39); x = 100 or y = 40 is already
    // outside.
    QTest::newRow("bottom-right corner") << QPoint(99, 39) << true;
    QTest::newRow("right of it") << QPoint(100, 20) << false;
    QTest::newRow("below it") << QPoint(50, 40) << false;
    QTest::newRow("above it") << QPoint(50, -1) << false;
}

void TestSettingsDialogs::containsPoint()
{
    QFETCH(QPoint, offset);
    QFETCH(bool, inside);
    DlgCheckImportInfo dialog({}, {}, {});
    QWidget parent;
    // Moves the window off the screen's origin, so that mixing up widget and screen coordinates
    // would show.
    parent.move(130, 170);
    parent.resize(300, 200);
    QWidget child(&parent);
    child.setGeometry(0, 0, 100, 40);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // Asked of the widget once it is exposed, because the window system may place the window
    // elsewhere than requested.
    const QPoint origin = child.mapToGlobal(QPoint(0, 0));
    QCOMPARE(dialog.containsPoint(&child, origin + offset), inside);
}

void TestSettingsDialogs::report()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    DlgReport dialog;
    // Checks the default target, then points the dialog into the temporary folder before anything
    // is printed.
    QCOMPARE(dialog.reportFile(), Velmor::basePath(QStringLiteral("temp/report.pdf")));
    dialog.setReportFile(pdf);

    // Nothing to print: no file.
    dialog.slotPrint();
    QVERIFY(!QFile::exists(pdf));

    dialog.setHtml(QStringLiteral("<h1>装箱报表</h1><table border=1><tr><td>订单</td><td>DEMO-0001</td></tr>"
                                  "<tr><td>包装</td><td>PK000001</td></tr></table>"));
    dialog.findChild<QPushButton *>(QStringLiteral("btnPrint"))->click();
    QVERIFY(QFile::exists(pdf));
    const QString text = tool::pdfText(pdf, 1);
    QVERIFY2(text.contains(QStringLiteral("装箱报表")) && text.contains(QStringLiteral("DEMO-0001")), qPrintable(text));
    QCOMPARE(tool::pdfPages(pdf), 1);
    // pdfinfo adds "(A4)" to the page size when it recognises the format.
    QVERIFY(tool::run(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("(A4)")));

    // A second print replaces the first, and no temp file stays behind.
    dialog.setHtml(QStringLiteral("<p>第二份 SECOND</p>"));
    // Printed through the slot this time, where the first report went through the button.
    dialog.slotPrint();
    QVERIFY(tool::pdfText(pdf, 1).contains(QStringLiteral("SECOND")));
    QVERIFY(!tool::pdfText(pdf, 1).contains(QStringLiteral("DEMO-0001")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.pdf"});
}

void TestSettingsDialogs::reportTargetMissing()
{
    QTemporaryDir dir;
    // The folder "missing" is not created, neither here nor by the dialog, so the write has to
    // fail.
    const QString pdf = dir.filePath(QStringLiteral("missing/report.pdf"));
    DlgReport dialog;
    dialog.setReportFile(pdf);
    dialog.setHtml(QStringLiteral("<p>报表</p>"));
    // Drops messages from earlier tests, so the one found below comes from this print.
    velmor::test::capturedLog().clear();
    dialog.slotPrint();
    QVERIFY(!QFile::exists(pdf));
    QVERIFY2(!velmor::test::capturedLog().filter(QStringLiteral("report not written to")).isEmpty(),
             qPrintable(velmor::test::capturedLog().join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestSettingsDialogs)
#include "tst_settingsdialogs.moc"
