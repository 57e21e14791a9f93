/*
 * Holds one panel's outlines as reference-counted lists and polylines. Shapes enter through the
 * original list, and the inner list stays empty until link() runs or another panel is assigned.
 */
#pragma once

#include "Polyline.h"

#include <osg/Referenced>

namespace Shapeline {

// The outlines of one panel.
class VELMOR_SHAPES_EXPORT PanelShapes : public osg::Referenced
{
public:
    PanelShapes();
    // Takes nothing from the argument.
    PanelShapes(PanelShapes &other);
    PanelShapes &operator=(const PanelShapes &other);
    ~PanelShapes() override;

    // The new object starts with no references, so the caller should take it into an osg::ref_ptr.
    virtual PanelShapes *clone();
    virtual void setOutlinesOrignal(std::list<osg::ref_ptr<Shapeline::ShapeObject>> shapes);

    void setOutlines(Shapeline::Polyline *outlines);
    void addShapeObject(Shapeline::ShapeObject *shape);
    void removeShapeObject(Shapeline::ShapeObject *shape);
    void link();

    // The panel keeps the reference; the pointer is null until an outline is set.
    const Shapeline::Polyline *getOutlines() const { return m_outlines.get(); }
    const Shapeline::Polyline *getOutlinesCut() const { return m_outlinesCut.get(); }
    const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &getOutlinesOrignal() const
    {
        return m_outlinesOriginal;
    }
    const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &getInnerShape() const
    {
        return m_innerShape;
    }
    const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &getInnerShapeCut() const
    {
        return m_innerShapeCut;
    }

private:
    // May hold null entries taken in by setOutlinesOrignal(); link() skips them.
    std::list<osg::ref_ptr<Shapeline::ShapeObject>> m_outlinesOriginal;
    osg::ref_ptr<Shapeline::Polyline> m_outlines;
    std::list<osg::ref_ptr<Shapeline::ShapeObject>> m_innerShape;
    osg::ref_ptr<Shapeline::Polyline> m_outlinesCut;
    std::list<osg::ref_ptr<Shapeline::ShapeObject>> m_innerShapeCut;
};

} // namespace Shapeline
