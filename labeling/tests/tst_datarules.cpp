// The data rule page offscreen, driven as the host and a user drive it: load, edit, the
// unsaved-changes question, save with its checks, row operations, the cell editor's hint and
// the data-source script export.
#include "LabelingTestSupport.h"
#include "FileDialogPick.h"

#include "DataRuleSettingView.h"
#include "LabelConfigManager.h"
#include "LabelingAPI.h"
#include "LuaHelper.h"
#include "VelmorTranslator.h"

#include <QApplication>
#include <QFileDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

using labeltest::Host;
using labeltest::sendToPage;
using Rows = QList<QStringList>;

namespace {

// Takes the texts in the table's column order: name, key, script, remark. Missing trailing texts
// become empty strings.
QSharedPointer<PRODENTITY::DataRuleModel> rule(const QStringList &texts)
{
    auto r = QSharedPointer<PRODENTITY::DataRuleModel>::create();
    r->set_Name(texts.value(0));
    r->set_Key(texts.value(1));
    r->set_Script(texts.value(2));
    r->set_Remark(texts.value(3));
    return r;
}

// The reverse of rule(). Comparing the texts is needed because lists of shared pointers compare by
// address, so equal rules in different objects would differ.
Rows rowsOf(const QList<QSharedPointer<PRODENTITY::DataRuleModel>> &rules)
{
    Rows out;
    for (const auto &r : rules)
        out << QStringList{r->get_Name(), r->get_Key(), r->get_Script(), r->get_Remark()};
    return out;
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the next file dialog with `path`, or cancels it when `path` is empty.
void answerFileDialog(const QString &path)
{
    // Must be called before the click that opens the dialog. The modal dialog blocks the caller in
    // its own event loop, and the timer fires inside that loop.
    QTimer::singleShot(0, [path] {
        QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        velmor::test::pickInFileDialog(dialog, path);
    });
}

} // namespace

// Every test, and every data row, gets a new machine and page from init(), while the configuration
// folder, the recording host and the manager are shared by the whole run.
class TestDataRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadEditSave();
    void save_data();
    void save();
    void messagePartsTranslated();
    void rowOperations();
    void moveAndBack();
    void secondLoadDiscardsEdits();
    void cellEditorHint();
    void exportScript_data();
    void exportScript();
    void grab();

private:
    // Looked up on each call because the page is replaced between tests.
    QTableWidget *table() const { return m_page->findChild<QTableWidget *>(QStringLiteral("tableWidget")); }
    // Sends a real mouse click, so the button has to be enabled, as it would for a user.
    void click(const char *button) const
    {
        QTest::mouseClick(m_page->findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    }
    Rows tableRows() const
    {
        Rows out;
        for (int row = 0; row < table()->rowCount(); ++row) {
            QStringList texts;
            for (int column = 0; column < 4; ++column)
                texts << (table()->item(row, column) ? table()->item(row, column)->text() : QStringLiteral("<none>"));
            out << texts;
        }
        return out;
    }
    // Replaces all rows by way of the add button, and relies on that button appending at the end
    // and creating the four items. Short rows are padded with empty texts.
    void fill(const Rows &rows)
    {
        table()->setRowCount(0);
        for (const QStringList &texts : rows) {
            click("btn_addOutList");
            for (int column = 0; column < 4; ++column)
                table()->item(table()->rowCount() - 1, column)->setText(texts.value(column));
        }
    }
    QString configFile() const { return m_config.filePath(QStringLiteral("Machines/%1/LabelConfig.xml").arg(m_machine)); }

    QTemporaryDir m_config;
    // Installs itself on the application object when constructed, which works because QTEST_MAIN
    // creates the application before the test object.
    Host m_host;
    QString m_machine;
    // Created without a parent, so the test owns it and cleanup() deletes it.
    QWidget *m_page = nullptr;
};

void TestDataRules::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Set before the start-up call, so the manager works in the temporary folder from the
    // beginning.
    qApp->setProperty("ConfigDir", m_config.path());
    LABELAPI_Init();
}

void TestDataRules::init()
{
    static int n = 0;
    // The manager lives as long as the process and keeps its records, so a fresh name per run
    // (雕刻机R1, 雕刻机R2 and so on) keeps one test's rules out of the next.
    m_machine = QStringLiteral("雕刻机R%1").arg(++n);
    LabelConfigManager::instance()->get(m_machine)->set_DataRules(
        {rule({"材质", "mat", "return first", "备注一"}), rule({"颜色", "col", "return second", ""})});
    // Stored before the page exists, so the page has two known rules to load and the file is there
    // for later comparisons.
    LabelConfigManager::instance()->save(m_machine);
    m_page = LABELAPI_DataSettingView(nullptr);
    QVERIFY(qobject_cast<DataRuleSettingView *>(m_page));
    m_page->setProperty("machDir", m_machine);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    // Drops whatever was sent while the page was built and shown, so tests can count events from
    // zero.
    m_host.clear();
}

