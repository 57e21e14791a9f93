// The local order database, checked with the sqlite3 command-line tool. Starts of the
// operator on a given folder run in a child process (the operator is a singleton).

#include "cSqlOperator.h"

#include "Cabinet.h"
#include "Metal.h"
#include "Panel.h"

#include "CipherDb.h"
#include "Sqlite3Tool.h"
#include "TempHome.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSqlQueryModel>
#include <QTest>
#include <QRegularExpression>

namespace {

// As the first argument, this makes main open the operator and report through the exit code
// instead of running the tests.
const char ChildFlag[] = "--open-torvik";

// Reads the file from outside the operator's connection, so a row seen here has been committed.
// The output ends with a line end, which callers cut off with trimmed() or chopped(1).
QByteArray sqlite(const QString &db, const QString &sql)
{
    return testsupport::sqlite3Output(db, sql);
}

// Goes through getInstance, so the operator is started in this process if it was not yet running.
// Tests on a folder of their own build the path by hand instead.
QString dbPath()
{
    return cSqlOperator::getInstance()->getDatabaseFilePath();
}

// Starts this program as a child that opens the operator in `home`; its exit code.
int openInChild(const QString &home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The folder travels under a name of its own; the child's main copies it to VELMOR_HOME before
    // it asks for the operator.
    env.insert(QStringLiteral("TORVIK_TEST_HOME"), home);
    // The child creates a QApplication, which needs a platform plugin; offscreen lets it run on a
    // machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ChildFlag)});
    // False after 30 seconds, for instance when the child sits in a modal box nobody can click,
    // and also when it could not be started. Both give -1, which differs from the 0 and 1 that
    // main returns in the child.
    if (!p.waitForFinished(30000)) {
        p.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while its
        // child still runs.
        p.waitForFinished();
        return -1;
    }
    return p.exitCode();
}

using namespace PRODENTITY;

// A cabinet with nearly every field set to a value of its own, so that two swapped columns show up
// in entityRows. The caller picks the order number, which keeps the rows of different tests apart
// in the shared database.
QSharedPointer<CCabinet> cabinet(const QString &orderNo)
{
    auto c = QSharedPointer<CCabinet>::create();
    c->set_OrderNo(orderNo);
    c->set_CabinetNo(QStringLiteral("C1"));
    c->set_CabinetType(QStringLiteral("地柜"));
    // Holds both kinds of quote, which would break a statement built by pasting values between
    // quotes.
    c->set_Name(QStringLiteral("O'Neil \"高柜\""));
    c->set_RoomName(QStringLiteral("厨房"));
    c->set_Id(QStringLiteral("7"));
    c->set_Uid(QStringLiteral("cab-uid"));
    c->set_PartNumber(QStringLiteral("PN-1"));
    // Expected back as 1234.57 in entityRows: numbers are stored with six significant digits.
    c->set_Width(1234.5678);
    c->set_Length(600);
    // Expected back as 0.123457. Together with the width this shows that significant digits are
    // counted, not decimal places: the width keeps two decimals, this one six.
    c->set_Height(0.1234567);
    c->set_Material(QStringLiteral("颗粒板"));
    // Pasted into an INSERT, this would close the value list and drop the table. It has to come
    // back as plain text.
    c->set_BasicMaterial(QStringLiteral("'); DROP TABLE torvik_cabinet; --"));
    return c;
}

// Carries no order number: the order number of its row in torvik_part has to come from the cabinet
// passed along with it.
QSharedPointer<CPanel> panel()
{
    auto p = QSharedPointer<CPanel>::create();
    p->set_CabinetPanelNo(QStringLiteral("3"));
    p->set_CabinetName(QStringLiteral("高柜"));
    p->set_ID(QStringLiteral("11"));
    p->set_Uid(QStringLiteral("panel-uid"));
    p->set_Category(QStringLiteral("侧板"));
    p->set_PartNumber(QStringLiteral("PN-11"));
    p->set_Name(QStringLiteral("左侧板"));
    p->set_Width(559.5);
    p->set_Length(2000);
    p->set_Thickness(18);
    // Six significant digits again: entityRows expects 1999.12.
    p->set_ActualLength(1999.123456);
    p->set_ActualWidth(558.5);
    p->set_Material(QStringLiteral("暖白"));
    p->set_BasicMaterial(QStringLiteral("颗粒板"));
    p->set_DoorDirection(QStringLiteral("左"));
    p->set_Grain(QStringLiteral("竖纹"));
    return p;
}

// Nothing is set for the size column of torvik_metal, so entityRows expects it empty, between the
// height and the type.
QSharedPointer<CMetal> metal()
{
    auto m = QSharedPointer<CMetal>::create();
    m->set_CabinetName(QStringLiteral("高柜"));
    m->set_Id(QStringLiteral("m1"));
    m->set_PartNumber(QStringLiteral("PN-M1"));
    m->set_Name(QStringLiteral("铰链"));
    m->set_Width(35);
    m->set_Length(11.3);
    m->set_Height(4);
    m->set_Type(QStringLiteral("五金"));
    m->set_SubType(QStringLiteral("铰链"));
    m->set_Unit(QStringLiteral("个"));
    m->set_Num(4);
    m->set_Style(QStringLiteral("S"));
    m->set_CraftMark(QStringLiteral("CM"));
    return m;
}

} // namespace

