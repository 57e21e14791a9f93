#include "JsonKey_p.h"
#include "SceneWriter.h"

#include "Scene.h"
#include "ShapeObjectJsonWriter.h"

#include "KnifePath.h"

#include "common/AtomicFile.h"

#include <json/writer.h>

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <typeinfo>
#include <utility>

namespace felsig {
namespace SceneIO {

using felsig::operator""_key;

namespace {

template<class E>
Json::Value enumName(const E &value)
{
    const char *name = value._to_string();
    return name ? Json::Value(name) : Json::Value();
}

std::string writeWith(const Json::StreamWriterBuilder &builder, const Json::Value &doc)
{
    std::ostringstream out;
    std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    writer->write(doc, &out);
    out << '\n';
    return out.str();
}

// jsoncpp's compact stream writer, written straight into one string: the same bytes
// (17 significant digits, non-ASCII as \u escapes, members in key order), without a
// stream insert and a member-name copy per value. A document that carries comments
// goes to jsoncpp itself.
class CompactWriter
{
public:
    explicit CompactWriter(std::string &out)
        : m_out(out)
    {
    }

    bool write(const Json::Value &v)
    {
        if (v.hasComment(Json::commentBefore) || v.hasComment(Json::commentAfterOnSameLine)
            || v.hasComment(Json::commentAfter))
            return false;
        switch (v.type()) {
        case Json::nullValue:
            m_out += "null";
            return true;
        case Json::intValue:
            appendNumber("%lld", static_cast<long long>(v.asLargestInt()));
            return true;
        case Json::uintValue:
            appendNumber("%llu", static_cast<unsigned long long>(v.asLargestUInt()));
            return true;
        case Json::realValue:
            appendReal(v.asDouble());
            return true;
        case Json::stringValue: {
            const char *begin = nullptr;
            const char *end = nullptr;
            if (v.getString(&begin, &end))
                appendQuoted(begin, end);
            return true;
        }
        case Json::booleanValue:
            m_out += v.asBool() ? "true" : "false";
            return true;
        case Json::arrayValue: {
            const Json::ArrayIndex size = v.size();
            m_out += '[';
            for (Json::ArrayIndex i = 0; i < size; ++i) {
                if (i)
                    m_out += ',';
                if (!write(v[i]))
                    return false;
            }
            m_out += ']';
            return true;
        }
        case Json::objectValue: {
            m_out += '{';
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first)
                    m_out += ',';
                first = false;
                const char *end = nullptr;
                const char *name = it.memberName(&end);
                appendQuoted(name, end);
                m_out += ':';
                if (!write(*it))
                    return false;
            }
            m_out += '}';
            return true;
        }
        }
        return true;
    }

private:
    template<class N>
    void appendNumber(const char *format, N n)
    {
        char buffer[32];
        const int len = std::snprintf(buffer, sizeof buffer, format, n);
        m_out.append(buffer, std::size_t(len));
    }

    void appendReal(double value)
    {
        if (!std::isfinite(value)) {
            m_out += std::isnan(value) ? "null" : value < 0 ? "-1e+9999" : "1e+9999";
            return;
        }
        char buffer[40];
        const int len = std::snprintf(buffer, sizeof buffer, "%.17g", value);
        bool marked = false;
        for (int i = 0; i < len; ++i) {
            // A locale's decimal comma reads as a point, as jsoncpp writes it.
            if (buffer[i] == ',')
                buffer[i] = '.';
            if (buffer[i] == '.' || buffer[i] == 'e')
                marked = true;
        }
        m_out.append(buffer, std::size_t(len));
        if (!marked)
            m_out += ".0";
    }

    void appendHex(unsigned unit)
    {
        static const char digits[] = "0123456789abcdef";
        const char text[6] = {'\\', 'u', digits[(unit >> 12) & 0xf], digits[(unit >> 8) & 0xf],
                              digits[(unit >> 4) & 0xf], digits[unit & 0xf]};
        m_out.append(text, 6);
    }

