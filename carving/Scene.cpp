/*
 * Keeps a drawing whose shapes and holes are worked out from named formulas. build() drives it:
 * buildFormula() turns the formulas into constants of a new parser, units and holes receive that
 * parser before they are built, and knife paths come last. Formula setters change stored text
 * only, while the value getters ask the parser, so a change shows after the next buildFormula().
 * Knife paths sit in a set of raw pointers that callers may edit directly; syncKnifeHolds()
 * matches it with shared holds taken from a process-wide registry.
 */
#include "Scene.h"

#include "ShapeUintIDVisitor.h"

#include "CircleUnit.h"
#include "KnifePath.h"
#include "Polyline.h"
#include "ShapeUnit.h"

#include "mpParser.h"

#include <QUuid>

#include <deque>
#include <locale>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace felsig {

namespace {

// Every holder of one knife path shares one control block: a path handed to a second scene
// by its raw pointer finds the block that the first one made.
std::mutex &registryMutex()
{
    static std::mutex m;
    return m;
}

// Weak entries keep no path alive by themselves. Callers must hold registryMutex() while they use
// the map.
std::unordered_map<KnifePath *, std::weak_ptr<KnifePath>> &registry()
{
    static std::unordered_map<KnifePath *, std::weak_ptr<KnifePath>> r;
    return r;
}

std::shared_ptr<KnifePath> holdOf(KnifePath *path)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    auto &r = registry();
    auto it = r.find(path);
    if (it != r.end()) {
        if (std::shared_ptr<KnifePath> held = it->second.lock())
            return held;
    }
    // The destructor is virtual: the path is destroyed as the kind it is.
    std::shared_ptr<KnifePath> held(path, [](KnifePath *p) {
        {
            // This lock ends before the delete below, so a path's destructor can reach the
            // registry without deadlocking on the non-recursive mutex.
            std::lock_guard<std::mutex> l(registryMutex());
            auto found = registry().find(p);
            // An entry that is not expired belongs to a newer control block for the same address
            // and has to stay.
            if (found != registry().end() && found->second.expired())
                registry().erase(found);
        }
        delete p;
    });
    r[path] = held;
    return held;
}

// "%f" in the C locale, whatever LC_NUMERIC the process runs with.
std::string formulaNumber(double v)
{
    std::ostringstream out;
    // The parser reads this text back, so a decimal comma from the process locale must not get in:
    // 12.5 always becomes "12.500000".
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(6);
    out << v;
    return out.str();
}

void evaluateAndDefine(mup::ParserX &parser, const FormulaInfo &info)
{
    parser.SetExpr(info.value);
    const double value = parser.Eval().GetFloat();
    // Reached only when the evaluation succeeded, so a failed formula leaves no constant behind
    // and can be tried again. The constant is named by info.name, not by the key of the list
    // entry.
    parser.DefineConst(info.name, mup::Value(value));
}

} // namespace

Scene::Scene() = default;

Scene::Scene(const Scene &other)
    : m_id(other.m_id)
    , m_name(other.m_name)
    , m_shapes(other.m_shapes)
    , m_holds(other.m_holds)
    , m_formulas(other.m_formulas)
    , m_parser(other.m_parser)
{
    // Paths put straight into the other scene's set may not be held yet; syncing first means both
    // scenes copy the same complete holds.
    other.syncKnifeHolds();
    m_knifePaths = other.m_knifePaths;
    m_knifeHolds = other.m_knifeHolds;
}

Scene &Scene::operator=(const Scene &other)
{
    if (this == &other)
        return *this;
    other.syncKnifeHolds();
    m_id = other.m_id;
    m_name = other.m_name;
    m_shapes = other.m_shapes;
    m_holds = other.m_holds;
    m_formulas = other.m_formulas;
    m_parser = other.m_parser;
    m_knifePaths = other.m_knifePaths;
    m_knifeHolds = other.m_knifeHolds;
    return *this;
}

Scene::~Scene()
{
    // Paths that a caller put straight into the set are owned too, and released here.
    syncKnifeHolds();
}

void Scene::syncKnifeHolds() const
{
    for (KnifePath *p : m_knifePaths) {
        if (p && m_knifeHolds.find(p) == m_knifeHolds.end())
            m_knifeHolds.emplace(p, holdOf(p));
    }
    // A path erased directly from the set stays alive until this loop runs, and is destroyed here
    // if no other scene holds it.
    for (auto it = m_knifeHolds.begin(); it != m_knifeHolds.end();) {
        if (m_knifePaths.count(it->first) == 0)
            it = m_knifeHolds.erase(it);
        else
            ++it;
    }
}

void Scene::setObjs(ShapeList shapes)
{
    m_shapes = std::move(shapes);
}

void Scene::setKnifePaths(KnifePathSet paths)
{
    paths.erase(nullptr);
    // The old holds are still in place during the swap, so a path found in both the old and the
    // new set is never released in between.
    m_knifePaths = std::move(paths);
    syncKnifeHolds();
}