// Qt Test runs the slots in the order declared here. The first three tests start child processes
// on folders of their own; the later ones share this process's operator and one database file,
// whose rows stay from test to test. A new test should therefore use its own order numbers, or
// compare with a count taken beforehand, and drop any table or trigger it creates.
class TestTorvikDb : public QObject
{
    Q_OBJECT
private slots:
    void freshStartCreatesSevenTables_data();
    void freshStartCreatesSevenTables();
    void existingFileGetsMissingTables();
    void unopenableDatabaseFailsWithoutBlocking();

    // Has to stay the first test that touches the operator in this process: the foreign default
    // connection must exist before the operator opens its own, or the test would prove little.
    void namedConnectionOnly();
    void insertsAndQueries();
    void hostileValuesSurvive_data();
    void hostileValuesSurvive();
    void boundCallerStatements();
    void entityRows();
    void failedItemInsertsLeaveNothing_data();
    void failedItemInsertsLeaveNothing();
    void queryModelIsSharedAndRefreshed();
    void deleteOrderDataTouchesOnlyThatOrder();
    void unwritableDatabaseFailsAndKeepsRows_data();
    void unwritableDatabaseFailsAndKeepsRows();

private:
    // Built with the test object in main, before the operator is first asked for. The operator's
    // database lies directly in this folder, as namedConnectionOnly checks; the child processes
    // get the subfolders fresh, existing and blocked.
    velmor::test::TempHome m_home;
};

// One row per table, with the columns in the order the table declares them. By convention the
// first column listed is the primary key; the test takes the expected key from there.
void TestTorvikDb::freshStartCreatesSevenTables_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns"); // "name type", in order
    QTest::newRow("torvik_cabinet") << "torvik_cabinet"
        << QStringList{"cabinetID VARCHAR(36)", "breakUid VARCHAR(36)", "fileUid VARCHAR(36)", "orderNo VARCHAR(24)",
                       "cabinetNo VARCHAR(10)", "cabinetType VARCHAR(50)", "cabinetName VARCHAR(100)",
                       "roomName VARCHAR(100)", "id VARCHAR(36)", "uid VARCHAR(36)", "partNumber VARCHAR(32)",
                       "cabinetWidth REAL", "cabinetLength REAL", "cabinetHeight REAL", "material VARCHAR(32)",
                       "basicMaterial VARCHAR(64)", "isDelete BIT"};
    QTest::newRow("torvik_panel") << "torvik_panel"
        << QStringList{"panelID VARCHAR(36)", "cabinetID VARCHAR(36)", "cabinetPanelNo VARCHAR(10)",
                       "cabinetName VARCHAR(50)", "id VARCHAR(36)", "uid VARCHAR(36)", "category VARCHAR(32)",
                       "partNumber VARCHAR(32)", "partName VARCHAR(64)", "partWidth REAL", "partLength REAL",
                       "thickness REAL", "actualLength REAL", "actualWidth REAL", "material VARCHAR(32)",
                       "basicMaterial VARCHAR(64)", "doorDirection VARCHAR(16)", "grain VARCHAR(5)", "isDelete BIT"};
    QTest::newRow("torvik_metal") << "torvik_metal"
        << QStringList{"metalID VARCHAR(36)", "cabinetID VARCHAR(36)", "cabinetName VARCHAR(50)", "id VARCHAR(36)",
                       "partNumber VARCHAR(32)", "partName VARCHAR(64)", "partWidth REAL", "partLength REAL",
                       "partHeight REAL", "size VARCHAR(64)", "partType VARCHAR(32)", "subType VARCHAR(32)",
                       "unit VARCHAR(32)", "num REAL", "style VARCHAR(10)", "craftMark VARCHAR(32)", "isDelete BIT"};
    // SQLite hands back a declared type as it was written, so the comparison is case-sensitive:
    // tinyint in lower case is part of the expectation.
    QTest::newRow("torvik_part") << "torvik_part"
        << QStringList{"partID VARCHAR(36)", "partType tinyint", "organID VARCHAR(4)", "orderNo VARCHAR(24)",
                       "packID VARCHAR(32)", "isPack BIT", "isDelete BIT"};
    QTest::newRow("torvik_pack") << "torvik_pack"
        << QStringList{"packID VARCHAR(36)", "packNo VARCHAR(20)", "packSeq VARCHAR(20)", "packType tinyint",
                       "packState tinyint", "packQty INTEGER", "packDate VARCHAR(20)", "packUserCode VARCHAR(36)",
                       "packUserName VARCHAR(50)", "storeArea VARCHAR(128)", "storeDate VARCHAR(20)",
                       "storeUserCode VARCHAR(36)", "storeUserName VARCHAR(50)", "deliveryID VARCHAR(36)",
                       "isDelete BIT"};
    // The one table with an INTEGER key. SQLite numbers such rows itself, which is why
    // insertOrderData can ignore the id it is given.
    QTest::newRow("torvik_orderfile") << "torvik_orderfile"
        << QStringList{"id INTEGER", "orderNo VARCHAR(24)", "fileUid VARCHAR(36)", "fileOssKey VARCHAR(36)",
                       "fileName VARCHAR(50)", "logID VARCHAR(36)", "createDate VARCHAR(20)",
                       "createUserCode VARCHAR(36)", "createUserName VARCHAR(50)", "isDelete BIT"};
    QTest::newRow("torvik_deliver") << "torvik_deliver"
        << QStringList{"deliveryID VARCHAR(36)", "deliveryNo VARCHAR(20)", "createDate VARCHAR(20)",
                       "createUserCode VARCHAR(36)", "createUserName VARCHAR(50)", "isDelete BIT"};
}

