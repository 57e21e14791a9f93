/*
 * Exercises saving, loading, querying and deleting scenes in a door database, first directly
 * through SceneLocalDBIO and then through the SceneDBIO facade. init() rebuilds the database file
 * before each test function or data row, so no case depends on rows left by another. The tests
 * write through the store and use cipherRead on the same file as a second path, both to inspect
 * columns and to plant values that write() would not produce. Expected failures are checked by the
 * message that thrownBy captures.
 */
#include "CarvingDbFixture.h"
#include "SceneDBIO.h"
#include "SceneFixture.h"
#include "SceneLocalDBIO.h"
#include "SceneReader.h"
#include "SceneWriter.h"

#include "common/BaseFolder.h"

#include <QSqlDatabase>
#include <QTest>

using namespace felsig;
using felsig::SceneIO::SceneLocalDBIO;

namespace {

// Builds a minimal scene. The document id differs from the ids the tests store under, so a read
// can show which of the two wins.
Scene smallScene(const std::string &name, const char *docId = "u{doc0001")
{
    Scene s;
    s.setID(docId);
    s.setName(name);
    s.setWidth(600);
    s.setHeight(400);
    s.setThickness(18);
    s.build();
    return s;
}

} // namespace

class TestSceneStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void writeInsertThenUpdate();
    void readBack();
    void awkwardIds_data();
    void awkwardIds();
    void query();
    void removeSets();
    void facadeKinds();

private:
    // Set by init() and used by the tests both to open stores and to run SQL on the same file.
    QString m_path;
};

void TestSceneStore::init()
{
    // The test's VELMOR_HOME holds userdata/doorDB.db, where the facade looks; fresh each time.
    m_path = velmor::baseSubFolder(QStringLiteral("userdata/doorDB.db"));
    // The result is ignored because there may be no file yet. makeDb reports success with an empty
    // string.
    QFile::remove(m_path);
    QCOMPARE(carvingtest::makeDb(m_path, QString::fromLatin1(carvingtest::doorTable())), QString());
}

void TestSceneStore::writeInsertThenUpdate()
{
    SceneLocalDBIO store(m_path.toStdString(), false);
    QVERIFY(!store.isIDExist("d1"));
    // The picture length is given explicitly, so the three bytes of PNG are stored without the
    // terminator and read back as hex 504E47.
    store.write("d1", smallScene("门 1"), "PNG", 3);
    QVERIFY(store.isIDExist("d1"));
    QCOMPARE(carvingtest::cipherRead(m_path, QStringLiteral(
                 "SELECT id, name, keyword, hex(picture), width, height, thickness, modifytime IS NOT NULL,"
                 " hex(substr(data, -1)) = '0A' FROM t_door;\n")),
             QStringLiteral("d1|门 1||504E47|600.0|400.0|18.0|1|1\n"));

    // Backdating the row makes the next write's timestamp change visible even when both writes
    // fall within the same second.
    carvingtest::cipherRead(m_path, QStringLiteral("UPDATE t_door SET modifytime='2000-01-01 00:00:00';\n"));
    Scene second = smallScene("门 2");
    second.setWidth(800);
    // The scene was already built at width 600, so it is built again after the width changes.
    second.build();
    // Writing an existing id updates its row: the count stays 1, and a null picture clears the
    // stored one instead of keeping it.
    store.write("d1", second, nullptr, 0);
    QCOMPARE(carvingtest::cipherRead(m_path, QStringLiteral(
                 "SELECT count(*), name, picture IS NULL, width, modifytime <> '2000-01-01 00:00:00' FROM t_door;\n")),
             QStringLiteral("1|门 2|1|800.0|1\n"));

    // The stored document is the compact scene JSON.
    std::string name, data;
    store.read("d1", name, data);
    Json::Value doc;
    SceneIO::SceneWriter().write(second, doc);
    QCOMPARE(data, SceneIO::SceneWriter::toCompactText(doc));

    // A second handle on the same file, opened read-only: the write must throw.
    SceneLocalDBIO readOnly(m_path.toStdString(), true);
    QVERIFY(!carvingtest::thrownBy([&] { readOnly.write("d2", second, nullptr, 0); }).isEmpty());
}

