#pragma once

#include "ISceneDBIO.h"

#include "BetterEnum.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace felsig {

BETTER_ENUM(DBType, int, DBType_unknown = 0, DBType_Local = 1, DBType_remote = 2)

// The stores of one storage kind (all of them for DBType_unknown), created from a
// process-wide registry of creators; operations go to each store.
class VELMOR_CARVING_EXPORT SceneDBIO : public felsig::ISceneDBIO
{
public:
    using CreateFunc = std::function<felsig::ISceneDBIO *()>;
    using CreateFuncs = std::multimap<felsig::DBType, CreateFunc>;

    explicit SceneDBIO(felsig::DBType type = felsig::DBType::DBType_unknown);
    ~SceneDBIO() override;

    void read(const std::string &id, felsig::Scene &scene) override;
    void read(const std::string &id, std::string &name, Json::Value &data) override;
    void write(const std::string &id, const felsig::Scene &scene, const void *picture,
               unsigned pictureSize) override;
    int query(const std::string &keyword, unsigned offset, unsigned count) override;
    int remove(const std::string &id) override;
    int remove(std::unordered_set<std::string> ids) override;
    virtual void setDbType(felsig::DBType type);

    const felsig::DBType &getDbType() const { return m_type; }

    // The registry, ordered by storage kind; filled once by InitCreateFuncs.
    static CreateFuncs &GetCreateFuncs();
    static void InitCreateFuncs();

protected:
    void initdbs();
    void releasedbs();

private:
    felsig::DBType m_type;
    std::vector<std::unique_ptr<felsig::ISceneDBIO>> m_dbs;
};

} // namespace felsig
