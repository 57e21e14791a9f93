/*
 * Tests the door database manager against a small door table made for the run. initTestCase writes
 * that file before the other slots run, and they reach it through the connection that
 * GetLocalDoorDBInfo hands out. The knife database is deliberately not created, so opening it
 * shows the error path. The remaining checks cover the column list text, lookups by id and the
 * static helpers.
 */
#include "CarvingDbFixture.h"
#include "DoorDBMgr.h"

#include "common/BaseFolder.h"

#include <QSqlError>
#include <QTest>
#include <QRegularExpression>

using namespace felsig;
using Flags = std::vector<DoorQueryFlags>;

class TestDoorDbMgr : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void localConnections();
    void columnLists();
    void rowsById();
    void missingFile();
    void remoteAndSmallParts();

private:
    QString m_door;
};

// makeDb reports trouble as text, so an empty string means the table and both rows exist. In SQL
// the doubled quote stands for one, which makes the first id a'b%c. The second id has other
// letters where the first has its quote and percent sign, and rowsById expects the first row
// alone.
void TestDoorDbMgr::initTestCase()
{
    m_door = velmor::baseSubFolder(QStringLiteral("userdata/doorDB.db"));
    QCOMPARE(carvingtest::makeDb(m_door, QString::fromLatin1(carvingtest::doorTable())
                                             + QStringLiteral("INSERT INTO t_door(id, name, width) VALUES('a''b%c', 'quoted', 600);\n"
                                                              "INSERT INTO t_door(id, name, width) VALUES('aXbYc', 'other', 1);\n")),
             QString());
}

// The connection is named by the relative path, while its database name is the full path. A second
// request has to find the connection by that name and reuse it.
void TestDoorDbMgr::localConnections()
{
    QSqlDatabase first;
    DoorDBMgr::GetLocalDoorDBInfo(first);
    QVERIFY2(first.isOpen(), qPrintable(first.lastError().text()));
    QCOMPARE(first.connectionName(), QStringLiteral("./userdata/doorDB.db"));
    QCOMPARE(first.databaseName(), m_door);
    QCOMPARE(first.driverName(), QStringLiteral("SQLITECIPHER"));
    // Counted after the first call, so that the second one is measured alone.
    const int connections = QSqlDatabase::connectionNames().size();
    QSqlDatabase second;
    DoorDBMgr::GetLocalDoorDBInfo(second);
    QCOMPARE(QSqlDatabase::connectionNames().size(), connections); // nothing added
    QCOMPARE(second.connectionName(), first.connectionName());
    DoorDBMgr mgr(second);
    QCOMPARE(mgr.getLastErrorStr(), std::string());
    QCOMPARE(mgr.getLastErrorCode(), 0u);
}

void TestDoorDbMgr::columnLists()
{
    QCOMPARE(DoorDBMgr::createColumListStr({DoorQueryFlags::name, DoorQueryFlags::data}), QStringLiteral("name,data"));
    QCOMPARE(DoorDBMgr::createColumListStr({}), QString());
    // The columns come in the order asked for. Callers read results by position, as rowsById does
    // with value(0) and value(1).
    QCOMPARE(DoorDBMgr::createColumListStr({DoorQueryFlags::modifyTime, DoorQueryFlags::thickness, DoorQueryFlags::id}),
             QStringLiteral("modifyTime,thickness,id"));
}

void TestDoorDbMgr::rowsById()
{
    QSqlDatabase db;
    DoorDBMgr::GetLocalDoorDBInfo(db);
    DoorDBMgr mgr(db);
    QSqlQuery result;
    QVERIFY(mgr.getDBInfoByID("a'b%c", {DoorQueryFlags::name, DoorQueryFlags::width}, result));
    QVERIFY(result.next());
    QCOMPARE(result.value(0).toString(), QStringLiteral("quoted"));
    QCOMPARE(result.value(1).toDouble(), 600.0);
    QVERIFY(!result.next());

    // The return value tells only whether the query ran. Whether a row was found shows in next().
    QVERIFY(mgr.getDBInfoByID("missing", {DoorQueryFlags::name}, result)); // no failure, no rows
    QVERIFY(!result.next());

    // An empty column list fails to prepare and is logged.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("getDBInfoByID.*错误")));
    QVERIFY(!mgr.getDBInfoByID("a'b%c", {}, result));
}

void TestDoorDbMgr::missingFile()
{
    QSqlDatabase db;
    DoorDBMgr::GetLocalKnifeDBInfo(db);
    // Valid but not open: the driver was loaded and the connection set up, but opening the file
    // failed.
    QVERIFY(db.isValid());
    QVERIFY(!db.isOpen());
    // The failed attempt must not leave an empty database behind.
    QVERIFY(!QFileInfo::exists(velmor::baseSubFolder(QStringLiteral("userdata/knifeDB.db"))));
    DoorDBMgr mgr(db);
    // 14 is SQLite's code for a file it cannot open. The manager takes it from the connection it
    // was given.
    QCOMPARE(mgr.getLastErrorCode(), 14u);
    QVERIFY(QString::fromStdString(mgr.getLastErrorStr()).contains(QLatin1String("unable to open database file")));
}

void TestDoorDbMgr::remoteAndSmallParts()
{
    std::string password;
    DoorDBMgr::GetLocalDBInfo(password);
    QCOMPARE(password, std::string("qarvistel7342"));

    // The outputs start with other values, so a call that leaves them alone would fail the checks
    // below.
    std::string host = "x", user = "x", remotePassword = "x";
    unsigned port = 7;
    DoorDBMgr::GetRemoteDBInfo(host, user, remotePassword, port);
    QVERIFY(host.empty() && user.empty() && remotePassword.empty());
    QCOMPARE(port, 0u);
    {
        // The inner scope ends this handle before removeDatabase, because Qt warns about a
        // connection that is still in use when it is removed.
        QSqlDatabase remote;
        DoorDBMgr::GetRemoteDBInfo(remote);
        QCOMPARE(remote.driverName(), QStringLiteral("SQLITECIPHER"));
        QVERIFY(!remote.isOpen());
        QVERIFY(remote.databaseName().isEmpty());
    }
    QSqlDatabase::removeDatabase(QString());

    // A null result pointer has to be tolerated. The next call shows that the flag is set to true
    // even when the first argument is null.
    DoorDBMgr::IsVaild(nullptr, nullptr);
    bool valid = false;
    DoorDBMgr::IsVaild(nullptr, &valid);
    QVERIFY(valid);
}

QTEST_GUILESS_MAIN(TestDoorDbMgr)
#include "tst_doordbmgr.moc"
