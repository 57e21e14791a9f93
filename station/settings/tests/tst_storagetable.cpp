// The storage-location table over Config/UserConfig.ini: location order, runs of names,
// adding, deleting and sorting as single writes, the initial order, and the page's grid
// with its in-use buttons, read back by Python's configparser.
#include "StationTestSupport.h"

#include "AddConfigName.h"
#include "MySysSetting.h"
#include "StorageLocations.h"

#include "CommonConfig.h"
#include "FileBytes.h"
#include "IniReader.h"
#include "KillAfterLines.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QTest>
#include <QRandomGenerator>

using namespace stationtest;

namespace {

// Keys have the form "section/key", for example "StorageSort/Areas". Reading with a second parser
// shows that the file is valid INI for others too, not just for the code that wrote it.
QMap<QString, QString> ini(const QString &path)
{
    return velmor::test::readIniWithPython(path);
}

// Builds the groups StorageArea1, StorageArea2 and so on in the order given; a name without an
// entry in inUse counts as in use. No StorageSort section is written, so code opening such a file
// has to build the order itself.
QByteArray locations(const QStringList &names, const QList<bool> &inUse = {})
{
    QByteArray out;
    for (int i = 0; i < names.size(); ++i)
        out += QStringLiteral("[StorageArea%1]\nstorageName=%2\nstatus=%3\n")
                   .arg(i + 1)
                   .arg(names.at(i), inUse.value(i, true) ? QStringLiteral("true") : QStringLiteral("false"))
                   .toUtf8();
    return out;
}

// The grid shows a location as a radio button carrying its name, so the button texts are the names
// on show.
QStringList shownNames(QWidget *area)
{
    QStringList shown;
    for (QRadioButton *radio : area->findChildren<QRadioButton *>())
        shown << radio->text();
    return shown;
}

} // namespace

// StorageTableFile is tested on the file alone first, then MySysSetting as the page on top of it.
// Both work on the path that init() sets, and results are checked in the file itself and not just
// on the screen.
class TestStorageTable : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the file of another.
    void init();
    void locationOrder_data();
    void locationOrder();
    void runs_data();
    void runs();
    void nameProblems_data();
    void nameProblems();
    void initialOrder();
    void addAndRemove();
    void sortAgain();
    void pageGrid();
    void pageAdd_data();
    void pageAdd();
    void narrowSection();
    void manyLocationsGetTheHeight();
    void failedWriteIsShown();
    void killedRunIsWholeOrAbsent();

private:
    // Valid after init() has made the folder. The file itself does not exist until a test or the
    // tested code writes it.
    QString path() const { return m_dir->filePath(QStringLiteral("UserConfig.ini")); }
    // Replacing the pointer in init() destroys the previous folder together with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStorageTable::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // CommonConfig is one instance for the whole process, so both paths are set again each time.
    // This also undoes the unwritable path left by failedWriteIsShown().
    CommonConfig::instance()->setUserCfgPath(path());
    CommonConfig::instance()->setLocalCfgPath(m_dir->filePath(QStringLiteral("LocalConfig.ini")));
}

void TestStorageTable::locationOrder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Plain text order would put A区01-10 first, since '1' sorts before '9'. The part after the
    // dash has to be compared as a number.
    QTest::newRow("9 before 10") << "A区01-9" << "A区01-10";
    QTest::newRow("B-2 before B-10") << "B-2" << "B-10";
    QTest::newRow("prefix first") << "A区01-999" << "A区02-001";
    // 'B' is 0x42 and 'a' is 0x61, so the capital comes first. An order that ignored case would
    // turn this pair round.
    QTest::newRow("prefixes in code-unit order") << "B区01-1" << "a区01-1";
    QTest::newRow("no dash: text order") << "A区10" << "A区9";
    // Text order would put the shorter AB12 first. Here the 3 after the dash is weighed against
    // the 12 that starts at the third character, so AB12-3 leads.
    QTest::newRow("no dash: number from the third character") << "AB12-3" << "AB12";
    // As text, 'x' would sort after '1'; counted as 0 it comes before.
    QTest::newRow("no number after the dash counts 0") << "A区-x" << "A区-1";
}

