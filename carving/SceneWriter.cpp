/*
 * Turns a carving scene into JSON along two routes that have to give the same compact text. One
 * fills a Json::Value tree through the static write helpers and then serialises it, either
 * compactly or in the rounded, indented file form. The other, SceneTextWriter, walks the scene
 * once and appends text directly, using CompactWriter for strings, reals and ready-made JSON
 * values on the same string. The tree sorts its members by itself, but the streaming route has to
 * emit keys by hand in byte order. A member added, renamed or made optional on one route therefore
 * needs the same change, at its sorted place, on the other. When embedded production data carries
 * comments, the streamed text is dropped and the tree route is used.
 */
#include "JsonKey_p.h"
#include "SceneWriter.h"

#include "Scene.h"
#include "ShapeObjectJsonWriter.h"

#include "Arc.h"
#include "Circle.h"
#include "Geometry.h"
#include "KnifePath.h"
#include "Line.h"
#include "Polyline.h"
#include "Rectangle.h"
#include "ShapeObjectVisitor.h"

#include "common/AtomicFile.h"

#include <json/writer.h>

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstring>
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
    // _to_string() gives null for a value without a name. jsoncpp refuses a null C string in its
    // Value constructor, so that case becomes a JSON null here, matching what
    // CompactWriter::appendString writes.
    const char *name = value._to_string();
    return name ? Json::Value(name) : Json::Value();
}

