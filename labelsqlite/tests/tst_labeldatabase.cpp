/*
 * Runs label jobs through a cSqlOperator and checks what ends up in the database file, mostly by
 * reading the file back by its path instead of through the operator. Job holds a job's column
 * lists and rows and replays them in the order the operator needs: drop, column lists, create,
 * inserts, commit. The cases share the operator in m_op, and with it one file, so a case starts
 * from whatever the last job left there and runs its own job first. The data-driven cases compare
 * names, declared types and stored values with literal text, so a change of schema or formatting
 * shows up here.
 */
#include "cSqlOperator.h"

#include "Sqlite3Tool.h"
#include "LogCapture.h"
#include "TempHome.h"
#include "common/BaseFolder.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTest>
#include <QRegularExpression>

#include <memory>
#include <typeinfo>

namespace {

// Takes the path of the file and not the operator, so a check does not depend on the connection or
// the models it is checking.
QList<QStringList> sqlite(const QString &database, const QString &sql)
{
    return velmor::test::sqlite3Rows(database, sql);
}

// "name|declared type" of every column of `table`, in order.
QStringList columnsOf(const QString &database, const QString &table)
{
    QStringList out;
    for (const QStringList &row : sqlite(database, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
        out << row.value(1) + QLatin1Char('|') + row.value(2)
                   + (row.value(5) == QLatin1String("1") ? QStringLiteral(" PRIMARY KEY") : QString());
    return out;
}

// The fixed columns from the fixture, "name|declared type".
QStringList fixedColumns(const QString &table)
{
    // A line reads table, bar, name, bar, type; '#' starts a remark. Cutting at the first bar only
    // keeps the rest in the form columnsOf() builds, so "Panel|x|VARCHAR(64)" becomes
    // "x|VARCHAR(64)" and the two lists can be compared directly.
    QFile f(QStringLiteral(VELMOR_TEST_DATA_DIR "/columns.txt"));
    f.open(QIODevice::ReadOnly);
    QStringList out;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1Char('#')) && line.section(QLatin1Char('|'), 0, 0) == table)
            out << line.section(QLatin1Char('|'), 1);
    }
    return out;
}

// The expected form of supplied columns, to be appended to fixedColumns() or used alone. The cases
// pass width 32 for the four fixed tables and 64 for the open ones.
QStringList varchar(const QStringList &names, int width)
{
    QStringList out;
    for (const QString &n : names)
        out << n + QStringLiteral("|VARCHAR(%1)").arg(width);
    return out;
}

// The least a panel row needs here. Pages must differ within a job: a repeated one breaks a UNIQUE
// rule of the table and stops the job, as repeatedPageIndex() shows.
sLabelDesign panel(int page, const QString &id)
{
    sLabelDesign row;
    row.pageIndex_标签页索引 = page;
    row.panelID_板件ID = id;
    return row;
}

// One label job as the label API runs it: drop, column lists, create, rows in a transaction.
struct Job
{
    // A list left empty means no extra columns for the panel, package, package panel and metal
    // tables, but no table at all for the door, table and line ones.
    QStringList panelColumns, packageColumns, packagePanelColumns, packageMetalColumns;
    QStringList doorColumns, tableColumns, lineColumns;
    QList<sLabelDesign> panels;
    QList<sPackageLabelDesign> packages;
    QList<sPackagePanelLabelDesign> packagePanels;
    QList<sPackageMetalLabelDesign> metals;
    QList<sPackageSlidingDoorLabelDesign> doors;
    QList<sPackageTableExLabelDesign> tables;
    QList<sPackageBaseLineLabelDesign> lines;

