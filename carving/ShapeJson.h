#pragma once

#include "velmor_carving_export.h"

#include <json/value.h>
#include <osg/Vec3d>
#include <osg/ref_ptr>

#include <list>

namespace Shapeline {

class Arc;
class Circle;
class Line;
class Polyline;
class Rectangle;
class ShapeObject;

// Plain shapes (evaluated coordinates) in their JSON form. Points travel as texts of three
// fixed-point numbers; production data travels as "ProduceData".

// A new shape of the kind that "type" names, or null; the caller owns it.
VELMOR_CARVING_EXPORT Shapeline::ShapeObject *ReadXFromJson(const Json::Value &v);

VELMOR_CARVING_EXPORT void ReadFromJson(const Json::Value &v,
                                        std::list<osg::ref_ptr<Shapeline::ShapeObject>> &list);
VELMOR_CARVING_EXPORT void ReadFromJson(const Json::Value &v, Shapeline::Line &line);
VELMOR_CARVING_EXPORT void ReadFromJson(const Json::Value &v, Shapeline::Arc &arc);
VELMOR_CARVING_EXPORT void ReadFromJson(const Json::Value &v, Shapeline::Circle &circle);
VELMOR_CARVING_EXPORT void ReadFromJson(const Json::Value &v, Shapeline::Rectangle &rectangle);
VELMOR_CARVING_EXPORT void ReadFromJson(const Json::Value &v, Shapeline::Polyline &polyline);
// Merges v's "ProduceData" members into data; data's other members stay.
VELMOR_CARVING_EXPORT void ReadFromJson(const Json::Value &v, Json::Value &data);

// root must be null or an array; one entry is appended per written shape.
VELMOR_CARVING_EXPORT void WriteToJson(const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &list,
                                       Json::Value &root);
VELMOR_CARVING_EXPORT void WriteToJson(const Shapeline::Line &line, Json::Value &v);
VELMOR_CARVING_EXPORT void WriteToJson(const Shapeline::Arc &arc, Json::Value &v);
VELMOR_CARVING_EXPORT void WriteToJson(const Shapeline::Circle &circle, Json::Value &v);
VELMOR_CARVING_EXPORT void WriteToJson(const Shapeline::Rectangle &rectangle, Json::Value &v);
VELMOR_CARVING_EXPORT void WriteToJson(const Shapeline::Polyline &polyline, Json::Value &v);
VELMOR_CARVING_EXPORT void WriteToJson(const osg::Vec3d &point, Json::Value &v);
VELMOR_CARVING_EXPORT void WriteToJson(const Json::Value &data, Json::Value &v);

} // namespace Shapeline