std::string writeWith(const Json::StreamWriterBuilder &builder, const Json::Value &doc)
{
    std::ostringstream out;
    // newStreamWriter() hands over a raw pointer that the caller must delete, hence the
    // unique_ptr.
    std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    writer->write(doc, &out);
    // The stream writer does not end its output with a line feed, so it is added here. The direct
    // routes add the same byte themselves to stay identical.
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
    // Text is appended after whatever the string already holds, which lets SceneTextWriter
    // interleave its own output. The string must outlive the writer.
    explicit CompactWriter(std::string &out)
        : m_out(out)
    {
    }

    // A whole value; false (with text left half-written) when it carries comments.
    bool write(const Json::Value &v)
    {
        // Checked on every value reached by the recursion, so a comment deep inside an array stops
        // the whole write. The false result travels up through the array and object cases without
        // closing their brackets.
        if (v.hasComment(Json::commentBefore) || v.hasComment(Json::commentAfterOnSameLine)
            || v.hasComment(Json::commentAfter))
            return false;
        switch (v.type()) {
        case Json::nullValue:
            m_out += "null";
            return true;
        case Json::intValue:
            // Signed and unsigned integers keep separate cases so that values above the signed
            // 64-bit maximum still print correctly.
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
            // jsoncpp iterates an object in its sorted key order, so no sorting is needed here.
            // SceneTextWriter has to reproduce that order by hand.
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first)
                    m_out += ',';
                first = false;
                const char *end = nullptr;
                // The name is taken as a begin and end pair rather than a C string, so a key with
                // an embedded zero byte is written whole.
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

    void appendString(const std::string &s) { appendQuoted(s.data(), s.data() + s.size()); }

    // jsoncpp writes a null for a C string it does not have (an enum without a name).
    void appendString(const char *s)
    {
        if (s)
            appendQuoted(s, s + std::strlen(s));
        else
            m_out += "null";
    }

    void appendReal(double value)
    {
        // JSON has no notation for these values. NaN becomes null, while the infinities become
        // numbers too large for a double, which keeps the text syntactically valid.
        if (!std::isfinite(value)) {
            m_out += std::isnan(value) ? "null" : value < 0 ? "-1e+9999" : "1e+9999";
            return;
        }
        char buffer[40];
        // 17 significant digits are enough to read back the same double, at the price of long
        // forms: 0.1 gives 0.10000000000000001. The longest result is about 24 characters, well
        // inside the buffer.
        const int len = std::snprintf(buffer, sizeof buffer, "%.17g", value);
        bool marked = false;
        for (int i = 0; i < len; ++i) {
            // A locale's decimal comma reads as a point, as jsoncpp writes it.
            if (buffer[i] == ',')
                buffer[i] = '.';
            // A point or an exponent already marks the text as a real number, so 0.5 and 1e+20
            // stay as they are.
            if (buffer[i] == '.' || buffer[i] == 'e')
                marked = true;
        }
        m_out.append(buffer, std::size_t(len));
        // Keeps a whole-valued real from being read back as an integer: 3.0 prints as "3" and
        // leaves here as "3.0".
        if (!marked)
            m_out += ".0";
    }

private:
    // The format must match the type of n exactly, since snprintf cannot check it; the callers
    // cast to long long or unsigned long long for that reason. A 64-bit value needs at most 20
    // characters, sign included.
    template<class N>
    void appendNumber(const char *format, N n)
    {
        char buffer[32];
        const int len = std::snprintf(buffer, sizeof buffer, format, n);
        m_out.append(buffer, std::size_t(len));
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
        // Captures s by value, so the offsets count from the lead byte. The mask keeps the six
        // payload bits of a continuation byte.
        auto at = [s](int i) { return static_cast<unsigned>(static_cast<unsigned char>(s[i])) & 0x3F; };
        if (first < 0x80)
            return first;
        if (first < 0xE0) {
            // When the sequence is cut off by the end of the text, s stays on the lead byte. Only
            // that byte is replaced, and the caller's loop goes on with the next one.
            if (e - s < 2)
                return replacement;
            // For example C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            const unsigned c = ((first & 0x1F) << 6) | at(1);
            // Leaves s on the last byte of the sequence, not after it, because the loop in
            // appendQuoted still does its own ++c. The longer forms below follow the same rule.
            s += 1;
            return c < 0x80 ? replacement : c;
        }
        if (first < 0xF0) {
            if (e - s < 3)
                return replacement;
            const unsigned c = ((first & 0x0F) << 12) | (at(1) << 6) | at(2);
            s += 2;
            // Surrogate halves are not characters in UTF-8: ED A0 80 decodes to 0xD800 and is
            // replaced as a whole, with its three bytes consumed.
            if (c >= 0xD800 && c <= 0xDFFF)
                return replacement;
            return c < 0x800 ? replacement : c;
        }
        if (first < 0xF8) {
            if (e - s < 4)
                return replacement;
            const unsigned c = ((first & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
            s += 3;
            // A value below 0x10000 would have fitted in a shorter sequence, so the encoding is
            // overlong.
            return c < 0x10000 ? replacement : c;
        }
        return replacement;
    }

    // Copies runs of plain characters in one append and stops only at bytes that need an escape.
    // Here plain marks the start of the run not yet copied, and c is the byte being examined.
    void appendQuoted(const char *begin, const char *end)
    {
        m_out += '"';
        const char *plain = begin;
        for (const char *c = begin; c != end; ++c) {
            const unsigned char byte = static_cast<unsigned char>(*c);
            if (byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\')
                continue;
            // The pending run has to go out before the escape, or the two would change places in
            // the output.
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
                // Moves c forward over a multi-byte sequence, so the assignment to plain after the
                // switch starts behind the whole character.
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
        // Writes the tail after the last escape, or the whole string when nothing needed escaping.
        m_out.append(plain, std::size_t(end - plain));
        m_out += '"';
    }

    std::string &m_out;
};

// The scene straight into its compact text, member for member what write() and
// toCompactText() give, without the document in between: members go out in jsoncpp's key
// order (byte order), and sections that write() leaves null are written as null.
class SceneTextWriter
{
public:
    // m_json appends to the same string as this class, so both outputs fall into sequence without
    // any copying between them.
    explicit SceneTextWriter(std::string &out)
        : m_out(out)
        , m_json(out)
    {
    }

    // False when some production data carries comments: only jsoncpp writes those.
    bool ok() const { return m_ok; }

    // Emits the complete document without the final line feed. Here type has to be resolved
    // already: a 0 would leave out all polyline children, so writeCompactText turns 0 into RW_All
    // first.
    void scene(const felsig::Scene &scene, unsigned type)
    {
        open();
        key("baseInfo");
        open();
        key("id");
        string(scene.getID());
        key("name");
        string(scene.getName());
        close();
        key("baseinfo_comment");
        string("基本信息");

        key("knifePaths");
        bool opened = false;
        // Null entries are skipped before element() is called, so a list holding nothing but nulls
        // still ends up as null and not as an empty array.
        for (const felsig::KnifePath *path : scene.getKnifePaths()) {
            if (path) {
                element(opened);
                knifePath(*path);
            }
        }
        endLazy(opened);
        key("knifePaths_comment");
        string("刀路信息");

        key("params");
        // The flag is shared by the three sections and has to be reset for each, otherwise the
        // next array would miss its opening bracket.
        opened = false;
        for (const auto &entry : scene.getFormulaInfoMap()) {
            element(opened);
            const felsig::FormulaInfo &info = entry.second;
            open();
            key("aName");
            string(info.aName);
            key("description");
            string(info.description);
            key("name");
            string(info.name);
            key("value");
            string(info.value);
            close();
        }
        endLazy(opened);
        key("params_comment");
        string("全局参数信息");

        key("shapes");
        opened = false;
        for (const osg::ref_ptr<Shapeline::ShapeObject> &shape : scene.getObjs()) {
            // The cast gives null both for a null entry and for a shape that is not a unit. Such
            // top-level shapes are left out, as in write().
            auto *u = dynamic_cast<const Shapeline::IShapeUnit *>(shape.get());
            if (!u)
                continue;
            element(opened);
            unit(u, type, false);
        }
        endLazy(opened);
        key("shapes_comment");
        string("基本图形信息");
        close();
    }

    // An element of a plain-shape array; the outermost array starts on its first element
    // and gets a "subType" in each entry.
    class PlainShapes : public Shapeline::ShapeObjectVisitor
    {
    public:
        // The flag belongs to the caller, which may already have opened the array for child units.
        // Holding a reference lets plain shapes continue that array and lets the caller close it
        // correctly.
        PlainShapes(SceneTextWriter &w, bool &opened)
            : m_w(w)
            , m_opened(opened)
        {
        }

        void apply(Shapeline::Line &line) override
        {
            begin();
            produceData(line);
            m_w.key("points");
            // This bracket is written at once, so a line without points gives [] and not null.
            // Clearing m_comma keeps the first point from getting a leading comma.
            m_w.m_out += '[';
            m_w.m_comma = false;
            if (const osg::ref_ptr<osg::Vec3dArray> pts = line.getPoints()) {
                for (const osg::Vec3d &p : *pts) {
                    m_w.element();
                    m_w.string(std::to_string(p));
                }
            }
            m_w.m_out += ']';
            m_w.m_comma = true;
            end("Line");
        }

        void apply(Shapeline::Arc &arc) override
        {
            begin();
            produceData(arc);
            m_w.key("points");
            // With exactly three points the commas are written by hand, in the order begin,
            // center, end. The last string() leaves m_comma set for the next key.
            m_w.m_out += '[';
            m_w.string(std::to_string(arc.getPointBegin()));
            m_w.m_out += ',';
            m_w.string(std::to_string(arc.getPointCenter()));
            m_w.m_out += ',';
            m_w.string(std::to_string(arc.getPointEnd()));
            m_w.m_out += ']';
            end("Arc");
        }

        void apply(Shapeline::Circle &circle) override
        {
            begin();
            produceData(circle);
            m_w.key("center");
            m_w.string(std::to_string(circle.getCenter()));
            m_w.key("radius");
            m_w.real(circle.getRadius());
            end("Circle");
        }

        void apply(Shapeline::Rectangle &rectangle) override
        {
            begin();
            produceData(rectangle);
            m_w.key("center");
            m_w.string(std::to_string(rectangle.getCenter()));
            m_w.key("height");
            m_w.real(rectangle.getHeight());
            // Repeats the steps of end() because "width" sorts after "type", while end() closes
            // the object right after "type".
            if (m_depth == 0) {
                m_w.key("subType");
                m_w.string("shape");
            }
            m_w.key("type");
            m_w.string("Rectangle");
            m_w.key("width");
            m_w.real(rectangle.getWidth());
            m_w.close();
        }

        void apply(Shapeline::Polyline &polyline) override
        {
            begin();
            m_w.key("children");
            m_w.m_out += '[';
            m_w.m_comma = false;
            // Shapes reached through traverse() now belong to this polyline's own array, so they
            // do not touch the outer lazy array and get no "subType". The matching decrement
            // restores the level for the next sibling.
            ++m_depth;
            traverse(polyline);
            --m_depth;
            m_w.m_out += ']';
            m_w.m_comma = true;
            end("Polyline");
        }

        using ShapeObjectVisitor::apply;

    private:
        // Puts the separator before the object. At depth 0 this may also open the outer array;
        // deeper down apply(Polyline) has already written the bracket.
        void begin()
        {
            if (m_depth == 0)
                m_w.element(m_opened);
            else
                m_w.element();
            m_w.open();
        }

        void produceData(const Shapeline::ShapeObject &shape)
        {
            m_w.key("ProduceData");
            m_w.value(shape.getProduceData());
        }

        // Finishes a shape whose other keys all sort before "subType". A shape with a later key
        // has to write its ending itself, as the rectangle does.
        void end(const char *type)
        {
            if (m_depth == 0) {
                m_w.key("subType");
                m_w.string("shape");
            }
            m_w.key("type");
            m_w.string(type);
            m_w.close();
        }

        SceneTextWriter &m_w;
        bool &m_opened;
        // 0 for the direct plain children of a polyline unit, higher inside nested plain
        // polylines.
        int m_depth = 0;
    };

private:
    // The shared m_json knows nothing of commas, so each helper that writes a value through it
    // sets m_comma afterwards.
    template<class E>
    void enumName(const E &value)
    {
        m_json.appendString(value._to_string());
        m_comma = true;
    }

    // Writes one unit as a complete object, calling itself for the child units of a polyline. The
    // child flag adds the "subType" entry that tells units from plain shapes in a mixed "children"
    // array.
    void unit(const Shapeline::IShapeUnit *unit, unsigned type, bool child)
    {
        open();
        // Matches writeUnit(), which returns on a null child after its caller has set "subType":
        // the entry stays in the array as {"subType":"unit"}.
        if (!unit) {
            key("subType");
            string("unit");
            close();
            return;
        }
        const Shapeline::ShapeObject *shape = unit->asShapeObject();
        key("ProduceData");
        if (shape)
            value(shape->getProduceData());
        else
            null();
        key("ShapeType");
        enumName(unit->getShapeType());
        // Usable where no other key sorts between "id" and "name". The polyline case has several
        // such keys and writes the two separately.
        auto idName = [this, unit]() {
            key("id");
            string(unit->getID());
            key("name");
            string(unit->getName());
        };
        auto subType = [this, child]() {
            if (child) {
                key("subType");
                string("unit");
            }
        };
        switch (unit->getShapeType()) {
        case Shapeline::ShapeType::lineType:
            // The reported shape type and the actual class are both checked. If they disagree, the
            // break leads to the common ending, which writes identity but no geometry.
            if (auto *u = dynamic_cast<const Shapeline::LineUnit *>(unit)) {
                const Shapeline::LineUnit::ShapeData &d = u->getShapeData();
                key("begin");
                point(d.begin);
                key("end");
                point(d.end);
                idName();
                subType();
                close();
                return;
            }
            break;
        case Shapeline::ShapeType::arcType:
            if (auto *u = dynamic_cast<const Shapeline::ArcUnit *>(unit)) {
                const Shapeline::ArcUnit::ShapeData &d = u->getShapeData();
                key("beginAngle");
                string(d.beginAngle);
                key("beginPoint");
                point(d.beginPoint);
                key("center");
                point(d.center);
                key("centerPoint");
                point(d.centerPoint);
                key("dataType");
                enumName(d.dataType);
                key("endAngle");
                string(d.endAngle);
                key("endPoint");
                point(d.endPoint);
                idName();
                key("radius");
                string(d.radius);
                subType();
                close();
                return;
            }
            break;
        case Shapeline::ShapeType::circleType:
            if (auto *u = dynamic_cast<const Shapeline::CircleUnit *>(unit)) {
                const Shapeline::CircleUnit::ShapeData &d = u->getShapeData();
                key("center");
                point(d.center);
                idName();
                key("radius");
                string(d.radius);
                subType();
                close();
                return;
            }
            break;
        case Shapeline::ShapeType::rectangleType:
            if (auto *u = dynamic_cast<const Shapeline::RectangleUnit *>(unit)) {
                const Shapeline::RectangleUnit::ShapeData &d = u->getShapeData();
                key("center");
                point(d.center);
                key("height");
                string(d.height);
                idName();
                subType();
                key("width");
                string(d.width);
                close();
                return;
            }
            break;
        case Shapeline::ShapeType::polylineType:
            if (auto *u = dynamic_cast<const Shapeline::PolylineUnit *>(unit)) {
                const Shapeline::PolylineUnit::ShapeData &d = u->getShapeData();
                key("angle");
                string(d.angle);
                key("begin");
                point(d.begin);
                key("children");
                // One flag serves both loops below, so units and plain shapes share a single
                // array, units first. If neither loop writes anything, "children" becomes null.
                bool opened = false;
                if (type & RW_ChildUnits) {
                    for (const Shapeline::IShapeUnit *c : u->getUnits()) {
                        element(opened);
                        this->unit(c, type, true);
                    }
                }
                if (type & RW_ChildShapes) {
                    PlainShapes plain(*this, opened);
                    // The visitor dispatches to the matching apply() overload, which appends the
                    // entry to the array opened here or by the unit loop.
                    for (Shapeline::ShapeObject *c : u->getShapesNotUnit())
                        plain.visit(*c);
                }
                endLazy(opened);
                key("height");
                string(d.height);
                key("id");
                string(unit->getID());
                key("isCenterScale");
                boolean(d.isCenterScale);
                key("isHMirror");
                boolean(d.isHMirror);
                key("isVMirror");
                boolean(d.isVMirror);
                key("name");
                string(unit->getName());
                key("scale");
                point(d.scale);
                key("scaleType");
                enumName(d.scaleType);
                subType();
                key("width");
                string(d.width);
                close();
                return;
            }
            break;
        default:
            break;
        }
        // Reached for other shape types and for a failed cast. The keys written so far,
        // "ProduceData" and "ShapeType", sort before these, so the order still holds.
        idName();
        subType();
        close();
    }

    void knifePath(const felsig::KnifePath &path)
    {
        // Throws std::bad_cast for any other kind of knife path, before anything of this path is
        // written.
        const auto &p = dynamic_cast<const felsig::ShapeKnifePath &>(path);
        open();
        key("cutDepth");
        m_out += '[';
        // The conversion to double makes these JSON reals even for whole numbers, so a depth of 3
        // is written as 3.0.
        m_json.appendReal(double(p.getBeginCutDepth()));
        m_out += ',';
        m_json.appendReal(double(p.getEndCutDepth()));
        m_out += ']';
        m_comma = true;
        key("cutFace");
        enumName(p.getCutFace());
        bool opened = false;
        for (const osg::ref_ptr<Shapeline::ShapeObject> &shape : p.getDependObjs()) {
            if (auto *u = dynamic_cast<const Shapeline::IShapeUnit *>(shape.get())) {
                // The key itself waits for the first unit found. Without one "depend" is absent,
                // unlike the sections that are written as null.
                if (!opened)
                    key("depend");
                element(opened);
                string(u->getID());
            }
        }
        // endLazy() does not fit here: with no key written, its null would stand alone and break
        // the object.
        if (opened) {
            m_out += ']';
            m_comma = true;
        }
        key("id");
        string(p.getID());
        key("isOblique");
        boolean(p.getIsOblique());
        key("isObliqueArcArc");
        boolean(p.getIsObliqueArcArc());
        key("isObliqueLineArc");
        boolean(p.getIsObliqueLineArc());
        key("kmovingType");
        enumName(p.getKmovingType());
        const felsig::knife &k = p.getKnifeInfo();
        key("knife");
        open();
        key("angle");
        real(double(k.angle));
        key("cutType");
        enumName(k.cutType);
        key("diameter");
        real(double(k.diameter));
        key("id");
        string(k.id);
        key("name");
        string(k.name);
        close();
        key("movingValue");
        real(double(p.getMovingValue()));
        key("name");
        string(p.getName());
        close();
    }

    void point(const Shapeline::SPoint &p)
    {
        open();
        key("x");
        string(p.x);
        key("y");
        string(p.y);
        close();
    }

    // Member names are plain ASCII literals: no escapes to look for.
    template<std::size_t N>
    void key(const char (&name)[N])
    {
        // The comma goes before a member rather than after one, so no trailing comma has to be
        // removed. Clearing the flag afterwards stops the value from getting one too.
        if (m_comma)
            m_out += ',';
        m_out += '"';
        // N counts the terminating zero, so N - 1 is the visible length: "id" has N = 3 and
        // appends two characters.
        m_out.append(name, N - 1);
        m_out += "\":";
        m_comma = false;
    }

    void open()
    {
        m_out += '{';
        m_comma = false;
    }

    void close()
    {
        m_out += '}';
        m_comma = true;
    }

    // Leaves m_comma alone; the value written next sets or clears it.
    void element()
    {
        if (m_comma)
            m_out += ',';
    }

    // An array that jsoncpp leaves null until its first element.
    void element(bool &opened)
    {
        if (!opened) {
            m_out += '[';
            m_comma = false;
            opened = true;
        }
        element();
    }

    // Must follow the loop that used the same flag, directly after the array's last value. It
    // closes the array, or supplies the value the key is still waiting for.
    void endLazy(bool opened)
    {
        m_out += opened ? "]" : "null";
        m_comma = true;
    }

    template<class S>
    void string(const S &s)
    {
        m_json.appendString(s);
        m_comma = true;
    }

    void real(double v)
    {
        m_json.appendReal(v);
        m_comma = true;
    }

    void boolean(bool b)
    {
        m_out += b ? "true" : "false";
        m_comma = true;
    }

    void null()
    {
        m_out += "null";
        m_comma = true;
    }

    void value(const Json::Value &v)
    {
        // A failed write leaves broken text behind, yet the walk goes on to the end. The result is
        // discarded by writeCompactText once ok() reports false.
        if (!m_json.write(v))
            m_ok = false;
        m_comma = true;
    }

    std::string &m_out;
    CompactWriter m_json;
    // True when a finished value or object comes directly before in the current container, so the
    // next key or element needs a comma. Code that writes brackets to m_out directly has to keep
    // this up to date.
    bool m_comma = false;
    // Once false it stays false, since one piece of production data with comments spoils the whole
    // text.
    bool m_ok = true;
};

} // namespace

// Leaves m_type at 0, which the write methods treat as RW_All.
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
    // Starting from 0 this narrows the output rather than widening it: 0 writes everything, but
    // after adding RW_ChildUnits alone, plain child shapes are written only if their bit is set
    // too.
    m_type |= type;
    return m_type;
}

void SceneWriter::write(const felsig::Scene &scene, Json::Value &doc) const
{
    // The substitution is local, so getWriteType() still reports 0 afterwards.
    const unsigned type = m_type == 0 ? unsigned(RW_All) : m_type;

    doc["baseinfo_comment"] = "基本信息";
    writeBaseInfo(scene, doc["baseInfo"]);

    doc["params_comment"] = "全局参数信息";
    // Indexing creates the member as null, and the first append() turns it into an array. A scene
    // without parameters therefore gives null, which the streaming route copies.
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
    // These come last, so when a path of the wrong kind throws, doc already holds the base
    // information, parameters, shapes and earlier paths. Callers should not use a document after
    // an exception.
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
    // This form rounds reals, so it is not a substitute for the compact text where full precision
    // matters.
    const std::string text = toFileText(doc);
    // fromStdString reads the path as UTF-8.
    return velmor::writeFileAtomically(QString::fromStdString(path),
                                       QByteArray(text.data(), int(text.size())));
}

std::string SceneWriter::writeCompactText(const felsig::Scene &scene) const
{
    const unsigned type = m_type == 0 ? unsigned(RW_All) : m_type;
    std::string text;
    text.reserve(4096);
    // The writer holds a reference to text, so text must not be moved or returned while the writer
    // is still appending.
    SceneTextWriter writer(text);
    writer.scene(scene, type);
    if (writer.ok()) {
        text += '\n';
        return text;
    }
    // The partial text is left behind and the scene is walked again through the tree, which can
    // carry comments along to jsoncpp.
    Json::Value doc;
    write(scene, doc);
    return toCompactText(doc);
}

std::string SceneWriter::toCompactText(const Json::Value &doc)
{
    std::string text;
    text.reserve(4096);
    // On false the half-written text is ignored and jsoncpp serialises the same document from the
    // start.
    if (CompactWriter(text).write(doc)) {
        text += '\n';
        return text;
    }
    Json::StreamWriterBuilder builder;
    // An empty indentation string selects jsoncpp's one-line layout, without spaces or line breaks
    // between members.
    builder["indentation"] = "";
    return writeWith(builder, doc);
}

std::string SceneWriter::toFileText(const Json::Value &doc)
{
    Json::StreamWriterBuilder builder;
    // Applies to JSON reals only: 12.3456 becomes 12.35. Numbers that the scene keeps as strings,
    // such as unit coordinates, pass through unrounded.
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
    // The cast comes first, so v is still untouched when it throws std::bad_cast.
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
    // A two-element array, begin depth first. It is appended to, so v should be fresh; writing
    // twice into the same value would give four entries.
    Json::Value &cutDepth = v["cutDepth"_key];
    cutDepth.append(double(shapePath.getBeginCutDepth()));
    cutDepth.append(double(shapePath.getEndCutDepth()));
}

// Writes the type-specific geometry first and the common members afterwards. For polylines it
// recurses into the child units with the same type word, so the filter holds at every level.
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
            // Taken before the filters are checked, so "children" exists as null even when both
            // are off or the polyline is empty.
            Json::Value &children = v["children"_key];
            if (type & RW_ChildUnits) {
                for (const Shapeline::IShapeUnit *child : u->getUnits()) {
                    Json::Value element;
                    // Set before the recursive call, which returns early for a null child and
                    // would otherwise leave the entry without any member.
                    element["subType"_key] = "unit";
                    writeUnit(child, element, type);
                    children.append(std::move(element));
                }
            }
            if (type & RW_ChildShapes) {
                // Plain shapes are collected in a value of their own so that only the outermost
                // entries get "subType". Without shapes it stays null, and its size() of 0 skips
                // the loop.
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
    // Replaces the literal that the geometry overloads set. For a polyline, whose overload sets
    // none, this is the only source of "ShapeType".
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
    // Stays in effect only when this overload is called directly; the unit overload writes the
    // member again from getShapeType().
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

// Leaves "children" to the unit overload, because ShapeData alone gives no access to the child
// units and the type filter is not passed in.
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
