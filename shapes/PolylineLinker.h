/*
 * Collects shapes, links them on request and keeps the result. Shapes, start shape and direction
 * have to be set before link(); later changes to them take effect at the next call.
 */
#pragma once

#include "Polyline.h"

#include <osg/Referenced>

#include <list>

namespace Shapeline {

// Links loose shapes end to start into one chain, reversing pieces where needed.
class VELMOR_SHAPES_EXPORT PolylineLinker : public osg::Referenced
{
public:
    using ShapeList = std::list<osg::ref_ptr<Shapeline::ShapeObject>>;

    PolylineLinker();
    PolylineLinker(const PolylineLinker &other);
    PolylineLinker(PolylineLinker &&other);
    PolylineLinker &operator=(const PolylineLinker &other);
    PolylineLinker &operator=(PolylineLinker &&other);
    ~PolylineLinker() override;

    virtual void setIsLinkClosewise(bool clockwise);
    virtual void setFistLinkShape(Shapeline::ShapeObject *shape);

    // A polyline is flattened into its descendants.
    void addShapeObject(Shapeline::ShapeObject *shape);
    void addShapeObject(Shapeline::Polyline *polyline);
    void removeShapeObject(Shapeline::ShapeObject *shape);
    void link();

    Shapeline::Polyline *getPolyLineLinked() { return m_linked.get(); }
    const Shapeline::Polyline *getPolyLineLinked() const { return m_linked.get(); }
    const ShapeList &getShapesLinked() const { return m_shapesLinked; }
    bool getIsAutoClose() const { return m_autoClose; }
    void setIsAutoClose(bool autoClose) { m_autoClose = autoClose; }
    bool getIsLinkClosewise() const { return m_linkClockwise; }
    Shapeline::ShapeObject *getFistLinkShape() const { return m_firstLinkShape; }

    // True for an empty list; a shape listed twice makes it false, since link() takes it once.
    static bool IsLinked(const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes);
    static std::list<osg::ref_ptr<Shapeline::ShapeObject>>
    breakObjectInSmall(Shapeline::ShapeObject *shape);
    // An open shape that joins nothing is left out of the groups.
    static std::list<std::list<osg::ref_ptr<Shapeline::ShapeObject>>>
    LinkSeperateGroup(std::list<osg::ref_ptr<Shapeline::ShapeObject>> shapes);

private:
    ShapeList m_shapes;
    // Holds no reference, so the shape must stay alive until link() has used it. Null means the
    // first shape added.
    Shapeline::ShapeObject *m_firstLinkShape = nullptr;
    // Null until link() first runs, then replaced by each call; a caller who wants to keep an
    // older result needs its own osg::ref_ptr.
    osg::ref_ptr<Shapeline::Polyline> m_linked;
    ShapeList m_shapesLinked;
    bool m_autoClose = false;
    bool m_linkClockwise = true;
};

} // namespace Shapeline