void TestStorageTable::locationOrder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QVERIFY(storageLocationLess(first, second));
    // The reverse must be false as well: a sort needs a strict order, and a comparison that is
    // true both ways would break it.
    QVERIFY(!storageLocationLess(second, first));
}

void TestStorageTable::runs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("run of 3") << "A区01-001" << 3 << QStringList{"A区01-001", "A区01-002", "A区01-003"};
    // The number keeps its three digits by zero padding, so 009 is followed by 010.
    QTest::newRow("width kept") << "A区01-009" << 2 << QStringList{"A区01-009", "A区01-010"};
    // Once the digits no longer fit, the number grows instead of wrapping or being cut: 99 becomes
    // 100.
    QTest::newRow("past the width") << "A-99" << 2 << QStringList{"A-99", "A-100"};
    // With nothing to count up, the name is repeated unchanged. The page turns such a run away,
    // see "no digit" in pageAdd_data().
    QTest::newRow("no digit") << "A区01-x" << 2 << QStringList{"A区01-x", "A区01-x"};
    QTest::newRow("no dash") << "7" << 2 << QStringList{"7", "8"};
}

void TestStorageTable::runs()
{
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(QStringList, names);
    QCOMPARE(storageLocationRun(name, count), names);
}

void TestStorageTable::nameProblems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain") << "A区01-001" << false;
    QTest::newRow("blank") << "   " << true;
    QTest::newRow("leading space") << " A区01-001" << true;
    QTest::newRow("control character") << "A区01\t-001" << true;
}

void TestStorageTable::nameProblems()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    // An empty string means the name is accepted. The wording of the refusals is checked in
    // pageAdd().
    QCOMPARE(!storageNameProblem(name).isEmpty(), refused);
}

void TestStorageTable::initialOrder()
{
    // The area is the leading capital letter. "7号" starts with a digit and "a区" with a small
    // letter, so both belong to "special".
    velmor::test::writeFile(path(), locations({"B区01-10", "7号", "B区01-9", "A区01-001", "a区"}));
    QString error;
    QVERIFY(StorageTableFile(path()).buildInitialOrder(&error));
    QMap<QString, QString> file = ini(path());
    // Areas are listed in order with "special" at the end, although its first member stands before
    // the A location in the file.
    QCOMPARE(file.value("StorageSort/Areas"), QStringLiteral("A, B, special"));
    QCOMPARE(file.value("StorageSort/SortOrder_B"), QStringLiteral("B区01-9, B区01-10"));
    QCOMPARE(file.value("StorageSort/SortOrder_special"), QStringLiteral("7号, a区"));
    // Present: left alone.
    const QByteArray bytes = velmor::test::readFile(path());
    QVERIFY(StorageTableFile(path()).buildInitialOrder(&error));
    QCOMPARE(velmor::test::readFile(path()), bytes);
    // No locations: no order.
    velmor::test::writeFile(path(), "[Other]\nx=1\n");
    // A file without locations counts as success, not as an error.
    QVERIFY(StorageTableFile(path()).buildInitialOrder(&error));
    QVERIFY(!ini(path()).contains("StorageSort/Areas"));
}