void TestDataRules::cleanup()
{
    // Also runs after a failed test, so no page stays behind to take the focus from the next one.
    delete m_page;
    m_page = nullptr;
}

void TestDataRules::loadEditSave()
{
    QCOMPARE(table()->rowCount(), 0);   // nothing before the host's first load
    QCOMPARE(table()->columnCount(), 4);
    QCOMPARE(table()->horizontalHeaderItem(2)->text(), QStringLiteral("值规则"));
    QCOMPARE(table()->columnWidth(2), 400);
    QVERIFY(table()->property("editable").toBool());

    // sendToPage clears the answer first, so an invalid QVariant means that the page gave none to
    // the load event 1040.
    QCOMPARE(sendToPage(m_page, 1040), QVariant());
    QCOMPARE(tableRows(), (Rows{{"材质", "mat", "return first", "备注一"}, {"颜色", "col", "return second", ""}}));
    QCOMPARE(sendToPage(m_page, 1039), QVariant(false));

    // One changed cell takes the page through the whole cycle: 1039 reports unsaved changes, 1029
    // saves, and 1039 then reports none.
    table()->item(1, 3)->setText(QStringLiteral("新备注"));
    QCOMPARE(sendToPage(m_page, 1039), QVariant(true));
    QCOMPARE(sendToPage(m_page, 1029), QVariant(true));
    QCOMPARE(sendToPage(m_page, 1039), QVariant(false));
    QVERIFY(m_host.seen.isEmpty());

    const Rows expected{{"材质", "mat", "return first", "备注一"}, {"颜色", "col", "return second", "新备注"}};
    QCOMPARE(rowsOf(labeltest::storedRecord(m_config.path(), m_machine).get_DataRules()), expected);
    // The manager reads the same back after the host announces changed files.
    QEvent reload(static_cast<QEvent::Type>(velmor::labeling::ReloadAllEvent));
    // The recording host lets reload events pass, so this one can reach the manager's own filter.
    QCoreApplication::sendEvent(qApp, &reload);
    QCOMPARE(rowsOf(LabelConfigManager::instance()->get(m_machine)->get_DataRules()), expected);
}

void TestDataRules::save_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("message");   // empty: saved
    const QString empty = QStringLiteral("标签数据源设置--%1不能为空！");
    QTest::newRow("empty table") << Rows() << QString();
    // Each missing column adds its name and a space, so a row without key and script yields "英文名
    // 值规则 " in front of the fixed text.
    QTest::newRow("key and script missing") << Rows{{"名", "", "", ""}} << empty.arg(QStringLiteral("英文名 值规则 "));
    QTest::newRow("key missing") << Rows{{"名", "", "return 1", ""}} << empty.arg(QStringLiteral("英文名 "));
    QTest::newRow("script missing, after a good row") << Rows{{"a", "a", "return 1", ""}, {"b", "b", "", ""}}
                                                       << empty.arg(QStringLiteral("值规则 "));
    // The valid third row must not be saved either; a refused table leaves all stored rules as
    // they were.
    QTest::newRow("same key twice, valid rows after")
        << Rows{{"a", "k", "return 1", ""}, {"b", "k", "return 2", ""}, {"c", "c", "return 3", ""}}
        << QStringLiteral("标签数据源设置--英文名[k]不能重复。");
    // Keys are compared exactly, so "k", "K" and "k " count as three different ones.
    QTest::newRow("keys differing in case or a trailing space")
        << Rows{{"a", "k", "return 1", ""}, {"b", "K", "return 2", ""}, {"c", "k ", "return 3", ""}} << QString();
    // Spaces count as content for the empty check, and the stored texts must come back with their
    // spaces.
    QTest::newRow("key of spaces, texts kept untrimmed") << Rows{{" 名 ", "  ", " return 1 ", " 注 "}} << QString();
    // Row one lacks the key and row two the script, but the message names only the key because
    // checking stops at the first bad row.
    QTest::newRow("first failing row only") << Rows{{"a", "", "return 1", ""}, {"b", "b", "", ""}} << empty.arg(QStringLiteral("英文名 "));
}

