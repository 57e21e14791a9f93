/*
 * Turns shapes into TinyXML elements and back. When a list is written, an xmlWriter visits the
 * shapes: the apply method for a simple shape has writeToXML fill a detached element and then
 * appends it to the element on top of the writer's stack, while a polyline pushes an element of
 * its own there so that its members nest inside it. Production data is written as plain numbers
 * and read back as JSON text. Reading makes only rectangles and circles, from the direct children
 * of the given element.
 */
#include "io/ShapeXml.h"

#include "Arc.h"
#include "Circle.h"
#include "Line.h"
#include "Polyline.h"
#include "Rectangle.h"

#include "common/NestingDepth.h"
#include "common/NumberText.h"

#include <QLocale>
#include <QString>

#include <json/reader.h>
#include <tinyxml.h>

#include <locale>
#include <memory>
#include <sstream>
#include <string>

namespace {

// A missing attribute and an empty one both give empty text. The null check is needed because a
// std::string must not be built from a null pointer.
std::string attributeText(const TiXmlElement &element, const char *name)
{
    const char *text = element.Attribute(name);
    return text ? text : std::string();
}

// Numbers separated by white space in the C locale; what cannot be read stays 0.
template <int N>
void readFloats(const std::string &text, float (&out)[N])
{
    std::istringstream in(text);
    // A new stream takes the global locale, which may expect a decimal comma; the classic one
    // reads "1.5" alike under every setting.
    in.imbue(std::locale::classic());
    for (int i = 0; i < N; ++i) {
        out[i] = 0.0f;
        if (!(in >> out[i])) {
            out[i] = 0.0f;
            break;
        }
    }
}

// Gives 0 for a missing attribute or for text that does not start with a number. Only the first
// number counts: "12.5 7" gives 12.5.
float readFloat(const TiXmlElement &element, const char *name)
{
    float v[1];
    readFloats<1>(attributeText(element, name), v);
    return v[0];
}

osg::Vec3d readCenter(const TiXmlElement &element)
{
    float c[3];
    readFloats<3>(attributeText(element, "center"), c);
    return osg::Vec3d(c[0], c[1], c[2]);
}

// The shortest text that reads back to the same number, in the C locale.
std::string exactText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest).toStdString();
}

void setNumber(TiXmlElement &element, const char *name, double value)
{
    element.SetAttribute(name, exactText(value));
}

// Rounded, unlike the numbers that go through exactText: 1234.5678 is written as 1234.57.
std::string centerText(const osg::Vec3d &c)
{
    return velmor::streamNumbersText({c.x(), c.y(), c.z()});
}

// A missing member, or one that is neither number nor boolean, gives 0, so the string "18" does
// too, while true gives 1. The object test has to come first, because jsoncpp's const lookup by
// name accepts only objects and null.
double dataMember(const Json::Value &data, const char *name)
{
    if (!data.isObject())
        return 0.0;
    const Json::Value &v = data[name];
    return v.isNumeric() || v.isBool() ? v.asDouble() : 0.0;
}

// A null array still leaves an empty "points" element. InsertEndChild stores a copy, so the
// elements can live on the stack, but each must be complete before it is inserted.
void writePoints(const osg::Vec3dArray *points, TiXmlElement &element)
{
    TiXmlElement list("points");
    for (unsigned i = 0; points && i < points->size(); ++i) {
        TiXmlElement point("point");
        Shapeline::writeToXML(osg::Vec3f((*points)[i]), point);
        list.InsertEndChild(point);
    }
    element.InsertEndChild(list);
}

Json::Value parseJsonText(const std::string &text)
{
    // jsoncpp's own limit (1000) lets a short attribute recurse deep on the stack.
    if (!velmor::jsonDepthWithin(text))
        Json::throwRuntimeError(velmor::nestingErrorText().toStdString());
    Json::CharReaderBuilder builder;
    // The extra level leaves room for a plain value inside the deepest array or object, which
    // jsoncpp counts as a level of its own.
    builder["stackLimit"] = velmor::MaxNestingDepth + 1;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    // A bare number such as "18" is a complete document for this parser, which is the form the
    // writer gives these attributes. Empty text is an error and throws.
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        Json::throwRuntimeError(errors);
    return value;
}

} // namespace

namespace Shapeline {

void readFromXML(const TiXmlElement &element, std::list<osg::ref_ptr<ShapeObject>> &shapes)
{
    // Elements of other kinds name no shape this reader makes; they are skipped.
    for (const TiXmlElement *child = element.FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const std::string name = child->ValueStr();
        if (name == "Rectangle") {
            osg::ref_ptr<Rectangle> shape = new Rectangle;
            // The shape joins the list only after it has been read in full. If reading throws, the
            // ref_ptr frees it and the list holds no half-read shape.
            readFromXML(*child, *shape);
            shapes.push_back(shape.get());
        } else if (name == "Circle") {
            osg::ref_ptr<Circle> shape = new Circle;
            readFromXML(*child, *shape);
            shapes.push_back(shape.get());
        }
    }
}

// The center and sizes are set before the data attributes are parsed, so an exception leaves those
// changed and the production data as it was.
void readFromXML(const TiXmlElement &element, Rectangle &shape)
{
    shape.setCenter(readCenter(element));
    shape.setWidth(readFloat(element, "width"));
    shape.setHeight(readFloat(element, "height"));
    Json::Value data;
    readFromXML(element, data);
    shape.setProduceData(data);
}

void readFromXML(const TiXmlElement &element, Circle &shape)
{
    shape.setCenter(readCenter(element));
    shape.setRadius(readFloat(element, "radius"));
    Json::Value data;
    readFromXML(element, data);
    shape.setProduceData(data);
}

// The value must be null or an object: a null one becomes an object at the first assignment, and
// members other than these three stay.
void readFromXML(const TiXmlElement &element, Json::Value &data)
{
    data["face"] = parseJsonText(attributeText(element, "data_face"));
    data["depth"] = parseJsonText(attributeText(element, "data_depth"));
    data["thickness"] = parseJsonText(attributeText(element, "data_thickness"));
}

} // namespace Shapeline

