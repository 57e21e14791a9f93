#pragma once

#include "velmor_design3d_export.h"

#include <json/value.h>
#include <osg/ref_ptr>

#include <list>

class TiXmlElement;

namespace Shapeline {

class Circle;
class Rectangle;
class ShapeObject;

// Readers of the shape XML that panels keep for their inner shapes. A data attribute that
// is missing or not JSON text raises Json::RuntimeError; shapes read before it stay.
VELMOR_DESIGN3D_EXPORT void readFromXML(const TiXmlElement &element,
                                        std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes);
VELMOR_DESIGN3D_EXPORT void readFromXML(const TiXmlElement &element, Shapeline::Rectangle &shape);
VELMOR_DESIGN3D_EXPORT void readFromXML(const TiXmlElement &element, Shapeline::Circle &shape);
VELMOR_DESIGN3D_EXPORT void readFromXML(const TiXmlElement &element, Json::Value &data);

} // namespace Shapeline