void Scene::setFormulaInfoMap(FormulaInfoMap formulas)
{
    // getFormulaInfo() answers null for an empty name, so such entries could not be looked up.
    formulas.remove_if([](const std::pair<std::string, FormulaInfo> &e) { return e.first.empty(); });
    m_formulas = std::move(formulas);
}

void Scene::setID(std::string id)
{
    m_id = std::move(id);
}

void Scene::resetID()
{
    setID(createId(Shapeline::ShapeType::unknownType));
}

void Scene::setName(std::string name)
{
    m_name = std::move(name);
}

void Scene::setHoldList(HoldList holds)
{
    m_holds = std::move(holds);
}

void Scene::addHold(Shapeline::CircleUnit *hold)
{
    if (hold)
        m_holds.push_back(hold);
}

std::string Scene::createId(Shapeline::ShapeType type) const
{
    return CreateGUID(type);
}

std::string Scene::CreateGUID(Shapeline::ShapeType type)
{
    const char *name = type._to_string();
    const std::string uuid = QUuid::createUuid().toString().toStdString();
    // The id has nine characters: the first letter of the type's name ('u' if it has none), then
    // the UUID text's opening brace and seven hex digits. "{1a2b3c4d-..." contributes "{1a2b3c4".
    std::string id(1, name ? name[0] : 'u');
    id += uuid.substr(0, 8);
    return id;
}

void Scene::addObj(Shapeline::IShapeUnit *unit)
{
    if (!unit)
        return;
    // Done before the duplicate check, so adding a unit again still gives it the current parser,
    // which is null until the first buildFormula().
    unit->setmuParser(m_parser);
    Shapeline::ShapeObject *shape = unit->asShapeObject();
    if (!shape)
        return;
    for (const osg::ref_ptr<Shapeline::ShapeObject> &s : m_shapes) {
        if (s.get() == shape)
            return;
    }
    m_shapes.push_back(shape);
}

void Scene::addObj(Shapeline::ShapeObject *shape)
{
    if (auto *unit = dynamic_cast<Shapeline::IShapeUnit *>(shape))
        addObj(unit);
}

bool Scene::removeObj(const std::string &id)
{
    const std::size_t before = m_shapes.size();
    // Removes every top-level unit with this id. Only when there is none does the search go on to
    // units nested in a polyline, which are taken out through their parent.
    m_shapes.remove_if([&id](const osg::ref_ptr<Shapeline::ShapeObject> &s) {
        auto *unit = dynamic_cast<Shapeline::IShapeUnit *>(s.get());
        return unit && unit->getID() == id;
    });
    if (m_shapes.size() != before)
        return true;
    Shapeline::IShapeUnit *unit = getUnit(id);
    if (!unit)
        return false;
    Shapeline::ShapeObject *shape = unit->asShapeObject();
    auto *parent = shape ? dynamic_cast<Shapeline::Polyline *>(shape->getParent()) : nullptr;
    if (!parent)
        return false;
    parent->removeShapeObject(shape);
    return true;
}

bool Scene::removeObj(Shapeline::ShapeObject *shape)
{
    auto *unit = dynamic_cast<Shapeline::IShapeUnit *>(shape);
    return unit ? removeObj(unit->getID()) : false;
}

bool Scene::removeObj(Shapeline::IShapeUnit *unit)
{
    return unit ? removeObj(unit->getID()) : false;
}

Shapeline::IShapeUnit *Scene::getUnit(const std::string &id) const
{
    for (const osg::ref_ptr<Shapeline::ShapeObject> &s : m_shapes) {
        if (!s)
            continue;
        Shapeline::ShapeUintIDVisitor visitor(id);
        visitor.visit(*s);
        // The first shape in list order that yields a match ends the search, and nested matches
        // count too.
        if (!visitor.getUnitV().empty())
            return visitor.getUnitV().front();
    }
    return nullptr;
}

Shapeline::ShapeObject *Scene::getObj(const std::string &id) const
{
    Shapeline::IShapeUnit *unit = getUnit(id);
    return unit ? unit->asShapeObject() : nullptr;
}

void Scene::addKnifePath(felsig::KnifePath *path)
{
    if (!path)
        return;
    m_knifePaths.insert(path);
    syncKnifeHolds();
}

felsig::KnifePath *Scene::getKnifePath(const std::string &id) const
{
    // The set is ordered by address, so if two paths share an id, which one is returned does not
    // depend on the order they were added.
    for (KnifePath *p : m_knifePaths) {
        if (p && p->getID() == id)
            return p;
    }
    return nullptr;
}

void Scene::removeKnifePath(const std::string &id)
{
    if (KnifePath *p = getKnifePath(id))
        removeKnifePath(p);
}

void Scene::removeKnifePath(felsig::KnifePath *path)
{
    m_knifePaths.erase(path);
    // May destroy the path, so the caller's pointer can be dangling after this call.
    syncKnifeHolds();
}

void Scene::clearKnifePath()
{
    m_knifePaths.clear();
    syncKnifeHolds();
}

void Scene::sortKnifePathSort()
{
}