    // Decodes as jsoncpp does: continuation bytes are not checked, short, overlong and
    // surrogate sequences become U+FFFD.
    static unsigned codepoint(const char *&s, const char *e)
    {
        constexpr unsigned replacement = 0xFFFD;
        const unsigned first = static_cast<unsigned char>(*s);
        auto at = [s](int i) { return static_cast<unsigned>(static_cast<unsigned char>(s[i])) & 0x3F; };
        if (first < 0x80)
            return first;
        if (first < 0xE0) {
            if (e - s < 2)
                return replacement;
            const unsigned c = ((first & 0x1F) << 6) | at(1);
            s += 1;
            return c < 0x80 ? replacement : c;
        }
        if (first < 0xF0) {
            if (e - s < 3)
                return replacement;
            const unsigned c = ((first & 0x0F) << 12) | (at(1) << 6) | at(2);
            s += 2;
            if (c >= 0xD800 && c <= 0xDFFF)
                return replacement;
            return c < 0x800 ? replacement : c;
        }
        if (first < 0xF8) {
            if (e - s < 4)
                return replacement;
            const unsigned c = ((first & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
            s += 3;
            return c < 0x10000 ? replacement : c;
        }
        return replacement;
    }

    void appendQuoted(const char *begin, const char *end)
    {
        m_out += '"';
        const char *plain = begin;
        for (const char *c = begin; c != end; ++c) {
            const unsigned char byte = static_cast<unsigned char>(*c);
            if (byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\')
                continue;
            m_out.append(plain, std::size_t(c - plain));
            switch (byte) {
            case '"': m_out += "\\\""; break;
            case '\\': m_out += "\\\\"; break;
            case '\b': m_out += "\\b"; break;
            case '\f': m_out += "\\f"; break;
            case '\n': m_out += "\\n"; break;
            case '\r': m_out += "\\r"; break;
            case '\t': m_out += "\\t"; break;
            default: {
                unsigned cp = codepoint(c, end);
                if (cp < 0x20 || (cp >= 0x80 && cp < 0x10000)) {
                    appendHex(cp);
                } else if (cp < 0x80) {
                    m_out += char(cp);
                } else {
                    cp -= 0x10000;
                    appendHex(0xd800 + ((cp >> 10) & 0x3ff));
                    appendHex(0xdc00 + (cp & 0x3ff));
                }
            } break;
            }
            plain = c + 1;
        }
        m_out.append(plain, std::size_t(end - plain));
        m_out += '"';
    }

    std::string &m_out;
};

} // namespace

SceneWriter::SceneWriter() = default;

SceneWriter::SceneWriter(unsigned type)
    : m_type(type)
{
}

SceneWriter::SceneWriter(const SceneWriter &other) = default;
SceneWriter::SceneWriter(SceneWriter &&other) = default;
SceneWriter &SceneWriter::operator=(const SceneWriter &other) = default;
SceneWriter &SceneWriter::operator=(SceneWriter &&other) = default;
SceneWriter::~SceneWriter() = default;

void SceneWriter::setWriteType(unsigned type)
{
    m_type = type;
}

unsigned SceneWriter::addWriteType(ReadWriteType type)
{
    m_type |= type;
    return m_type;
}

void SceneWriter::write(const felsig::Scene &scene, Json::Value &doc) const
{
    const unsigned type = m_type == 0 ? unsigned(RW_All) : m_type;

    doc["baseinfo_comment"] = "基本信息";
    writeBaseInfo(scene, doc["baseInfo"]);

    doc["params_comment"] = "全局参数信息";
    Json::Value &params = doc["params"];
    for (const auto &entry : scene.getFormulaInfoMap()) {
        Json::Value info;
        writeFormulaInfo(entry.second, info);
        params.append(std::move(info));
    }

    doc["shapes_comment"] = "基本图形信息";
    Json::Value &shapes = doc["shapes"];
    for (const osg::ref_ptr<Shapeline::ShapeObject> &shape : scene.getObjs()) {
        auto *unit = dynamic_cast<const Shapeline::IShapeUnit *>(shape.get());
        if (!unit)
            continue;
        Json::Value element;
        writeUnit(unit, element, type);
        shapes.append(std::move(element));
    }

    doc["knifePaths_comment"] = "刀路信息";
    Json::Value &knifePaths = doc["knifePaths"];
    for (const felsig::KnifePath *path : scene.getKnifePaths()) {
        if (!path)
            continue;
        Json::Value element;
        writeKnifePathInfo(*path, element);
        knifePaths.append(std::move(element));
    }
}

bool SceneWriter::write(const felsig::Scene &scene, const std::string &path) const
{
    Json::Value doc;
    write(scene, doc);
    const std::string text = toFileText(doc);
    return velmor::writeFileAtomically(QString::fromStdString(path),
                                       QByteArray(text.data(), int(text.size())));
}

std::string SceneWriter::toCompactText(const Json::Value &doc)
{
    std::string text;
    text.reserve(4096);
    if (CompactWriter(text).write(doc)) {
        text += '\n';
        return text;
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return writeWith(builder, doc);
}

std::string SceneWriter::toFileText(const Json::Value &doc)
{
    Json::StreamWriterBuilder builder;
    builder["precision"] = 4;
    return writeWith(builder, doc);
}

void SceneWriter::writeBaseInfo(const felsig::Scene &scene, Json::Value &v)
{
    v["id"_key] = scene.getID();
    v["name"_key] = scene.getName();
}

void SceneWriter::writeFormulaInfo(const felsig::FormulaInfo &info, Json::Value &v)
{
    v["aName"_key] = info.aName;
    v["description"_key] = info.description;
    v["name"_key] = info.name;
    v["value"_key] = info.value;
}

void SceneWriter::writeKnifeInfo(const felsig::knife &info, Json::Value &v)
{
    v["id"_key] = info.id;
    v["name"_key] = info.name;
    v["angle"_key] = double(info.angle);
    v["diameter"_key] = double(info.diameter);
    v["cutType"_key] = enumName(info.cutType);
}

void SceneWriter::writeKnifePathInfo(const felsig::KnifePath &path, Json::Value &v)
{
    const auto &shapePath = dynamic_cast<const felsig::ShapeKnifePath &>(path);
    v["id"_key] = shapePath.getID();
    v["name"_key] = shapePath.getName();
    for (const osg::ref_ptr<Shapeline::ShapeObject> &shape : shapePath.getDependObjs()) {
        if (auto *unit = dynamic_cast<const Shapeline::IShapeUnit *>(shape.get()))
            v["depend"_key].append(unit->getID());
    }
    writeKnifeInfo(shapePath.getKnifeInfo(), v["knife"_key]);
    v["kmovingType"_key] = enumName(shapePath.getKmovingType());
    v["cutFace"_key] = enumName(shapePath.getCutFace());
    v["movingValue"_key] = double(shapePath.getMovingValue());
    v["isOblique"_key] = shapePath.getIsOblique();
    v["isObliqueLineArc"_key] = shapePath.getIsObliqueLineArc();
    v["isObliqueArcArc"_key] = shapePath.getIsObliqueArcArc();
    Json::Value &cutDepth = v["cutDepth"_key];
    cutDepth.append(double(shapePath.getBeginCutDepth()));
    cutDepth.append(double(shapePath.getEndCutDepth()));
}

void SceneWriter::writeUnit(const Shapeline::IShapeUnit *unit, Json::Value &v, unsigned type)
{
    if (!unit)
        return;
    const Shapeline::ShapeObject *shape = unit->asShapeObject();
    switch (unit->getShapeType()) {
    case Shapeline::ShapeType::lineType:
        if (auto *u = dynamic_cast<const Shapeline::LineUnit *>(unit))
            writeUnit(u->getShapeData(), v);
        break;
    case Shapeline::ShapeType::arcType:
        if (auto *u = dynamic_cast<const Shapeline::ArcUnit *>(unit))
            writeUnit(u->getShapeData(), v);
        break;
    case Shapeline::ShapeType::circleType:
        if (auto *u = dynamic_cast<const Shapeline::CircleUnit *>(unit))
            writeUnit(u->getShapeData(), v);
        break;
    case Shapeline::ShapeType::rectangleType:
        if (auto *u = dynamic_cast<const Shapeline::RectangleUnit *>(unit))
            writeUnit(u->getShapeData(), v);
        break;
    case Shapeline::ShapeType::polylineType:
        if (auto *u = dynamic_cast<const Shapeline::PolylineUnit *>(unit)) {
            writeUnit(u->getShapeData(), v);
            Json::Value &children = v["children"_key];
            if (type & RW_ChildUnits) {
                for (const Shapeline::IShapeUnit *child : u->getUnits()) {
                    Json::Value element;
                    element["subType"_key] = "unit";
                    writeUnit(child, element, type);
                    children.append(std::move(element));
                }
            }
            if (type & RW_ChildShapes) {
                Json::Value plain;
                Shapeline::ShapeObjectJsonWriter writer(plain);
                for (Shapeline::ShapeObject *child : u->getShapesNotUnit())
                    writer.visit(*child);
                for (Json::ArrayIndex i = 0; i < plain.size(); ++i) {
                    plain[i]["subType"_key] = "shape";
                    children.append(std::move(plain[i]));
                }
            }
        }
        break;
    default:
        break;
    }
    v["ProduceData"_key] = shape ? shape->getProduceData() : Json::Value();
    v["ShapeType"_key] = enumName(unit->getShapeType());
    v["id"_key] = unit->getID();
    v["name"_key] = unit->getName();
}

void SceneWriter::writeUnit(const Shapeline::SPoint &point, Json::Value &v)
{
    v["x"_key] = point.x;
    v["y"_key] = point.y;
}

void SceneWriter::writeUnit(const Shapeline::LineUnit::ShapeData &data, Json::Value &v)
{
    v["ShapeType"_key] = "lineType";
    writeUnit(data.begin, v["begin"_key]);
    writeUnit(data.end, v["end"_key]);
}

void SceneWriter::writeUnit(const Shapeline::ArcUnit::ShapeData &data, Json::Value &v)
{
    v["ShapeType"_key] = "arcType";
    v["dataType"_key] = enumName(data.dataType);
    v["beginAngle"_key] = data.beginAngle;
    v["endAngle"_key] = data.endAngle;
    v["radius"_key] = data.radius;
    writeUnit(data.center, v["center"_key]);
    writeUnit(data.beginPoint, v["beginPoint"_key]);
    writeUnit(data.centerPoint, v["centerPoint"_key]);
    writeUnit(data.endPoint, v["endPoint"_key]);
}

void SceneWriter::writeUnit(const Shapeline::CircleUnit::ShapeData &data, Json::Value &v)
{
    v["ShapeType"_key] = "circleType";
    writeUnit(data.center, v["center"_key]);
    v["radius"_key] = data.radius;
}

void SceneWriter::writeUnit(const Shapeline::RectangleUnit::ShapeData &data, Json::Value &v)
{
    v["ShapeType"_key] = "rectangleType";
    writeUnit(data.center, v["center"_key]);
    v["width"_key] = data.width;
    v["height"_key] = data.height;
}

void SceneWriter::writeUnit(const Shapeline::PolylineUnit::ShapeData &data, Json::Value &v)
{
    writeUnit(data.begin, v["begin"_key]);
    v["scaleType"_key] = enumName(data.scaleType);
    writeUnit(data.scale, v["scale"_key]);
    v["width"_key] = data.width;
    v["height"_key] = data.height;
    v["angle"_key] = data.angle;
    v["isHMirror"_key] = data.isHMirror;
    v["isVMirror"_key] = data.isVMirror;
    v["isCenterScale"_key] = data.isCenterScale;
}

void SceneWriter::writeUnit(const Shapeline::IShapeUnit::UnitData &data, Json::Value &v)
{
    v["id"_key] = data.id;
}

} // namespace SceneIO
} // namespace felsig
