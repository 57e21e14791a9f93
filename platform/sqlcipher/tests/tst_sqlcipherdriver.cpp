/*
 * Tests the SQLITECIPHER driver through Qt's public SQL classes against a keyed file that
 * testsupport creates. It covers values on their way in and out, the errors of a failed open,
 * read-only mode and transactions. The test functions share one database file and run in the order
 * of their declaration; the row that openKeyed inserts is counted again at the end. Each test
 * opens a connection under its own name and removes it afterwards.
 */
#include "CipherDb.h"
#include "SqlCipherDriver.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using testsupport::cipherSql;
using testsupport::plainSql;

namespace {
// A quote, a space and Chinese characters: a key that was put into SQL without escaping, or not
// passed as UTF-8, would not open the file.
const QString kKey = QStringLiteral("k'ey 密码");
}

class TestSqlCipherDriver : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void openKeyed();
    void openFailures_data();
    void openFailures();
    void readOnly();
    void transactions();

private:
    QSqlDatabase connect(const QString &name, const QString &path, const QString &key,
                         const QString &options = QString());
    // Holds the database files and deletes them when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_db;
};

QSqlDatabase TestSqlCipherDriver::connect(const QString &name, const QString &path,
                                          const QString &key, const QString &options)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), name);
    db.setDatabaseName(path);
    db.setPassword(key);
    db.setConnectOptions(options);
    // The result is not checked here, because openFailures needs the connection of a failed open;
    // callers look at isOpen.
    db.open();
    return db;
}

void TestSqlCipherDriver::initTestCase()
{
    velmor::sqlcipher::registerDriver();
    // The second call shows that registering again does no harm.
    velmor::sqlcipher::registerDriver();
    QVERIFY(QSqlDatabase::drivers().contains(QStringLiteral("SQLITECIPHER")));
    m_db = m_dir.filePath(QStringLiteral("t.db"));
    QString error;
    cipherSql(m_db, kKey, QStringLiteral("CREATE TABLE t(id TEXT, v BLOB, n REAL, i INTEGER);\n"
                                         "INSERT INTO t VALUES('a', x'00ff', 1.5, 7);\n"),
              &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestSqlCipherDriver::openKeyed()
{
    {
        // The inner block ends the life of db and q before removeDatabase; Qt warns that a
        // connection is still in use if a copy is left.
        QSqlDatabase db = connect(QStringLiteral("keyed"), m_db, kKey);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        QVERIFY(db.lastError().text().isEmpty());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA cipher_version")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("3.4.1"));

        QVERIFY(q.prepare(QStringLiteral("INSERT INTO t(id, v, n, i) VALUES(:1, :2, :3, :4)")));
        // The quote, the % and the _ would be altered or matched differently if values were pasted
        // into the SQL or compared with LIKE.
        q.bindValue(0, QStringLiteral("b'%_中"));
        // The length is given because the data has a zero byte in the middle; without it the array
        // would end after \x01.
        q.bindValue(1, QByteArray("\x01\x00\x02", 3));
        q.bindValue(2, 2.25);
        // A null that still has a number type. It must reach the database as NULL and not as 0,
        // which isNull(3) checks below.
        q.bindValue(3, QVariant(QVariant::LongLong));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QCOMPARE(q.numRowsAffected(), 1);

        QVERIFY(q.prepare(QStringLiteral("SELECT id, v, n, i FROM t WHERE id=:1")));
        q.bindValue(0, QStringLiteral("b'%_中"));
        QVERIFY(q.exec());
        QCOMPARE(q.record().fieldName(1), QStringLiteral("v"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("b'%_中"));
        QCOMPARE(q.value(1).toByteArray(), QByteArray("\x01\x00\x02", 3));
        QCOMPARE(q.value(2).toDouble(), 2.25);
        QVERIFY(q.isNull(3));
        QVERIFY(!q.next());

        // Fails in prepare, before anything runs. The native code "1" is SQLITE_ERROR.
        QVERIFY(!q.exec(QStringLiteral("SELEKT 1")));
        QVERIFY(q.lastError().databaseText().contains(QLatin1String("syntax error")));
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("1"));
    }
    // Closes the connection before the file is read from outside.
    QSqlDatabase::removeDatabase(QStringLiteral("keyed"));

    // Independent readers: the sqlcipher tool reads what the driver wrote; sqlite3 cannot.
    QCOMPARE(cipherSql(m_db, kKey, QStringLiteral("SELECT id, hex(v), n FROM t ORDER BY id;\n")),
             QStringLiteral("a|00FF|1.5\nb'%_中|010002|2.25\n"));
    QString error;
    plainSql(m_db, QStringLiteral("SELECT count(*) FROM t;\n"), &error);
    QVERIFY2(error.contains(QLatin1String("file is not a database")), qPrintable(error));
}

void TestSqlCipherDriver::openFailures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("databaseText");
    QTest::addColumn<QString>("code");
    // 26 is SQLITE_NOTADB and 14 is SQLITE_CANTOPEN. With an empty key the driver sets none, so
    // the encrypted file is read as plain SQLite and fails in the same way as with a wrong key.
    QTest::newRow("wrong key") << "t.db" << "wrong" << "file is encrypted or is not a database" << "26";
    QTest::newRow("no key") << "t.db" << "" << "file is encrypted or is not a database" << "26";
    QTest::newRow("missing file, not created") << "missing.db" << QString(kKey)
                                               << "unable to open database file" << "14";
}

void TestSqlCipherDriver::openFailures()
{
    QFETCH(QString, file);
    QFETCH(QString, key);
    QFETCH(QString, databaseText);
    QFETCH(QString, code);
    const QString path = m_dir.filePath(file);
    {
        QSqlDatabase db = connect(QStringLiteral("failing"), path, key);
        QVERIFY(!db.isOpen());
        QVERIFY(db.isOpenError());
        const QSqlError e = db.lastError();
        QCOMPARE(e.type(), QSqlError::ConnectionError);
        QCOMPARE(e.databaseText(), databaseText);
        QCOMPARE(e.driverText(), QStringLiteral("Error opening database"));
        QCOMPARE(e.nativeErrorCode(), code);
        QVERIFY(e.text().contains(databaseText));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("failing"));
    // Both sides are true for t.db and false for missing.db: a failed open neither removes an
    // existing file nor creates a missing one.
    QCOMPARE(QFileInfo::exists(path), file == QLatin1String("t.db"));
}

void TestSqlCipherDriver::readOnly()
{
    {
        QSqlDatabase db = connect(QStringLiteral("ro"), m_db, kKey, QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY(db.isOpen());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM t")));
        // The statement compiles even on a read-only connection; the refusal comes when it is
        // stepped.
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO t(id) VALUES('x')")));
        QVERIFY(q.lastError().databaseText().contains(QLatin1String("readonly")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ro"));
}

void TestSqlCipherDriver::transactions()
{
    {
        QSqlDatabase db = connect(QStringLiteral("tx"), m_db, kKey);
        QVERIFY(db.transaction());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("DELETE FROM t")));
        QVERIFY(db.rollback());
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM t")));
        QVERIFY(q.next());
        // The two rows are 'a' from initTestCase and the one openKeyed inserted, so this number
        // holds only when openKeyed has run before.
        QCOMPARE(q.value(0).toInt(), 2);
        QVERIFY(!db.commit()); // no transaction open
        QCOMPARE(db.lastError().type(), QSqlError::TransactionError);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tx"));
}

QTEST_GUILESS_MAIN(TestSqlCipherDriver)
#include "tst_sqlcipherdriver.moc"
