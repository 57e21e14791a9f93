#include "ShapeUnit.h"

#include "mpParser.h"

#include <cmath>
#include <vector>

namespace Shapeline {

SPoint::SPoint()
    : x("0")
    , y("0")
{
}

SPoint::SPoint(std::string xText, std::string yText)
    : x(std::move(xText))
    , y(std::move(yText))
{
}

SPoint::SPoint(const char *xText, const char *yText)
    : x(xText)
    , y(yText)
{
}

SPoint::SPoint(double xValue, double yValue)
    : x(std::to_string(xValue))
    , y(std::to_string(yValue))
{
}

IShapeUnit::IShapeUnit() = default;

IShapeUnit::IShapeUnit(const IShapeUnit &other)
    : m_parser(other.m_parser)
{
}

IShapeUnit &IShapeUnit::operator=(const IShapeUnit &other)
{
    m_unitData = other.m_unitData;
    m_parser = other.m_parser;
    return *this;
}

IShapeUnit::~IShapeUnit() = default;

void IShapeUnit::setmuParser(std::shared_ptr<mup::ParserX> parser)
{
    m_parser = std::move(parser);
}

std::shared_ptr<mup::ParserX> IShapeUnit::getmuParser() const
{
    return m_parser;
}

void IShapeUnit::setUnitData(UnitData data)
{
    m_unitData = std::move(data);
}

void IShapeUnit::setID(std::string id)
{
    if (ShapeObject *shape = asShapeObject())
        shape->setID(id);
    m_unitData.id = std::move(id);
}

void IShapeUnit::setName(std::string name)
{
    if (ShapeObject *shape = asShapeObject())
        shape->osg::Object::setName(name);
    m_unitData.name = std::move(name);
}

mup::ParserX &IShapeUnit::createmuParser()
{
    if (m_parser)
        return *m_parser;
    // Units, strings, complex numbers, common functions and matrices.
    static mup::ParserX defaultParser(55);
    return defaultParser;
}

ShapeObject *IShapeUnit::asShapeObject()
{
    return dynamic_cast<ShapeObject *>(this);
}

const ShapeObject *IShapeUnit::asShapeObject() const
{
    return dynamic_cast<const ShapeObject *>(this);
}

int IShapeUnit::getNewEraseIDID()
{
    if (!m_freedIds.empty()) {
        const int id = m_freedIds.back();
        m_freedIds.pop_back();
        return id;
    }
    return ++m_lastCallbackId;
}

int IShapeUnit::addOnChangeCall(OnChange call)
{
    const int id = getNewEraseIDID();
    m_callbacks.emplace_back(std::move(call), id);
    return id;
}

bool IShapeUnit::removeOnChangeCall(int id)
{
    for (auto it = m_callbacks.begin(); it != m_callbacks.end(); ++it) {
        if (it->second == id) {
            m_callbacks.erase(it);
            m_freedIds.push_back(id);
            return true;
        }
    }
    return false;
}

void IShapeUnit::onchange()
{
    // By id: a callback may remove itself or others while running.
    std::vector<int> ids;
    for (const auto &entry : m_callbacks)
        ids.push_back(entry.second);
    for (int id : ids) {
        for (const auto &entry : m_callbacks) {
            if (entry.second == id) {
                const OnChange call = entry.first;
                call(this);
                break;
            }
        }
    }
}

double IShapeUnit::evalDouble(mup::ParserX &parser, const std::string &text)
{
    // Setting the text again would parse it again.
    if (parser.GetExpr() != text)
        parser.SetExpr(text);
    const mup::IValue &value = parser.Eval();
    // Text, a complex number or a matrix is no length or angle, and neither is an infinity:
    // the build fails with the parser's error instead of drawing 0 or a shape without end.
    const mup::char_type type = value.GetType();
    if (type != 'f' && type != 'i' && !(type == 'c' && value.GetImag() == 0.0))
        throw mup::ParserError(mup::ErrorContext(mup::ecTYPE_CONFLICT, -1, text, type, 'f', 0));
    const double number = value.GetFloat();
    if (!std::isfinite(number))
        throw mup::ParserError("The formula \"" + text + "\" gives no finite number.", mup::ecEVAL);
    return number;
}

float IShapeUnit::evalFloat(mup::ParserX &parser, const std::string &text)
{
    return static_cast<float>(evalDouble(parser, text));
}

osg::Vec3d IShapeUnit::EvalVec3d(mup::ParserX &parser, SPoint &point)
{
    const double x = evalDouble(parser, point.x);
    const double y = evalDouble(parser, point.y);
    return osg::Vec3d(x, y, 0.0);
}

} // namespace Shapeline
