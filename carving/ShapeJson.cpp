/*
 * Converts plain shapes to and from JSON. Reading starts from the "type" text: ReadXFromJson picks
 * a class, readNew creates it and the matching ReadFromJson overload fills it, while a polyline's
 * "children" go back through ReadXFromJson and so may nest. Writing a list or a polyline goes
 * through ShapeObjectJsonWriter, which calls back into the WriteToJson overloads for the simple
 * shapes. Both directions must agree on member names, point order and the blank-separated point
 * text.
 */
#include "JsonKey_p.h"
#include "ShapeJson.h"

#include "ShapeObjectJsonWriter.h"

#include "Arc.h"
#include "Circle.h"
#include "Geometry.h"
#include "Line.h"
#include "Polyline.h"
#include "Rectangle.h"

#include <utility>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

namespace Shapeline {

using felsig::operator""_key;

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Three blank-separated reals; a missing or unreadable one is 0. Locale-independent.
osg::Vec3d pointFromText(const std::string &text)
{
    // The zeros stand in for whatever is not read: "1.5 x 2" gives (1.5, 0, 2) and "4" gives (4,
    // 0, 0).
    double xyz[3] = {0.0, 0.0, 0.0};
    const char *p = text.data();
    const char *end = p + text.size();
    for (double &c : xyz) {
        while (p != end && isBlank(*p))
            ++p;
        if (p == end)
            break;
        const char *tokenEnd = p;
        while (tokenEnd != end && !isBlank(*tokenEnd))
            ++tokenEnd;
        // std::from_chars rejects a leading plus sign, so it is skipped here and "+2.5" reads as
        // 2.5.
        const char *numberBegin = (*p == '+') ? p + 1 : p;
        double value = 0.0;
        // r.ptr is not compared with tokenEnd, so a number with a tail still counts: "3mm" gives
        // 3.
        const std::from_chars_result r = std::from_chars(numberBegin, tokenEnd, value);
        if (r.ec == std::errc())
            c = value;
        // Advancing past the token even after a failed read keeps later numbers in their own
        // coordinates.
        p = tokenEnd;
    }
    return osg::Vec3d(xyz[0], xyz[1], xyz[2]);
}

osg::Vec3d readPoint(const Json::Value &v)
{
    return pointFromText(v.asString());
}

std::vector<osg::Vec3d> readPoints(const Json::Value &points)
{
    std::vector<osg::Vec3d> out;
    // A null value has size 0, so missing "points" gives an empty vector.
    for (Json::ArrayIndex i = 0; i < points.size(); ++i)
        out.push_back(readPoint(points[i]));
    return out;
}

// The shape readers start from an empty value: the shape gets exactly v's production data.
Json::Value produceDataOf(const Json::Value &v)
{
    // Stays null when v has no production data, and the shape's constructed data is then replaced
    // by null.
    Json::Value data;
    ReadFromJson(v, data);
    return data;
}

template<class T>
ShapeObject *readNew(const Json::Value &v)
{
    // The ref_ptr frees the shape if reading throws; release() gives it up without deleting it, so
    // the caller must take the next reference.
    osg::ref_ptr<T> s = new T;
    ReadFromJson(v, *s);
    return s.release();
}

// Calls `add` with each entry of the array that reads as a shape.
template<class Add>
void readEach(const Json::Value &array, Add add)
{
    for (Json::ArrayIndex i = 0; i < array.size(); ++i) {
        osg::ref_ptr<ShapeObject> s = ReadXFromJson(array[i]);
        // An unknown type comes back null and is dropped: of three entries with an unknown second
        // one, the first and third reach add, in that order.
        if (s)
            add(s);
    }
}

} // namespace

ShapeObject *ReadXFromJson(const Json::Value &v)
{
    const std::string type = v["type"].asString();
    if (type == "Rectangle")
        return readNew<Rectangle>(v);
    if (type == "Circle")
        return readNew<Circle>(v);
    if (type == "Arc")
        return readNew<Arc>(v);
    if (type == "Line")
        return readNew<Line>(v);
    if (type == "Polyline")
        return readNew<Polyline>(v);
    // Also reached when "type" is missing, since a null value reads as empty text. The names are
    // case-sensitive.
    return nullptr;
}

void ReadFromJson(const Json::Value &v, std::list<osg::ref_ptr<ShapeObject>> &list)
{
    readEach(v, [&list](const osg::ref_ptr<ShapeObject> &s) { list.push_back(s); });
}

void ReadFromJson(const Json::Value &v, Line &line)
{
    line.setPoints(readPoints(v["points"]));
    line.setProduceData(produceDataOf(v));
}

