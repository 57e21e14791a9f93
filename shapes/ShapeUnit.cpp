#include "ShapeUnit.h"

#include "common/NumberText.h"

#include "mpParser.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace Shapeline {

namespace {

// Parsing a formula costs several times its evaluation, and units are rebuilt with the same
// texts whenever a variable changes. Each thread keeps a parsed copy of the shared parser per
// text it met; a copy shares the parser's variables, so it sees their current values, and it
// is used only while the parser defines the same variables, constants and functions.
class FormulaCache
{
public:
    const mup::IValue &eval(mup::ParserX &parser, const std::string &text)
    {
        const Key key{&parser, text};
        auto found = m_entries.find(key);
        if (found != m_entries.end() && found->second.defines == definitionsOf(parser)) {
            found->second.used = ++m_clock;
            return found->second.parsed->Eval();
        }
        auto parsed = std::make_unique<mup::ParserX>(parser);
        parsed->SetExpr(text); // a text that does not parse throws here and is not kept
        if (m_entries.size() >= kMaxEntries)
            dropOldest();
        Entry &entry = m_entries[key];
        entry.parsed = std::move(parsed);
        entry.defines = definitionsOf(parser);
        entry.used = ++m_clock;
        return entry.parsed->Eval();
    }

private:
    static const std::size_t kMaxEntries = 1024;
    using Key = std::pair<const mup::ParserX *, std::string>;
    using Definitions = std::vector<const void *>;

    struct Entry
    {
        std::unique_ptr<mup::ParserX> parsed;
        Definitions defines;
        unsigned long long used = 0;
    };

    static Definitions definitionsOf(const mup::ParserX &parser)
    {
        Definitions d;
        for (const auto *table : {&parser.GetVar(), &parser.GetConst(), &parser.GetFunDef()}) {
            d.push_back(reinterpret_cast<const void *>(table->size()));
            for (const auto &entry : *table)
                d.push_back(entry.second.Get());
        }
        return d;
    }

    void dropOldest()
    {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->second.used < oldest->second.used)
                oldest = it;
        m_entries.erase(oldest);
    }

    std::map<Key, Entry> m_entries;
    unsigned long long m_clock = 0;
};

const mup::IValue &evalFormula(mup::ParserX &parser, const std::string &text)
{
    thread_local FormulaCache cache;
    return cache.eval(parser, text);
}

} // namespace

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
    : x(velmor::fixedNumberText(xValue))
    , y(velmor::fixedNumberText(yValue))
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
    const mup::IValue &value = evalFormula(parser, text);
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