void TestStorageTable::addAndRemove()
{
    QString error;
    StorageTableFile table(path());
    // The file does not exist yet; the first add creates it.
    QVERIFY(table.add({"1号"}, &error));
    // "1号" already has group 1, so the three new names take groups 2 to 4, which is why
    // StorageArea4 holds A区01-003 below.
    QVERIFY(table.add(storageLocationRun("A区01-001", 3), &error));
    QMap<QString, QString> file = ini(path());
    QCOMPARE(file.value("StorageSort/Areas"), QStringLiteral("A, special"));
    QCOMPARE(file.value("StorageSort/SortOrder_A"), QStringLiteral("A区01-001, A区01-002, A区01-003"));
    QCOMPARE(file.value("StorageArea4/storageName"), QStringLiteral("A区01-003"));
    QCOMPARE(file.value("StorageArea4/status"), QStringLiteral("true"));

    // The last of an area takes the area with it; a special one leaves the special list.
    QVERIFY(table.remove({"1号", "A区01-002"}, &error));
    file = ini(path());
    QCOMPARE(file.value("StorageSort/Areas"), QStringLiteral("A"));
    QVERIFY(!file.contains("StorageSort/SortOrder_special"));
    QVERIFY(!file.contains("StorageArea1/storageName"));
    // The remaining names keep their order.
    QCOMPARE(file.value("StorageSort/SortOrder_A"), QStringLiteral("A区01-001, A区01-003"));
    // Nothing to remove: the file stays as it is.
    const QByteArray bytes = velmor::test::readFile(path());
    // A name that is not in the table is no failure: the call returns true.
    QVERIFY(table.remove({"Z区99-999"}, &error));
    QCOMPARE(velmor::test::readFile(path()), bytes);
}

void TestStorageTable::sortAgain()
{
    QString error;
    StorageTableFile table(path());
    QVERIFY(table.add({"B区01-10", "B区01-9", "A区01-1"}, &error));
    // add() keeps the order in which names arrive, 10 before 9 here. It is sort() that puts them
    // in order.
    QCOMPARE(ini(path()).value("StorageSort/SortOrder_B"), QStringLiteral("B区01-10, B区01-9"));
    QVERIFY(table.sort(&error));
    QCOMPARE(ini(path()).value("StorageSort/SortOrder_B"), QStringLiteral("B区01-9, B区01-10"));
    QCOMPARE(ini(path()).value("StorageSort/Areas"), QStringLiteral("A, B"));
}