    // Being const, the same Job can be run again, which cases use to rebuild the tables over
    // existing ones. The answers of the setup calls are not looked at; a failure shows in the
    // returned count or in jobError().
    int run(cSqlOperator &op) const
    {
        op.dropDatabase();
        op.initPanelLabelDesign(panelColumns);
        op.initPackageLabelDesign(packageColumns);
        op.initPackagePanelLabelDesign(packagePanelColumns);
        op.initPackageMetalLabelDesign(packageMetalColumns);
        op.initPackageSlidingDoorLabelDesign(doorColumns);
        op.initPackageTableExLabelDesign(tableColumns);
        op.initPackageBaseLineLabelDesign(lineColumns);
        op.creatDatabse();
        op.transaction();
        // An insert answers a bool, which adds 1 for a row taken and 0 for one refused.
        int stored = 0;
        for (const auto &r : panels)
            stored += op.insertPanelLabelDesign(&r);
        for (const auto &r : packages)
            stored += op.insertPackageLabelDesign(&r);
        for (const auto &r : packagePanels)
            stored += op.insertPackagePanelLabelDesign(&r);
        for (const auto &r : metals)
            stored += op.insertPackageMetalLabelDesign(&r);
        for (const auto &r : doors)
            stored += op.insertPackageSlidingDoorLabelDesign(&r);
        for (const auto &r : tables)
            stored += op.insertPackageTableExLabelDesign(&r);
        for (const auto &r : lines)
            stored += op.insertPackageBaseLineLabelDesign(&r);
        op.commit();
        // Counts rows the inserts accepted, not rows kept: when commit() gives the job up, those
        // accepted before the failure are still in this number.
        return stored;
    }
};

} // namespace

// Qt Test runs the slots in the order declared, calls init() before each case and again before
// each data row, and calls cleanupTestCase() once at the end. A _data slot runs once, ahead of its
// rows.
class TestLabelDatabase : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();

    void ownLinkerName();
    void singleInstance();
    void schema();
    void values_data();
    void values();
    void repeatedPageIndex();
    void suppliedNames_data();
    void suppliedNames();
    void constructionMakesFixedTables();
    void pageIndex_data();
    void pageIndex();
    void queryModels();
    void nextJobAfterModels();
    void neverTheDefaultConnection();
    void unwritableBaseFolder();

private:
    // Needs a live m_op, so a case that resets the operator must make a new one before asking for
    // the path.
    QString database() const { return m_op->getDatabaseFilePath(); }

    std::unique_ptr<cSqlOperator> m_op;
    bool m_valuesStored = false; // the rows of values() are stored once for all its cases
};

void TestLabelDatabase::init()
{
    // Every case runs its own job; one operator serves them all unless a case replaces it.
    if (!m_op)
        m_op = std::make_unique<cSqlOperator>();
    // A failure here makes Qt Test skip the case about to run, so no case works on a closed
    // database by mistake.
    QVERIFY(m_op->getDatabase()->isOpen());
}

void TestLabelDatabase::cleanupTestCase()
{
    m_op.reset();
}

// The name from typeid carries the enclosing namespaces, mangled or readable depending on the
// compiler, so finding LabelSqlite in it shows that the inline namespace is part of the type's
// identity.
void TestLabelDatabase::ownLinkerName()
{
    // Velmor.Core has a class of the same name; this one must not share its linker name.
    QVERIFY(QByteArray(typeid(cSqlOperator).name()).contains("LabelSqlite"));
}

void TestLabelDatabase::singleInstance()
{
    // This operator is a second one beside m_op; both must answer the same file path.
    cSqlOperator *first = cSqlOperator::getInstance();
    QVERIFY(first);
    QCOMPARE(cSqlOperator::getInstance(), first);
    QCOMPARE(cSqlOperator::m_pSqlOperator, first);
    QCOMPARE(first->getDatabaseFilePath(), m_op->getDatabaseFilePath());
}