void ReadFromJson(const Json::Value &v, Arc &arc)
{
    const std::vector<osg::Vec3d> points = readPoints(v["points"]);
    // With fewer than three points the arc keeps its constructed geometry; points after the third
    // are ignored.
    if (points.size() >= 3)
        arc.setData(points[0], points[1], points[2]);
    arc.setProduceData(produceDataOf(v));
}

void ReadFromJson(const Json::Value &v, Circle &circle)
{
    circle.setCenter(readPoint(v["center"]));
    const Json::Value &radius = v["radius"];
    // asDouble() turns null into 0, so without this check a missing radius would overwrite the
    // constructed one.
    if (radius.isNumeric())
        circle.setRadius(radius.asDouble());
    circle.setProduceData(produceDataOf(v));
}

void ReadFromJson(const Json::Value &v, Rectangle &rectangle)
{
    rectangle.setCenter(readPoint(v["center"]));
    const Json::Value &width = v["width"];
    if (width.isNumeric())
        rectangle.setWidth(width.asDouble());
    const Json::Value &height = v["height"];
    if (height.isNumeric())
        rectangle.setHeight(height.asDouble());
    rectangle.setProduceData(produceDataOf(v));
}

void ReadFromJson(const Json::Value &v, Polyline &polyline)
{
    readEach(v["children"], [&polyline](const osg::ref_ptr<ShapeObject> &s) { polyline.addShapeObject(s.get()); });
}

void ReadFromJson(const Json::Value &v, Json::Value &data)
{
    const Json::Value &produce = v["ProduceData"];
    // A null "ProduceData" has no member names and leaves data as it was; a key found in both
    // takes v's value.
    for (const std::string &key : produce.getMemberNames())
        data[key] = produce[key];
}

void WriteToJson(const std::list<osg::ref_ptr<ShapeObject>> &list, Json::Value &root)
{
    ShapeObjectJsonWriter writer(root);
    for (const osg::ref_ptr<ShapeObject> &s : list) {
        if (s)
            writer.visit(*s);
    }
}

void WriteToJson(const Line &line, Json::Value &v)
{
    v["type"_key] = "Line";
    Json::Value points(Json::arrayValue);
    const osg::ref_ptr<osg::Vec3dArray> pts = line.getPoints();
    // A line without a point array is written with an empty "points" array.
    if (pts) {
        for (const osg::Vec3d &p : *pts)
            points.append(std::to_string(p));
    }
    v["points"_key] = std::move(points);
    WriteToJson(line.getProduceData(), v);
}

void WriteToJson(const Arc &arc, Json::Value &v)
{
    v["type"_key] = "Arc";
    Json::Value points(Json::arrayValue);
    // Arc's reader takes the points by index, so begin, center, end must stay in this order.
    points.append(std::to_string(arc.getPointBegin()));
    points.append(std::to_string(arc.getPointCenter()));
    points.append(std::to_string(arc.getPointEnd()));
    v["points"_key] = std::move(points);
    WriteToJson(arc.getProduceData(), v);
}

void WriteToJson(const Circle &circle, Json::Value &v)
{
    v["type"_key] = "Circle";
    v["center"_key] = std::to_string(circle.getCenter());
    v["radius"_key] = circle.getRadius();
    WriteToJson(circle.getProduceData(), v);
}

void WriteToJson(const Rectangle &rectangle, Json::Value &v)
{
    v["type"_key] = "Rectangle";
    v["center"_key] = std::to_string(rectangle.getCenter());
    v["width"_key] = rectangle.getWidth();
    v["height"_key] = rectangle.getHeight();
    WriteToJson(rectangle.getProduceData(), v);
}

void WriteToJson(const Polyline &polyline, Json::Value &v)
{
    v["type"_key] = "Polyline";
    Json::Value &children = v["children"_key];
    // Set to an array up front so that a polyline without shapes writes [] and not null.
    children = Json::Value(Json::arrayValue);
    ShapeObjectJsonWriter writer(children);
    for (const osg::ref_ptr<ShapeObject> &s : polyline.getShapelines()) {
        if (s)
            writer.visit(*s);
    }
    WriteToJson(polyline.getProduceData(), v);
}

void WriteToJson(const osg::Vec3d &point, Json::Value &v)
{
    // ReadXFromJson has no such type: this form, with numbers instead of a text, is not read back
    // as a shape.
    v["type"_key] = "point";
    v["x"_key] = point.x();
    v["y"_key] = point.y();
    v["z"_key] = point.z();
}

void WriteToJson(const Json::Value &data, Json::Value &v)
{
    v["ProduceData"_key] = data;
}

} // namespace Shapeline
