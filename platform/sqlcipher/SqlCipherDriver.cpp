/*
 * Implements a Qt SQL driver and its result class on top of the function table from api. A
 * connection is opened, keyed and test-read before its handle is kept in m_db; results borrow that
 * handle through the driver. A query passes through prepare, which compiles it, and exec, which
 * binds the values, steps through the whole answer and copies the rows into memory. Fetching then
 * just moves an index over those rows. Transactions bypass the result class and run as plain SQL
 * through run.
 */
#include "SqlCipherDriver.h"

#include "SqlCipherApi.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVector>

#include <mutex>

namespace velmor {
namespace sqlcipher {

namespace {

// Prefers the connection's own message, which has the details, such as the word next to a syntax
// error. If the connection is null or holds no error, the general text for the code is used. The
// code goes in as decimal text, so SQLITE_ERROR becomes "1".
QSqlError errorOf(sqlite3 *db, const QString &driverText, QSqlError::ErrorType type, int code)
{
    const Api *a = api();
    const bool connectionKnows = a && db && a->errcode(db) != SQLITE_OK;
    const QString text = connectionKnows ? QString::fromUtf8(a->errmsg(db))
                                         : (a ? QString::fromUtf8(a->errstr(code)) : QString());
    return QSqlError(driverText, text, type, QString::number(code));
}

class SqlCipherResult : public QSqlResult
{
public:
    explicit SqlCipherResult(const SqlCipherDriver *driver)
        : QSqlResult(driver)
        , m_driver(driver)
    {
    }
    ~SqlCipherResult() override { finalize(); }

protected:
    QVariant data(int field) override
    {
        // Qt marks the places before the first and after the last row with negative positions, so
        // a value read without a successful fetch gives an invalid QVariant.
        if (at() < 0 || at() >= m_rows.size() || field < 0 || field >= m_rows[at()].size())
            return QVariant();
        return m_rows[at()][field];
    }
    bool isNull(int field) override { return data(field).isNull(); }
    bool reset(const QString &query) override { return prepare(query) && exec(); }
    bool fetch(int i) override
    {
        // An empty answer needs no special case: fetchFirst asks for 0, which is not below the
        // size 0, and fetchLast asks for -1. The position changes only on success.
        if (!isSelect() || i < 0 || i >= m_rows.size())
            return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return fetch(m_rows.size() - 1); }
    int size() override { return isSelect() ? m_rows.size() : -1; }
    int numRowsAffected() override { return m_changes; }
    QSqlRecord record() const override { return m_record; }
    QVariant lastInsertId() const override
    {
        // clearRows sets 0 to mean that no row id is known, so only positive ids are reported.
        return m_lastInsertId > 0 ? QVariant(m_lastInsertId) : QVariant();
    }

    bool prepare(const QString &query) override
    {
        // The old statement goes first, because prepare_v2 overwrites m_stmt and the old one could
        // then no longer be finalized.
        finalize();
        clearRows();
        const Api *a = api();
        sqlite3 *db = m_driver->connection();
        if (!a || !db || !m_driver->isOpen()) {
            setLastError(QSqlError(QStringLiteral("Driver not loaded or database not open"), QString(),
                                   QSqlError::ConnectionError, QString()));
            return false;
        }
        const QByteArray sql = query.toUtf8();
        const int rc = a->prepare_v2(db, sql.constData(), sql.size(), &m_stmt, nullptr);
        // Empty SQL, or SQL with nothing but a comment, gives SQLITE_OK and a null statement. That
        // counts as a failure here, so exec can rely on m_stmt after a successful prepare.
        if (rc != SQLITE_OK || !m_stmt) {
            setLastError(errorOf(db, QStringLiteral("Unable to prepare statement"),
                                 QSqlError::StatementError, rc));
            finalize();
            return false;
        }
        return true;
    }