void TestLabelDatabase::schema()
{
    // The line columns are left empty on purpose, for the check on Package_BaseLine below. No rows
    // are given either, as only the structure matters here.
    Job job;
    job.panelColumns = QStringList{QStringLiteral("柜体颜色"), QStringLiteral("zeta"), QStringLiteral("alpha")};
    job.packageColumns = QStringList{QStringLiteral("物流单号")};
    job.packagePanelColumns = QStringList{QStringLiteral("EdgeGroup"), QStringLiteral("封边")};
    job.packageMetalColumns = QStringList{QStringLiteral("Unit")};
    job.doorColumns = QStringList{QStringLiteral("Name"), QStringLiteral("门型"), QStringLiteral("Height")};
    job.tableColumns = QStringList{QStringLiteral("Size")};
    job.run(*m_op);

    const QStringList panelCols = columnsOf(database(), QStringLiteral("Panel"));
    // Guards the fixture itself: if it were unreadable or cut short, the comparisons below would
    // be made against too short a list.
    QCOMPARE(fixedColumns(QStringLiteral("Panel")).size(), 123);
    // Supplied columns follow the fixed ones in the order given; "zeta" before "alpha" would
    // expose any sorting.
    QCOMPARE(panelCols, fixedColumns(QStringLiteral("Panel")) + varchar(job.panelColumns, 32));
    // In this column SQLite takes the name to end at the underscore and the Chinese part to belong
    // to the declared type. Queries must therefore use cabinetCraftMark_ alone, as values_data()
    // does.
    QCOMPARE(panelCols.at(61), QStringLiteral("cabinetCraftMark_|柜体备注 VARCHAR(64)"));
    QCOMPARE(columnsOf(database(), QStringLiteral("Package")),
             fixedColumns(QStringLiteral("Package")) + varchar(job.packageColumns, 32));
    QCOMPARE(columnsOf(database(), QStringLiteral("Package_Panel")),
             fixedColumns(QStringLiteral("Package_Panel")) + varchar(job.packagePanelColumns, 32));
    QCOMPARE(columnsOf(database(), QStringLiteral("Package_Metal")),
             fixedColumns(QStringLiteral("Package_Metal")) + varchar(job.packageMetalColumns, 32));
    // The open tables have no fixed columns, so the supplied list is the whole table.
    QCOMPARE(columnsOf(database(), QStringLiteral("Package_SlidingDoor")), varchar(job.doorColumns, 64));
    QCOMPARE(columnsOf(database(), QStringLiteral("Package_Table")), varchar(job.tableColumns, 64));
    // An open table without columns does not exist for the job.
    job.run(*m_op);
    QVERIFY(sqlite(database(), QStringLiteral("select name from sqlite_master where name = 'Package_BaseLine'")).isEmpty());

    // Without extra columns "Panel" has exactly its fixed ones.
    Job plain;
    plain.panels << panel(0, QStringLiteral("P0"));
    // The open tables without columns are left out without an error.
    velmor::test::capturedLog().clear();
    // The log is emptied before capture starts, so that lines from earlier jobs cannot be taken
    // for errors of this one.
    velmor::test::startLogCapture();
    const int stored = plain.run(*m_op);
    velmor::test::stopLogCapture();
    QCOMPARE(stored, 1);
    QCOMPARE(velmor::test::capturedLog().filter(QStringLiteral("sql error")), QStringList());
    // Neither table was given columns in this job. The open one is absent for that reason, while
    // the fixed one exists with its own columns.
    QVERIFY(!m_op->hasTable(QStringLiteral("Package_BaseLine")));
    QVERIFY(m_op->hasTable(QStringLiteral("Package_Metal")));
    QCOMPARE(columnsOf(database(), QStringLiteral("Panel")), fixedColumns(QStringLiteral("Panel")));
}

