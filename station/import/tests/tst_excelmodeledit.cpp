/*
 * Drives the ExcelModelEdit dialog over a working copy of ExcelConfig.xml. The dialog reads the
 * file in its constructor, so a test that needs another file state prepares it first. Tests then
 * change model items, line edits or the select-all box, press the buttons and check the outcome in
 * the model, in the dialog result and in the file on disk. Message boxes are gathered by
 * BoxCollector and compared as title|text, and init puts the configuration back before a test
 * runs.
 */
#include "ExcelModelEdit.h"
#include "XmlStream.h"
#include "common/BaseFolder.h"
#include "station/app/tests/StationTestSupport.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace PRODENTITY;
using stationtest::BoxCollector;
using stationtest::SeenBox;

namespace {

// The tests use the same path to prepare the file, to read it back and to build the expected
// messages.
QString configPath()
{
    return velmor::baseSubFolder(QStringLiteral("Config")) + QStringLiteral("/ExcelConfig.xml");
}

// The old entry has to go first, because QFile::copy does not overwrite an existing file.
void installShippedConfig()
{
    QDir().mkpath(velmor::baseSubFolder(QStringLiteral("Config")));
    QFileInfo info(configPath());
    // failedWrite puts a folder at this path, and one left by a test that stopped early cannot be
    // removed by QFile::remove.
    if (info.isDir())
        QDir(configPath()).removeRecursively();
    QFile::remove(configPath());
    QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/station/import/config/ExcelConfig.xml"), configPath());
    // QFile::copy carries over the source's permissions; from a read-only source tree the copy
    // could not be saved to.
    QFile::setPermissions(configPath(), QFile::ReadOwner | QFile::WriteOwner);
}

// Finds a field by its name in column 0. It returns -1 if there is none, and model->item(-1, n) is
// null, so callers must ask for a field that the configuration contains.
int rowOf(QStandardItemModel *model, const QString &field)
{
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->item(r, 0)->text() == field)
            return r;
    }
    return -1;
}

} // namespace

