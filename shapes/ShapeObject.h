#pragma once

#include "Geometry.h"
#include "ShapeEnums.h"
#include "velmor_shapes_export.h"

#include <json/value.h>
#include <osg/Array>
#include <osg/Matrixd>
#include <osg/Object>
#include <osg/ref_ptr>

#include <list>
#include <memory>
#include <string>

namespace Shapeline {

// Base of every 2D shape. The matrix is a pending placement until applyMatrix.
class VELMOR_SHAPES_EXPORT ShapeObject : public virtual osg::Object
{
public:
    explicit ShapeObject(Shapeline::ShapeType type);
    ShapeObject(const ShapeObject &other);
    ShapeObject &operator=(const ShapeObject &other);
    ~ShapeObject() override;

    virtual bool isClockwise() const;
    virtual void reverse() = 0;
    virtual bool isVaild() const = 0;
    virtual ShapeObject *clone() const = 0;
    virtual void setThickness(double thickness);
    virtual osg::ref_ptr<osg::Vec3dArray> getPoints() const = 0;
    virtual void setProduceData(const char *key, Json::Value value);
    virtual void setProduceData(Json::Value data);
    virtual void setMatrix(osg::Matrixd matrix);
    virtual void setParent(Shapeline::ShapeObject *parent);
    virtual void setID(std::string id);
    virtual void applyMatrix(bool toGeometry) = 0;
    virtual void setBeginDepth(double depth);
    virtual void setEndDepth(double depth);

    ShapeObject *cloneType() const override = 0;
    osg::Object *clone(const osg::CopyOp &) const override;
    const char *libraryName() const override;
    const char *className() const override;

    const Shapeline::ShapeType &getShapeType() const { return m_shapeType; }
    const bool &getIsClosed() const { return m_isClosed; }
    void setIsClosed(bool closed) { m_isClosed = closed; }
    Json::Value &getProduceData() { return extras().produceData; }
    const Json::Value &getProduceData() const
    {
        return m_extras ? m_extras->produceData : defaultProduceData();
    }
    const osg::Matrixd &getMatrix() const { return m_extras ? m_extras->matrix : identity(); }
    Shapeline::ShapeObject *getParent() const { return m_parent; }
    const std::string &getID() const { return m_extras ? m_extras->id : noID(); }
    const double &getBeginDepth() const { return m_beginDepth; }
    const double &getEndDepth() const { return m_endDepth; }

    double getThickness() const;
    // Own matrix times those of the ancestors, up to (not including) the given one.
    osg::Matrixd getWordMatrix(const Shapeline::ShapeObject *ancestor) const;

    static bool IsClockwise(osg::Vec3dArray *points);
    static bool IsClockwise(const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes);
    static osg::ref_ptr<osg::Vec3dArray>
    GetPoints(const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes);
    static bool IsClose(const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes,
                        double tolerance);
    static bool IsLinkAndClose(const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes,
                               double tolerance);

protected:
    void setShapeType(Shapeline::ShapeType type) { m_shapeType = type; }
    void swapDepths();

private:
    // What most shapes keep at its default, made on the first change: outlines run to many
    // thousand shapes, and a placement and produce data in each one more than doubles what
    // a pass over them reads from memory.
    struct Extras
    {
        osg::Matrixd matrix;
        Json::Value produceData;
        std::string id;
    };
    Extras &extras();
    static const Json::Value &defaultProduceData();
    static const osg::Matrixd &identity();
    static const std::string &noID();

    // What passes over many shapes read first, next to the class pointer.
    Shapeline::ShapeType m_shapeType;
    bool m_isClosed = false;
    std::unique_ptr<Extras> m_extras;
    Shapeline::ShapeObject *m_parent = nullptr;
    double m_beginDepth = 0.0;
    double m_endDepth = 0.0;
};

} // namespace Shapeline
