/*
 * Routes scene reads, saves, searches and removals to the stores of a chosen storage kind. The
 * constructor makes sure the process-wide registry of creators is filled before initdbs runs the
 * matching ones, and m_dbs owns the stores they return. Operations loop over m_dbs, so with no
 * store a read leaves its outputs alone and the counts come back as 0. Changing the kind rebuilds
 * that list.
 */
#include "SceneDBIO.h"

#include "CarvingDb_p.h"
#include "DoorDBMgr.h"
#include "SceneLocalDBIO.h"

#include <QSqlDatabase>

#include <mutex>

namespace felsig {

SceneDBIO::SceneDBIO(felsig::DBType type)
    : m_type(type)
{
    InitCreateFuncs();
    initdbs();
}

SceneDBIO::~SceneDBIO()
{
    releasedbs();
}

SceneDBIO::CreateFuncs &SceneDBIO::GetCreateFuncs()
{
    static CreateFuncs funcs;
    return funcs;
}

void SceneDBIO::InitCreateFuncs()
{
    static std::mutex guard;
    // Two constructors running at once could otherwise both see an empty registry, and a multimap
    // would keep both copies, opening the local store twice.
    std::lock_guard<std::mutex> lock(guard);
    CreateFuncs &funcs = GetCreateFuncs();
    if (!funcs.empty())
        return;
    funcs.emplace(DBType(DBType::DBType_Local), []() -> ISceneDBIO * {
        const QString path = detail::underBaseFolder(QStringLiteral(".\\userdata\\doorDB.db"));
        return new SceneIO::SceneLocalDBIO(path.toStdString(), false);
    });
    funcs.emplace(DBType(DBType::DBType_remote), []() -> ISceneDBIO * {
        // The remote kind has no store: it only prepares the remote Qt connection.
        QSqlDatabase db;
        DoorDBMgr::GetRemoteDBInfo(db);
        return nullptr;
    });
}

void SceneDBIO::initdbs()
{
    releasedbs();
    for (const auto &entry : GetCreateFuncs()) {
        // DBType_unknown matches every entry; DBType_Local (1) skips the remote entry (2). The
        // unary plus turns the constant into a full DBType, so the comparison compiles.
        if (m_type != +DBType::DBType_unknown && entry.first != m_type)
            continue;
        std::unique_ptr<ISceneDBIO> store(entry.second());
        if (store)
            m_dbs.push_back(std::move(store));
    }
}

void SceneDBIO::releasedbs()
{
    m_dbs.clear();
}

void SceneDBIO::setDbType(felsig::DBType type)
{
    const DBType previous = m_type;
    m_type = type;
    // Setting the same kind again keeps the open stores.
    if (previous == type)
        return;
    releasedbs();
    initdbs();
}

void SceneDBIO::read(const std::string &id, felsig::Scene &scene)
{
    for (const auto &db : m_dbs)
        db->read(id, scene);
}

void SceneDBIO::read(const std::string &id, std::string &name, Json::Value &data)
{
    for (const auto &db : m_dbs)
        db->read(id, name, data);
}

// Forwarded like the other operations, so a save reaches the stores.
void SceneDBIO::write(const std::string &id, const felsig::Scene &scene, const void *picture,
                      unsigned pictureSize)
{
    for (const auto &db : m_dbs)
        db->write(id, scene, picture, pictureSize);
}

int SceneDBIO::query(const std::string &keyword, unsigned offset, unsigned count)
{
    int sum = 0;
    for (const auto &db : m_dbs)
        sum += db->query(keyword, offset, count);
    return sum;
}

int SceneDBIO::remove(const std::string &id)
{
    int sum = 0;
    for (const auto &db : m_dbs)
        sum += db->remove(id);
    return sum;
}

int SceneDBIO::remove(std::unordered_set<std::string> ids)
{
    int sum = 0;
    for (const auto &db : m_dbs)
        sum += db->remove(ids);
    return sum;
}

} // namespace felsig