void TestSceneStore::readBack()
{
    SceneLocalDBIO store(m_path.toStdString(), false);
    QCOMPARE(carvingtest::thrownBy([&] { Scene s; store.read("nope", s); }),
             QStringLiteral("打开文档失败，在库中没有找到该ID！"));

    store.write("d1", carvingtest::fixtureScene(1), nullptr, 0);
    Scene scene;
    store.read("d1", scene);
    QCOMPARE(scene.getID(), std::string("d1")); // the id asked for, not the document's
    QCOMPARE(scene.getName(), std::string("门板 A"));
    QCOMPARE(int(scene.getObjs().size()), 3);
    QCOMPARE(int(scene.getKnifePaths().size()), 1);

    // An empty stored name keeps the document's; a NULL one leaves the output as it was.
    carvingtest::cipherRead(m_path, QStringLiteral("UPDATE t_door SET name='';\n"));
    Scene again;
    store.read("d1", again);
    QCOMPARE(again.getName(), std::string("门板 A"));
    carvingtest::cipherRead(m_path, QStringLiteral("UPDATE t_door SET name=NULL;\n"));
    // A sentinel value, so an output left alone can be told from one set to empty.
    std::string name = "kept";
    Json::Value data;
    store.read("d1", name, data);
    QCOMPARE(name, std::string("kept"));
    QCOMPARE(data["baseInfo"]["id"].asString(), std::string("u{1234567"));

    // A stored document that is no JSON: the parser's messages.
    carvingtest::cipherRead(m_path, QStringLiteral("UPDATE t_door SET data=CAST('{\"a\":' AS BLOB);\n"));
    QVERIFY(carvingtest::thrownBy([&] { store.read("d1", name, data); }).contains(QLatin1String("Line 1")));

    // Nested beyond the parser's depth limit: reported the same way, not the parser's own throw.
    carvingtest::cipherRead(m_path, QStringLiteral("UPDATE t_door SET data=CAST('%1' AS BLOB);\n")
                                        .arg(QString(1100, '[') + QString(1100, ']')));
    // Entry 0 reads into a Json::Value and entry 1 into a Scene, since both overloads must turn
    // the parser's exception into std::logic_error.
    for (int entry = 0; entry < 2; ++entry) {
        QString reported;
        try {
            if (entry == 0) {
                store.read("d1", name, data);
            } else {
                Scene deep;
                store.read("d1", deep);
            }
        } catch (const std::logic_error &e) {
            reported = QString::fromUtf8(e.what());
        } catch (...) {
            QFAIL("escaped as another exception");
        }
        QVERIFY2(!reported.isEmpty(), qPrintable(QString::number(entry)));
    }
}

void TestSceneStore::awkwardIds_data()
{
    QTest::addColumn<QString>("id");
    // For example, 50% used as a LIKE pattern would also match 50x, and it's with its quote
    // dropped would become its.
    QTest::addColumn<QString>("neighbour"); // an id a wildcard or quoting fault would also hit
    QTest::newRow("quote") << "it's" << "its";
    QTest::newRow("percent") << "50%" << "50x";
    QTest::newRow("underscore") << "a_c" << "abc";
    QTest::newRow("slash") << "a/b" << "a//b";
    QTest::newRow("Chinese") << "门/1%_'" << "门/1ab'";
}

void TestSceneStore::awkwardIds()
{
    QFETCH(QString, id);
    QFETCH(QString, neighbour);
    SceneLocalDBIO store(m_path.toStdString(), false);
    // The neighbour goes in first, so a loose match while writing, reading or removing the target
    // would hit a row that already exists. Its survival is checked last.
    store.write(neighbour.toStdString(), smallScene("neighbour"), nullptr, 0);
    store.write(id.toStdString(), smallScene("target"), nullptr, 0);
    QVERIFY(store.isIDExist(id.toStdString()));
    Scene s;
    store.read(id.toStdString(), s);
    QCOMPARE(s.getName(), std::string("target"));
    QCOMPARE(s.getID(), id.toStdString());
    QCOMPARE(store.remove(id.toStdString()), 1);
    QVERIFY(!store.isIDExist(id.toStdString()));
    QVERIFY(store.isIDExist(neighbour.toStdString()));
}