void TestDataRules::save()
{
    QFETCH(Rows, rows);
    QFETCH(QString, message);
    sendToPage(m_page, 1040);
    // Keeps the shared pointers themselves, so the later comparison notices even a list rebuilt
    // from equal rules.
    const auto before = LabelConfigManager::instance()->get(m_machine)->get_DataRules();
    const QByteArray fileBefore = fileBytes(configFile());
    fill(rows);
    // A row without an expected message must be saved, and the page answers true; otherwise it
    // must answer false.
    QCOMPARE(sendToPage(m_page, 1029), QVariant(message.isEmpty()));
    if (message.isEmpty()) {
        QVERIFY(m_host.seen.isEmpty());
        QCOMPARE(rowsOf(LabelConfigManager::instance()->get(m_machine)->get_DataRules()), rows);
        QCOMPARE(rowsOf(labeltest::storedRecord(m_config.path(), m_machine).get_DataRules()), rows);
        QCOMPARE(sendToPage(m_page, 1039), QVariant(false));
        return;
    }
    // Exactly one message, even when several rows are wrong.
    QCOMPARE(m_host.seen.size(), 1);
    QCOMPARE(m_host.seen.first().type, 1007);
    QCOMPARE(m_host.seen.first().params, (QVariantList{QStringLiteral("提示信息"), message}));
    // Nothing changed, in memory or on disk.
    QCOMPARE(LabelConfigManager::instance()->get(m_machine)->get_DataRules(), before);
    QCOMPARE(fileBytes(configFile()), fileBefore);
    // After a refused save the edits still count as unsaved, so the host can go on asking about
    // them.
    QCOMPARE(sendToPage(m_page, 1039), QVariant(true));
}

void TestDataRules::messagePartsTranslated()
{
    // Each part of the message is its own translation.
    VelmorTranslator *translator = VelmorTranslator::getInstance();
    QVERIFY(translator->Load(QStringLiteral(VELMOR_TEST_DATA_DIR "/data/labeling_en.ts")));
    qApp->installTranslator(translator);
    // Key and script are both empty, so the message is put together from the prefix, two column
    // names and the closing text.
    fill({{"a", "", "", ""}});
    const QVariant saved = sendToPage(m_page, 1029);
    // Removed before the comparisons, because a failing QCOMPARE leaves the function at once and
    // the translator would stay active for later tests.
    qApp->removeTranslator(translator);
    QCOMPARE(saved, QVariant(false));
    QCOMPARE(m_host.messages(), QStringList{QStringLiteral("Data source rules--Key Value rule must not be empty!")});
}

void TestDataRules::rowOperations()
{
    sendToPage(m_page, 1040);
    fill({{"1", "a", "s1", ""}, {"2", "b", "s2", ""}, {"3", "c", "s3", ""}});
    const Rows start = tableRows();

    // Without a current row, moving and deleting do nothing.
    table()->setCurrentCell(-1, -1);
    for (const char *button : {"btn_upOutList", "btn_downOutList", "btn_delOutList"})
        click(button);
    QCOMPARE(tableRows(), start);

    // Moving the top row up or the bottom row down has no effect and keeps the row current.
    table()->setCurrentCell(0, 1);
    click("btn_upOutList");
    QCOMPARE(tableRows(), start);
    table()->setCurrentCell(2, 1);
    click("btn_downOutList");
    QCOMPARE(tableRows(), start);

    // Row 2 is still current here. The moved row stays current on its way, so the two clicks take
    // it to row 1 and then to row 0.
    click("btn_upOutList");
    QCOMPARE(tableRows(), (Rows{{"1", "a", "s1", ""}, {"3", "c", "s3", ""}, {"2", "b", "s2", ""}}));
    QCOMPARE(table()->currentRow(), 1);
    click("btn_upOutList");
    QCOMPARE(tableRows(), (Rows{{"3", "c", "s3", ""}, {"1", "a", "s1", ""}, {"2", "b", "s2", ""}}));
    QCOMPARE(table()->currentRow(), 0);
    click("btn_downOutList");
    QCOMPARE(table()->currentRow(), 1);
    QCOMPARE(tableRows(), (Rows{{"1", "a", "s1", ""}, {"3", "c", "s3", ""}, {"2", "b", "s2", ""}}));

    // The current row is now 1 and holds "3", so that is the row that goes.
    click("btn_delOutList");
    QCOMPARE(tableRows(), (Rows{{"1", "a", "s1", ""}, {"2", "b", "s2", ""}}));
    click("btn_addOutList");
    QCOMPARE(tableRows().last(), (QStringList{"", "", "", ""}));
}

// Moving a row down and up again restores the loaded order, and the page must then report no
// changes: it is the content that counts, not the fact that something was edited.
void TestDataRules::moveAndBack()
{
    sendToPage(m_page, 1040);
    table()->setCurrentCell(0, 0);
    click("btn_downOutList");
    QCOMPARE(sendToPage(m_page, 1039), QVariant(true));
    click("btn_upOutList");
    QCOMPARE(sendToPage(m_page, 1039), QVariant(false));
}