void TestLabelDatabase::values_data()
{
    // Makes the first row of values() store the job, since the file still holds what an earlier
    // case left.
    m_valuesStored = false;
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected"); // typeof:quote of the stored value

    // The part before the colon is SQLite's storage class, so a number stored as text fails even
    // when its digits are right.
    QTest::newRow("length 2440.0 is the number 2440") << "Panel" << "length_长度" << "real:2440.0";
    // Numbers are cut to six significant digits before they are stored: 1234.5678 becomes 1234.57.
    QTest::newRow("width keeps six digits") << "Panel" << "width_宽度" << "real:1234.57";
    // 12345678.9 in six digits is 1.23457e+07, which the REAL column reads back as 12345700.0.
    QTest::newRow("large thickness in exponent form") << "Panel" << "thickness_厚度" << "real:12345700.0";
    QTest::newRow("rotation") << "Panel" << "RotateAngle_旋转角度" << "real:90.0";
    // The unsealed sizes are doubles in the row too, but land in text columns with the same six
    // digits; 600.0 becomes '600' with no decimal point.
    QTest::newRow("unsealed length as text") << "Panel" << "actualLength_未封边长" << "text:'1234.57'";
    QTest::newRow("unsealed width 600 as text") << "Panel" << "actualWidth_未封边宽" << "text:'600'";
    QTest::newRow("edge as text") << "Panel" << "edgeLeft_左封边值" << "text:'0.5'";
    QTest::newRow("cutting order as text") << "Panel" << "machingNo_板件开料顺序" << "text:'17'";
    QTest::newRow("page index integer") << "Panel" << "pageIndex_标签页索引" << "integer:3";
    // Panel text has its double quotes turned into &quot;, in fixed and extra columns alike. The
    // package and sliding door rows below expect theirs unchanged.
    QTest::newRow("quote in panel name") << "Panel" << "panelName_板件名称" << "text:'左侧板 &quot;A&quot;'";
    QTest::newRow("quote in panel extra") << "Panel" << "柜体颜色" << "text:'&quot;白&quot;'";
    // A column that is in the job's list but has no value in the row is stored as empty text, not
    // as NULL.
    QTest::newRow("absent panel extra is empty") << "Panel" << "缺省" << "text:''";
    QTest::newRow("unset panel text is empty") << "Panel" << "designer_设计师" << "text:''";
    // The value comes from the field cabinetPanelNo_柜体编号, whose name differs from that of this
    // column.
    QTest::newRow("columns 14 and 61 share a field") << "Panel" << "cabinetPanelNo_柜体板序号" << "text:'C-7'";
    QTest::newRow("qr code column") << "Panel" << "panelID_二维码" << "text:'QR-P3'";
    QTest::newRow("column 62") << "Panel" << "cabinetCraftMark_" << "text:'craft'";
    // The doubled apostrophes come from quote(), which writes the value as an SQL literal; the
    // stored text is O'Brien's.
    QTest::newRow("package apostrophe unchanged") << "Package" << "remarks_备注" << "text:'O''Brien''s'";
    QTest::newRow("package quote unchanged") << "Package" << "cabinetName_柜体名称" << "text:'\"Tall\"'";
    QTest::newRow("package page index") << "Package" << "pageIndex_标签页索引" << "integer:5";
    QTest::newRow("absent package extra is empty") << "Package" << "物流单号" << "text:''";
    // The row's packageId goes to the id_ column and its own id to panelId_, so swapping the two
    // would show in this pair of cases.
    QTest::newRow("package panel's package id") << "Package_Panel" << "id_包ID" << "text:'PK1'";
    QTest::newRow("package panel's own id") << "Package_Panel" << "panelId_板件ID" << "text:'P3'";
    QTest::newRow("package panel count as text") << "Package_Panel" << "count_数量" << "text:'2'";
    QTest::newRow("package panel extra") << "Package_Panel" << "封边" << "text:'4边'";
    QTest::newRow("metal quantity as text") << "Package_Metal" << "count_数量" << "text:'12'";
    QTest::newRow("metal package id") << "Package_Metal" << "id_包ID" << "text:'PK1'";
    QTest::newRow("sliding door field") << "Package_SlidingDoor" << "门型" << "text:'平开\"门'";
    QTest::newRow("absent sliding door field") << "Package_SlidingDoor" << "Height" << "text:''";
}

