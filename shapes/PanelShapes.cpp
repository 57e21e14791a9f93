/*
 * Fills and copies a panel's shape lists. Shapes are collected in the original list, and link()
 * then passes the non-null ones on to the inner list as shared references, so both lists name the
 * same objects.
 */
#include "PanelShapes.h"

namespace Shapeline {

PanelShapes::PanelShapes() = default;

PanelShapes::PanelShapes(PanelShapes &)
    : osg::Referenced()
{
}

// Shares shapes and polylines with other instead of cloning them, so a change to one is seen
// through both panels.
PanelShapes &PanelShapes::operator=(const PanelShapes &other)
{
    m_outlinesOriginal = other.m_outlinesOriginal;
    m_outlines = other.m_outlines;
    m_innerShape = other.m_innerShape;
    m_outlinesCut = other.m_outlinesCut;
    m_innerShapeCut = other.m_innerShapeCut;
    return *this;
}

PanelShapes::~PanelShapes() = default;

PanelShapes *PanelShapes::clone()
{
    PanelShapes *copy = new PanelShapes;
    // Only the original shapes are cloned; a null entry stays null, so positions match the source.
    for (const osg::ref_ptr<ShapeObject> &s : m_outlinesOriginal)
        copy->m_outlinesOriginal.push_back(s ? s->clone() : nullptr);
    return copy;
}

void PanelShapes::setOutlinesOrignal(std::list<osg::ref_ptr<Shapeline::ShapeObject>> shapes)
{
    m_outlinesOriginal = std::move(shapes);
}

void PanelShapes::setOutlines(Shapeline::Polyline *outlines)
{
    m_outlines = outlines;
}

void PanelShapes::addShapeObject(Shapeline::ShapeObject *shape)
{
    if (shape)
        m_outlinesOriginal.push_back(shape);
}

void PanelShapes::removeShapeObject(Shapeline::ShapeObject *shape)
{
    for (auto it = m_outlinesOriginal.begin(); it != m_outlinesOriginal.end(); ++it) {
        if (it->get() == shape) {
            m_outlinesOriginal.erase(it);
            return;
        }
    }
}

void PanelShapes::link()
{
    for (const osg::ref_ptr<ShapeObject> &s : m_outlinesOriginal) {
        if (s)
            m_innerShape.push_back(s);
    }
}

} // namespace Shapeline
