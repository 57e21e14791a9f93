#pragma once

#include <QSqlDriver>
#include <QSqlError>

struct sqlite3;

namespace velmor {
namespace sqlcipher {

// A Qt SQL driver for keyed SQLite files: opens existing files only, keys the connection with
// the connection's password before any statement, and fails the open for a wrong key.
// Named placeholders (":1") are bound by position.
class SqlCipherDriver : public QSqlDriver
{
    Q_OBJECT
public:
    explicit SqlCipherDriver(QObject *parent = nullptr);
    ~SqlCipherDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString &db, const QString &user, const QString &password,
              const QString &host, int port, const QString &options) override;
    void close() override;
    QSqlResult *createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QString escapeIdentifier(const QString &identifier, IdentifierType type) const override;
    QVariant handle() const override;

    sqlite3 *connection() const { return m_db; }

private:
    bool run(const char *sql, QSqlError::ErrorType type, const QString &what);

    sqlite3 *m_db = nullptr;
};

// Registers the driver under "SQLITECIPHER" (once; later calls do nothing).
void registerDriver();

} // namespace sqlcipher
} // namespace velmor