    bool exec() override
    {
        const Api *a = api();
        sqlite3 *db = m_driver->connection();
        clearRows();
        if (!m_stmt || !a) {
            setLastError(QSqlError(QStringLiteral("No statement prepared"), QString(),
                                   QSqlError::StatementError, QString()));
            return false;
        }
        // A prepared statement can be executed repeatedly. SQLite refuses new bindings on a
        // statement that is still running, and reset alone keeps the old values, so both calls
        // come before binding.
        a->reset(m_stmt);
        a->clear_bindings(m_stmt);
        const QVector<QVariant> values = boundValues();
        // SQLite treats an unbound parameter as NULL. Without this check, two values for three
        // placeholders would run with a silent NULL in the third.
        if (values.size() != a->bind_parameter_count(m_stmt)) {
            setLastError(QSqlError(QStringLiteral("Parameter count mismatch"), QString(),
                                   QSqlError::StatementError, QString()));
            return false;
        }
        for (int i = 0; i < values.size(); ++i) {
            // SQLite counts parameters from 1 and the vector counts from 0, so values[0] goes to
            // parameter 1. Columns, further down, count from 0 in both.
            const int rc = bind(*a, i + 1, values[i]);
            if (rc != SQLITE_OK) {
                setLastError(errorOf(db, QStringLiteral("Unable to bind parameters"),
                                     QSqlError::StatementError, rc));
                return false;
            }
        }
        const int columns = a->column_count(m_stmt);
        m_record = QSqlRecord();
        for (int c = 0; c < columns; ++c)
            m_record.append(QSqlField(QString::fromUtf8(a->column_name(m_stmt, c))));
        // The whole answer is read here. Memory use grows with the number of rows, but no
        // statement is left half-read to hold a lock while the caller walks through them.
        for (;;) {
            const int rc = a->step(m_stmt);
            if (rc == SQLITE_ROW) {
                QVector<QVariant> row(columns);
                for (int c = 0; c < columns; ++c)
                    row[c] = column(*a, c);
                m_rows.push_back(row);
                continue;
            }
            if (rc == SQLITE_DONE)
                break;
            setLastError(errorOf(db, QStringLiteral("Unable to fetch row"), QSqlError::StatementError, rc));
            // Ends the failed run so that the statement gives up its locks; it stays prepared for
            // another exec.
            a->reset(m_stmt);
            return false;
        }
        // Both numbers belong to the connection, not to the statement, so they are copied before
        // another statement can change them.
        m_changes = a->changes(db);
        m_lastInsertId = a->last_insert_rowid(db);
        a->reset(m_stmt);
        setSelect(columns > 0);
        setActive(true);
        setAt(QSql::BeforeFirstRow);
        return true;
    }

private:
    int bind(const Api &a, int index, const QVariant &v)
    {
        // Must come before the switch, since a null QVariant still has a type. A null QString is
        // stored as NULL, while an empty but non-null one is stored as ''.
        if (v.isNull())
            return a.bind_null(m_stmt, index);
        switch (v.userType()) {
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. The local array is
            // gone before step runs, so a borrowed pointer would dangle.
            return a.bind_blob(m_stmt, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
        }
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return a.bind_int64(m_stmt, index, v.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return a.bind_double(m_stmt, index, v.toDouble());
        default: {
            // Other types are stored as their toString text, so a QDate becomes ISO text. The
            // length is given in UTF-8 bytes, not in characters.
            const QByteArray text = v.toString().toUtf8();
            return a.bind_text(m_stmt, index, text.constData(), text.size(), SQLITE_TRANSIENT);
        }
        }
    }

    QVariant column(const Api &a, int c)
    {
        // The type is that of the stored value, not the declared one, so one column can give
        // different QVariant types from row to row.
        switch (a.column_type(m_stmt, c)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(a.column_int64(m_stmt, c)));
        case SQLITE_FLOAT:
            return QVariant(a.column_double(m_stmt, c));
        case SQLITE_BLOB: {
            const void *blob = a.column_blob(m_stmt, c);
            // The size is asked for after the pointer, the order SQLite recommends, because
            // fetching a value may convert it. With an explicit size, zero bytes inside the data
            // survive.
            return QVariant(QByteArray(static_cast<const char *>(blob), a.column_bytes(m_stmt, c)));
        }
        case SQLITE_NULL:
            // A null of type String: isNull answers true and toString gives an empty text.
            return QVariant(QVariant::String);
        default: {
            const unsigned char *text = a.column_text(m_stmt, c);
            return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(text), a.column_bytes(m_stmt, c)));
        }
        }
    }

    void clearRows()
    {
        m_rows.clear();
        m_changes = 0;
        m_lastInsertId = 0;
        setAt(QSql::BeforeFirstRow);
    }

    void finalize()
    {
        // Clearing m_stmt makes a second call harmless; prepare, its failure path and the
        // destructor all come through here.
        if (m_stmt) {
            if (const Api *a = api())
                a->finalize(m_stmt);
            m_stmt = nullptr;
        }
    }

    const SqlCipherDriver *m_driver;
    sqlite3_stmt *m_stmt = nullptr;
    // Rows of the last exec, outer index row and inner index column. The position kept by the base
    // class indexes the outer vector.
    QVector<QVector<QVariant>> m_rows;
    QSqlRecord m_record;
    int m_changes = 0;
    qlonglong m_lastInsertId = 0;
};

} // namespace

SqlCipherDriver::SqlCipherDriver(QObject *parent)
    : QSqlDriver(parent)
{
}

SqlCipherDriver::~SqlCipherDriver()
{
    close();
}

bool SqlCipherDriver::hasFeature(DriverFeature feature) const
{
    // NamedPlaceholders is not in the list, so Qt rewrites ":1" to "?" before it calls prepare.
    // This is why exec can bind purely by position.
    switch (feature) {
    case Transactions:
    case PreparedQueries:
    case PositionalPlaceholders:
    case Unicode:
    case BLOB:
    case LastInsertId:
    case SimpleLocking:
    case FinishQuery:
        return true;
    default:
        return false;
    }
}

