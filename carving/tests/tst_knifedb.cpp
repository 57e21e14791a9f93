/*
 * Tests how knifeDB_RW stores knives and work stations, using small database files made from SQL
 * text. init() picks a fresh file name, the test creates its tables there, and only then is the
 * file opened through knifeDB_RW. describe() flattens a knife to one line, so all its fields are
 * compared at once. Some results are also read by an outside tool, which would show a mistake that
 * writing and reading have in common.
 */
#include "CarvingDbFixture.h"
#include "knifeDB_RW.h"

#include <QTemporaryDir>
#include <QTest>

using namespace felsig;

namespace {

// Each arg() call fills the lowest markers still left, so the calls must stay in column order.
// Numbers print with up to six significant digits, so 6.35f shows as 6.35.
QString describe(const knife &k)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(QString::fromStdString(k.id), QString::fromStdString(k.name), QString::fromStdString(k.description))
        .arg(double(k.angle))
        .arg(double(k.diameter))
        .arg(double(k.height))
        .arg(double(k.safeZ))
        .arg(QString::fromLatin1(k.cutType._to_string()));
}

} // namespace

class TestKnifeDb : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void readRows_data();
    void readRows();
    void roundTrip();
    void updateAndRemove();
    void unknownCutType();
    void stations();

private:
    QString makeKnifeDb(const QString &extraSql = QString());
    QTemporaryDir m_dir;
    int m_n = 0;
    QString m_path;
};

// Qt Test calls this before each test function and each data row, so the rows of readRows never
// share a file.
void TestKnifeDb::init()
{
    m_path = m_dir.filePath(QStringLiteral("knife%1.db").arg(++m_n));
}

// The extra SQL runs after the table definitions, so it can insert rows or add a trigger. Callers
// expect an empty string back; other text fails the test and appears in its message.
QString TestKnifeDb::makeKnifeDb(const QString &extraSql)
{
    return carvingtest::makeDb(m_path, QString::fromLatin1(carvingtest::knifeTables()) + extraSql);
}

void TestKnifeDb::readRows_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");

    QString many;
    // 150 knives go in and 100 are expected back, which pins the limit of one getKnifes() call.
    // The first must be k0 with id 1.
    for (int i = 0; i < 150; ++i)
        many += QStringLiteral("INSERT INTO t_knife(name, cutType) VALUES('k%1', 'cone');\n").arg(i);
    QTest::newRow("150 rows give 100") << many << 100 << "1|k0||0|0|0|0|cone";
    QTest::newRow("NULL angle reads 0, NULL texts empty")
        << "INSERT INTO t_knife(angle, diameter, height, safeZ, cutType) VALUES(NULL, 6, 30, 2, 'custom');\n"
        << 1 << "1|||0|6|30|2|custom";
    // SQLite keeps text in a REAL column when it cannot convert it: 'x' and '' read as 0, while
    // '1e1' becomes 10.
    QTest::newRow("reals stored as text, and garbage")
        << "INSERT INTO t_knife(angle, diameter, height, safeZ, cutType) VALUES('90.5', 'x', '', '1e1', 'unknown');\n"
        << 1 << "1|||90.5|0|0|10|unknown";
}

void TestKnifeDb::readRows()
{
    QFETCH(QString, sql);
    QFETCH(int, count);
    QFETCH(QString, first);
    QCOMPARE(makeKnifeDb(sql), QString());
    knifeDB_RW db(m_path.toStdString(), false);
    const std::vector<knife> knives = db.getKnifes();
    QCOMPARE(int(knives.size()), count);
    QCOMPARE(describe(knives.front()), first);
}

void TestKnifeDb::roundTrip()
{
    // A table without safeZ: the knife keeps its default 5.
    QCOMPARE(carvingtest::makeDb(m_path, QStringLiteral(
                 "CREATE TABLE t_knife(id INTEGER PRIMARY KEY, name TEXT, description TEXT, angle REAL,"
                 " diameter REAL, height REAL, safeZ REAL, cutType TEXT);\n")),
             QString());
    knifeDB_RW db(m_path.toStdString(), false);
    knife k;
    k.name = "平底刀 ' 6";
    k.description = "50% _off_";
    k.angle = 0.1f;
    // 6.35 has no exact float. Widened to double it is 6.3499999046..., the value the outside read
    // below expects.
    k.diameter = 6.35f;
    k.height = 22.f;
    k.safeZ = 3.3f;
    k.cutType = KnifeType::hemisphere;
    knife cone = k;
    cone.cutType = KnifeType::cone;
    QCOMPARE(db.addKnifes({k, cone}), 2u);
    QCOMPARE(db.addKnifes({}), 0u);
    const std::vector<knife> back = db.getKnifes();
    QCOMPARE(int(back.size()), 2);
    knife expected = k;
    expected.id = "1";
    QCOMPARE(describe(back[0]), describe(expected));
    QCOMPARE(back[0].angle, 0.1f);
    // The unary plus turns the bare enumerator into a KnifeType, so both sides of QCOMPARE have
    // one type.
    QCOMPARE(back[1].cutType, +KnifeType::cone);

    // The sqlcipher tool reads what was written.
    QCOMPARE(carvingtest::cipherRead(m_path, QStringLiteral("SELECT name, cutType, diameter FROM t_knife WHERE id=1;\n")),
             QStringLiteral("平底刀 ' 6|hemisphere|6.34999990463257\n"));

    QCOMPARE(carvingtest::makeDb(m_dir.filePath(QStringLiteral("nosafe.db")),
                                 QStringLiteral("CREATE TABLE t_knife(id INTEGER PRIMARY KEY, name TEXT, cutType TEXT);\n"
                                                "INSERT INTO t_knife(name, cutType) VALUES('n', 'cylinder');\n")),
             QString());
    // This table has no angle, diameter, height or safeZ column. The knife then shows its defaults
    // 120, 20, 50 and 5, not the 0 that a NULL angle gives.
    knifeDB_RW noSafe(m_dir.filePath(QStringLiteral("nosafe.db")).toStdString(), true);
    QCOMPARE(describe(noSafe.getKnifes().front()), QStringLiteral("1|n||120|20|50|5|cylinder"));
}