namespace Shapeline {

void writeToXML(const Rectangle &shape, TiXmlElement &element)
{
    element.SetValue("Rectangle");
    element.SetAttribute("center", centerText(shape.getCenter()));
    setNumber(element, "width", shape.getWidth());
    setNumber(element, "height", shape.getHeight());
    writeToXML(shape.getProduceData(), element);
}

void writeToXML(const Circle &shape, TiXmlElement &element)
{
    element.SetValue("Circle");
    element.SetAttribute("center", centerText(shape.getCenter()));
    setNumber(element, "radius", shape.getRadius());
    writeToXML(shape.getProduceData(), element);
}

void writeToXML(const Arc &shape, TiXmlElement &element)
{
    element.SetValue("Arc");
    osg::ref_ptr<osg::Vec3dArray> points = new osg::Vec3dArray;
    // The points carry no role in the XML, so begin, center and end are told apart by this order
    // alone.
    points->push_back(shape.getPointBegin());
    points->push_back(shape.getPointCenter());
    points->push_back(shape.getPointEnd());
    writePoints(points.get(), element);
    writeToXML(shape.getProduceData(), element);
}

void writeToXML(const Line &shape, TiXmlElement &element)
{
    element.SetValue("Line");
    osg::ref_ptr<osg::Vec3dArray> points = new osg::Vec3dArray;
    for (unsigned i = 0; i < shape.getSize(); ++i)
        points->push_back(shape.getPoint(i));
    writePoints(points.get(), element);
    writeToXML(shape.getProduceData(), element);
}

void writeToXML(const Polyline &shape, TiXmlElement &element)
{
    element.SetValue(shape.className());
    // The visitor takes shapes as it may change them; this one only reads.
    xmlWriter writer(&element);
    // Visiting puts the members one level down, in a "ShapeObject" child, while the production
    // numbers go on this element itself. Polylines met in a list go through xmlWriter::apply
    // instead and get the "ShapeObject" element alone.
    writer.visit(const_cast<Polyline &>(shape));
    writeToXML(shape.getProduceData(), element);
}

void writeToXML(const osg::Vec3f &point, TiXmlElement &element)
{
    element.SetValue("point");
    // The float is widened to double before the shortest text is sought, so 0.1f is written as
    // 0.10000000149011612.
    setNumber(element, "x", point.x());
    setNumber(element, "y", point.y());
    setNumber(element, "z", point.z());
}

void writeToXML(const Json::Value &data, TiXmlElement &element)
{
    setNumber(element, "data_face", dataMember(data, "face"));
    setNumber(element, "data_depth", dataMember(data, "depth"));
    setNumber(element, "data_thickness", dataMember(data, "thickness"));
}

void writeToXML(const std::list<osg::ref_ptr<ShapeObject>> &shapes, TiXmlElement &element)
{
    xmlWriter writer(&element);
    for (const osg::ref_ptr<ShapeObject> &shape : shapes) {
        if (shape)
            writer.visit(*shape);
    }
}

// The stack starts with the given element, even a null one, so getCurEle has an entry to return
// from the start. With null, the apply methods write nothing. The element stays the caller's and
// must outlive the writer.
xmlWriter::xmlWriter(TiXmlElement *element)
    : m_element(element)
    , m_stack{element}
{
}

namespace {

// Serves the four simple kinds: the static type of the shape selects the writeToXML overload. The
// element is filled first, since the parent receives a copy.
template <class Shape>
void appendShape(TiXmlElement *parent, Shape &shape)
{
    if (!parent)
        return;
    TiXmlElement element(shape.className());
    writeToXML(shape, element);
    parent->InsertEndChild(element);
}

} // namespace

void xmlWriter::apply(Rectangle &shape)
{
    appendShape(getCurEle(), shape);
}

void xmlWriter::apply(Circle &shape)
{
    appendShape(getCurEle(), shape);
}

void xmlWriter::apply(Arc &shape)
{
    appendShape(getCurEle(), shape);
}

void xmlWriter::apply(Line &shape)
{
    appendShape(getCurEle(), shape);
}

void xmlWriter::apply(Polyline &shape)
{
    if (!getCurEle())
        return;
    // InsertEndChild returns the copy that lives in the tree; that one has to be pushed, as the
    // temporary is gone after this statement. If the insertion fails, null is pushed, so the
    // members write nothing and the pop below still matches.
    TiXmlNode *element = getCurEle()->InsertEndChild(TiXmlElement("ShapeObject"));
    m_stack.push_back(element ? element->ToElement() : nullptr);
    for (const osg::ref_ptr<ShapeObject> &member : shape.getShapelines()) {
        if (member)
            visit(*member);
    }
    // Makes the parent current again for the shapes that follow: a polyline of a line and an arc,
    // then a circle, gives "ShapeObject" with two children and the circle's element beside it.
    m_stack.pop_back();
}

} // namespace Shapeline