void TestLabelDatabase::values()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, expected);

    // Built anew for each data row but run only for the first one; the later rows just read
    // another column of the same file.
    Job job;
    job.panelColumns = QStringList{QStringLiteral("柜体颜色"), QStringLiteral("缺省")};
    job.packageColumns = QStringList{QStringLiteral("物流单号")};
    job.packagePanelColumns = QStringList{QStringLiteral("封边")};
    job.doorColumns = QStringList{QStringLiteral("门型"), QStringLiteral("Height")};
    job.tableColumns = QStringList{QStringLiteral("Size")};
    job.lineColumns = QStringList{QStringLiteral("Size")};

    sLabelDesign p = panel(3, QStringLiteral("P3"));
    p.length_长度 = 2440.0;
    p.width_宽度 = 1234.5678;
    p.thickness_厚度 = 12345678.9;
    p.RotateAngle_旋转角度 = 90;
    p.actualLength_未封边长 = 1234.5678;
    p.actualWidth_未封边宽 = 600.0;
    p.edgeLeft_左封边值 = 0.5;
    p.machingNo_板件开料顺序 = 17;
    p.panelName_板件名称 = QStringLiteral("左侧板 \"A\"");
    p.cabinetPanelNo_柜体编号 = QStringLiteral("C-7");
    p.panelID_二维码 = QStringLiteral("QR-P3");
    p.cabinetCraftMark_ = QStringLiteral("craft");
    p.extraFields.insert(QStringLiteral("柜体颜色"), QStringLiteral("\"白\""));
    job.panels << p;

    sPackageLabelDesign pkg;
    pkg.index = 5;
    pkg.id = QStringLiteral("PK1");
    pkg.remarks = QStringLiteral("O'Brien's");
    pkg.cabinetName = QStringLiteral("\"Tall\"");
    job.packages << pkg;

    sPackagePanelLabelDesign pp;
    pp.id = QStringLiteral("P3");
    pp.packageId = QStringLiteral("PK1");
    pp.count = 2;
    pp.extraFields.insert(QStringLiteral("封边"), QStringLiteral("4边"));
    job.packagePanels << pp;

    sPackageMetalLabelDesign metal;
    metal.packageId = QStringLiteral("PK1");
    metal.num = 12;
    job.metals << metal;

    sPackageSlidingDoorLabelDesign door;
    door.fields.insert(QStringLiteral("门型"), QStringLiteral("平开\"门"));
    job.doors << door;
    // The outer braces make the struct, the middle ones its field map and the inner ones a single
    // name and value.
    job.tables << sPackageTableExLabelDesign{{{QStringLiteral("Size"), QStringLiteral("1")}}};
    job.lines << sPackageBaseLineLabelDesign{{{QStringLiteral("Size"), QStringLiteral("2")}}};

    if (!m_valuesStored) {
        // One row for each of the seven tables.
        QCOMPARE(job.run(*m_op), 7);
        // Reached only when the comparison above holds, because QCOMPARE returns from the case on
        // failure; the next data row would then run the job again.
        m_valuesStored = true;
    }
    // Both arguments are filled in by one arg() call, so a percent sign inside a name would not be
    // expanded a second time. The quotes let a name hold any characters that are not quotes
    // themselves.
    const QList<QStringList> rows = sqlite(
        database(), QStringLiteral("select typeof(\"%1\") || ':' || quote(\"%1\") from \"%2\"").arg(column, table));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(0), expected);
}

// A job stops at its first failed statement and is given up whole: the file keeps the
// last job made, never part of this one.
void TestLabelDatabase::repeatedPageIndex()
{
    // Puts a known good job in the file, so that the failed one has something to leave untouched.
    Job made;
    made.panels << panel(1, QStringLiteral("Z"));
    QCOMPARE(made.run(*m_op), 1);

    Job job;
    // A is accepted, B repeats page 1 and fails, and C has a free page but comes after the failure
    // and does nothing. The count is therefore 1.
    job.panels << panel(1, QStringLiteral("A")) << panel(1, QStringLiteral("B")) << panel(2, QStringLiteral("C"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^sql error: INSERT INTO \"Panel\" .*UNIQUE")));
    QCOMPARE(job.run(*m_op), 1);
    QVERIFY2(m_op->jobError().contains(QStringLiteral("UNIQUE")), qPrintable(m_op->jobError()));
    // Not even A is in the file, though its insert succeeded: the drop and the new rows were given
    // up together.
    QCOMPARE(sqlite(database(), QStringLiteral("select panelID_板件ID from Panel order by 1")),
             (QList<QStringList>{{"Z"}}));
    // The failure does not outlast its job: the next one starts with an empty error and stores its
    // row.
    QCOMPARE(made.run(*m_op), 1);
    QVERIFY(m_op->jobError().isEmpty());
}