void TestStorageTable::pageGrid()
{
    // A区01-001 appears twice, in group 1 not in use and in group 3 in use, to show which of the
    // two the grid follows.
    velmor::test::writeFile(path(), locations({"A区01-001", "A区01-002", "A区01-001", "B区01-001"}, {false, true, true, true}));
    MySysSetting page;
    page.resize(1200, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The initial order was built; two groups of one name show once, with the first one's state.
    QCOMPARE(ini(path()).value("StorageSort/SortOrder_A"), QStringLiteral("A区01-001, A区01-001, A区01-002"));
    QGroupBox *area = page.findChild<QGroupBox *>(QStringLiteral("gBox_Area"));
    // The button's object name is the very key it writes, so this one belongs to group 1.
    auto *toggle = area->findChild<QPushButton *>(QStringLiteral("StorageArea1/status"));
    QVERIFY(toggle);
    // The text names what a click will do, not the present state: a location with status=false
    // offers 启用 and is checked. After the click it reads 停用, and true is already in the file.
    QCOMPARE(toggle->text(), QStringLiteral("启用"));
    QVERIFY(toggle->isChecked());
    toggle->click();
    QCOMPARE(toggle->text(), QStringLiteral("停用"));
    QCOMPARE(ini(path()).value("StorageArea1/status"), QStringLiteral("true"));

    // Deleting with nothing selected changes nothing; a selected one goes, and the table is rebuilt.
    const QByteArray bytes = velmor::test::readFile(path());
    area->findChild<QPushButton *>(QStringLiteral("btn_delArea"))->click();
    QCOMPARE(velmor::test::readFile(path()), bytes);
    for (QRadioButton *radio : area->findChildren<QRadioButton *>()) {
        if (radio->text() == QStringLiteral("B区01-001"))
            radio->setChecked(true);
    }
    area->findChild<QPushButton *>(QStringLiteral("btn_delArea"))->click();
    QCOMPARE(ini(path()).value("StorageSort/Areas"), QStringLiteral("A"));
    QStringList shown;
    // The buttons are looked up afresh, because deleting rebuilds the table and pointers from
    // before are no longer valid. The old ones must be gone when click() returns, or their names
    // would show up here.
    for (QRadioButton *radio : area->findChildren<QRadioButton *>()) {
        shown << radio->text();
        QVERIFY(!radio->isChecked());
    }
    QCOMPARE(shown, (QStringList{"A区01-001", "A区01-002"}));
    QVERIFY(!shown.contains(QStringLiteral("B区01-001")));
}

// 500 locations: the section takes the page's visible height, not a box of three rows.
void TestStorageTable::manyLocationsGetTheHeight()
{
    QStringList names;
    // Gives 500 distinct names: 1 is A区01-001, 99 is A区01-099, 100 is A区02-000 and 500 is
    // A区06-000.
    for (int i = 1; i <= 500; ++i)
        names << QStringLiteral("A区%1-%2").arg(i / 100 + 1, 2, 10, QLatin1Char('0')).arg(i % 100, 3, 10, QLatin1Char('0'));
    QString error;
    // Added through the table class, so the order is stored as well; all names fall into area A.
    QVERIFY2(StorageTableFile(path()).add(names, &error), qPrintable(error));
    MySysSetting page;
    page.resize(1200, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QGroupBox *area = page.findChild<QGroupBox *>(QStringLiteral("gBox_Area"));
    auto *grid = area->findChild<QScrollArea *>();
    QVERIFY(grid);
    // Retried, because the layout may settle some time after the window is exposed. 600 is two
    // thirds of the page's 900 pixels.
    QTRY_VERIFY2(grid->height() >= 600, qPrintable(QString::number(grid->height())));
}

void TestStorageTable::pageAdd_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count"); // 0: the dialog is cancelled
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("areas"); // empty: the file keeps its bytes
    QTest::addColumn<QString>("listed");

    const QString same = QStringLiteral("错误|存在相同的仓位,仓位名最后一个 '-'符号后面只能为数字！");
    // Opening the page sorts the existing 005 and 001; the new run is then appended. A区02-001
    // still belongs to area A, as only the letter counts.
    QTest::newRow("run of 3 at the end of area A")
        << QStringList{"A区01-005", "A区01-001"} << "A区02-001" << 3 << QStringList() << "A"
        << "A区01-001, A区01-005, A区02-001, A区02-002, A区02-003";
    QTest::newRow("width kept") << QStringList() << "A区01-009" << 2 << QStringList() << "A" << "A区01-009, A区01-010";
    // "listed" covers the area of the new name, so 1号 is not expected in it.
    QTest::newRow("special stays last") << QStringList{"1号"} << "B区01-001" << 1 << QStringList() << "B, special"
                                        << "B区01-001";
    // A run of two without a number gives A区01-x twice, so the run clashes with itself and not
    // with the existing name.
    QTest::newRow("no digit") << QStringList{"A区01-001"} << "A区01-x" << 2 << QStringList{same} << "" << "";
    // 001 to 005 meets the existing 003. The whole run is refused: 001 and 002 are not written
    // either.
    QTest::newRow("run reaching an existing name")
        << QStringList{"A区01-003"} << "A区01-001" << 5 << QStringList{"错误|仓位 A区01-003 已存在！"} << "" << "";
    // A clash on the typed name itself has its own message, unlike a clash further along the run.
    QTest::newRow("the typed name exists") << QStringList{"A区01-001"} << "A区01-001" << 1
                                           << QStringList{"错误|存在相同名称!"} << "" << "";
    QTest::newRow("blank") << QStringList{"A区01-001"} << "   " << 1 << QStringList{"提示|请输入名称!"} << "" << "";
    QTest::newRow("leading space") << QStringList{"A区01-001"} << " A区01-001" << 1
                                   << QStringList{"错误|仓位名前后不能有空格！"} << "" << "";
    // The dash ends the \x01 escape. A hex digit in its place would be read as part of the escape.
    QTest::newRow("control character") << QStringList{"A区01-001"} << "A区01\x01-002" << 1
                                       << QStringList{"错误|仓位名不能含有控制字符！"} << "" << "";
    QTest::newRow("cancelled") << QStringList{"A区01-001"} << "A区01-002" << 0 << QStringList() << "" << "";
}

void TestStorageTable::pageAdd()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(QStringList, boxes);
    QFETCH(QString, areas);
    QFETCH(QString, listed);

    // Without existing names no file is written, so the page also gets opened with none there.
    if (!existing.isEmpty())
        velmor::test::writeFile(path(), locations(existing));
    MySysSetting page;
    page.resize(1200, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Taken after the page has opened, since opening it adds the initial order to the file. Read
    // earlier, the bytes would differ even when nothing is added.
    const QByteArray before = velmor::test::readFile(path());
    QGroupBox *area = page.findChild<QGroupBox *>(QStringLiteral("gBox_Area"));

    BoxCollector collector;
    QString suggested;
    QStringList offered;
    // Runs while the click on btn_newArea below is still in progress. The captures by reference
    // work because that click returns after the dialog has closed, with all locals still alive.
    whenModalShows<AddConfigName>([&](AddConfigName *dialog) {
        suggested = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_ConfigName"))->text();
        offered = dialog->existingNames;
        if (count == 0) {
            dialog->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
            return;
        }
        dialog->findChild<QComboBox *>(QStringLiteral("combo_storeCount"))->setCurrentText(QString::number(count));
        dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_ConfigName"))->setText(name);
        dialog->findChild<QPushButton *>(QStringLiteral("btnSubmit"))->click();
        // Refused inside the dialog: the operator gives up.
        if (dialog->isVisible())
            dialog->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    });
    area->findChild<QPushButton *>(QStringLiteral("btn_newArea"))->click();
    // The suggestion is the same in each data row, even where A区01-001 is already taken.
    QCOMPARE(suggested, QStringLiteral("A区01-001"));
    // The dialog gets the names in the order of their groups, not in sorted order: 005 comes
    // before 001 in the first row.
    QCOMPARE(offered, existing);
    QCOMPARE(collector.texts(), boxes);
    if (areas.isEmpty()) {
        QCOMPARE(velmor::test::readFile(path()), before);
        return;
    }
    const QMap<QString, QString> file = ini(path());
    QCOMPARE(file.value(QStringLiteral("StorageSort/Areas")), areas);
    // The expected names come from storageLocationRun(), which runs() checks against fixed lists.
    const QStringList added = storageLocationRun(name, count);
    QCOMPARE(file.value(QStringLiteral("StorageSort/SortOrder_") + storageAreaKey(name)), listed);
    // Each new name in a new group of its own, in use, and on the grid.
    for (int i = 0; i < added.size(); ++i) {
        // New groups follow on from the existing ones: with two present, a run of three takes
        // StorageArea3 to StorageArea5.
        const QString group = QStringLiteral("StorageArea%1").arg(existing.size() + 1 + i);
        QCOMPARE(file.value(group + QStringLiteral("/storageName")), added.at(i));
        QCOMPARE(file.value(group + QStringLiteral("/status")), QStringLiteral("true"));
        QVERIFY(shownNames(area).contains(added.at(i)));
    }
}

void TestStorageTable::narrowSection()
{
    velmor::test::writeFile(path(), locations({"A区01-001", "A区01-002", "A区01-003", "B区01-001"}));
    MySysSetting page;
    page.resize(1200, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QGroupBox *area = page.findChild<QGroupBox *>(QStringLiteral("gBox_Area"));
    // Looks the grid up on each call, because a rebuild may replace it. Anything other than
    // exactly one grid gives an empty list, which lets the retry below go on instead of reading a
    // half-built layout. Points are (column, row).
    const auto positions = [area] {
        QList<QPoint> out;
        const QList<QGridLayout *> grids = area->findChildren<QGridLayout *>();
        if (grids.size() != 1)
            return out;
        for (int i = 0; i < grids.first()->count(); ++i) {
            int row, column, rowSpan, columnSpan;
            grids.first()->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            out << QPoint(column, row);
        }
        return out;
    };
    // Wide: the areas side by side in columns, each area on a new row.
    QVERIFY(area->width() >= 600);
    QCOMPARE(positions(), (QList<QPoint>{{0, 0}, {1, 0}, {2, 0}, {0, 1}}));
    // Under 200 pixels: one per row.
    area->setFixedWidth(150);
    // The new arrangement need not be there when resize() returns, hence the retry.
    page.resize(600, 800);
    QTRY_COMPARE(positions(), (QList<QPoint>{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
}

void TestStorageTable::failedWriteIsShown()
{
    // A file where the folder should be: nothing can be written there.
    velmor::test::writeFile(m_dir->filePath(QStringLiteral("blocker")), "x");
    const QString unwritable = m_dir->filePath(QStringLiteral("blocker/UserConfig.ini"));
    // Overrides the path set by init(), before the page is created.
    CommonConfig::instance()->setUserCfgPath(unwritable);
    MySysSetting page;
    page.resize(1200, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    BoxCollector collector;
    // Submits the suggested name as it stands, so the dialog has no reason to refuse it and the
    // failure comes from saving.
    whenModalShows<AddConfigName>(
        [](AddConfigName *dialog) { dialog->findChild<QPushButton *>(QStringLiteral("btnSubmit"))->click(); });
    page.findChild<QPushButton *>(QStringLiteral("btn_newArea"))->click();
    QCOMPARE(collector.seen.size(), 1);
    QCOMPARE(collector.seen.first().title, QStringLiteral("错误"));
    // Only the start is compared; the reason after the colon is left open and appears in the
    // output if the check fails.
    QVERIFY2(collector.seen.first().text.startsWith(QStringLiteral("设置未能保存到 %1：").arg(unwritable)),
             qPrintable(collector.seen.first().text));
    // A location that could not be saved must not appear on the grid.
    QVERIFY(shownNames(&page).isEmpty());
}

void TestStorageTable::killedRunIsWholeOrAbsent()
{
    // The kill comes at a random moment, so several rounds raise the chance of hitting a write.
    // Each round starts without a file.
    for (int round = 0; round < 4; ++round) {
        QFile::remove(path());
        QProcess writer;
        writer.start(QStringLiteral(VELMOR_STATION_HELPER), {QStringLiteral("storage-runs"), path()});
        QVERIFY(writer.waitForStarted());
        // Killed after a random number of reported runs, in the middle of the next one.
        const QByteArray out = velmor::test::killAfterLines(writer, QRandomGenerator::global()->bounded(1, 6));
        QCOMPARE(writer.state(), QProcess::NotRunning);
        // Proves that the helper was killed. Had it finished normally, the checks below would say
        // nothing about an interrupted write.
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        int done = 0;
        for (const QByteArray &line : out.split('\n')) {
            // "done " is five characters long, so mid(5) is the run number: "done 3" gives 3. The
            // highest number reported is kept.
            if (line.startsWith("done "))
                done = qMax(done, line.mid(5).toInt());
        }

        const QMap<QString, QString> file = ini(path());
        // At least one run was reported as done, so an empty result cannot be a file that was not
        // written yet.
        QVERIFY2(!file.isEmpty(), "the file does not parse");
        QMap<QString, int> perRun;
        QSet<QString> names;
        for (auto it = file.cbegin(); it != file.cend(); ++it) {
            if (it.key().endsWith(QStringLiteral("/storageName"))) {
                names.insert(it.value());
                // Counts names by the part before the first dash, which identifies the run, such
                // as A区3.
                ++perRun[it.value().section(QLatin1Char('-'), 0, 0)];
            }
        }
        // A run has 20 names. The one that was interrupted may be missing altogether or be there
        // in full, but not in part.
        for (auto it = perRun.cbegin(); it != perRun.cend(); ++it)
            QVERIFY2(it.value() == 20, qPrintable(it.key()));
        // What was reported as done must be in the file. A further run may be there too, if the
        // kill came after its write but before its report.
        for (int n = 1; n <= done; ++n)
            QVERIFY(perRun.contains(QStringLiteral("A区%1").arg(n)));
        // Every listed name has its group.
        const QStringList listed = file.value(QStringLiteral("StorageSort/SortOrder_A")).split(QStringLiteral(", "));
        // Comparing sets checks both directions: no listed name without a group, and no group
        // missing from the list.
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()), names);
    }
}

QTEST_MAIN(TestStorageTable)
#include "tst_storagetable.moc"