class TestExcelModelEdit : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        installShippedConfig();
    }

    // Column 0 holds the field name with its check box, column 1 the input column. Row 10 has
    // input column 11, which is also what largestColumn reports.
    void loads()
    {
        ExcelModelEdit dialog(nullptr, QStringLiteral("unused"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Excel表格设置"));
        QStandardItemModel *model = dialog.model();
        QCOMPARE(model->rowCount(), 15);
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("输入列"));
        QCOMPARE(model->item(0, 0)->text(), QStringLiteral("长度"));
        QCOMPARE(model->item(0, 0)->checkState(), Qt::Checked);
        QCOMPARE(model->item(11, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(model->item(10, 1)->text(), QStringLiteral("11"));
        QCOMPARE(dialog.findChild<QLineEdit *>("lineEdit_StartRow")->text(), QStringLiteral("2"));
        QCOMPARE(dialog.findChild<QLineEdit *>("lineEdit_TotalColum")->text(), QStringLiteral("11"));
        QCOMPARE(dialog.largestColumn(), 11);
        auto *view = dialog.findChild<QTableView *>("tableView__Cloud");
        QVERIFY(view->isSortingEnabled());
        QCOMPARE(view->columnWidth(0), 160);
        // The field column has no editor.
        QVERIFY(!view->itemDelegateForColumn(0)->createEditor(view, {}, model->index(0, 0)));
    }

    // The missing file is reported during construction, so the collector has to exist before the
    // dialog.
    void missingFile()
    {
        QFile::remove(configPath());
        BoxCollector boxes;
        ExcelModelEdit dialog;
        QCOMPARE(boxes.texts(), QStringList{"错误|表格配置文件" + configPath() + "不存在，请检查！"});
        QCOMPARE(dialog.model()->rowCount(), 0);
        // Saving without the file is refused the same way.
        dialog.show();
        dialog.findChild<QPushButton *>("btnSubmit")->click();
        QCOMPARE(boxes.texts().last(), "错误|导入表格配置文件" + configPath() + "不存在，请检查！");
        // A refused save must not create a new configuration either.
        QVERIFY(!QFile::exists(configPath()));
    }

    // An empty message marks an entry that must be accepted.
    void columnEntries_data()
    {
        QTest::addColumn<QString>("endColumn");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero") << "" << "0" << "设置失败|输入的列应该为大于零的正整数!";
        QTest::newRow("letter") << "" << "x" << "设置失败|输入的列应该为大于零的正整数!";
        QTest::newRow("negative") << "" << "-3" << "设置失败|输入的列应该为大于零的正整数!";
        // 12 is above the end column 10; the next row enters the same 12 with the end column left
        // empty, which sets no limit.
        QTest::newRow("beyond end column") << "10" << "12" << "设置失败|输入的列大于设置的总列数,不能进行设置!";
        QTest::newRow("no end column") << "" << "12" << "";
        QTest::newRow("taken") << "" << "5" << "错误|列已存在,设置失败!";
        // 05 clashes with the 5 already in use, so columns are compared as numbers and not as
        // text.
        QTest::newRow("taken, leading zero") << "" << "05" << "错误|列已存在,设置失败!";
    }

    void columnEntries()
    {
        QFETCH(QString, endColumn);
        QFETCH(QString, entered);
        QFETCH(QString, message);
        ExcelModelEdit dialog;
        // The end column is set before the entry, because the entry is checked against it at the
        // moment the item changes.
        dialog.findChild<QLineEdit *>("lineEdit_TotalColum")->setText(endColumn);
        BoxCollector boxes;
        QStandardItem *item = dialog.model()->item(12, 1); // 客户名称, no column yet
        // Changing the item's text makes the model signal a change, so the dialog's check has run
        // by the time setText returns.
        item->setText(entered);
        if (message.isEmpty()) {
            QVERIFY(boxes.seen.isEmpty());
            QCOMPARE(item->text(), entered);
            QCOMPARE(dialog.largestColumn(), 12);
        } else {
            // A refused entry is cleared, which changes the item once more; exactly one box shows
            // that the clearing is not reported as another bad entry. The largest column stays 11,
            // while an accepted 12 raises it.
            QCOMPARE(boxes.texts(), QStringList{message});
            QCOMPARE(item->text(), QString());
            QCOMPARE(dialog.largestColumn(), 11);
        }
    }

    void mandatoryFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("refused");
        QTest::newRow("订单编号") << "订单编号" << true;
        QTest::newRow("类型") << "类型" << true;
        // An ordinary field, to show that the refusal is limited to the two mandatory ones.
        QTest::newRow("颜色") << "颜色" << false;
    }

    // A refused uncheck is undone at once: the item reads Checked again right after the call, with
    // one box shown.
    void mandatoryFields()
    {
        QFETCH(QString, field);
        QFETCH(bool, refused);
        ExcelModelEdit dialog;
        BoxCollector boxes;
        QStandardItem *item = dialog.model()->item(rowOf(dialog.model(), field), 0);
        item->setCheckState(Qt::Unchecked);
        QCOMPARE(item->checkState(), refused ? Qt::Checked : Qt::Unchecked);
        QCOMPARE(boxes.texts(), refused ? QStringList{"取消失败|订单编号和类型是必选项，不能取消!"} : QStringList());
    }

    void selectAll()
    {
        ExcelModelEdit dialog;
        dialog.resize(600, 500);
        dialog.show();
        // The position of the box depends on the header's laid-out geometry, so the window has to
        // be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCheckBox *box = dialog.selectAllBox();
        QVERIFY(box->property("isSelectAll").toBool());
        // The box starts unchecked although rows such as the first are already checked.
        QVERIFY(!box->isChecked());
        QCOMPARE(box->width(), 16);
        auto *view = dialog.findChild<QTableView *>("tableView__Cloud");
        QHeaderView *header = view->horizontalHeader();
        QVERIFY(box->isVisible());
        QCOMPARE(box->x(), header->sectionPosition(0) + 9);
        // The two halves are rounded down separately: heights 26 and 15 would give 13 - 7 = 6,
        // whereas (26 - 15) / 2 gives 5.
        QCOMPARE(box->y(), header->height() / 2 - box->height() / 2);

        QStandardItemModel *model = dialog.model();
        box->setChecked(true);
        // Of the 15 rows, 0 to 12 follow the box. Row 11 starts unchecked, so the pass really has
        // something to change.
        for (int r = 0; r < model->rowCount() - 2; ++r)
            QCOMPARE(model->item(r, 0)->checkState(), Qt::Checked);
        QCOMPARE(model->item(13, 0)->checkState(), Qt::Unchecked); // the last two keep theirs
        QCOMPARE(model->item(14, 0)->checkState(), Qt::Unchecked);

        BoxCollector boxes;
        box->setChecked(false);
        // The two mandatory fields each refuse the uncheck, so the same message appears twice.
        QCOMPARE(boxes.texts(), (QStringList{"取消失败|订单编号和类型是必选项，不能取消!",
                                             "取消失败|订单编号和类型是必选项，不能取消!"}));
        for (int r = 0; r < model->rowCount() - 2; ++r) {
            // Rows 8 and 10 are where the shipped configuration has the two mandatory fields;
            // reordering that file would move them.
            const bool mandatory = r == 8 || r == 10;
            QCOMPARE(model->item(r, 0)->checkState(), mandatory ? Qt::Checked : Qt::Unchecked);
        }

        // Scrolled to the right, the box hides.
        view->setColumnWidth(1, 2000);
        // The scroll range is updated with the layout, possibly only after events have run, so the
        // check is retried.
        QTRY_VERIFY(view->horizontalScrollBar()->maximum() > 0);
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
        QVERIFY(view->horizontalScrollBar()->value() > 0);
        QVERIFY(!box->isVisible());
        view->horizontalScrollBar()->setValue(0);
        QVERIFY(box->isVisible());
    }

    // Changes one default value and the start row, saves, and parses the file again to see what
    // was written.
    void saves()
    {
        // A stored EndRow is written empty.
        QFile f(configPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        // The 99 is planted before the dialog loads the file; otherwise an empty EndRow afterwards
        // would prove nothing.
        text.replace("EndRow=\"\"", "EndRow=\"99\"");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();

        ExcelModelEdit dialog;
        dialog.model()->item(11, 2)->setText(QStringLiteral("王宅"));
        // The blanks around the 3 must be gone in the saved file.
        dialog.findChild<QLineEdit *>("lineEdit_StartRow")->setText(QStringLiteral(" 3 "));
        dialog.show();
        dialog.findChild<QPushButton *>("btnSubmit")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        BaseModel root = XmlStream::DeserializeXml(configPath());
        QCOMPARE(root.get_Name(), QStringLiteral("Root"));
        // One RowConfig node and 15 fields make 16 children. RowConfig comes first, so model row r
        // is child r + 1, and the default set in row 11 is found at child 12.
        QCOMPARE(root.ChildNodes().size(), 16);
        BaseModel rowConfig = root.ChildNodes().at(0);
        QCOMPARE(rowConfig.get_Name(), QStringLiteral("RowConfig"));
        QCOMPARE(rowConfig.GetProperty("StartRow"), QStringLiteral("3"));
        // The attribute has to stay in the file with an empty value, not be dropped.
        QVERIFY(rowConfig.Contains("EndRow"));
        QCOMPARE(rowConfig.GetProperty("EndRow"), QString());
        QCOMPARE(rowConfig.GetProperty("TotalColum"), QStringLiteral("11"));
        BaseModel orderName = root.ChildNodes().at(12);
        QCOMPARE(orderName.GetProperty("FieldName"), QStringLiteral("订单名称"));
        QCOMPARE(orderName.GetProperty("Enabled"), QStringLiteral("0"));
        QCOMPARE(orderName.GetProperty("DefaultValue"), QStringLiteral("王宅"));
        BaseModel first = root.ChildNodes().at(1);
        // Enabled stores the number of the Qt check state: 2 for Checked and 0 for Unchecked, as
        // in the order name above.
        QCOMPARE(first.GetProperty("Enabled"), QStringLiteral("2"));
        QFile saved(configPath());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Checked on the raw bytes, so nothing, not even a byte order mark, may precede the
        // declaration.
        QVERIFY(saved.readAll().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    }

    // An end column of 8 is below the largest input column, 11. The save is refused, the dialog
    // stays open for correction and the file keeps its bytes.
    void endColumnBelowLargest()
    {
        // The file object lives only inside the lambda, so the file is closed again before the
        // dialog uses it.
        const QByteArray before = [] { QFile f(configPath()); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        ExcelModelEdit dialog;
        dialog.findChild<QLineEdit *>("lineEdit_TotalColum")->setText(QStringLiteral("8"));
        dialog.show();
        BoxCollector boxes;
        dialog.findChild<QPushButton *>("btnSubmit")->click();
        QCOMPARE(boxes.texts(), QStringList{"结束列设置错误|结束列应该大于或者等于输入列中最大的列:11!"});
        QVERIFY(dialog.isVisible());
        QFile f(configPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // What the import would refuse is not saved: an enabled field needs its column.
    void enabledFieldWithoutColumn()
    {
        const QByteArray before = [] { QFile f(configPath()); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        ExcelModelEdit dialog;
        // Emptying the cell is possible while editing; the refusal comes on submit. The empty
        // brackets in the message are the missing column.
        dialog.model()->item(rowOf(dialog.model(), QStringLiteral("颜色")), 1)->setText(QString());
        dialog.show();
        BoxCollector boxes;
        dialog.findChild<QPushButton *>("btnSubmit")->click();
        QCOMPARE(boxes.texts(), QStringList{"错误|配置文件ExcelConfig.xml中字段[颜色]的列[]无效"});
        QVERIFY(dialog.isVisible());
        QFile f(configPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // Unlike a missing file, one that cannot be parsed does not block saving. The dialog starts
    // with no rows, and submitting replaces the content with a Root that holds only RowConfig.
    void notXml()
    {
        QFile f(configPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("this is not xml <<<");
        f.close();
        ExcelModelEdit dialog;
        QCOMPARE(dialog.model()->rowCount(), 0);
        dialog.show();
        dialog.findChild<QPushButton *>("btnSubmit")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        BaseModel root = XmlStream::DeserializeXml(configPath());
        QCOMPARE(root.get_Name(), QStringLiteral("Root"));
        QCOMPARE(root.ChildNodes().size(), 1);
        QCOMPARE(root.ChildNodes().at(0).get_Name(), QStringLiteral("RowConfig"));
    }

    void failedWrite()
    {
        // The configuration path is a folder: the write fails, whoever runs the test.
        QFile::remove(configPath());
        QVERIFY(QDir().mkpath(configPath()));
        BoxCollector boxes;
        ExcelModelEdit dialog;
        dialog.show();
        dialog.findChild<QPushButton *>("btnSubmit")->click();
        // A single box covers both construction and saving: the folder at the path is not reported
        // as a missing file, only the write fails.
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.at(0).title, QStringLiteral("错误"));
        QVERIFY2(boxes.seen.at(0).text.startsWith("保存表格配置文件" + configPath() + "失败："),
                 qPrintable(boxes.seen.at(0).text));
        // The text must go on after the prefix with a reason. Its wording is left open, as it can
        // differ between systems.
        QVERIFY(boxes.seen.at(0).text.size() > QString("保存表格配置文件" + configPath() + "失败：").size());
        QVERIFY(dialog.isVisible());
        QVERIFY(QFileInfo(configPath()).isDir());
        QDir(configPath()).removeRecursively();
    }

    void cancel()
    {
        ExcelModelEdit dialog;
        dialog.show();
        dialog.findChild<QPushButton *>("btnCancel")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

// The dialog is made of widgets, so this test needs a full QApplication.
QTEST_MAIN(TestExcelModelEdit)
#include "tst_excelmodeledit.moc"