void TestLabelDatabase::suppliedNames_data()
{
    QTest::addColumn<QStringList>("supplied");
    QTest::addColumn<QStringList>("panelKept");
    QTest::addColumn<QStringList>("doorKept");

    QTest::newRow("quote in a name") << QStringList{"a\"b", "c\"\"d"} << QStringList{"a\"b", "c\"\"d"}
                                     << QStringList{"a\"b", "c\"\"d"};
    QTest::newRow("empty name") << QStringList{"x", "", "y"} << QStringList{"x", "y"} << QStringList{"x", "y"};
    // Names are compared without regard to case, so the first two clash with fixed columns of
    // Panel. The sliding door table has no fixed columns and keeps all three.
    QTest::newRow("fixed column in other case") << QStringList{"LENGTH_长度", "PanelName_板件名称", "w"}
                                                << QStringList{"w"}
                                                << QStringList{"LENGTH_长度", "PanelName_板件名称", "w"};
    // Of names that differ only in case the first one stays: "Color" is kept and "color" dropped.
    QTest::newRow("repeated supplied name") << QStringList{"Color", "color", "颜色", "颜色"}
                                            << QStringList{"Color", "颜色"} << QStringList{"Color", "颜色"};
    // Must end up as one oddly named column. Its text would close the column list and drop Package
    // if the quote in it were not escaped.
    QTest::newRow("statement text as a name") << QStringList{"x\" VARCHAR(1)); DROP TABLE Package; --"}
                                              << QStringList{"x\" VARCHAR(1)); DROP TABLE Package; --"}
                                              << QStringList{"x\" VARCHAR(1)); DROP TABLE Package; --"};
}

void TestLabelDatabase::suppliedNames()
{
    QFETCH(QStringList, supplied);
    QFETCH(QStringList, panelKept);
    QFETCH(QStringList, doorKept);

    Job job;
    job.panelColumns = supplied;
    job.doorColumns = supplied;
    sLabelDesign p = panel(0, QStringLiteral("P"));
    sPackageSlidingDoorLabelDesign door;
    // Values are given for the unusable names too, to show that they are passed over without
    // shifting the values of the columns that stay.
    for (const QString &name : supplied) {
        p.extraFields.insert(name, QStringLiteral("v:") + name);
        door.fields.insert(name, QStringLiteral("v:") + name);
    }
    job.panels << p;
    job.doors << door;
    // This row is what a dropped Package table would lose; the count further down looks for it.
    job.packages << sPackageLabelDesign{};
    // Each unusable name is left out with a log line.
    const int leftOut = 2 * supplied.size() - panelKept.size() - doorKept.size();
    // An expected message that never comes fails the case, so one is announced per dropped name.
    // For the fixed columns in other case that is 2 * 3 - 1 - 3 = 2, both from Panel.
    for (int i = 0; i < leftOut; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("left out")));

    QCOMPARE(job.run(*m_op), 3);
    QCOMPARE(columnsOf(database(), QStringLiteral("Panel")),
             fixedColumns(QStringLiteral("Panel")) + varchar(panelKept, 32));
    QCOMPARE(columnsOf(database(), QStringLiteral("Package_SlidingDoor")), varchar(doorKept, 64));
    QCOMPARE(sqlite(database(), QStringLiteral("select count(*) from Package")), (QList<QStringList>{{"1"}}));
    const QStringList doorRow = sqlite(database(), QStringLiteral("select * from Package_SlidingDoor")).value(0);
    QStringList expected;
    for (const QString &name : doorKept)
        expected << QStringLiteral("v:") + name;
    // Compares values in column order, so a value stored under a neighbouring name would show.
    QCOMPARE(doorRow, expected);
}

void TestLabelDatabase::constructionMakesFixedTables()
{
    // Leaves an extra column and an open table in the file, which the next operator has to clear
    // away.
    Job job;
    job.panelColumns = QStringList{QStringLiteral("extra")};
    job.doorColumns = QStringList{QStringLiteral("x")};
    job.run(*m_op);
    // The new operator is built before the old one is destroyed, so for a moment two are open on
    // the same file.
    m_op = std::make_unique<cSqlOperator>();
    const QList<QStringList> tables = sqlite(database(), QStringLiteral("select name from sqlite_master order by name"));
    // sqlite_master lists indexes as well as tables, so this also says that no index was left or
    // made.
    QCOMPARE(tables, (QList<QStringList>{{"Package"}, {"Package_Metal"}, {"Package_Panel"}, {"Panel"}}));
    QCOMPARE(columnsOf(database(), QStringLiteral("Package_Metal")), fixedColumns(QStringLiteral("Package_Metal")));
}

