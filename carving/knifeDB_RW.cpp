/*
 * Reads and writes the knife and workstation tables through SQLite's C functions, reached by way
 * of sqlite(). Reads go through runSelect, which lets a static callback turn each row into an
 * object; writes reuse one prepared statement, with a reset, fresh bindings and a step per item.
 * SQLite failures in these paths surface as std::logic_error with the database's text.
 * setWordStation is the one method here that opens a transaction.
 */
#include "knifeDB_RW.h"

#include "CarvingDb_p.h"
#include "SceneReader.h"

#include <json/value.h>

#include <charconv>
#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace felsig {

namespace {

using detail::Statement;
using detail::sqlite;

// What a row callback collects, and the error it met, raised once sqlite3_exec is back.
template<class T>
struct Rows
{
    std::vector<T> rows;
    // Kept here because a C++ exception must not pass through the C frames of sqlite3_exec.
    std::exception_ptr error;
};

// T must be the type the callback expects, since the callback casts its void pointer back to
// Rows<T>.
template<class T>
std::vector<T> runSelect(sqlite3 *db, const char *sql, int (*callback)(void *, int, char **, char **))
{
    Rows<T> rows;
    char *message = nullptr;
    const int rc = sqlite().exec(db, sql, callback, &rows, &message);
    // Checked before rc: a callback that returns nonzero makes exec fail with a general abort
    // message, and the stored exception says what really happened.
    if (rows.error) {
        if (message)
            sqlite().free(message);
        std::rethrow_exception(rows.error);
    }
    if (rc != SQLITE_OK) {
        // The text is copied before the message buffer is freed.
        const std::string text = message ? message : detail::errorText(db);
        if (message)
            sqlite().free(message);
        throw std::logic_error(text);
    }
    // A member of a local is not moved implicitly, so without std::move the rows would be copied.
    return std::move(rows.rows);
}

// A real read as single precision; empty or unreadable text is 0.
float toFloat(const std::string &text)
{
    float value = 0.f;
    const char *begin = text.data();
    while (begin != text.data() + text.size() && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin != text.data() + text.size() && *begin == '+')
        ++begin;
    // On failure from_chars leaves value at 0, and it stops at the first character that does not
    // fit: " +3.5mm" gives 3.5.
    std::from_chars(begin, text.data() + text.size(), value);
    return value;
}

int toInt(const char *text)
{
    return text ? int(std::strtol(text, nullptr, 10)) : 0;
}

void stepDone(sqlite3 *db, sqlite3_stmt *stmt)
{
    // The statements run here return no rows, so SQLITE_DONE is their one successful result.
    if (sqlite().step(stmt) != SQLITE_DONE)
        throw std::logic_error(detail::errorText(db));
}

// Fills parameters 1 to 7. The insert and the update must both list their columns in this order;
// the update adds the id as parameter 8.
void bindKnife(sqlite3_stmt *stmt, const knife &k)
{
    const auto &a = sqlite();
    const char *type = k.cutType._to_string();
    if (!type) // no name to store: the stored text must be one the reader accepts
        throw std::logic_error("KnifeType::_to_string: invalid argument");
    // -1 means the text ends at its null character; SQLITE_TRANSIENT makes SQLite take its own
    // copy, so the source need not outlive the call.
    a.bind_text(stmt, 1, type, -1, SQLITE_TRANSIENT);
    a.bind_double(stmt, 2, double(k.diameter));
    a.bind_double(stmt, 3, double(k.height));
    a.bind_double(stmt, 4, double(k.angle));
    a.bind_double(stmt, 5, double(k.safeZ));
    a.bind_text(stmt, 6, k.name.data(), int(k.name.size()), SQLITE_TRANSIENT);
    a.bind_text(stmt, 7, k.description.data(), int(k.description.size()), SQLITE_TRANSIENT);
}

} // namespace

knifeDB_RW::knifeDB_RW(std::string path, bool readOnly)
    : LocalDB_IO(path, readOnly)
{
}

knifeDB_RW::knifeDB_RW(knifeDB_RW &&other) noexcept = default;
knifeDB_RW &knifeDB_RW::operator=(knifeDB_RW &&other) noexcept = default;
knifeDB_RW::~knifeDB_RW() = default;

std::vector<knife> knifeDB_RW::getKnifes()
{
    // The callback looks columns up by name, so their order in the table does not matter.
    return runSelect<knife>(m_db, "SELECT * FROM `t_knife` LIMIT 0, 100;", &SQLGetKnifesCall);
}

int knifeDB_RW::SQLGetKnifesCall(void *user, int columns, char **values, char **names)
{
    if (!user)
        return 1;
    auto *rows = static_cast<Rows<knife> *>(user);
    try {
        Json::Value row(Json::objectValue);
        // sqlite3_exec delivers values as text, with a null pointer for SQL NULL, which becomes an
        // empty string here.
        for (int i = 0; i < columns; ++i)
            row[names[i] ? names[i] : ""] = values[i] ? values[i] : "";
        for (const char *key : {"angle", "diameter", "height", "safeZ"}) {
            // Turns number columns from text into numbers by way of single precision: "0.1"
            // becomes about 0.10000000149, and an SQL NULL becomes 0.
            if (row[key].isString())
                row[key] = double(toFloat(row[key].asString()));
        }
        knife k;
        SceneIO::SceneReader::readKnifeInfo(row, k);
        rows->rows.push_back(k);
        return 0;
    } catch (...) {
        rows->error = std::current_exception();
        // A nonzero result stops sqlite3_exec; runSelect then rethrows the stored error.
        return 1;
    }
}

