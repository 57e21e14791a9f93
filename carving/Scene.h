#pragma once

#include "FormulaInfo.h"
#include "velmor_carving_export.h"

#include "ShapeEnums.h"
#include "ShapeObject.h"
#include "ShapeUnit.h"

#include <osg/ref_ptr>

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

namespace mup {
class ParserX;
}

namespace Shapeline {
class CircleUnit;
} // namespace Shapeline

namespace felsig {

class KnifePath;

// A carving drawing: formula-driven shape units, named formulas, knife paths and holes.
// Copies share units, holes, knife paths and parser; formulas, id and name are copied.
class VELMOR_CARVING_EXPORT Scene
{
public:
    using ShapeList = std::list<osg::ref_ptr<Shapeline::ShapeObject>>;
    using KnifePathSet = std::set<felsig::KnifePath *>;
    using HoldList = std::list<osg::ref_ptr<Shapeline::CircleUnit>>;
    using FormulaInfoMap = std::list<std::pair<std::string, felsig::FormulaInfo>>;

    Scene();
    Scene(const Scene &other);
    Scene &operator=(const Scene &other);
    virtual ~Scene();

    virtual void setObjs(ShapeList shapes);
    virtual void setKnifePaths(KnifePathSet paths);
    virtual void setFormulaInfoMap(FormulaInfoMap formulas);
    virtual void setID(std::string id);
    virtual void resetID();
    virtual void setName(std::string name);
    virtual void setHoldList(HoldList holds);
    virtual void addHold(Shapeline::CircleUnit *hold);

    const std::string &getID() const { return m_id; }
    const std::string &getName() const { return m_name; }
    std::string createId(Shapeline::ShapeType type) const;
    static std::string CreateGUID(Shapeline::ShapeType type);

    ShapeList &getObjs() { return m_shapes; }
    const ShapeList &getObjs() const { return m_shapes; }
    void addObj(Shapeline::IShapeUnit *unit);
    void addObj(Shapeline::ShapeObject *shape);
    bool removeObj(const std::string &id);
    bool removeObj(Shapeline::ShapeObject *shape);
    bool removeObj(Shapeline::IShapeUnit *unit);
    // Units are shapes too; these pick the unit overload for a pointer of a unit class.
    template<class U, class = std::enable_if_t<std::is_base_of_v<Shapeline::IShapeUnit, U>
                                               && std::is_base_of_v<Shapeline::ShapeObject, U>>>
    void addObj(U *unit)
    {
        addObj(static_cast<Shapeline::IShapeUnit *>(unit));
    }
    template<class U, class = std::enable_if_t<std::is_base_of_v<Shapeline::IShapeUnit, U>
                                               && std::is_base_of_v<Shapeline::ShapeObject, U>>>
    bool removeObj(U *unit)
    {
        return removeObj(static_cast<Shapeline::IShapeUnit *>(unit));
    }
    Shapeline::IShapeUnit *getUnit(const std::string &id) const;
    Shapeline::ShapeObject *getObj(const std::string &id) const;

    // The scene holds its knife paths with shared ownership: a path given to it (or put into
    // this set) lives until the last scene or copy holding it lets go.
    KnifePathSet &getKnifePaths() { return m_knifePaths; }
    const KnifePathSet &getKnifePaths() const { return m_knifePaths; }
    void addKnifePath(felsig::KnifePath *path);
    felsig::KnifePath *getKnifePath(const std::string &id) const;
    void removeKnifePath(const std::string &id);
    void removeKnifePath(felsig::KnifePath *path);
    void clearKnifePath();
    void sortKnifePathSort();

    const HoldList &getHoldList() const { return m_holds; }

    FormulaInfoMap &getFormulaInfoMap() { return m_formulas; }
    const FormulaInfoMap &getFormulaInfoMap() const { return m_formulas; }
    void clearFormulaInfoMap();
    felsig::FormulaInfo *getFormulaInfo(const std::string &name);
    const felsig::FormulaInfo *getFormulaInfo(const std::string &name) const;
    felsig::FormulaInfo *getOrCreateFormulaInfo(const std::string &name);
    void setFormula(const std::string &name, const std::string &expr);
    void setWidth(double width);
    void setHeight(double height);
    void setThickness(double thickness);
    double getWidth() const;
    double getHeight() const;
    double getThickness() const;
    // Never throws: errors, a missing parser and (here) non-numeric results give the fallback.
    double getFormulaValue(const std::string &expr, double fallback) const;
    double getFormulaValue(const std::string &expr, double fallback);

    // A fresh parser with every formula defined; the front formula's error leaves as thrown.
    void buildFormula();
    void build();

    const std::shared_ptr<mup::ParserX> &getmuParser() const { return m_parser; }

private:
    // Takes a hold on every path of the set not yet held and lets go of those taken out.
    void syncKnifeHolds() const;

    std::string m_id;
    std::string m_name;
    ShapeList m_shapes;
    KnifePathSet m_knifePaths;
    HoldList m_holds;
    FormulaInfoMap m_formulas;
    std::shared_ptr<mup::ParserX> m_parser;
    mutable std::map<felsig::KnifePath *, std::shared_ptr<felsig::KnifePath>> m_knifeHolds;
};

} // namespace felsig
