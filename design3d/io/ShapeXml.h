#pragma once

#include "velmor_design3d_export.h"

#include "ShapeObjectVisitor.h"

#include <json/value.h>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <deque>
#include <list>

class TiXmlElement;

namespace Shapeline {

class Arc;
class Circle;
class Line;
class Polyline;
class Rectangle;
class ShapeObject;

// Writers of the shape XML: each names the element after the shape and writes its numbers
// as the shortest text that reads back ("center" with six significant digits); of the
// production data only "face", "depth" and "thickness" are written, 0 when absent.
VELMOR_DESIGN3D_EXPORT void writeToXML(const Shapeline::Rectangle &shape, TiXmlElement &element);
VELMOR_DESIGN3D_EXPORT void writeToXML(const Shapeline::Circle &shape, TiXmlElement &element);
VELMOR_DESIGN3D_EXPORT void writeToXML(const Shapeline::Arc &shape, TiXmlElement &element);
VELMOR_DESIGN3D_EXPORT void writeToXML(const Shapeline::Line &shape, TiXmlElement &element);
VELMOR_DESIGN3D_EXPORT void writeToXML(const Shapeline::Polyline &shape, TiXmlElement &element);
VELMOR_DESIGN3D_EXPORT void writeToXML(const osg::Vec3f &point, TiXmlElement &element);
VELMOR_DESIGN3D_EXPORT void writeToXML(const Json::Value &data, TiXmlElement &element);
// One element per shape, appended to the element; splines write nothing.
VELMOR_DESIGN3D_EXPORT void writeToXML(const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes,
                                       TiXmlElement &element);

// Appends one element per visited shape to the current element; a polyline becomes a
// "ShapeObject" element holding its members.
class VELMOR_DESIGN3D_EXPORT xmlWriter : public ShapeObjectVisitor
{
public:
    explicit xmlWriter(TiXmlElement *element);
    xmlWriter(const xmlWriter &) = default;
    xmlWriter(xmlWriter &&) = default;
    virtual ~xmlWriter() = default;

    void apply(Shapeline::Rectangle &shape) override;
    void apply(Shapeline::Polyline &shape) override;
    void apply(Shapeline::Circle &shape) override;
    void apply(Shapeline::Arc &shape) override;
    void apply(Shapeline::Line &shape) override;
    using ShapeObjectVisitor::apply;

protected:
    TiXmlElement *getCurEle() const { return m_stack.back(); }

private:
    TiXmlElement *m_element;
    std::deque<TiXmlElement *> m_stack;
};

// Readers of the shape XML that panels keep for their inner shapes. A data attribute that
// is missing or not JSON text raises Json::RuntimeError; shapes read before it stay.
VELMOR_DESIGN3D_EXPORT void readFromXML(const TiXmlElement &element,
                                        std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes);
VELMOR_DESIGN3D_EXPORT void readFromXML(const TiXmlElement &element, Shapeline::Rectangle &shape);
VELMOR_DESIGN3D_EXPORT void readFromXML(const TiXmlElement &element, Shapeline::Circle &shape);
VELMOR_DESIGN3D_EXPORT void readFromXML(const TiXmlElement &element, Json::Value &data);

} // namespace Shapeline