unsigned knifeDB_RW::addKnifes(std::vector<knife> knifes)
{
    // The id column is left out, so k.id is ignored and the database supplies the value.
    Statement insert(m_db, "insert into `t_knife` (`cutType`,`diameter`,`height`,`angle`,`safeZ`,"
                           "`name`,`description`) values(?,?,?,?,?,?,?)");
    unsigned count = 0;
    for (const knife &k : knifes) {
        // A statement that has been stepped takes no new bindings until it is reset. The old
        // bindings survive the reset, but bindKnife replaces them all.
        sqlite().reset(insert.get());
        bindKnife(insert.get(), k);
        stepDone(m_db, insert.get());
        ++count;
    }
    return count;
}

unsigned knifeDB_RW::updateKnifes(std::vector<knife> knifes)
{
    if (knifes.empty())
        return 0;
    Statement update(m_db, "update `t_knife` set `cutType`=?,`diameter`=?,`height`=?,`angle`=?,"
                           "`safeZ`=?,`name`=?,`description`=? where id=?");
    unsigned count = 0;
    for (const knife &k : knifes) {
        sqlite().reset(update.get());
        bindKnife(update.get(), k);
        sqlite().bind_text(update.get(), 8, k.id.data(), int(k.id.size()), SQLITE_TRANSIENT);
        stepDone(m_db, update.get());
        // Counts executed updates, not changed rows: an id that matches nothing also ends in
        // SQLITE_DONE, so three knives with one unknown id give 3.
        ++count;
    }
    return count;
}

unsigned knifeDB_RW::remove(std::string id)
{
    return remove(std::vector<std::string>{std::move(id)});
}

unsigned knifeDB_RW::remove(std::vector<std::string> ids)
{
    if (ids.empty())
        return 0;
    Statement del(m_db, "delete from t_knife where `id`=?");
    unsigned count = 0;
    for (const std::string &id : ids) {
        sqlite().reset(del.get());
        // The id is bound as text; against an INTEGER column SQLite's affinity rules still let "7"
        // match 7.
        sqlite().bind_text(del.get(), 1, id.data(), int(id.size()), SQLITE_TRANSIENT);
        stepDone(m_db, del.get());
        ++count;
    }
    return count;
}

std::vector<knifeWorkStation> knifeDB_RW::getWorkStation()
{
    return runSelect<knifeWorkStation>(m_db, "SELECT * FROM `t_workstation` LIMIT 0, 100;",
                                       &SQLGetWordStationCall);
}

int knifeDB_RW::SQLGetWordStationCall(void *user, int columns, char **values, char **names)
{
    if (!user)
        return 1;
    auto *rows = static_cast<Rows<knifeWorkStation> *>(user);
    try {
        knifeWorkStation s;
        for (int i = 0; i < columns; ++i) {
            const std::string name = names[i] ? names[i] : "";
            const char *value = values[i];
            // An SQL NULL leaves the field at its default, for example -1 for id.
            if (!value)
                continue;
            if (name == "id")
                s.id = toInt(value);
            else if (name == "stationIndex")
                s.stationIndex = toInt(value);
            else if (name == "toolID")
                s.toolID = value;
            else if (name == "toolCode")
                s.toolCode = value;
            else if (name == "isWork")
                s.isWork = toInt(value) != 0;
        }
        rows->rows.push_back(s);
        return 0;
    } catch (...) {
        rows->error = std::current_exception();
        return 1;
    }
}

unsigned knifeDB_RW::setWordStation(const std::vector<knifeWorkStation> &stations)
{
    const auto &a = sqlite();
    auto run = [this, &a](const char *sql) {
        char *message = nullptr;
        const int rc = a.exec(m_db, sql, nullptr, nullptr, &message);
        // Taken before rc is tested, so that the message can be freed on both paths.
        const std::string text = message ? message : detail::errorText(m_db);
        if (message)
            a.free(message);
        if (rc != SQLITE_OK)
            throw std::logic_error(text);
    };
    // Stays outside the try block: if a transaction is already open, BEGIN fails, and a ROLLBACK
    // would then throw away that other transaction's work.
    run("BEGIN");
    try {
        run("delete from `t_workstation`");
        unsigned count = 0;
        // An empty list is valid: it leaves the table empty and returns 0.
        if (!stations.empty()) {
            Statement insert(m_db, "insert into `t_workstation` (`stationIndex`,`toolID`,`toolCode`,"
                                   "`isWork`) values(?,?,?,?)");
            for (const knifeWorkStation &s : stations) {
                a.reset(insert.get());
                // s.id is not stored, so ids read earlier need not survive the replacement.
                a.bind_int(insert.get(), 1, s.stationIndex);
                a.bind_text(insert.get(), 2, s.toolID.data(), int(s.toolID.size()), SQLITE_TRANSIENT);
                a.bind_text(insert.get(), 3, s.toolCode.data(), int(s.toolCode.size()), SQLITE_TRANSIENT);
                a.bind_int(insert.get(), 4, s.isWork ? 1 : 0);
                stepDone(m_db, insert.get());
                ++count;
            }
        }
        run("COMMIT");
        return count;
    } catch (...) {
        char *message = nullptr;
        // Also reached when COMMIT fails. The result of ROLLBACK is ignored so that the caller
        // gets the first error.
        a.exec(m_db, "ROLLBACK", nullptr, nullptr, &message);
        if (message)
            a.free(message);
        throw;
    }
}

} // namespace felsig