void TestTorvikDb::freshStartCreatesSevenTables()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    const QString home = m_home.file(QStringLiteral("fresh"));
    const QString db = home + QStringLiteral("/Velmor.Torvik.Database.db");
    // The first data row starts the child; the following rows find the file and just read it. Any
    // row can still be run alone, since it creates the file when it is missing.
    if (!QFileInfo::exists(db)) {
        QVERIFY(QDir().mkpath(home));
        QCOMPARE(openInChild(home), 0);
        // Counts tables of every origin. An AUTOINCREMENT key, for example, would add SQLite's own
        // sqlite_sequence table and make this 8.
        QCOMPARE(sqlite(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table'")).trimmed(),
                 QByteArray("7"));
    }
    // name|type|pk per column, in table order.
    const QByteArray info = sqlite(db, QStringLiteral("SELECT name || ' ' || type || '|' || pk FROM pragma_table_info('%1')")
                                           .arg(table));
    QStringList got;
    QStringList keys;
    for (const QByteArray &line : info.trimmed().split('\n')) {
        // A line such as "cabinetID VARCHAR(36)|1" splits into the column with its type and the pk
        // value, which is 0 for a column outside the primary key.
        const QList<QByteArray> parts = line.split('|');
        got << QString::fromUtf8(parts.value(0));
        if (parts.value(1) == "1")
            keys << got.last().section(QLatin1Char(' '), 0, 0);
    }
    // Compares the lists element by element, so a column in the wrong place fails as well as a
    // missing or extra one.
    QCOMPARE(got, columns);
    // Cuts "cabinetID VARCHAR(36)" at the first space and expects that name as the sole key
    // column.
    QCOMPARE(keys, QStringList{columns.first().section(QLatin1Char(' '), 0, 0)});
}

void TestTorvikDb::existingFileGetsMissingTables()
{
    // A file left without (all) tables, by a run stopped after creating it, is repaired;
    // what it holds stays.
    const QString home = m_home.file(QStringLiteral("existing"));
    QVERIFY(QDir().mkpath(home));
    const QString db = home + QStringLiteral("/Velmor.Torvik.Database.db");
    // Two things that must survive: a table the operator knows nothing of, and one of its seven
    // tables with a row in it. Dropping and recreating torvik_deliver would leave the right set of
    // tables but lose DL-OLD.
    sqlite(db, QStringLiteral("CREATE TABLE keep (x TEXT); INSERT INTO keep VALUES ('still here');"
                              "CREATE TABLE torvik_deliver (deliveryID VARCHAR(36) PRIMARY KEY, deliveryNo VARCHAR(20), "
                              "createDate VARCHAR(20), createUserCode VARCHAR(36), createUserName VARCHAR(50), isDelete BIT);"
                              "INSERT INTO torvik_deliver (deliveryID, deliveryNo) VALUES ('d1', 'DL-OLD');"));
    QCOMPARE(openInChild(home), 0);
    // The inner SELECT sorts the names before group_concat joins them, so that the result can be
    // compared as one string: keep plus the seven tables.
    QCOMPARE(sqlite(db, QStringLiteral("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type='table' ORDER BY name)")).trimmed(),
             QByteArray("keep,torvik_cabinet,torvik_deliver,torvik_metal,torvik_orderfile,torvik_pack,torvik_panel,torvik_part"));
    QCOMPARE(sqlite(db, QStringLiteral("SELECT x FROM keep")).trimmed(), QByteArray("still here"));
    QCOMPARE(sqlite(db, QStringLiteral("SELECT deliveryNo FROM torvik_deliver")).trimmed(), QByteArray("DL-OLD"));
}

void TestTorvikDb::unopenableDatabaseFailsWithoutBlocking()
{
    // The database name is taken by a folder: the driver cannot open it.
    const QString home = m_home.file(QStringLiteral("blocked"));
    // mkpath makes a folder out of the last part of the path too, so the database's own file name
    // ends up as a folder.
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Velmor.Torvik.Database.db")));
    // 1 is the child's answer for a connection that is not open. A start that blocked in a message
    // box would be killed after 30 seconds and give -1 instead.
    QCOMPARE(openInChild(home), 1);
}

void TestTorvikDb::namedConnectionOnly()
{
    // A default connection of someone else's must not be taken over.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    // A file of its own, so that tables the operator created on the wrong connection would be
    // found in it further down.
    other.setDatabaseName(m_home.file(QStringLiteral("other.db")));
    QVERIFY(other.open());
    cSqlOperator *op = cSqlOperator::getInstance();
    QVERIFY(op->getDatabase()->isOpen());
    QCOMPARE(op->getDatabase()->connectionName(), QStringLiteral("Torvik"));
    // Canonical paths resolve symbolic links, so a temporary folder reached through a link still
    // compares equal. Both sides need an existing file, which the open connection has created by
    // now.
    QCOMPARE(QFileInfo(op->getDatabase()->databaseName()).canonicalFilePath(),
             QFileInfo(m_home.file(QStringLiteral("Velmor.Torvik.Database.db"))).canonicalFilePath());
    QCOMPARE(dbPath(), QDir(qEnvironmentVariable("VELMOR_HOME")).filePath(QStringLiteral("Velmor.Torvik.Database.db")));
    // The other database stayed empty: creating the tables went to the named connection, not to
    // the default one.
    QCOMPARE(sqlite(other.databaseName(), QStringLiteral("SELECT count(*) FROM sqlite_master")).trimmed(), QByteArray("0"));
    // A further call gives the same object while its connection is open.
    QCOMPARE(cSqlOperator::getInstance(), op);
}

