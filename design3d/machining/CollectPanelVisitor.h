#pragma once

#include "InfoStackVisitor.h"
#include "PanelCollecter.h"
#include "velmor_design3d_export.h"

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

class Panel;
class BaseCupboard;

namespace braskod {

// Walks a design cupboard by cupboard and turns every panel into its production record,
// numbered "<file id><count>" in walk order, gathered under "List".
class VELMOR_DESIGN3D_EXPORT CollectPanelVisitor : public InfoStackVisitor<PanelCollecter::GlobalInfo>
{
public:
    CollectPanelVisitor();
    ~CollectPanelVisitor() override;
    CollectPanelVisitor(const CollectPanelVisitor &) = delete;
    CollectPanelVisitor &operator=(const CollectPanelVisitor &) = delete;

    using UnitVisitor::apply;
    // A record builder's error (an outline fault) leaves the walk with the panel listed.
    void apply(Panel &panel) override;
    void apply(BaseCupboard &cupboard) override;
    void apply(BaseUnit &unit) override;

    const Json::Value &getResult() const { return m_result; }
    // Hands the result over; the count goes on.
    Json::Value getOrMoveResult();
    virtual void setResult(Json::Value result) { m_result = std::move(result); }
    const std::string &getFileId() const { return m_fileId; }
    void setFileId(std::string id) { m_fileId = std::move(id); }
    PanelCollecter *getCollecter() const { return m_collecter.get(); }
    void setCollecter(std::unique_ptr<PanelCollecter> collecter) { m_collecter = std::move(collecter); }
    PanelCollecter *getOrCreateCollecter();
    std::vector<Panel *> getList() const { return m_panels; }
    // What the list marks ("Error" on a panel that cannot be cut or was not built, "Warning"
    // on a hole the panel cannot take), one line each: "<Pid> <panel name>: <text>"; and
    // the parts a rebuild could not make, which the list cannot hold:
    // "<cabinet> <part name>: <why>". The count goes on.
    const std::vector<std::string> &getProblems() const { return m_problems; }

protected:
    void store() override;
    void noteProblems(const Json::Value &record);
    void noteBuildProblems(const BaseUnit &unit);
    void note(std::string line);
    void restore() override;

private:
    std::unique_ptr<PanelCollecter> m_collecter;
    std::string m_fileId;
    int m_panelCount = 0;
    Json::Value m_result;
    std::vector<Panel *> m_panels;
    std::vector<std::string> m_problems;
};

} // namespace braskod