void TestSceneStore::query()
{
    SceneLocalDBIO store(m_path.toStdString(), false);
    for (int i = 0; i < 5; ++i)
        store.write("q" + std::to_string(i), smallScene("n" + std::to_string(i)), nullptr, 0);
    carvingtest::cipherRead(m_path, QStringLiteral("UPDATE t_door SET keyword='oak_panel' WHERE id IN ('q1','q3');\n"
                                                   "UPDATE t_door SET keyword='oakXpanel' WHERE id='q4';\n"));
    // Flattens a query into one string: the return code, then id:name for each row. A non-null
    // third column adds an exclamation mark, and data that is missing or no longer than 10 bytes
    // adds a question mark, so the plain expected strings check those too.
    auto run = [&store](const std::string &keyword, unsigned offset, unsigned count, int stopAfter = -1) {
        QStringList ids;
        const int rc = store.query(
            keyword,
            [&](const unsigned char *id, const unsigned char *name, const unsigned char *third,
                const void *data, unsigned size) {
                ids << QString::fromUtf8(reinterpret_cast<const char *>(id)) + ':'
                        + QString::fromUtf8(reinterpret_cast<const char *>(name)) + (third ? "!" : "")
                        + (data && size > 10 ? "" : "?");
                // Returning false ends the query. With stopAfter 1, the first row makes 1 < 1
                // false, so only q0 is delivered and the code is still 0.
                return stopAfter < 0 || ids.size() < stopAfter;
            },
            offset, count);
        return QString::number(rc) + ' ' + ids.join(',');
    };
    QCOMPARE(run("", 0, 100), QStringLiteral("0 q0:n0,q1:n1,q2:n2,q3:n3,q4:n4"));
    QCOMPARE(run("", 1, 2), QStringLiteral("0 q1:n1,q2:n2"));
    QCOMPARE(run("", 0, 100, 1), QStringLiteral("0 q0:n0"));
    // The keyword matches as part of the column's text: oak_p finds oak_panel, and also oakXpanel.
    QCOMPARE(run("oak_p", 0, 100), QStringLiteral("0 q1:n1,q3:n3,q4:n4")); // _ stays a wildcard
    QCOMPARE(run("none", 0, 100), QStringLiteral("0 "));
    QCOMPARE(store.query("", SceneLocalDBIO::RowFn(), 0, 10), 0); // an empty row function
    // Without a row function the arguments select another overload, which throws.
    QCOMPARE(carvingtest::thrownBy([&] { store.query("", 0u, 10u); }), QStringLiteral("该功能未实现"));
}

void TestSceneStore::removeSets()
{
    SceneLocalDBIO store(m_path.toStdString(), false);
    store.write("a", smallScene("a"), nullptr, 0);
    QCOMPARE(store.remove(std::unordered_set<std::string>{}), 0);
    // The result counts the ids passed in, not the rows deleted: b was never stored, yet the
    // answer is 2.
    QCOMPARE(store.remove(std::unordered_set<std::string>{"a", "b"}), 2);
    QVERIFY(!store.isIDExist("a"));
}

void TestSceneStore::facadeKinds()
{
    SceneDBIO::InitCreateFuncs();
    QCOMPARE(int(SceneDBIO::GetCreateFuncs().size()), 2);

    SceneDBIO local(DBType::DBType_Local);
    // The unary plus turns the enum into an integer for QCOMPARE.
    QCOMPARE(+local.getDbType(), +DBType::DBType_Local);
    local.write("f1", smallScene("facade"), nullptr, 0); // the facade's save reaches the store
    Scene back;
    local.read("f1", back);
    QCOMPARE(back.getName(), std::string("facade"));
    QCOMPARE(local.remove(std::unordered_set<std::string>{"x", "y"}), 2); // one store

    // Connections are global to the process, so absence is checked first; otherwise the later
    // check would not show that the remote facade added one.
    QVERIFY(!QSqlDatabase::contains(QString()));
    SceneDBIO remote(DBType::DBType_remote);
    QCOMPARE(remote.remove(std::unordered_set<std::string>{"x", "y"}), 0); // no store
    QCOMPARE(remote.query("", 0, 10), 0);
    Scene untouched;
    // With no store behind it, the read neither throws nor fills the scene.
    remote.read("f1", untouched);
    QVERIFY(untouched.getName().empty());
    QVERIFY(QSqlDatabase::contains(QString())); // the remote connection was prepared
    // Passing false matters: by default QSqlDatabase::database() opens the connection it returns.
    QVERIFY(!QSqlDatabase::database(QString(), false).isOpen());

    SceneDBIO all;
    QCOMPARE(+all.getDbType(), +DBType::DBType_unknown);
    QCOMPARE(all.remove(std::unordered_set<std::string>{"x", "y"}), 2); // the local store only
    // Changing the type redirects the same object: removing x gives 1 with the local store in use
    // and 0 for remote.
    all.setDbType(DBType::DBType_unknown);
    QCOMPARE(all.remove("x"), 1);
    all.setDbType(DBType::DBType_remote);
    QCOMPARE(all.remove("x"), 0);
    // Drops the global connection so it does not outlive this test.
    QSqlDatabase::removeDatabase(QString());

    // A missing local file: the facade passes the open error on.
    QFile::remove(m_path);
    // The file is opened during construction, so the error surfaces there and not at the first
    // read or write.
    QVERIFY(carvingtest::thrownBy([] { SceneDBIO failing(DBType::DBType_Local); }).startsWith(QStringLiteral("打开数据库失败：")));
}

// Runs under QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestSceneStore)
#include "tst_scenestore.moc"