// Loading again restores the stored rules, dropping both a changed cell and an added row, and the
// result counts as unmodified.
void TestDataRules::secondLoadDiscardsEdits()
{
    sendToPage(m_page, 1040);
    const Rows loaded = tableRows();
    table()->item(0, 0)->setText(QStringLiteral("改"));
    click("btn_addOutList");
    sendToPage(m_page, 1040);
    QCOMPARE(tableRows(), loaded);
    QCOMPARE(sendToPage(m_page, 1039), QVariant(false));
}

void TestDataRules::cellEditorHint()
{
    sendToPage(m_page, 1040);
    table()->editItem(table()->item(0, 0));   // other columns: the table's own editor, no hint
    QVERIFY(m_host.seen.isEmpty());
    // The focus has moved from the table into the cell's editor, which shows that editing really
    // began.
    QVERIFY(QApplication::focusWidget() != table());
    // Closes the first editor, so the next one is opened from a clean state.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    table()->editItem(table()->item(1, 2));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("return second"));
    QCOMPARE(m_host.seen.size(), 1);
    const labeltest::SeenEvent hint = m_host.seen.first();
    QCOMPARE(hint.type, 1037);
    QCOMPARE(hint.params.size(), 4);
    // The hint carries the address of the editor widget, so it must be the same object that has
    // the focus.
    QCOMPARE(hint.params.value(0).value<void *>(), static_cast<void *>(editor));
    QCOMPARE(hint.params.value(1), QVariant(QJsonArray()));
    QCOMPARE(hint.params.value(2), QVariant(QString()));
    QCOMPARE(hint.params.value(3), QVariant(QStringLiteral("labelDataSource")));

    // What the user types reaches the cell.
    editor->setText(QStringLiteral("return first .. second"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The table's delegate commits the text after the key press has been handled, so the cell is
    // polled instead of read at once.
    QTRY_COMPARE(table()->item(1, 2)->text(), QStringLiteral("return first .. second"));
}

void TestDataRules::exportScript_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("json");   // what the exported script gives for ("a", "b")
    // Run with ("a", "b") the first rule gives "a-b". The second gives the number 42, which is
    // expected as text.
    QTest::newRow("saved rules") << Rows{{"材质", "mat", "return first .. '-' .. second", ""}, {"数", "n", "return 6 * 7", ""}}
                                 << true << R"({"mat":"a-b","n":"42"})";
    // The row has no key, so it is not saved and the export uses the two rules from init(): first
    // gives "a" and second gives "b".
    QTest::newRow("refused save: the stored rules") << Rows{{"x", "", "return 1", ""}} << true << R"({"mat":"a","col":"b"})";
    QTest::newRow("dialog cancelled") << Rows() << false << QString();
}

void TestDataRules::exportScript()
{
    QFETCH(Rows, rows);
    QFETCH(bool, answer);
    QFETCH(QString, json);
    sendToPage(m_page, 1040);
    // Empty rows mean that the loaded table is left as it is, not that it is emptied.
    if (!rows.isEmpty())
        fill(rows);
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("数据源.lua"));
    // Armed before the click, which does not return while the dialog is open.
    answerFileDialog(answer ? path : QString());
    click("pushButton");
    QTRY_VERIFY(!QApplication::activeModalWidget());
    if (!answer) {
        QVERIFY(QDir(out.path()).isEmpty());
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(file.readAll());
    // The file must hold exactly the script that the manager builds from the stored rules.
    QCOMPARE(script, LabelConfigManager::instance()->get(m_machine)->getDataSrcLuaScript());
    QJsonDocument result;
    QString error;
    // Running the file's content shows that it is complete by itself: "main" takes the two texts
    // and returns the key-to-value object.
    QVERIFY2(CSingleton<LuaHelper>::instance()->RunContent(script, QStringList{"a", "b"}, result, error, QStringLiteral("main")),
             qPrintable(error));
    QCOMPARE(result, QJsonDocument::fromJson(json.toUtf8()));
}

void TestDataRules::grab()
{
    sendToPage(m_page, 1040);
    const QImage image = m_page->grab().toImage();
    // The page is grabbed at the size it opens with. The image is measured in device pixels, so
    // the numbers hold for a scale factor of 1.
    QCOMPARE(image.size(), QSize(543, 436));
    QVERIFY(labeltest::isDrawn(image));
    // The picture is written only when the variable names a folder; normal runs leave no file.
    const QByteArray keep = qgetenv("VELMOR_KEEP_GRABS");
    if (!keep.isEmpty())
        image.save(QString::fromLocal8Bit(keep) + QStringLiteral("/DataRuleSettingView.png"));
}

QTEST_MAIN(TestDataRules)
#include "tst_datarules.moc"
