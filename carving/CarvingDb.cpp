/*
 * Opens password-keyed SQLite files through the SQLCipher function table and ties each connection
 * handle to one KeyedConnection. Its constructor takes the given password or the one from the
 * defaults file, openKeyed opens and keys the file, and the destructor closes it; a move hands the
 * handle on. LocalDB_IO and DB_IO only forward to that class. A library that cannot be loaded, a
 * file that cannot be opened and, by default, a statement that cannot be prepared are reported as
 * std::logic_error.
 */
#include "CarvingDb_p.h"

#include "DB_IO.h"
#include "LocalDB_IO.h"

#include "common/BaseFolder.h"
#include "common/DefaultsFile.h"

#include <QDir>

#include <array>
#include <utility>

namespace felsig {
namespace detail {

const velmor::sqlcipher::Api &sqlite()
{
    QString error;
    const velmor::sqlcipher::Api *a = velmor::sqlcipher::api(&error);
    if (!a)
        throw std::logic_error(error.toStdString());
    return *a;
}

std::string databasePassword()
{
    const velmor::DefaultsValue v =
        velmor::defaultsValue(QStringLiteral("Carving"), QStringLiteral("DatabasePassword"));
    if (!v.ok)
        throw std::logic_error(v.error.toStdString());
    return v.value.toStdString();
}

// The caller owns the returned handle and gives it back through closeKeyed.
sqlite3 *openKeyed(const std::string &path, const std::string &password, bool readOnly)
{
    const velmor::sqlcipher::Api &a = sqlite();
    sqlite3 *db = nullptr;
    // Neither mode includes SQLITE_OPEN_CREATE, so a missing file is an error and no empty
    // database is made in its place.
    const int rc = a.open_v2(path.c_str(), &db, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE,
                             nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand out a handle even when opening fails, and that handle must still be
        // closed.
        if (db)
            a.close_v2(db);
        throw std::logic_error("打开数据库失败：" + path);
    }
    // A key that does not fit shows at the first statement, with SQLite's own text.
    a.key_v2(db, nullptr, password.data(), int(password.size()));
    return db;
}

void closeKeyed(sqlite3 *db)
{
    // A null handle is what a moved-from connection holds, so it is skipped here.
    if (db)
        sqlite().close_v2(db);
}

std::string errorText(sqlite3 *db)
{
    if (!db)
        return std::string();
    const char *text = sqlite().errmsg(db);
    return text ? std::string(text) : std::string();
}

Statement::Statement(sqlite3 *db, const std::string &sql, bool throwOnError)
{
    m_rc = sqlite().prepare_v2(db, sql.c_str(), int(sql.size()), &m_stmt, nullptr);
    // Text with nothing to run, such as a lone comment, prepares with SQLITE_OK but gives no
    // statement; both outcomes count as failure, so a caller that sees SQLITE_OK also has a
    // statement.
    if (m_rc != SQLITE_OK || !m_stmt) {
        // Released before the throw below, because the destructor does not run for an object whose
        // constructor throws.
        sqlite().finalize(m_stmt);
        m_stmt = nullptr;
        if (m_rc == SQLITE_OK)
            m_rc = SQLITE_ERROR; // an empty statement
        if (throwOnError)
            throw std::logic_error(errorText(db));
    }
}

Statement::~Statement()
{
    if (m_stmt)
        sqlite().finalize(m_stmt);
}

QString underBaseFolder(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(p))
        return QDir::cleanPath(p);
    return QDir::cleanPath(velmor::baseFolder() + QLatin1Char('/') + p);
}

namespace {

const std::array<std::pair<char, const char *>, 9> &escapes()
{
    // The slash is the escape character and so must be doubled itself; the single quote is doubled
    // as in an SQL string literal.
    static const std::array<std::pair<char, const char *>, 9> table{{{'/', "//"},
                                                                      {'\'', "''"},
                                                                      {'[', "/["},
                                                                      {']', "/]"},
                                                                      {'%', "/%"},
                                                                      {'&', "/&"},
                                                                      {'_', "/_"},
                                                                      {'(', "/("},
                                                                      {')', "/)"}}};
    return table;
}

} // namespace

KeyedConnection::KeyedConnection(const std::string &path, bool readOnly)
    : KeyedConnection(path, databasePassword(), readOnly)
{
}

KeyedConnection::KeyedConnection(const std::string &path, const std::string &password, bool readOnly)
    : m_readOnly(readOnly)
    , m_path(QString::fromStdString(path))
    , m_db(openKeyed(path, password, readOnly))
{
}

KeyedConnection::KeyedConnection(KeyedConnection &&other) noexcept
    : m_readOnly(other.m_readOnly)
    , m_path(std::move(other.m_path))
    , m_db(std::exchange(other.m_db, nullptr))
{
}

KeyedConnection &KeyedConnection::operator=(KeyedConnection &&other) noexcept
{
    if (this != &other) {
        // The inner exchange empties the other object first, the outer one installs its handle,
        // and the handle held until now comes out to be closed. No handle is left with two owners.
        closeKeyed(std::exchange(m_db, std::exchange(other.m_db, nullptr)));
        m_readOnly = other.m_readOnly;
        m_path = std::move(other.m_path);
    }
    return *this;
}

KeyedConnection::~KeyedConnection()
{
    closeKeyed(m_db);
}

// Works byte by byte: "50%_a" becomes "50/%/_a". The bytes of multi-byte UTF-8 characters never
// equal an ASCII key of the table, so such text passes through unchanged.
std::string KeyedConnection::SqliteEscape(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const char *replacement = nullptr;
        for (const auto &entry : escapes()) {
            if (entry.first == c)
                replacement = entry.second;
        }
        if (replacement)
            out += replacement;
        else
            out += c;
    }
    return out;
}

} // namespace detail

LocalDB_IO::LocalDB_IO(const std::string &path, bool readOnly)
    : KeyedConnection(path, readOnly)
{
}

LocalDB_IO::LocalDB_IO(const std::string &path, const std::string &password, bool readOnly)
    : KeyedConnection(path, password, readOnly)
{
}

LocalDB_IO::~LocalDB_IO() = default;

DB_IO::DB_IO(const std::string &path, bool readOnly)
    : KeyedConnection(path, readOnly)
{
}

DB_IO::DB_IO(const std::string &path, const std::string &password, bool readOnly)
    : KeyedConnection(path, password, readOnly)
{
}

// Pure in the header, which keeps the class abstract, but derived destructors still call it, so it
// needs this definition.
DB_IO::~DB_IO() = default;

} // namespace felsig
