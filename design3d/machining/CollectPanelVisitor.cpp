#include "CollectPanelVisitor.h"

#include "ConnectIronware.h"
#include "HoldCollecter.h"
#include "model/BaseCupboard.h"
#include "model/Cupboard.h"
#include "model/ProduceNode.h"
#include "panel/Panel.h"

#include <osg/Notify>

#include <cctype>
#include <locale>
#include <set>
#include <sstream>

namespace braskod {

CollectPanelVisitor::CollectPanelVisitor()
    : m_result(Json::objectValue)
{
    m_result["List"] = Json::Value();
}

CollectPanelVisitor::~CollectPanelVisitor() = default;

PanelCollecter *CollectPanelVisitor::getOrCreateCollecter()
{
    if (!m_collecter)
        m_collecter = std::make_unique<PanelCollecter>();
    return m_collecter.get();
}

Json::Value CollectPanelVisitor::getOrMoveResult()
{
    Json::Value result = std::move(m_result);
    m_result = Json::Value();
    return result;
}

void CollectPanelVisitor::store()
{
    InfoStackVisitor::store();
    getOrCreateCollecter()->setInfo(getGlobalInfoPtr());
}

void CollectPanelVisitor::restore()
{
    InfoStackVisitor::restore();
    getOrCreateCollecter()->setInfo(getGlobalInfoPtr());
}

void CollectPanelVisitor::apply(BaseCupboard &cupboard)
{
    if (refused(cupboard))
        return;
    store();
    getGlobalInfo().fromCupboard(&cupboard);
    noteBuildProblems(cupboard);
    UnitVisitor::apply(static_cast<BaseUnit &>(cupboard));
    restore();
}

void CollectPanelVisitor::apply(BaseUnit &unit)
{
    if (refused(unit))
        return;
    noteBuildProblems(unit);
    UnitVisitor::apply(unit);
}

void CollectPanelVisitor::note(std::string line)
{
    osg::notify(osg::WARN) << line << std::endl;
    m_problems.push_back(std::move(line));
}

namespace {

// Who a record's lines speak of: the panel number, its cabinet and its listed name (which
// carries the unit).
std::string recordWho(const Json::Value &record)
{
    const std::string cabinet = record["CstName"].asString();
    return record["Pid"].asString() + " " + (cabinet.empty() ? "" : cabinet + " ") + record["PanelName"].asString()
           + ": ";
}

std::string numberText(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

} // namespace

void CollectPanelVisitor::noteBuildProblems(const BaseUnit &unit)
{
    const std::string &cabinet = getGlobalInfo().cupboardName;
    // A unit inside the cabinet (a drawer group, a door group) is named before its parts,
    // as the list names its panels.
    const bool inner = !dynamic_cast<const Cupboard *>(&unit) && !unit.getName().empty()
                       && unit.getName() != cabinet;
    const std::string prefix = (cabinet.empty() ? "" : cabinet + " ") + (inner ? unit.getName() + "_" : "");
    for (const std::string &line : unit.getBuildProblems())
        note(prefix + line);
}

bool CollectPanelVisitor::refused(const BaseUnit &unit)
{
    // A parent keeps a refused child out of the scene and says so; an outermost unit
    // stays, with nothing in it, and is told here, by the name its cabinet gives it.
    if (unit.placeRefusal().empty())
        return false;
    const std::string &cabinet = getGlobalInfo().cupboardName;
    note((cabinet.empty() ? "" : cabinet + " ") + unit.getName() + ": " + unit.placeRefusal());
    return true;
}

void CollectPanelVisitor::noteUndrilledHoles(const std::string &who, const Panel &panel, ConnectIronware &connector)
{
    const HoldCollecter *holes = m_collecter ? m_collecter->getHoldCollecter() : nullptr;
    if (!holes)
        return;
    if (m_drilledBy != holes) {
        m_drilled.clear();
        for (const auto &[drilledPanel, list] : holes->getPanelHoldInfoMap())
            for (const HoleInfo &hole : list)
                m_drilled.insert(hole.hold);
        m_drilledBy = holes;
    }
    // Only holes the collector was given: a run over part of a design says nothing of the rest.
    for (const HoldProduceNode *hole : HoldCollecter::GetHoldProduceNodes(&connector)) {
        if (!holes->getHolds().count(hole) || m_drilled.count(hole))
            continue;
        std::string line = who + hole->getName() + " 未钻入任何板件（直径 " + numberText(hole->getDiameter()) + "，深 "
                           + numberText(hole->getDepth()) + "），不钻孔";
        const osg::MatrixList holeWorld = hole->getWorldMatrices();
        const osg::MatrixList panelWorld = panel.getWorldMatrices();
        if (!holeWorld.empty() && !panelWorld.empty()) {
            const osg::Vec3d at = osg::Vec3d() * holeWorld.front() * osg::Matrixd::inverse(panelWorld.front());
            line += " @ " + numberText(at.x()) + " " + numberText(at.y()) + " " + numberText(at.z());
        }
        note(std::move(line));
    }
}

void CollectPanelVisitor::noteProblems(const Json::Value &record)
{
    const std::string who = recordWho(record);
    if (record.isMember("Error"))
        note(who + record["Error"].asString());
    for (const Json::Value &hole : record["HoleList"])
        if (hole.isMember("Warning"))
            note(who + hole["Warning"].asString() + " @ " + hole["Pos"].asString());
}

void CollectPanelVisitor::apply(Panel &panel)
{
    // A panel left out by a size of 0 is no part; one that could not be built is listed
    // with its error, never with an earlier build's outline.
    if (panel.isAbsent())
        return;
    m_panels.push_back(&panel);
    noteBuildProblems(panel);
    if (PanelCollecter::isExternal(panel, getGlobalInfo()))
        return;
    PanelCollecter *collecter = getOrCreateCollecter();
    collecter->setInfo(getGlobalInfoPtr());
    Json::Value record = panel.buildProblem().empty() ? collecter->collectPanelInfo(&panel)
                                                      : collecter->unbuiltPanelInfo(&panel);
    ++m_panelCount;
    // A file id ending in a digit runs into the count ("1" + "11" and "11" + "1" both read
    // 111): such ids take a "-" between, and so do ids whose "-" ends follow a digit ("1-"
    // + "1" would read as "1" + "-" + "1"); others keep their plain form (F1, F2, A-1).
    const std::size_t last = m_fileId.find_last_not_of('-');
    const bool joined = last != std::string::npos && std::isdigit(static_cast<unsigned char>(m_fileId[last]));
    panel.setPid(m_fileId + (joined ? "-" : "") + std::to_string(m_panelCount));
    record["Pid"] = panel.getPid();
    noteProblems(record);
    // A connector whose record gave refused values drills the kind's defaults in their
    // place: said once at the panel that carries it, as is each hole that enters no panel.
    const std::string who = recordWho(record);
    std::set<std::string> refused;
    for (BaseUnit *child : panel.getBaseUnitChildren(false))
        if (auto *connector = dynamic_cast<ConnectIronware *>(child)) {
            for (const std::string &line : connector->getRecordProblems())
                if (refused.insert(line).second)
                    note(who + line);
            noteUndrilledHoles(who, panel, *connector);
        }
    if (!m_result.isObject())
        m_result = Json::Value(Json::objectValue);
    Json::Value &list = m_result["List"];
    if (!list.isArray())
        list = Json::Value(Json::arrayValue);
    list.append(std::move(record));
}

} // namespace braskod