void TestLabelDatabase::pageIndex_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("index");

    QTest::newRow("panel found") << "P-22" << "Panel" << true << 22;
    // A search that finds nothing sets the index to -1; it does not leave the caller's value.
    QTest::newRow("panel missing") << "nobody" << "Panel" << false << -1;
    QTest::newRow("panel key with apostrophe") << "P'1" << "Panel" << true << 7;
    QTest::newRow("empty key counts panels") << "" << "Panel" << true << 3;
    QTest::newRow("package found") << "PK-9" << "Package" << true << 4;
    QTest::newRow("empty key counts packages") << "" << "Package" << true << 1;
    // Only Panel and Package can be searched by id, so a key with another table is answered as not
    // found.
    QTest::newRow("key on metal table") << "PK-9" << "Package_Metal" << false << -1;
    // A failed count still answers true and leaves the index alone, so true by itself does not
    // mean that a count was read.
    QTest::newRow("count of a missing table keeps the index") << "" << "Nothing" << true << 99;
    QTest::newRow("table name is not statement text") << "" << "Panel; DROP TABLE Package" << true << 99;
}

void TestLabelDatabase::pageIndex()
{
    QFETCH(QString, key);
    QFETCH(QString, table);
    QFETCH(bool, result);
    QFETCH(int, index);

    Job job;
    job.panels << panel(5, QStringLiteral("P-5")) << panel(22, QStringLiteral("P-22"))
               << panel(7, QStringLiteral("P'1"));
    sPackageLabelDesign pkg;
    pkg.index = 4;
    pkg.id = QStringLiteral("PK-9");
    job.packages << pkg;
    job.run(*m_op);

    if (table.startsWith(QLatin1String("Nothing")) || table.contains(QLatin1Char(';')))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^sql error: select count")));
    // 99 is neither a page nor a count in this job, so it tells an untouched index from one that
    // was set.
    int page = 99;
    QCOMPARE(m_op->getPageIndex(key, page, table), result);
    QCOMPARE(page, index);
    QCOMPARE(m_op->getPanelCounts(), 3);
    // Package still has its row after each case, including the one whose table name carries a DROP
    // TABLE.
    QCOMPARE(sqlite(database(), QStringLiteral("select count(*) from Package")), (QList<QStringList>{{"1"}}));
}

void TestLabelDatabase::queryModels()
{
    Job job;
    job.panels << panel(0, QStringLiteral("A"));
    job.run(*m_op);

    const QString all = QStringLiteral("select * from Panel");
    QSqlQueryModel *first = m_op->getSqlQueryModel(all);
    QVERIFY(first);
    QCOMPARE(first->rowCount(), 1);
    // The operator owns its models, so callers must not delete them or use them after the operator
    // is gone.
    QCOMPARE(first->parent(), m_op.get());

    job.panels << panel(1, QStringLiteral("B")) << panel(2, QStringLiteral("C"));
    job.run(*m_op);
    QSqlQueryModel *second = m_op->getSqlQueryModel(all);
    // The model made before the second job is handed back with that job's three rows: it is kept
    // by its text and run again.
    QCOMPARE(second, first);
    QCOMPARE(second->rowCount(), 3);
    QCOMPARE(second->columnCount(), 123);

    QSqlQueryModel *other = m_op->getSqlQueryModel(QStringLiteral("select * from Package"));
    QVERIFY(other);
    QVERIFY(other != first);
}

void TestLabelDatabase::nextJobAfterModels()
{
    // The report engine reads the tables through the models between jobs; the next
    // job must still be able to drop and fill them.
    Job job;
    // For SQLite, QSqlQueryModel fetches rows in blocks of 255. With 600 rows a model that stopped
    // after the first block would report too few and leave its SELECT open, which can keep the
    // next job from dropping the table.
    for (int i = 0; i < 600; ++i)
        job.panels << panel(i, QStringLiteral("P%1").arg(i));
    QCOMPARE(job.run(*m_op), 600);
    QCOMPARE(m_op->getSqlQueryModel(QStringLiteral("select * from Panel"))->rowCount(), 600);
    // One row fewer, so the last count cannot be met by the rows of the first job.
    job.panels.removeLast();
    QCOMPARE(job.run(*m_op), 599);
    QCOMPARE(m_op->getPanelCounts(), 599);
}

