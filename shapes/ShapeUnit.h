#pragma once

#include "ShapeObject.h"
#include "velmor_shapes_export.h"

#include <osg/Vec3d>

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>

namespace mup {
class ParserX;
}

namespace Shapeline {

// A point given by two formula texts.
struct VELMOR_SHAPES_EXPORT SPoint
{
    SPoint();
    SPoint(std::string x, std::string y);
    SPoint(const char *x, const char *y);
    SPoint(double x, double y);

    std::string x;
    std::string y;
};

// A shape whose geometry comes from formula texts, evaluated by a shared parser.
class VELMOR_SHAPES_EXPORT IShapeUnit
{
public:
    struct UnitData
    {
        std::string id;
        std::string name;
    };
    using OnChange = std::function<void(Shapeline::IShapeUnit *)>;

    IShapeUnit();
    // Takes the parser only: identity and callbacks belong to the source.
    IShapeUnit(const IShapeUnit &other);
    // Takes identity and parser; the callbacks stay with the object that registered them.
    IShapeUnit &operator=(const IShapeUnit &other);
    virtual ~IShapeUnit();

    virtual void build() = 0;
    virtual IShapeUnit *clone() const = 0;
    virtual void setmuParser(std::shared_ptr<mup::ParserX> parser);
    virtual std::shared_ptr<mup::ParserX> getmuParser() const;
    virtual void setUnitData(UnitData data);
    virtual void setID(std::string id);
    virtual void setName(std::string name);
    virtual const Shapeline::ShapeType &getShapeType() const = 0;

    // The unit's parser, or the process-wide default parser when it has none.
    mup::ParserX &createmuParser();
    const UnitData &getUnitData() const { return m_unitData; }
    const std::string &getID() const { return m_unitData.id; }
    const std::string &getName() const { return m_unitData.name; }
    Shapeline::ShapeObject *asShapeObject();
    const Shapeline::ShapeObject *asShapeObject() const;

    int addOnChangeCall(OnChange call);
    bool removeOnChangeCall(int id);
    void onchange();

    static osg::Vec3d EvalVec3d(mup::ParserX &parser, SPoint &point);

protected:
    int getNewEraseIDID();
    // One formula, narrowed to single precision as every unit coordinate is.
    static float evalFloat(mup::ParserX &parser, const std::string &text);
    static double evalDouble(mup::ParserX &parser, const std::string &text);

private:
    UnitData m_unitData;
    std::shared_ptr<mup::ParserX> m_parser;
    std::list<std::pair<OnChange, int>> m_callbacks;
    int m_lastCallbackId = 0;
    std::deque<int> m_freedIds;
};

} // namespace Shapeline
