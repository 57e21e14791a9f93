#pragma once

#include "InfoStackVisitor.h"
#include "PanelCollecter.h"
#include "velmor_design3d_export.h"

#include <json/json.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

class Panel;
class BaseCupboard;
class ConnectIronware;
class HoldProduceNode;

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
    // on a hole the panel cannot take), what its connectors could not drill (refused record
    // values, holes that enter no panel), one line each: "<Pid> <cabinet> <panel name>:
    // <text>"; and the parts a rebuild could not make, which the list cannot hold:
    // "<cabinet> [<unit>_]<part name>: <why>", an outermost unit refused its place
    // "<name>: <why>". The count goes on.
    const std::vector<std::string> &getProblems() const { return m_problems; }

protected:
    void store() override;
    void noteProblems(const Json::Value &record);
    void noteBuildProblems(const BaseUnit &unit);
    // Whether the unit was refused its place (it shows nothing), told if so.
    bool refused(const BaseUnit &unit);
    void note(std::string line);
    void noteUndrilledHoles(const std::string &who, const Panel &panel, ConnectIronware &connector);
    void restore() override;

private:
    std::unique_ptr<PanelCollecter> m_collecter;
    std::string m_fileId;
    int m_panelCount = 0;
    Json::Value m_result;
    std::vector<Panel *> m_panels;
    std::vector<std::string> m_problems;
    // The holes the hole collector put into some panel, gathered once per collector.
    const void *m_drilledBy = nullptr;
    std::set<const HoldProduceNode *> m_drilled;
};

} // namespace braskod
