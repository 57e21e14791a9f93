/*
 * Tests the encrypted database classes for opening, keys, read-only access and moving. Two small
 * derived structs make the base classes constructible and show whether they hold a connection.
 * Each test writes its own database into a temporary folder and checks failures by the text of the
 * exception. A file that cannot be opened fails in the constructor, while a wrong key shows up
 * only at the first statement.
 */
#include "CarvingDbFixture.h"
#include "DB_IO.h"
#include "LocalDB_IO.h"
#include "knifeDB_RW.h"

#include <QTemporaryDir>
#include <QTest>

using namespace felsig;

namespace {

// The abstract bases are made through a small derived class each.
struct LocalProbe : LocalDB_IO
{
    using LocalDB_IO::LocalDB_IO;
    // m_db is null once the connection has been moved away, which is what the move test looks for.
    bool open() const { return m_db != nullptr; }
};
struct DbProbe : DB_IO
{
    using DB_IO::DB_IO;
    bool open() const { return m_db != nullptr; }
};

} // namespace

class TestKeyedDb : public QObject
{
    Q_OBJECT
private slots:
    void escape_data();
    void escape();
    void missingFile();
    void keys();
    void readOnly();
    void moves();

private:
    QTemporaryDir m_dir;
};

// A quote is doubled, as SQL text needs it. The other special characters get a slash in front,
// including the slash itself, since a single one would be taken for the escape sign.
void TestKeyedDb::escape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("underscore") << "a_b" << "a/_b";
    QTest::newRow("quote doubled") << "it's" << "it''s";
    QTest::newRow("percent") << "50%" << "50/%";
    QTest::newRow("slash") << "a/b" << "a//b";
    QTest::newRow("brackets, ampersand, parentheses") << "[x]&(y)" << "/[x/]/&/(y/)";
    QTest::newRow("letters, digits and UTF-8 pass") << "门板A9" << "门板A9";
}

void TestKeyedDb::escape()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(QString::fromStdString(LocalDB_IO::SqliteEscape(text.toStdString())), escaped);
    QCOMPARE(QString::fromStdString(DB_IO::SqliteEscape(text.toStdString())), escaped);
}

void TestKeyedDb::missingFile()
{
    const std::string path = m_dir.filePath(QStringLiteral("缺少.db")).toStdString();
    const std::string expected = "打开数据库失败：" + path;
    QCOMPARE(carvingtest::thrownBy([&] { LocalProbe(path, false); }).toStdString(), expected);
    QCOMPARE(carvingtest::thrownBy([&] { DbProbe(path, "k", true); }).toStdString(), expected);
    QCOMPARE(carvingtest::thrownBy([&] { knifeDB_RW(path, false); }).toStdString(), expected);
    // The failed constructors must not have created the file, in either mode.
    QVERIFY(!QFileInfo::exists(QString::fromStdString(path)));
}

// SQLCipher does not check the key when it is set; only reading the file shows whether it fits. A
// successful constructor therefore says nothing about the key.
void TestKeyedDb::keys()
{
    const QString path = m_dir.filePath(QStringLiteral("keys.db"));
    QCOMPARE(carvingtest::makeDb(path, QString::fromLatin1(carvingtest::knifeTables())), QString());
    {
        LocalProbe right(path.toStdString(), false);
        QVERIFY(right.open());
        DbProbe other(path.toStdString(), "wrong key", false); // constructs
        QVERIFY(other.open());
    }
    // Made with another key: the object constructs, its first statement fails with SQLite's text.
    const QString foreign = m_dir.filePath(QStringLiteral("foreign.db"));
    QCOMPARE(carvingtest::makeDb(foreign, QString::fromLatin1(carvingtest::knifeTables()), QStringLiteral("other")),
             QString());
    knifeDB_RW knives(foreign.toStdString(), false);
    // getKnifes runs the first statement on this connection, so the mismatch appears here.
    QCOMPARE(carvingtest::thrownBy([&] { knives.getKnifes(); }), QStringLiteral("file is encrypted or is not a database"));

    // The tools agree: sqlcipher reads the fixture with the default key, sqlite3 cannot.
    QCOMPARE(carvingtest::cipherRead(path, QStringLiteral("SELECT count(*) FROM t_knife;\n")), QStringLiteral("0\n"));
    QString error;
    testsupport::plainSql(path, QStringLiteral("SELECT count(*) FROM t_knife;\n"), &error);
    QVERIFY2(error.contains(QLatin1String("file is not a database")), qPrintable(error));
}

void TestKeyedDb::readOnly()
{
    const QString path = m_dir.filePath(QStringLiteral("ro.db"));
    QCOMPARE(carvingtest::makeDb(path, QString::fromLatin1(carvingtest::knifeTables())), QString());
    // The second argument asks for read-only access. Reading still works and finds the empty
    // table, and SQLite itself refuses the insert.
    knifeDB_RW knives(path.toStdString(), true);
    QCOMPARE(int(knives.getKnifes().size()), 0);
    QCOMPARE(carvingtest::thrownBy([&] { knives.addKnifes({knife()}); }),
             QStringLiteral("attempt to write a readonly database"));
}

void TestKeyedDb::moves()
{
    const QString path = m_dir.filePath(QStringLiteral("move.db"));
    QCOMPARE(carvingtest::makeDb(path, QString::fromLatin1(carvingtest::knifeTables())), QString());
    LocalProbe a(path.toStdString(), false);
    LocalProbe b(std::move(a));
    // The source is read after the move on purpose. It has to be empty, or both destructors would
    // close the same connection.
    QVERIFY(!a.open());
    QVERIFY(b.open());
    LocalProbe c(path.toStdString(), true);
    // The target already has a connection here, unlike in the move constructor, so it has to be
    // closed before the new one is taken.
    c = std::move(b); // closes c's own connection once, takes b's
    QVERIFY(c.open());
    QVERIFY(!b.open());
    knifeDB_RW k1(path.toStdString(), false);
    knifeDB_RW k2(std::move(k1));
    // The query shows that the moved connection still works and not just that the pointer arrived.
    QCOMPARE(int(k2.getKnifes().size()), 0);
}

QTEST_GUILESS_MAIN(TestKeyedDb)
#include "tst_keyeddb.moc"
