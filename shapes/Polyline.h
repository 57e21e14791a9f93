#pragma once

#include "ShapeObject.h"

#include <list>

namespace Shapeline {

// An ordered group of child shapes forming one outline.
class VELMOR_SHAPES_EXPORT Polyline : public ShapeObject
{
public:
    Polyline();
    // Copies the shape part only: the copy starts without children (clone() copies them).
    Polyline(const Polyline &other);
    Polyline(Polyline &&other);
    // Shares the source's children.
    Polyline &operator=(const Polyline &other);
    Polyline &operator=(Polyline &&other);
    ~Polyline() override;

    void reverse() override;
    bool isVaild() const override;
    Polyline *clone() const override;
    osg::ref_ptr<osg::Vec3dArray> getPoints() const override;
    void applyMatrix(bool toGeometry) override;
    Polyline *cloneType() const override;

    std::list<osg::ref_ptr<Shapeline::ShapeObject>> &getShapelines() { return m_children; }
    const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &getShapelines() const
    {
        return m_children;
    }
    void addShapeObject(Shapeline::ShapeObject *shape);
    void removeShapeObject(Shapeline::ShapeObject *shape);
    void setShapelines(std::list<osg::ref_ptr<Shapeline::ShapeObject>> shapes);

private:
    std::list<osg::ref_ptr<Shapeline::ShapeObject>> m_children;
};

} // namespace Shapeline