void TestLabelDatabase::neverTheDefaultConnection()
{
    // The operator is closed first so that its successor is made while a default connection
    // already exists.
    m_op.reset();
    const QString other = QDir(velmor::baseFolder()).filePath(QStringLiteral("other.db"));
    {
        // The inner block ends the life of this handle before removeDatabase() below; Qt warns
        // that a connection is still in use if a copy of it remains.
        QSqlDatabase def = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        def.setDatabaseName(other);
        QVERIFY(def.open());
        QSqlQuery(def).exec(QStringLiteral("CREATE TABLE orders(id)"));
        m_op = std::make_unique<cSqlOperator>();
        Job job;
        job.panels << panel(0, QStringLiteral("A"));
        QCOMPARE(job.run(*m_op), 1);
        QVERIFY(m_op->getDatabase()->connectionName() != QLatin1String(QSqlDatabase::defaultConnection));
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    // Only the table made by hand is there, so no label table went through the default connection.
    QCOMPARE(sqlite(other, QStringLiteral("select name from sqlite_master")), (QList<QStringList>{{"orders"}}));
    QCOMPARE(sqlite(database(), QStringLiteral("select count(*) from Panel")), (QList<QStringList>{{"1"}}));
}

void TestLabelDatabase::unwritableBaseFolder()
{
    // A base folder below a plain file can be neither created nor written, even by root.
    velmor::test::TempHome home;
    // The temporary QFile creates the file and closes it at once; only its presence as a plain
    // file matters.
    QVERIFY(QFile(home.file(QStringLiteral("plain"))).open(QIODevice::WriteOnly));
    struct HomeBack
    {
        // Read when homeBack is created, before the variable is changed. The destructor puts it
        // back even when a check below returns early.
        QByteArray previous = qgetenv("VELMOR_HOME");
        ~HomeBack() { qputenv("VELMOR_HOME", previous); }
    } homeBack;
    qputenv("VELMOR_HOME", QFile::encodeName(home.file(QStringLiteral("plain")) + QStringLiteral("/station")));

    // Both messages come from the constructor, so they have to be announced before op is made.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Error sqlite database open failed:")));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Error database connected failed")));
    cSqlOperator op;

    QVERIFY(!op.getDatabase()->isOpen());
    QMessageBox *box = nullptr;
    // The constructor has already returned while its box still exists, so the box does not hold up
    // the caller. The loop keeps the first message box it meets.
    for (QWidget *w : QApplication::topLevelWidgets())
        box = box ? box : qobject_cast<QMessageBox *>(w);
    QVERIFY(box);
    QVERIFY(box->text().endsWith(QStringLiteral("Velmor.Label.Database.db open failed!")));
    box->close();

    Job job;
    job.panelColumns = QStringList{QStringLiteral("x")};
    job.doorColumns = QStringList{QStringLiteral("y")};
    job.panels << panel(0, QStringLiteral("A"));
    job.packages << sPackageLabelDesign{};
    job.packagePanels << sPackagePanelLabelDesign{};
    job.metals << sPackageMetalLabelDesign{};
    job.doors << sPackageSlidingDoorLabelDesign{};
    job.tables << sPackageTableExLabelDesign{};
    job.lines << sPackageBaseLineLabelDesign{};
    // Each of the seven tables is offered one row and all are refused, without a crash on the
    // closed database.
    QCOMPARE(job.run(op), 0);
    QVERIFY(!op.insertPanelLabelDesign(nullptr));
    QVERIFY(!op.executeSql(QStringLiteral("select 1")));
    QVERIFY(!op.getSqlQueryModel(QStringLiteral("select * from Panel")));
    int page = 5;
    // With no open database even the row count answers false and leaves the index alone, unlike
    // the count of a missing table in pageIndex().
    QVERIFY(!op.getPageIndex(QString(), page, QStringLiteral("Panel")));
    QCOMPARE(page, 5);
    QCOMPARE(op.getPanelCounts(), 0);
    QVERIFY(!QFileInfo::exists(op.getDatabaseFilePath()));
}

// The case with the unwritable folder shows a QMessageBox, so the program needs a full
// QApplication.
QTEST_MAIN(TestLabelDatabase)
#include "tst_labeldatabase.moc"