void TestTorvikDb::insertsAndQueries()
{
    cSqlOperator *op = cSqlOperator::getInstance();
    OrderTableInfo order;
    order.id = QStringLiteral("999"); // assigned by the table instead
    order.orderNo = QStringLiteral("ORD-1");
    order.fileUid = QStringLiteral("f-uid");
    order.fileOssKey = QStringLiteral("oss/key");
    order.fileName = QStringLiteral("订单.xml");
    order.logID = QStringLiteral("log-1");
    order.createDate = QStringLiteral("2024-05-01 10:00:00");
    order.createUserCode = QStringLiteral("u1");
    order.createUserName = QStringLiteral("张三");
    QVERIFY(op->insertOrderData(order));
    // The leading 1 is the result of id<>999, so the table chose the id. The closing 0 is
    // isDelete, which the test does not set: the insert writes it itself.
    QCOMPARE(QString::fromUtf8(sqlite(dbPath(), QStringLiteral("SELECT id<>999, orderNo, fileUid, fileOssKey, fileName, logID, "
                                                               "createDate, createUserCode, createUserName, isDelete "
                                                               "FROM torvik_orderfile WHERE orderNo='ORD-1'")))
                 .trimmed(),
             QStringLiteral("1|ORD-1|f-uid|oss/key|订单.xml|log-1|2024-05-01 10:00:00|u1|张三|0"));

    PackTableInfo pack;
    // Like the order id, this is not stored: insertPackData makes an id of its own and hands it
    // back through its second argument.
    pack.packID = QStringLiteral("ignored");
    pack.packNo = QStringLiteral("P001");
    pack.packSeq = QStringLiteral("1");
    pack.packType = 2;
    pack.packState = 3;
    pack.packQty = 12;
    pack.packDate = QStringLiteral("2024-05-02");
    pack.packUserCode = QStringLiteral("u2");
    pack.packUserName = QStringLiteral("李四");
    QString packID;
    QVERIFY(op->insertPackData(pack, packID));
    // The new id is 32 lower-case hex digits without dashes, which fits the VARCHAR(36) columns
    // that refer to it.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(packID).hasMatch());
    // storeArea and deliveryID were not filled in and print as empty, hence the three bars in a
    // row before the final isDelete.
    QCOMPARE(QString::fromUtf8(sqlite(dbPath(), QStringLiteral("SELECT packNo, packSeq, packType, packState, packQty, packDate, "
                                                               "packUserCode, packUserName, storeArea, deliveryID, isDelete "
                                                               "FROM torvik_pack WHERE packID='%1'")
                                                    .arg(packID)))
                 .trimmed(),
             QStringLiteral("P001|1|2|3|12|2024-05-02|u2|李四|||0"));

    // Filled by position: the first value is the delivery id, which is replaced by a generated
    // one, and the second is the delivery number that the count below looks for.
    DeliverTableInfo deliver{QStringLiteral("x"), QStringLiteral("D-7"), QStringLiteral("2024-05-03"),
                             QStringLiteral("u3"), QStringLiteral("王五")};
    QString deliveryID;
    QVERIFY(op->insertDeliverData(deliver, deliveryID));
    QVERIFY(deliveryID != packID && deliveryID.size() == 32);
    QCOMPARE(op->executeCountSql(QStringLiteral("SELECT count(*) FROM torvik_deliver WHERE deliveryID = ? AND deliveryNo = ?"),
                                 {deliveryID, QStringLiteral("D-7")}),
             1);
}

// Each value goes through an insert, a bound query and a delete. The last one would end the
// statement and drop a table if it were pasted into the SQL.
void TestTorvikDb::hostileValuesSurvive_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("single quote") << QStringLiteral("O'Brien's 柜");
    QTest::newRow("double quotes and Chinese") << QStringLiteral("门板 \"左\" ；");
    QTest::newRow("statement break") << QStringLiteral("'); DROP TABLE torvik_pack; --");
}

