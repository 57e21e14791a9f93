#include "io/ShapeXml.h"

#include "Circle.h"
#include "Rectangle.h"

#include <json/reader.h>
#include <tinyxml.h>

#include <locale>
#include <memory>
#include <sstream>
#include <string>

namespace {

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
    in.imbue(std::locale::classic());
    for (int i = 0; i < N; ++i) {
        out[i] = 0.0f;
        if (!(in >> out[i])) {
            out[i] = 0.0f;
            break;
        }
    }
}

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

Json::Value parseJsonText(const std::string &text)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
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
            readFromXML(*child, *shape);
            shapes.push_back(shape.get());
        } else if (name == "Circle") {
            osg::ref_ptr<Circle> shape = new Circle;
            readFromXML(*child, *shape);
            shapes.push_back(shape.get());
        }
    }
}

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

void readFromXML(const TiXmlElement &element, Json::Value &data)
{
    data["face"] = parseJsonText(attributeText(element, "data_face"));
    data["depth"] = parseJsonText(attributeText(element, "data_depth"));
    data["thickness"] = parseJsonText(attributeText(element, "data_thickness"));
}

} // namespace Shapeline