void Scene::clearFormulaInfoMap()
{
    m_formulas.clear();
}

felsig::FormulaInfo *Scene::getFormulaInfo(const std::string &name)
{
    return const_cast<FormulaInfo *>(static_cast<const Scene *>(this)->getFormulaInfo(name));
}

const felsig::FormulaInfo *Scene::getFormulaInfo(const std::string &name) const
{
    if (name.empty())
        return nullptr;
    for (const auto &entry : m_formulas) {
        if (entry.first == name)
            return &entry.second;
    }
    return nullptr;
}

felsig::FormulaInfo *Scene::getOrCreateFormulaInfo(const std::string &name)
{
    if (name.empty())
        return nullptr;
    if (FormulaInfo *info = getFormulaInfo(name))
        return info;
    FormulaInfo info;
    info.name = name;
    info.value = "0";
    m_formulas.emplace_back(name, info);
    // List nodes do not move, so this pointer stays valid while further formulas are added.
    return &m_formulas.back().second;
}

void Scene::setFormula(const std::string &name, const std::string &expr)
{
    FormulaInfo *info = getOrCreateFormulaInfo(name);
    if (!info)
        return;
    // A list passed to setFormulaInfoMap() may pair a key with a different info.name; the parser
    // defines info.name, so the two are brought together here.
    info->name = name;
    info->value = expr;
}

void Scene::setWidth(double width)
{
    // After setWidth(600) the formula reads "600.000000", but getWidth() keeps its former result
    // until the formulas are rebuilt.
    setFormula("w", formulaNumber(width));
}

void Scene::setHeight(double height)
{
    setFormula("h", formulaNumber(height));
}

void Scene::setThickness(double thickness)
{
    setFormula("t", formulaNumber(thickness));
}

double Scene::getWidth() const
{
    return getFormulaValue("w", 0.0);
}

double Scene::getHeight() const
{
    return getFormulaValue("h", 0.0);
}

double Scene::getThickness() const
{
    return getFormulaValue("t", 0.0);
}

double Scene::getFormulaValue(const std::string &expr, double fallback) const
{
    if (!m_parser)
        return fallback;
    try {
        // This changes the parser even in a const call, and copies of the scene may share that
        // parser.
        m_parser->SetExpr(expr);
        const mup::IValue &result = m_parser->Eval();
        const char type = result.GetType();
        // Only floating-point and integer results pass; a string or boolean gives the fallback.
        if (type != 'f' && type != 'i')
            return fallback;
        return result.GetFloat();
    } catch (...) {
        return fallback;
    }
}

double Scene::getFormulaValue(const std::string &expr, double fallback)
{
    if (!m_parser)
        return fallback;
    try {
        m_parser->SetExpr(expr);
        return m_parser->Eval().GetFloat();
    } catch (...) {
        return fallback;
    }
}

void Scene::buildFormula()
{
    // Starting afresh drops constants of removed or changed formulas. Copies of the scene keep the
    // earlier parser until they build themselves.
    m_parser = std::make_shared<mup::ParserX>(55);
    if (m_formulas.empty())
        return;
    mup::ParserX &parser = *m_parser;
    // Points into m_formulas, which must not change while this runs.
    std::deque<const FormulaInfo *> pending;
    for (const auto &entry : m_formulas)
        pending.push_back(&entry.second);

    // Passes over the pending formulas until each resolves; a pass in which every one fails
    // ends with the front one's error.
    while (!pending.empty()) {
        const std::size_t length = pending.size();
        std::size_t failures = 0;
        bool resolved = false;
        while (failures < length) {
            const FormulaInfo *info = pending.front();
            pending.pop_front();
            // Formulas may stand in any order. With a = "b*2" and b = "3", a fails and moves to
            // the back, b resolves to 3, and the next pass gives a = 6.
            try {
                evaluateAndDefine(parser, *info);
                resolved = true;
                break;
            } catch (...) {
                pending.push_back(info);
                ++failures;
            }
        }
        if (!resolved) {
            // A full round of failures has brought the first formula back to the front. Evaluating
            // it outside the try lets its error reach the caller, as with a = "b" and b = "a".
            evaluateAndDefine(parser, *pending.front());
            pending.pop_front();
        }
    }
}

void Scene::build()
{
    // Has to come first, as it replaces the parser handed out below. If it throws, no unit, hole
    // or knife path is built.
    buildFormula();
    for (const osg::ref_ptr<Shapeline::ShapeObject> &s : m_shapes) {
        auto *unit = dynamic_cast<Shapeline::IShapeUnit *>(s.get());
        if (!unit)
            continue;
        unit->setmuParser(m_parser);
        unit->build();
    }
    for (const osg::ref_ptr<Shapeline::CircleUnit> &hold : m_holds) {
        if (!hold)
            continue;
        hold->setmuParser(m_parser);
        hold->build();
    }
    // Takes holds on paths that callers inserted directly, so they are owned before they are
    // built.
    syncKnifeHolds();
    for (KnifePath *p : m_knifePaths) {
        if (p)
            p->build();
    }
}

} // namespace felsig
