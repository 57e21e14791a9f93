/*
 * Stores scenes as rows of one SQLite table, with the scene document in the data column and its
 * name and sizes beside it. Reads funnel into one row lookup that hands the raw bytes to a
 * callback, which either copies them or parses them as JSON; the scene overload then feeds that
 * JSON to SceneReader. Saves serialize the scene first and then pick an update or an insert. Most
 * SQLite failures surface as std::logic_error, while the callback query reports them as result
 * codes.
 */
#include "SceneLocalDBIO.h"

#include "CarvingDb_p.h"
#include "Scene.h"
#include "SceneReader.h"
#include "SceneWriter.h"

#include <stdexcept>

namespace felsig {

ISceneDBIO::~ISceneDBIO() = default;

namespace SceneIO {

namespace {

using detail::Statement;
using detail::sqlite;

void bindText(sqlite3_stmt *stmt, int index, const std::string &text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so a temporary such as the
    // "%...%" pattern in query may be gone before the statement is stepped.
    sqlite().bind_text(stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

} // namespace

SceneLocalDBIO::SceneLocalDBIO(std::string path, bool readOnly)
    : LocalDB_IO(path, readOnly)
{
}

SceneLocalDBIO::~SceneLocalDBIO() = default;

// A std::exception or an SQLite failure also answers false, which sends write down its insert
// branch.
bool SceneLocalDBIO::isIDExist(const std::string &id)
{
    try {
        Statement s(m_db, "select count(*) from " + m_tableName + " where id=:1");
        if (sqlite().bind_text(s.get(), 1, id.data(), int(id.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            return false;
        if (sqlite().step(s.get()) != SQLITE_ROW)
            return false;
        return sqlite().column_int(s.get(), 0) > 0;
    } catch (const std::exception &) {
        return false;
    }
}

// The sink runs while the statement is still alive, because the bytes belong to SQLite and end
// with it: a sink must copy what it wants to keep. A NULL name leaves the caller's string
// untouched.
void SceneLocalDBIO::read(const std::string &id, std::string &name, Sink sink)
{
    Statement s(m_db, "select name, data from " + m_tableName + " where id=:1");
    bindText(s.get(), 1, id);
    if (sqlite().step(s.get()) != SQLITE_ROW)
        throw std::logic_error("打开文档失败，在库中没有找到该ID！");
    if (sqlite().column_type(s.get(), 0) != SQLITE_NULL)
        name = reinterpret_cast<const char *>(sqlite().column_text(s.get(), 0));
    const void *data = sqlite().column_blob(s.get(), 1);
    const int size = sqlite().column_bytes(s.get(), 1);
    sink(static_cast<const char *>(data), unsigned(size));
}

void SceneLocalDBIO::read(const std::string &id, std::string &name, std::string &data)
{
    read(id, name, Sink([&data](const char *bytes, unsigned size) {
        // SQLite returns a null pointer for an empty or NULL blob; the size is then 0, so the
        // empty literal stands in and the result is an empty string.
        data.assign(bytes ? bytes : "", size);
    }));
}

void SceneLocalDBIO::read(const std::string &id, std::string &name, Json::Value &data)
{
    read(id, name, Sink([&data](const char *bytes, unsigned size) {
        std::string errors;
        if (!SceneReader::parseText(std::string(bytes ? bytes : "", size), data, errors))
            throw std::logic_error(errors);
    }));
}

void SceneLocalDBIO::read(const std::string &id, felsig::Scene &scene)
{
    std::string name;
    Json::Value doc;
    // Through the virtual read, so that a store built on this one reads its own way.
    static_cast<ISceneDBIO *>(this)->read(id, name, doc);
    SceneReader reader;
    reader.setReadType(RW_All);
    reader.read(doc, scene);
    scene.setID(id);
    if (!name.empty())
        scene.setName(name);
}

void SceneLocalDBIO::write(const std::string &id, const felsig::Scene &scene, const void *picture,
                           unsigned pictureSize)
{
    const std::string name = scene.getName();
    const std::string data = SceneWriter(RW_All).writeCompactText(scene);
    const double width = scene.getFormulaValue("w", 0.0);
    const double height = scene.getFormulaValue("h", 0.0);
    const double thickness = scene.getFormulaValue("t", 0.0);

    const std::string sql = isIDExist(id)
        ? "UPDATE " + m_tableName + " SET" + " `name`=:2,`keyword`=:3,`data`=:4"
              + ", `width`=:6,`height`=:7,`thickness`=:8"
              + ",`picture`=:5,`modifytime`=(datetime('now','localtime')) WHERE id=:1;"
        : "insert into " + m_tableName + " (id,name,keyword,data,picture,width,height,thickness,modifytime) "
              + " VALUES(:1,:2,:3,:4,:5,:6,:7,:8,(datetime('now','localtime')));";
    Statement s(m_db, sql);
    const auto &a = sqlite();
    // Named parameters take their index from their first appearance, not from their number.
    auto index = [&s, &a](const char *name) { return a.bind_parameter_index(s.get(), name); };
    // In the UPDATE text :2 comes first and gets index 1, while :1 comes last and gets index 8; in
    // the INSERT text numbers and indexes agree. Looking each one up lets the same bindings serve
    // both statements.
    bindText(s.get(), index(":1"), id);
    bindText(s.get(), index(":2"), name);
    bindText(s.get(), index(":3"), std::string());
    a.bind_blob(s.get(), index(":4"), data.data(), int(data.size()), SQLITE_TRANSIENT);
    // Saving without a picture binds NULL, so an update clears a picture stored earlier.
    if (picture)
        a.bind_blob(s.get(), index(":5"), picture, int(pictureSize), SQLITE_TRANSIENT);
    else
        a.bind_null(s.get(), index(":5"));
    a.bind_double(s.get(), index(":6"), width);
    a.bind_double(s.get(), index(":7"), height);
    a.bind_double(s.get(), index(":8"), thickness);
    const int rc = a.step(s.get());
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::logic_error(detail::errorText(m_db));
}

// SQLite reads "limit a, b" as offset, then count: offset 20 and count 10 skip 20 rows and give at
// most 10. Returns 0 when the rows run out or the row function answers false, otherwise the SQLite
// code of the failed prepare or step.
int SceneLocalDBIO::query(const std::string &keyword, RowFn rowFn, unsigned offset, unsigned count)
{
    Statement s(m_db, "select id, name, data from " + m_tableName + " where keyword like :1 limit :2, :3",
                false);
    if (!s.get())
        return s.prepareResult();
    const auto &a = sqlite();
    bindText(s.get(), 1, "%" + keyword + "%");
    a.bind_int64(s.get(), 2, sqlite3_int64(offset));
    a.bind_int64(s.get(), 3, sqlite3_int64(count));
    try {
        for (;;) {
            const int rc = a.step(s.get());
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                return rc; // a failing step is no empty result
            // The pointers handed to the row function last until the next step, so it must copy
            // what it keeps.
            const void *data = a.column_blob(s.get(), 2);
            const unsigned size = unsigned(a.column_bytes(s.get(), 2));
            if (!rowFn(a.column_text(s.get(), 0), a.column_text(s.get(), 1), nullptr, data, size))
                break;
        }
    } catch (...) {
        // A row function's error (or an empty one) ends the query quietly.
    }
    return 0;
}

int SceneLocalDBIO::query(const std::string &, unsigned, unsigned)
{
    throw std::logic_error("该功能未实现");
}

int SceneLocalDBIO::remove(const std::string &id)
{
    return remove(std::unordered_set<std::string>{id});
}

int SceneLocalDBIO::remove(std::unordered_set<std::string> ids)
{
    if (ids.empty())
        return 0;
    Statement s(m_db, "delete from " + m_tableName + " where id=:1");
    for (const std::string &id : ids) {
        // SQLite refuses new bindings on a statement that has been stepped until it is reset; on
        // the first pass the reset does nothing. Deleting an id that has no row still ends in
        // SQLITE_DONE, so it counts as a success.
        sqlite().reset(s.get());
        bindText(s.get(), 1, id);
        if (sqlite().step(s.get()) != SQLITE_DONE)
            throw std::logic_error(detail::errorText(m_db));
    }
    return int(ids.size());
}

} // namespace SceneIO
} // namespace felsig