void TestKnifeDb::updateAndRemove()
{
    QCOMPARE(makeKnifeDb(QStringLiteral("INSERT INTO t_knife(name, cutType) VALUES('a', 'cone');\n"
                                        "INSERT INTO t_knife(name, cutType) VALUES('b', 'cone');\n")),
             QString());
    knifeDB_RW db(m_path.toStdString(), false);
    std::vector<knife> knives = db.getKnifes();
    knives[0].name = "a2";
    knife ghost;
    ghost.id = "99";
    ghost.name = "ghost";
    // The result counts the knives passed in, not the rows changed: no row has id 99, yet 2 is
    // expected.
    QCOMPARE(db.updateKnifes({knives[0], ghost}), 2u);
    QCOMPARE(db.updateKnifes({}), 0u);
    QCOMPARE(carvingtest::cipherRead(m_path, QStringLiteral("SELECT group_concat(name) FROM t_knife;\n")),
             QStringLiteral("a2,b\n"));
    QCOMPARE(db.remove(std::vector<std::string>{}), 0u);
    // The missing id 77 counts as well, so 2 comes back although one row goes.
    QCOMPARE(db.remove(std::vector<std::string>{"2", "77"}), 2u);
    QCOMPARE(db.remove(std::string("1")), 1u);
    QVERIFY(db.getKnifes().empty());
}

void TestKnifeDb::unknownCutType()
{
    QCOMPARE(makeKnifeDb(QStringLiteral("INSERT INTO t_knife(name, cutType) VALUES('a', 'cone');\n"
                                        "INSERT INTO t_knife(name, cutType) VALUES('b', 'Cone');\n")),
             QString());
    knifeDB_RW db(m_path.toStdString(), false);
    // Names match with case, so one row with 'Cone' makes the whole read throw, good row included.
    QCOMPARE(carvingtest::thrownBy([&] { db.getKnifes(); }), QStringLiteral("KnifeType::_from_string: invalid argument"));
    // The connection is fine afterwards.
    QCOMPARE(db.remove(std::string("2")), 1u);
    QCOMPARE(int(db.getKnifes().size()), 1);
}

void TestKnifeDb::stations()
{
    // The trigger refuses a station with tool 'bad', which lets the test make a save fail halfway.
    QCOMPARE(makeKnifeDb(QStringLiteral(
                 "INSERT INTO t_workstation(stationIndex, toolID, toolCode, isWork) VALUES(1, 'T1', 'c1', '0');\n"
                 "INSERT INTO t_workstation(stationIndex, toolID, toolCode, isWork) VALUES(2, NULL, 'c2', '2');\n"
                 "CREATE TRIGGER refuse BEFORE INSERT ON t_workstation WHEN NEW.toolID = 'bad'"
                 " BEGIN SELECT RAISE(ABORT, 'bad tool'); END;\n")),
             QString());
    knifeDB_RW db(m_path.toStdString(), false);
    // Reads the table afresh on each call. The stored '2' has to print as 1 and the NULL tool as
    // empty text.
    auto summary = [&db] {
        QStringList rows;
        for (const knifeWorkStation &s : db.getWorkStation())
            rows << QStringLiteral("%1:%2:%3:%4:%5").arg(s.id).arg(s.stationIndex)
                        .arg(QString::fromStdString(s.toolID), QString::fromStdString(s.toolCode))
                        .arg(s.isWork);
        return rows.join(' ');
    };
    QCOMPARE(summary(), QStringLiteral("1:1:T1:c1:0 2:2::c2:1"));

    knifeWorkStation ok;
    ok.stationIndex = 5;
    ok.toolID = "T5";
    ok.isWork = true;
    knifeWorkStation bad = ok;
    bad.toolID = "bad";
    // ok stands before bad, so a save that kept partial work would show in the next summary().
    QCOMPARE(carvingtest::thrownBy([&] { db.setWordStation({ok, bad}); }), QStringLiteral("bad tool"));
    QCOMPARE(summary(), QStringLiteral("1:1:T1:c1:0 2:2::c2:1")); // the old stations stay

    QCOMPARE(db.setWordStation({ok, ok}), 2u);
    // A save replaces the whole list. The new rows get ids 3 and 4; ids 1 and 2 are not used
    // again.
    QCOMPARE(summary(), QStringLiteral("3:5:T5::1 4:5:T5::1"));
    // An empty list is a real save that clears the table, unlike addKnifes({}), which leaves the
    // rows alone.
    QCOMPARE(db.setWordStation({}), 0u);
    QCOMPARE(summary(), QString());
    QCOMPARE(carvingtest::cipherRead(m_path, QStringLiteral("SELECT count(*) FROM t_workstation;\n")),
             QStringLiteral("0\n"));
}

QTEST_GUILESS_MAIN(TestKnifeDb)
#include "tst_knifedb.moc"
