#pragma once

#include "ISceneDBIO.h"
#include "LocalDB_IO.h"

#include <functional>

namespace felsig {
namespace SceneIO {

// Scenes in the table t_door of a keyed local database.
class VELMOR_CARVING_EXPORT SceneLocalDBIO : public felsig::LocalDB_IO, public felsig::ISceneDBIO
{
public:
    using Sink = std::function<void(const char *data, unsigned size)>;
    using RowFn = std::function<bool(const unsigned char *id, const unsigned char *name,
                                     const unsigned char *third, const void *data, unsigned size)>;

    SceneLocalDBIO(std::string path, bool readOnly);
    ~SceneLocalDBIO() override;

    bool isIDExist(const std::string &id);
    // Throws "打开文档失败，在库中没有找到该ID！" for an id that is not stored.
    void read(const std::string &id, std::string &name, Sink sink);
    void read(const std::string &id, std::string &name, std::string &data);
    void read(const std::string &id, felsig::Scene &scene) override;
    void read(const std::string &id, std::string &name, Json::Value &data) override;
    void write(const std::string &id, const felsig::Scene &scene, const void *picture,
               unsigned pictureSize) override;
    // Rows whose keyword contains the keyword (its own % and _ are wildcards); never throws.
    int query(const std::string &keyword, RowFn rowFn, unsigned offset, unsigned count);
    int query(const std::string &keyword, unsigned offset, unsigned count) override;
    int remove(const std::string &id) override;
    // Answers the number of ids given, not of rows deleted.
    int remove(std::unordered_set<std::string> ids) override;

private:
    std::string m_tableName = "t_door";
};

} // namespace SceneIO
} // namespace felsig