void TestTorvikDb::hostileValuesSurvive()
{
    QFETCH(QString, value);
    cSqlOperator *op = cSqlOperator::getInstance();
    OrderTableInfo order;
    order.orderNo = value;
    order.fileName = value;
    QVERIFY(op->insertOrderData(order));
    PackTableInfo pack;
    pack.packNo = value;
    QString packID;
    QVERIFY(op->insertPackData(pack, packID));

    // Cuts off just the line end that the tool adds. trimmed() would also hide blanks gained or
    // lost at the ends of the value. The pack id can be put into the statement as text because it
    // is made of hex digits.
    QCOMPARE(QString::fromUtf8(sqlite(dbPath(), QStringLiteral("SELECT packNo FROM torvik_pack WHERE packID='%1'").arg(packID)))
                 .chopped(1),
             value);
    // Here the value is the search key, so it has to pass through the binding unchanged for the
    // one row to be found.
    QSqlQueryModel *model = op->getSqlQueryModel(QStringLiteral("SELECT fileName FROM torvik_orderfile WHERE orderNo = ?"),
                                                 {value});
    QVERIFY(model);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->data(model->index(0, 0)).toString(), value);
    // Still seven tables: the DROP TABLE in the third value was stored, not run. The check also
    // relies on earlier tests leaving no table of their own behind.
    QCOMPARE(sqlite(dbPath(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table'")).trimmed(), QByteArray("7"));

    // The delete takes the same value as its key, so it is tested for quotes and statement breaks
    // too.
    QVERIFY(op->deleteOrderData(value));
    QCOMPARE(op->executeCountSql(QStringLiteral("SELECT count(*) FROM torvik_orderfile WHERE orderNo = ?"), {value}), 0);
}

void TestTorvikDb::boundCallerStatements()
{
    cSqlOperator *op = cSqlOperator::getInstance();
    // The two question marks take the values in list order: partID, then orderNo.
    QVERIFY(op->executeSql(QStringLiteral("INSERT INTO torvik_part (partID, partType, orderNo, packID, isPack, isDelete) "
                                          "VALUES (?, 0, ?, '', 0, 0)"),
                           {QStringLiteral("bound-1"), QStringLiteral("BOUND")}));
    QCOMPARE(op->executeCountSql(QStringLiteral("SELECT count(*) FROM torvik_part WHERE orderNo = ?"), {QStringLiteral("BOUND")}), 1);
    // The value list can be left out. The literal finds the same row as the bound value, so
    // binding stored the plain text without added quotes.
    QCOMPARE(op->executeCountSql(QStringLiteral("SELECT count(*) FROM torvik_part WHERE orderNo = 'BOUND'")), 1);

    QVERIFY(!op->executeSql(QStringLiteral("SELECT * FROM no_such_table")));
    QVERIFY(op->errorMessage().contains(QStringLiteral("no_such_table")));
    // A failed count gives 0, the same as no rows. A caller that must tell them apart reads
    // errorMessage() or passes the ok flag used in unwritableDatabaseFailsAndKeepsRows.
    QCOMPARE(op->executeCountSql(QStringLiteral("SELECT nonsense FROM")), 0);
    QVERIFY(!op->errorMessage().isEmpty());
}

void TestTorvikDb::entityRows()
{
    cSqlOperator *op = cSqlOperator::getInstance();
    const QSharedPointer<CCabinet> cab = cabinet(QStringLiteral("ENT-1"));
    QString cabinetID;
    QVERIFY(op->insertCabData(cab, cabinetID));
    QCOMPARE(cabinetID.size(), 32);
    // SELECT * ties the values to the column order of the table. The empty second and third fields
    // are breakUid and fileUid, which the cabinet does not set. Whole numbers print as 600.0
    // because the column is REAL.
    QCOMPARE(QString::fromUtf8(sqlite(dbPath(), QStringLiteral("SELECT * FROM torvik_cabinet WHERE cabinetID='%1'").arg(cabinetID)))
                 .trimmed(),
             cabinetID + QStringLiteral("|||ENT-1|C1|地柜|O'Neil \"高柜\"|厨房|7|cab-uid|PN-1|1234.57|600.0|0.123457|颗粒板|"
                                        "'); DROP TABLE torvik_cabinet; --|0"));

    QString panelID;
    // The last argument asks the insert to run in a transaction of its own, as it writes two rows:
    // the panel and its entry in torvik_part.
    QVERIFY(op->insertPanelData(cabinetID, cab, panel(), panelID, true));
    QCOMPARE(QString::fromUtf8(sqlite(dbPath(), QStringLiteral("SELECT * FROM torvik_panel WHERE panelID='%1'").arg(panelID)))
                 .trimmed(),
             panelID + QLatin1Char('|') + cabinetID
                 + QStringLiteral("|3|高柜|11|panel-uid|侧板|PN-11|左侧板|559.5|2000.0|18.0|1999.12|558.5|暖白|颗粒板|左|竖纹|0"));
    // The part row shares the panel's id. Its partType is 0 for a panel, orderNo comes from the
    // cabinet, and organID and packID stay empty until something fills them.
    QCOMPARE(sqlite(dbPath(), QStringLiteral("SELECT * FROM torvik_part WHERE partID='%1'").arg(panelID)).trimmed(),
             (panelID + QStringLiteral("|0||ENT-1||0|0")).toUtf8());

    QString metalID;
    // With false the transaction is the caller's business. None is open here, so the rows are
    // committed as they are written and the outside tool can see them.
    QVERIFY(op->insertMetalData(cabinetID, cab, metal(), metalID, false));
    QCOMPARE(QString::fromUtf8(sqlite(dbPath(), QStringLiteral("SELECT * FROM torvik_metal WHERE metalID='%1'").arg(metalID)))
                 .trimmed(),
             metalID + QLatin1Char('|') + cabinetID
                 + QStringLiteral("|高柜|m1|PN-M1|铰链|35.0|11.3|4.0||五金|铰链|个|4.0|S|CM|0"));
    // Same layout as for the panel, with partType 1 for a metal.
    QCOMPARE(sqlite(dbPath(), QStringLiteral("SELECT * FROM torvik_part WHERE partID='%1'").arg(metalID)).trimmed(),
             (metalID + QStringLiteral("|1||ENT-1||0|0")).toUtf8());

    // The caller counts packed parts of an order before it downloads the order again.
    QCOMPARE(op->executeCountSql(QStringLiteral("SELECT count(*) FROM torvik_part WHERE orderNo = ?"), {QStringLiteral("ENT-1")}), 2);
    QVERIFY(op->deleteOrderData(QStringLiteral("ENT-1")));
    // Adds up four counts, so 0 means that nothing is left in any of them. Panels and metals hold
    // no order number and are looked up by the id of their cabinet.
    QCOMPARE(sqlite(dbPath(), QStringLiteral("SELECT (SELECT count(*) FROM torvik_cabinet WHERE orderNo='ENT-1') + "
                                             "(SELECT count(*) FROM torvik_panel WHERE cabinetID='%1') + "
                                             "(SELECT count(*) FROM torvik_metal WHERE cabinetID='%1') + "
                                             "(SELECT count(*) FROM torvik_part WHERE orderNo='ENT-1')")
                                  .arg(cabinetID))
                 .trimmed(),
             QByteArray("0"));

    // A null item or a null cabinet is refused with false, and the id argument keeps what the
    // caller had in it.
    QString untouched = QStringLiteral("untouched");
    QVERIFY(!op->insertCabData(QSharedPointer<CCabinet>(), untouched));
    QVERIFY(!op->insertPanelData(cabinetID, cab, QSharedPointer<CPanel>(), untouched, true));
    QVERIFY(!op->insertMetalData(cabinetID, QSharedPointer<CCabinet>(), metal(), untouched, false));
    QCOMPARE(untouched, QStringLiteral("untouched"));
}

// The first two rows break the second table of an item, torvik_part, while the insert runs its own
// transaction; the other two break the item's own table while the caller is in charge. Either way
// no half of the pair may remain.
void TestTorvikDb::failedItemInsertsLeaveNothing_data()
{
    QTest::addColumn<QString>("failingTable");
    QTest::addColumn<bool>("ownTransaction");
    QTest::addColumn<bool>("metalItem");
    QTest::newRow("panel: part row fails, own transaction") << "torvik_part" << true << false;
    QTest::newRow("metal: part row fails, own transaction") << "torvik_part" << true << true;
    QTest::newRow("panel row fails, caller's transaction") << "torvik_panel" << false << false;
    QTest::newRow("metal row fails, caller's transaction") << "torvik_metal" << false << true;
}

void TestTorvikDb::failedItemInsertsLeaveNothing()
{
    QFETCH(QString, failingTable);
    QFETCH(bool, ownTransaction);
    QFETCH(bool, metalItem);
    cSqlOperator *op = cSqlOperator::getInstance();
    const QSharedPointer<CCabinet> cab = cabinet(QStringLiteral("FAIL-1"));
    QString cabinetID;
    QVERIFY(op->insertCabData(cab, cabinetID));

    // RAISE(ABORT) undoes the failing statement but leaves an open transaction and its earlier
    // rows in place. Removing those is therefore up to the operator, which is what the test is
    // after.
    QVERIFY(op->executeSql(QStringLiteral("CREATE TRIGGER forced_failure BEFORE INSERT ON %1 "
                                          "BEGIN SELECT RAISE(ABORT, 'forced failure'); END")
                               .arg(failingTable)));
    QString id = QStringLiteral("untouched");
    const bool ok = metalItem ? op->insertMetalData(cabinetID, cab, metal(), id, ownTransaction)
                              : op->insertPanelData(cabinetID, cab, panel(), id, ownTransaction);
    // Dropped before anything is verified: a failing QVERIFY leaves the function at once, and the
    // trigger would then break the inserts of later tests.
    QVERIFY(op->executeSql(QStringLiteral("DROP TRIGGER forced_failure")));
    QVERIFY(!ok);
    QCOMPARE(id, QStringLiteral("untouched"));
    // The DROP TRIGGER in between succeeded, so this also expects a success to leave the last
    // error message standing.
    QVERIFY(op->errorMessage().contains(QStringLiteral("forced failure")));
    // The cabinet was inserted beforehand and is not counted; the sum covers just the panel, metal
    // and part rows that the failed call could have left.
    QCOMPARE(op->executeCountSql(QStringLiteral("SELECT (SELECT count(*) FROM torvik_panel WHERE cabinetID = ?) + "
                                                "(SELECT count(*) FROM torvik_metal WHERE cabinetID = ?) + "
                                                "(SELECT count(*) FROM torvik_part WHERE orderNo = ?)"),
                                 {cabinetID, cabinetID, QStringLiteral("FAIL-1")}),
             0);
    // The connection is not left inside a transaction.
    QVERIFY(op->transaction());
    // SQLite refuses to begin a transaction inside another, so the begin above proves that none
    // was left open; this closes it again.
    QVERIFY(op->commit());
    QVERIFY(op->deleteOrderData(QStringLiteral("FAIL-1")));
}

void TestTorvikDb::queryModelIsSharedAndRefreshed()
{
    cSqlOperator *op = cSqlOperator::getInstance();
    const QString sql = QStringLiteral("SELECT deliveryNo FROM torvik_deliver ORDER BY deliveryNo");
    QSqlQueryModel *first = op->getSqlQueryModel(sql);
    QVERIFY(first);
    // The operator owns the model. Callers keep a plain pointer and must not delete it.
    QCOMPARE(first->parent(), op);
    // Earlier tests have left deliveries in the table, so the growth is measured rather than the
    // total.
    const int before = first->rowCount();
    // More rows than one fetch brings: the model holds them all.
    QVERIFY(op->transaction());
    // QSqlQueryModel fetches rows from SQLite in lots of 255, so 600 new rows need three fetches.
    // A model that stopped after the first would report 255. The enclosing transaction spares 600
    // separate commits.
    for (int i = 0; i < 600; ++i) {
        QString id;
        // The number is padded to four digits, giving M0000 to M0599; M0001 and M0002 are looked
        // up further down.
        QVERIFY(op->insertDeliverData(DeliverTableInfo{QString(), QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0')),
                                                       QString(), QString(), QString()},
                                      id));
    }
    QVERIFY(op->commit());
    QSqlQueryModel *second = op->getSqlQueryModel(sql);
    // The same text without values gives the same object, now holding the new rows. A pointer kept
    // from an earlier call therefore changes its content when the query is asked again.
    QCOMPARE(second, first);
    QCOMPARE(second->rowCount(), before + 600);

    // One statement with two value sets: two lists a caller may hold side by side.
    const QString bound = QStringLiteral("SELECT deliveryNo FROM torvik_deliver WHERE deliveryNo = ?");
    // The values count towards the identity of a model as well as the text. m1 is read after m2
    // was made, so an overwritten m1 would show M0002.
    QSqlQueryModel *m1 = op->getSqlQueryModel(bound, {QStringLiteral("M0001")});
    QSqlQueryModel *m2 = op->getSqlQueryModel(bound, {QStringLiteral("M0002")});
    QVERIFY(m1 != m2);
    QCOMPARE(m1->rowCount(), 1);
    QCOMPARE(m1->data(m1->index(0, 0)).toString(), QStringLiteral("M0001"));
    QCOMPARE(m2->data(m2->index(0, 0)).toString(), QStringLiteral("M0002"));
    QCOMPARE(op->getSqlQueryModel(bound, {QStringLiteral("M0001")}), m1);
    // The same text as a number is another value.
    QVERIFY(op->getSqlQueryModel(bound, {1}) != op->getSqlQueryModel(bound, {QStringLiteral("1")}));
}

void TestTorvikDb::deleteOrderDataTouchesOnlyThatOrder()
{
    cSqlOperator *op = cSqlOperator::getInstance();
    // Two orders, each with a cabinet, a panel, a metal, a part in a pack and an order file.
    for (const QString &order : {QStringLiteral("DEL-A"), QStringLiteral("DEL-B")}) {
        // Ids are derived from the order number, so the counts below can name each row directly,
        // for example cab-DEL-A and pack-DEL-A.
        const QString cab = QStringLiteral("cab-") + order;
        const QString pack = QStringLiteral("pack-") + order;
        QVERIFY(op->executeSql(QStringLiteral("INSERT INTO torvik_cabinet (cabinetID, orderNo) VALUES (?, ?)"), {cab, order}));
        QVERIFY(op->executeSql(QStringLiteral("INSERT INTO torvik_panel (panelID, cabinetID) VALUES (?, ?)"),
                               {QStringLiteral("panel-") + order, cab}));
        QVERIFY(op->executeSql(QStringLiteral("INSERT INTO torvik_metal (metalID, cabinetID) VALUES (?, ?)"),
                               {QStringLiteral("metal-") + order, cab}));
        // A pack has no order column. Its link to the order is the part inserted next, which holds
        // both orderNo and packID.
        QVERIFY(op->executeSql(QStringLiteral("INSERT INTO torvik_pack (packID, packNo) VALUES (?, ?)"), {pack, order}));
        QVERIFY(op->executeSql(QStringLiteral("INSERT INTO torvik_part (partID, orderNo, packID) VALUES (?, ?, ?)"),
                               {QStringLiteral("part-") + order, order, pack}));
        OrderTableInfo file;
        file.orderNo = order;
        QVERIFY(op->insertOrderData(file));
    }
    // The delivery number equals the order number on purpose: deleting the order must not take a
    // delivery with it because the texts match.
    QString deliveryID;
    QVERIFY(op->insertDeliverData(DeliverTableInfo{QString(), QStringLiteral("DEL-A"), QString(), QString(), QString()},
                                  deliveryID));

    // Panels, metals and packs are counted by their own ids, not through the cabinet or part.
    // Those go in the same delete, and a count through them would be 0 even with orphans left
    // behind.
    const QString counts = QStringLiteral(
        "SELECT (SELECT count(*) FROM torvik_cabinet WHERE orderNo='%1') || ',' || "
        "(SELECT count(*) FROM torvik_panel WHERE panelID='panel-%1') || ',' || "
        "(SELECT count(*) FROM torvik_metal WHERE metalID='metal-%1') || ',' || "
        "(SELECT count(*) FROM torvik_pack WHERE packID='pack-%1') || ',' || "
        "(SELECT count(*) FROM torvik_part WHERE orderNo='%1') || ',' || "
        "(SELECT count(*) FROM torvik_orderfile WHERE orderNo='%1')");
    QCOMPARE(sqlite(dbPath(), counts.arg(QStringLiteral("DEL-A"))).trimmed(), QByteArray("1,1,1,1,1,1"));

    QVERIFY(op->deleteOrderData(QStringLiteral("DEL-A")));
    QCOMPARE(sqlite(dbPath(), counts.arg(QStringLiteral("DEL-A"))).trimmed(), QByteArray("0,0,0,0,0,0"));
    QCOMPARE(sqlite(dbPath(), counts.arg(QStringLiteral("DEL-B"))).trimmed(), QByteArray("1,1,1,1,1,1"));
    QCOMPARE(op->executeCountSql(QStringLiteral("SELECT count(*) FROM torvik_deliver WHERE deliveryID = ?"), {deliveryID}), 1);

    // An order without any rows is no error: the delete succeeds.
    QVERIFY(op->deleteOrderData(QStringLiteral("NO-SUCH-ORDER")));
}

void TestTorvikDb::unwritableDatabaseFailsAndKeepsRows_data()
{
    QTest::addColumn<QByteArray>("holder"); // what another program holds open, if anything
    QTest::addColumn<QString>("error");
    // Matched without regard to case as a part of SQLite's own message, which the operator passes
    // on here.
    QTest::newRow("read-only connection") << QByteArray() << "readonly";
    // A database browser: each statement gives up after a short wait, never freezes the
    // window for seconds, and says why.
    QTest::newRow("written by another program") << QByteArray("BEGIN EXCLUSIVE;") << "本地订单数据库被其他程序占用";
    // The SELECT takes a shared lock and the open transaction keeps it, so others can still read
    // but a write cannot be committed.
    QTest::newRow("read by another program") << QByteArray("BEGIN; SELECT count(*) FROM torvik_pack;")
                                             << "本地订单数据库被其他程序占用";
}

void TestTorvikDb::unwritableDatabaseFailsAndKeepsRows()
{
    QFETCH(QByteArray, holder);
    QFETCH(QString, error);
    cSqlOperator *op = cSqlOperator::getInstance();
    // The data rows share one database, so the row's name goes into the pack and order numbers to
    // keep their counts apart.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    PackTableInfo pack;
    pack.packNo = QStringLiteral("RO-KEEP ") + tag;
    QString packID;
    QVERIFY(op->insertPackData(pack, packID));
    OrderTableInfo file;
    file.orderNo = pack.packNo;
    QVERIFY(op->insertOrderData(file));
    // The wait for a lock is short: a statement on the GUI thread holds the window that long.
    QVERIFY(op->executeCountSql(QStringLiteral("PRAGMA busy_timeout")) <= 1000);

    // Points at the connection the operator itself works with, so reopening it here changes how
    // the operator's own calls behave.
    QSqlDatabase *db = op->getDatabase();
    // Declared outside the branch so that the lock lasts until release() below. It holds nothing
    // in the read-only row.
    velmor::test::Sqlite3Holder other;
    if (holder.isEmpty()) {
        // Reopen the same file read-only (file modes do not stop root, the driver's flag does).
        db->close();
        // Connect options take effect when a connection is opened, hence the close before and the
        // open after.
        db->setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY(db->open());
    } else {
        QVERIFY(other.hold(dbPath(), holder));
    }

    pack.packNo = QStringLiteral("RO-NEW ") + tag;
    QString newID = QStringLiteral("unchanged");
    // The insert has to fail and leave newID alone, so a caller cannot mistake an id for one that
    // was stored.
    QVERIFY(!op->insertPackData(pack, newID));
    QCOMPARE(newID, QStringLiteral("unchanged"));
    QVERIFY2(op->errorMessage().contains(error, Qt::CaseInsensitive), qPrintable(op->errorMessage()));
    // The order file inserted above must outlive this failed delete, and the failed insert after
    // it must not add a second one; the count near the end checks both.
    QVERIFY(!op->deleteOrderData(file.orderNo));
    QVERIFY(!op->insertOrderData(file));
    other.release();

    db->close();
    // Without this, the read-only option would still apply when getInstance opens the connection
    // again.
    db->setConnectOptions(QString());
    // A closed connection: every operation fails and getInstance opens it again.
    QVERIFY(!op->executeSql(QStringLiteral("SELECT 1")));
    // A query that cannot run gives a null pointer, not an empty model, so callers have to check
    // before use.
    QCOMPARE(op->getSqlQueryModel(QStringLiteral("SELECT 1")), nullptr);
    QCOMPARE(cSqlOperator::getInstance(), op);
    QVERIFY(db->isOpen());
    // The busy timeout belongs to a connection and is lost on closing, so it has to be set again
    // on each opening.
    QVERIFY(op->executeCountSql(QStringLiteral("PRAGMA busy_timeout")) <= 1000);

    // The pattern matches both the RO-KEEP and the RO-NEW pack of this data row, so 1 means that
    // the first is still there and the refused one is not.
    QCOMPARE(sqlite(dbPath(), QStringLiteral("SELECT count(*) FROM torvik_pack WHERE packNo LIKE 'RO-% %1'").arg(tag))
                 .trimmed(),
             QByteArray("1"));
    // Starts as false, so the check below shows that a successful count really sets it.
    bool ok = false;
    QCOMPARE(op->executeCountSql(QStringLiteral("SELECT count(*) FROM torvik_orderfile WHERE orderNo = ?"),
                                 {file.orderNo}, &ok),
             1);
    QVERIFY(ok);
    // The same 0 as for an empty table, but with ok set to false.
    QCOMPARE(op->executeCountSql(QStringLiteral("SELECT count(*) FROM no_such_table"), {}, &ok), 0);
    QVERIFY(!ok);
}

// Two programs in one: with the child flag it opens the operator once and answers with its exit
// code, otherwise it runs the tests. The child returns before a TestTorvikDb is built, so it makes
// no temporary home of its own and uses the folder it was given.
int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], ChildFlag) == 0) {
        // A widget application, so that the open-failure box is really created offscreen.
        qputenv("VELMOR_HOME", qgetenv("TORVIK_TEST_HOME"));
        QApplication app(argc, argv);
        // 0 for an open connection and 1 for a failed one; openInChild passes the number on to the
        // tests.
        return cSqlOperator::getInstance()->getDatabase()->isOpen() ? 0 : 1;
    }
    // No widgets are created on this side, so the tests themselves need no display.
    QCoreApplication app(argc, argv);
    TestTorvikDb test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_torvikdb.moc"