bool SqlCipherDriver::open(const QString &db, const QString &, const QString &password,
                           const QString &, int, const QString &options)
{
    // A second open replaces the connection; without the close the old handle in m_db would be
    // overwritten and leak.
    if (isOpen())
        close();
    QString loadError;
    const Api *a = api(&loadError);
    if (!a) {
        setLastError(QSqlError(QStringLiteral("Error opening database"), loadError,
                               QSqlError::ConnectionError, QString()));
        setOpenError(true);
        return false;
    }
    // Existing files only: never SQLITE_OPEN_CREATE.
    const bool readOnly = options.contains(QLatin1String("QSQLITE_OPEN_READONLY"));
    const QByteArray path = db.toUtf8();
    sqlite3 *handle = nullptr;
    const int rc = a->open_v2(path.constData(), &handle,
                              readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr);
    // SQLite usually hands back a handle even when opening fails. It carries the error text, so
    // the text is read first and the handle closed afterwards.
    if (rc != SQLITE_OK) {
        setLastError(errorOf(handle, QStringLiteral("Error opening database"), QSqlError::ConnectionError, rc));
        if (handle)
            a->close_v2(handle);
        setOpenError(true);
        return false;
    }
    // Without a password the file is read as a plain SQLite file.
    const QByteArray key = password.toUtf8();
    // The size is in UTF-8 bytes, so a key with non-ASCII characters is longer here than in the
    // QString. key_v2 itself does not tell whether the key fits.
    const int keyed = key.isEmpty() ? SQLITE_OK : a->key_v2(handle, nullptr, key.constData(), key.size());
    // The key is checked by reading the schema: a wrong key answers "file is not a database".
    char *message = nullptr;
    const int checked = keyed == SQLITE_OK
        ? a->exec(handle, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, &message)
        : keyed;
    // SQLite allocated this text, so it must go back through the same library's free. The error
    // reported below is taken from the connection instead.
    if (message)
        a->free(message);
    if (checked != SQLITE_OK) {
        setLastError(errorOf(handle, QStringLiteral("Error opening database"), QSqlError::ConnectionError, checked));
        a->close_v2(handle);
        setOpenError(true);
        return false;
    }
    // Stored only after the check, so m_db never holds a connection that failed to open or to
    // decrypt.
    m_db = handle;
    setOpen(true);
    setOpenError(false);
    return true;
}

void SqlCipherDriver::close()
{
    if (m_db) {
        // close_v2 accepts statements that are still alive and puts off the real close until they
        // are finalized. A result may therefore outlive this call and finalize its statement
        // later.
        if (const Api *a = api())
            a->close_v2(m_db);
        m_db = nullptr;
    }
    if (isOpen()) {
        setOpen(false);
        setOpenError(false);
    }
}

QSqlResult *SqlCipherDriver::createResult() const
{
    return new SqlCipherResult(this);
}

// Runs SQL that takes no values and whose rows, if any, are dropped. On failure the error gets the
// caller's type and text, which is how the three transaction methods differ.
bool SqlCipherDriver::run(const char *sql, QSqlError::ErrorType type, const QString &what)
{
    const Api *a = api();
    if (!a || !m_db)
        return false;
    char *message = nullptr;
    const int rc = a->exec(m_db, sql, nullptr, nullptr, &message);
    if (message)
        a->free(message);
    if (rc != SQLITE_OK) {
        setLastError(errorOf(m_db, what, type, rc));
        return false;
    }
    return true;
}

bool SqlCipherDriver::beginTransaction()
{
    // A plain BEGIN is deferred: it takes no lock yet, so a busy database shows up at the first
    // read or write and not here.
    return run("BEGIN", QSqlError::TransactionError, QStringLiteral("Unable to begin transaction"));
}

bool SqlCipherDriver::commitTransaction()
{
    return run("COMMIT", QSqlError::TransactionError, QStringLiteral("Unable to commit transaction"));
}

bool SqlCipherDriver::rollbackTransaction()
{
    return run("ROLLBACK", QSqlError::TransactionError, QStringLiteral("Unable to rollback transaction"));
}

QString SqlCipherDriver::escapeIdentifier(const QString &identifier, IdentifierType) const
{
    QString out = identifier;
    // Inner quotes are doubled before the outer ones are added: a"b becomes "a""b". A name already
    // in quotes is returned unchanged, so escaping twice adds nothing, and an empty name stays
    // empty.
    if (!out.isEmpty() && !(out.startsWith(QLatin1Char('"')) && out.endsWith(QLatin1Char('"')))) {
        out.replace(QLatin1Char('"'), QLatin1String("\"\""));
        out = QLatin1Char('"') + out + QLatin1Char('"');
    }
    return out;
}

QVariant SqlCipherDriver::handle() const
{
    // Wrapped as void *, so a caller must take it out with value<void *>(); asking the QVariant
    // for a sqlite3 * finds nothing. It is null while the connection is closed.
    return QVariant::fromValue(static_cast<void *>(m_db));
}

void registerDriver()
{
    static std::once_flag once;
    // Registering a name again would replace its creator, so repeated and concurrent calls are cut
    // off here. Qt takes ownership of the creator object.
    std::call_once(once, [] {
        QSqlDatabase::registerSqlDriver(QStringLiteral("SQLITECIPHER"),
                                        new QSqlDriverCreator<SqlCipherDriver>);
    });
}

} // namespace sqlcipher
} // namespace velmor
