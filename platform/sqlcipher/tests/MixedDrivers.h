/*
 * Shared body of two tests that check that Qt's SQLite and SQLCipher can live in one process
 * without mixing up their functions. The expected versions are obtained through testsupport, then
 * both connections are opened in the order the caller chooses and asked for their version. Since a
 * library is loaded once per process, each order needs a test program of its own.
 */
#pragma once
// One process with a QSQLITE and a SQLITECIPHER connection: each answers from its own SQLite.

#include "CipherDb.h"
#include "SqlCipherDriver.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace mixed {

// Gives the first column of the first row as text. A failed query and one without rows both give
// an empty string and answered = false.
inline QString one(QSqlDatabase db, const QString &sql, bool *answered = nullptr)
{
    QSqlQuery q(db);
    const bool ok = q.exec(sql) && q.next();
    if (answered)
        *answered = ok;
    return ok ? q.value(0).toString() : QString();
}

inline void check(bool cipherFirst)
{
    velmor::sqlcipher::registerDriver();
    QTemporaryDir dir;
    const QString plainPath = dir.filePath(QStringLiteral("plain.db"));
    const QString keyedPath = dir.filePath(QStringLiteral("keyed.db"));
    // Creates the keyed file, because the driver opens existing files only.
    testsupport::cipherSql(keyedPath, QStringLiteral("k"), QStringLiteral("CREATE TABLE t(a);\n"));
    const QString debianVersion =
        testsupport::plainSql(plainPath, QStringLiteral("SELECT sqlite_version();\n")).trimmed();
    const QString cipherVersion =
        testsupport::cipherSql(keyedPath, QStringLiteral("k"), QStringLiteral("SELECT sqlite_version();\n")).trimmed();
    QVERIFY(!debianVersion.isEmpty());
    // With equal versions the comparisons below could not tell which library had answered, so the
    // test would prove nothing.
    QVERIFY(debianVersion != cipherVersion);

    QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
    plain.setDatabaseName(plainPath);
    QSqlDatabase keyed = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), QStringLiteral("keyed"));
    keyed.setDatabaseName(keyedPath);
    keyed.setPassword(QStringLiteral("k"));
    QSqlDatabase &first = cipherFirst ? keyed : plain;
    QSqlDatabase &second = cipherFirst ? plain : keyed;
    QVERIFY(first.open());
    // The first connection runs a query before the second one opens, so its library is already in
    // use when the other is brought in.
    QVERIFY(!one(first, QStringLiteral("SELECT sqlite_version()")).isEmpty());
    QVERIFY(second.open());

    QCOMPARE(one(plain, QStringLiteral("SELECT sqlite_version()")), debianVersion);
    QCOMPARE(one(keyed, QStringLiteral("SELECT sqlite_version()")), cipherVersion);
    bool answered = true;
    one(plain, QStringLiteral("PRAGMA cipher_version"), &answered);
    QVERIFY(!answered);
    // The exact version is expected, so a different SQLCipher release needs a change here.
    QCOMPARE(one(keyed, QStringLiteral("PRAGMA cipher_version"), &answered), QStringLiteral("3.4.1"));
    QVERIFY(answered);
}

} // namespace mixed
