/*
 * Turns a scene JSON document into units, formulas and knife paths and adds them to a scene. Text
 * goes through parseText into a JSON value, and read then collects the parts selected by the read
 * type into local containers before it touches the scene. Units come first, because knife paths
 * refer to them by id through a UnitIndex. Small typed helpers copy a member only when it has the
 * expected JSON type, so optional or mistyped members mostly keep their defaults, while unknown
 * enumeration names throw and end the read.
 */
#include "SceneReader.h"

#include "Scene.h"
#include "ShapeJson.h"
#include "ShapeUnit.h"
#include "UnitVisitors.h"

#include "KnifePath.h"

#include "common/NestingDepth.h"

#include <json/reader.h>

#include <QFile>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace felsig {
namespace SceneIO {

namespace {

// A missing member reads as JSON null, so the field keeps its value, as it does for a number or
// any other type. The value v itself must be an object or null: JsonCpp throws when a member is
// looked up in anything else, such as a number.
void readText(const Json::Value &v, const char *key, std::string &field)
{
    const Json::Value &m = v[key];
    if (m.isString())
        field = m.asString();
}

void readPoint(const Json::Value &v, const char *key, Shapeline::SPoint &point)
{
    const Json::Value &m = v[key];
    if (m.isObject())
        SceneReader::readShapeData(m, point);
}

void readFlag(const Json::Value &v, const char *key, bool &field)
{
    const Json::Value &m = v[key];
    if (m.isBool())
        field = m.asBool();
}

// Calls `set` with the member's value when the member has the wanted JSON type.
template<class Set>
void withString(const Json::Value &v, const char *key, Set set)
{
    const Json::Value &m = v[key];
    if (m.isString())
        set(m.asString());
}

template<class Set>
void withBool(const Json::Value &v, const char *key, Set set)
{
    const Json::Value &m = v[key];
    if (m.isBool())
        set(m.asBool());
}

// Takes the member itself rather than a key, so it also serves array elements such as those of
// cutDepth.
template<class Set>
void withFloat(const Json::Value &m, Set set)
{
    if (m.isNumeric())
        set(static_cast<float>(m.asDouble()));
}

// The id and name of a scene or a knife path.
template<class T>
void readIdAndName(const Json::Value &v, T &target)
{
    withString(v, "id", [&target](const std::string &s) { target.setID(s); });
    withString(v, "name", [&target](const std::string &s) { target.setName(s); });
}

// An enumeration stored by name, or by its integer.
template<class E>
void readEnum(const Json::Value &v, const char *key, E &field)
{
    const Json::Value &m = v[key];
    if (m.isString())
        field = E::_from_string(m.asCString());
    else if (m.isInt())
        field = E::_from_integral(m.asInt());
}

// Children of a polyline unit: units unless marked as plain shapes.
void readChildren(const Json::Value &children, Shapeline::PolylineUnit &unit)
{
    // A child without subType, or with "" or "unit", goes through readUnit, which comes back here
    // for nested polylines; "shape" goes to the plain shape reader. Other values drop the child
    // without an error. A missing children member has size 0, so the loop does not run.
    for (Json::ArrayIndex i = 0; i < children.size(); ++i) {
        const Json::Value &child = children[i];
        const Json::Value &subType = child["subType"];
        if (!subType.isNull() && !subType.isString())
            continue;
        const std::string kind = subType.isString() ? subType.asString() : std::string();
        osg::ref_ptr<Shapeline::ShapeObject> shape;
        if (kind.empty() || kind == "unit")
            shape = SceneReader::readUnit(child);
        else if (kind == "shape")
            shape = Shapeline::ReadXFromJson(child);
        if (shape)
            unit.addShapeObject(shape.get());
    }
}

// Unit ids of a scene, looked up once per read: a path may depend on thousands of units.
// The first unit in walking order wins, as Scene::getUnit answers.
class UnitIndex : public Shapeline::ShapeUnitVistor
{
public:
    explicit UnitIndex(const felsig::Scene &scene)
    {
        for (const osg::ref_ptr<Shapeline::ShapeObject> &s : scene.getObjs()) {
            if (s)
                visit(*s);
        }
    }
    using ShapeUnitVistor::apply;
    void apply(Shapeline::IShapeUnit &unit) override
    {
        // emplace leaves an existing entry alone, which is what makes the first unit with a given
        // id win.
        m_units.emplace(unit.getID(), &unit);
        ShapeUnitVistor::apply(unit);
    }
    Shapeline::IShapeUnit *find(const std::string &id) const
    {
        const auto found = m_units.find(id);
        return found == m_units.end() ? nullptr : found->second;
    }

private:
    // Bare pointers that keep nothing alive: the scene's units must outlive the index.
    std::unordered_map<std::string, Shapeline::IShapeUnit *> m_units;
};

void readKnifePathFields(const Json::Value &v, const UnitIndex &units, felsig::ShapeKnifePath &path);

} // namespace

SceneReader::SceneReader() = default;
SceneReader::SceneReader(const SceneReader &other) = default;
SceneReader::SceneReader(SceneReader &&other) = default;
SceneReader &SceneReader::operator=(const SceneReader &other) = default;
SceneReader &SceneReader::operator=(SceneReader &&other) = default;
SceneReader::~SceneReader() = default;

void SceneReader::setReadType(unsigned type)
{
    m_type = type;
}

// Adds to the selection, where setReadType replaces it: with RW_BaseInfo and RW_KnifePaths set (1
// + 4 = 5), adding RW_Shapes (2) gives 7.
unsigned SceneReader::addReadType(ReadWriteType type)
{
    m_type |= type;
    return m_type;
}

void SceneReader::read(const Json::Value &doc, felsig::Scene &scene) const
{
    if (!doc.isObject())
        return;

    // Everything is read aside first; the scene changes only once nothing can fail.
    bool hasFormulas = false;
    Scene::FormulaInfoMap formulas;
    if (isReadType(RW_Params)) {
        const Json::Value &params = doc["params"];
        if (params.isArray()) {
            // Tells an empty params array from a missing one: "params": [] still hands the scene
            // an empty formula map, while without the array setFormulaInfoMap is not called.
            hasFormulas = true;
            for (Json::ArrayIndex i = 0; i < params.size(); ++i) {
                FormulaInfo info;
                readFormulaInfo(params[i], info);
                // An entry without a name is dropped; the others keep the document's order.
                if (!info.name.empty())
                    formulas.emplace_back(info.name, info);
            }
        }
    }

    std::vector<osg::ref_ptr<Shapeline::ShapeObject>> units;
    if (isReadType(RW_Shapes)) {
        const Json::Value &shapes = doc["shapes"];
        if (shapes.isArray()) {
            for (Json::ArrayIndex i = 0; i < shapes.size(); ++i) {
                // Null means a known shape type that has no unit reader, and that entry is
                // skipped. An unknown type name throws instead and ends the whole read, with the
                // scene still unchanged.
                osg::ref_ptr<Shapeline::ShapeObject> unit = readUnit(shapes[i]);
                if (unit)
                    units.push_back(unit);
            }
        }
    }

    std::vector<std::unique_ptr<ShapeKnifePath>> paths;
    if (isReadType(RW_KnifePaths)) {
        const Json::Value &knifePaths = doc["knifePaths"];
        if (knifePaths.isArray() && knifePaths.size() > 0) {
            // Depend ids find the scene's units and the ones just read.
            Scene lookup(scene);
            // The new units are appended to the copy, not to the caller's scene, and the index
            // must be built after that or paths could not find them. They follow the units already
            // held, so on a shared id the earlier unit is the one found. Without RW_Shapes the
            // list is empty and paths can depend only on units the scene already had.
            for (const osg::ref_ptr<Shapeline::ShapeObject> &unit : units)
                lookup.getObjs().push_back(unit);
            const UnitIndex index(lookup);
            for (Json::ArrayIndex i = 0; i < knifePaths.size(); ++i) {
                auto path = std::make_unique<ShapeKnifePath>();
                readKnifePathFields(knifePaths[i], index, *path);
                paths.push_back(std::move(path));
            }
        }
    }

    if (isReadType(RW_BaseInfo)) {
        const Json::Value &base = doc["baseInfo"];
        if (base.isObject())
            readBaseInfo(base, scene);
    }
    if (hasFormulas)
        scene.setFormulaInfoMap(std::move(formulas));
    // From here on the collected results are handed over, units before the paths that refer to
    // them. Each path is released from its unique_ptr as the scene receives it; until then an
    // exception frees the paths read so far.
    for (const osg::ref_ptr<Shapeline::ShapeObject> &unit : units)
        scene.addObj(unit.get());
    for (std::unique_ptr<ShapeKnifePath> &path : paths)
        scene.addKnifePath(path.release());
}

void SceneReader::read(const std::string &path, felsig::Scene &scene) const
{
    // A file that cannot be opened parses as empty text, so its error reads like the parser's.
    QFile file(QString::fromStdString(path));
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    Json::Value doc;
    std::string errors;
    if (!parseText(bytes.toStdString(), doc, errors))
        throw std::logic_error("解析文件错误" + errors);
    read(doc, scene);
}

// The result is parsed into a local value and moved out at the end, so doc keeps its old content
// when parsing fails. The root may be any JSON value; read is what ignores a root that is not an
// object.
bool SceneReader::parseText(const std::string &text, Json::Value &doc, std::string &errors)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = true;
    builder["allowComments"] = true;
    // Bounds the recursion of the parser, and with it that of readUnit and readChildren, which
    // descend one level for each nested polyline.
    builder["stackLimit"] = velmor::MaxNestingDepth;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    errors.clear();
    Json::Value parsed;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors))
            return false;
    } catch (const Json::Exception &e) {
        // The parser throws instead of reporting on nesting beyond its depth limit.
        errors = e.what();
        return false;
    }
    doc = std::move(parsed);
    return true;
}

void SceneReader::readBaseInfo(const Json::Value &v, felsig::Scene &scene)
{
    readIdAndName(v, scene);
}

void SceneReader::readFormulaInfo(const Json::Value &v, felsig::FormulaInfo &info)
{
    readText(v, "aName", info.aName);
    readText(v, "description", info.description);
    readText(v, "name", info.name);
    const Json::Value &value = v["value"];
    // The formula value is kept as text and accepts both spellings: 18 and "18" both give "18".
    // Other types leave it alone.
    if (value.isString() || value.isNumeric())
        info.value = value.asString();
}

// ShapeType selects the reader, and the part common to all units (produce data, id, name) is
// filled in afterwards. A missing ShapeType becomes an empty name, which _from_string rejects by
// throwing.
Shapeline::ShapeObject *SceneReader::readUnit(const Json::Value &v)
{
    const Json::Value &typeValue = v["ShapeType"];
    const std::string typeName = typeValue.isString() ? typeValue.asString() : std::string();
    const Shapeline::ShapeType type = Shapeline::ShapeType::_from_string(typeName.c_str());

    osg::ref_ptr<Shapeline::ShapeObject> shape;
    switch (type) {
    case Shapeline::ShapeType::lineType:
        shape = readLineUnit(v);
        break;
    case Shapeline::ShapeType::arcType:
        shape = readArcUnit(v);
        break;
    case Shapeline::ShapeType::polylineType:
        shape = readPolylineUnit(v);
        break;
    case Shapeline::ShapeType::circleType:
        shape = readCircleUnit(v);
        break;
    case Shapeline::ShapeType::rectangleType:
        shape = readRectangleUnit(v);
        break;
    default:
        return nullptr;
    }
    // ID and name belong to the IShapeUnit side of the object. If the cast fails, the ref_ptr
    // deletes the shape on return.
    auto *unit = dynamic_cast<Shapeline::IShapeUnit *>(shape.get());
    if (!unit)
        return nullptr;

    // A missing ProduceData is null and has no member names, so nothing is copied. Keys are set
    // one by one, which keeps entries the shape already has under other keys.
    const Json::Value &produce = v["ProduceData"];
    for (const std::string &key : produce.getMemberNames())
        shape->getProduceData()[key] = produce[key];
    // Unlike the name, the id is converted: 7 becomes "7" and a missing id becomes empty. An
    // object or array here makes asString throw.
    unit->setID(v["id"].asString());
    const Json::Value &name = v["name"];
    if (name.isString())
        unit->setName(name.asString());
    // An empty id is replaced by a generated one, so the unit does not stay without an id.
    if (unit->getID().empty())
        unit->setID(Scene::CreateGUID(unit->getShapeType()));
    // Gives up the reference without deleting the object, so the caller receives it with a count
    // of zero and should put it into a ref_ptr at once.
    return shape.release();
}

Shapeline::LineUnit *SceneReader::readLineUnit(const Json::Value &v)
{
    Shapeline::LineUnit::ShapeData data;
    readShapeData(v, data);
    return new Shapeline::LineUnit(data);
}

Shapeline::ArcUnit *SceneReader::readArcUnit(const Json::Value &v)
{
    Shapeline::ArcUnit::ShapeData data;
    readShapeData(v, data);
    return new Shapeline::ArcUnit(data);
}

Shapeline::CircleUnit *SceneReader::readCircleUnit(const Json::Value &v)
{
    Shapeline::CircleUnit::ShapeData data;
    readShapeData(v, data);
    return new Shapeline::CircleUnit(data);
}

Shapeline::RectangleUnit *SceneReader::readRectangleUnit(const Json::Value &v)
{
    Shapeline::RectangleUnit::ShapeData data;
    readShapeData(v, data);
    return new Shapeline::RectangleUnit(data);
}

Shapeline::PolylineUnit *SceneReader::readPolylineUnit(const Json::Value &v)
{
    Shapeline::PolylineUnit::ShapeData data;
    readShapeData(v, data);
    // Held by a ref_ptr while the children are read, because a bad child can throw and the
    // half-built polyline must then be freed.
    osg::ref_ptr<Shapeline::PolylineUnit> unit = new Shapeline::PolylineUnit(data);
    readChildren(v["children"], *unit);
    return unit.release();
}

// Indexes the whole scene for this one path; read builds a single index and shares it among all
// its paths. The caller must take ownership of the returned path.
felsig::KnifePath *SceneReader::readKnifePath(const Json::Value &v, const felsig::Scene &scene)
{
    auto path = std::make_unique<ShapeKnifePath>();
    readKnifePathInfo(v, scene, *path);
    return path.release();
}

// Coordinates are text: "x": "10" is stored, while "x": 10 is a number and leaves point.x as it
// was. The other shape dimensions read with readText follow the same rule.
void SceneReader::readShapeData(const Json::Value &v, Shapeline::SPoint &point)
{
    readText(v, "x", point.x);
    readText(v, "y", point.y);
}

void SceneReader::readShapeData(const Json::Value &v, Shapeline::LineUnit::ShapeData &data)
{
    readPoint(v, "begin", data.begin);
    readPoint(v, "end", data.end);
}

// All members are read whatever dataType says, so angles and points can both be filled in;
// dataType is just stored beside them.
void SceneReader::readShapeData(const Json::Value &v, Shapeline::ArcUnit::ShapeData &data)
{
    readEnum(v, "dataType", data.dataType);
    readText(v, "beginAngle", data.beginAngle);
    readText(v, "endAngle", data.endAngle);
    readText(v, "radius", data.radius);
    readPoint(v, "center", data.center);
    readPoint(v, "beginPoint", data.beginPoint);
    readPoint(v, "centerPoint", data.centerPoint);
    readPoint(v, "endPoint", data.endPoint);
}

void SceneReader::readShapeData(const Json::Value &v, Shapeline::CircleUnit::ShapeData &data)
{
    readPoint(v, "center", data.center);
    readText(v, "radius", data.radius);
}

void SceneReader::readShapeData(const Json::Value &v, Shapeline::RectangleUnit::ShapeData &data)
{
    readPoint(v, "center", data.center);
    readText(v, "width", data.width);
    readText(v, "height", data.height);
}

void SceneReader::readShapeData(const Json::Value &v, Shapeline::PolylineUnit::ShapeData &data)
{
    readPoint(v, "begin", data.begin);
    readEnum(v, "scaleType", data.scaleType);
    readPoint(v, "scale", data.scale);
    readText(v, "width", data.width);
    readText(v, "height", data.height);
    readText(v, "angle", data.angle);
    // The flags need JSON true or false; 1 or "true" leaves the default.
    readFlag(v, "isHMirror", data.isHMirror);
    readFlag(v, "isVMirror", data.isVMirror);
    readFlag(v, "isCenterScale", data.isCenterScale);
}

void SceneReader::readKnifePathInfo(const Json::Value &v, const felsig::Scene &scene,
                                    felsig::ShapeKnifePath &path)
{
    // The temporary index lives until the call ends, which is long enough because the path
    // receives shape pointers and not the index.
    readKnifePathFields(v, UnitIndex(scene), path);
}

namespace {

// A setter runs when its member is present with the right type, so a path passed in with values
// keeps those the JSON does not mention.
void readKnifePathFields(const Json::Value &v, const UnitIndex &units, felsig::ShapeKnifePath &path)
{
    readIdAndName(v, path);
    withString(v, "kmovingType", [&path](const std::string &s) {
        path.setKmovingType(felsig::KMovingType::_from_string(s.c_str()));
    });
    withString(v, "cutFace", [&path](const std::string &s) { path.setCutFace(felsig::Face::_from_string(s.c_str())); });
    withFloat(v["movingValue"], [&path](float f) { path.setMovingValue(f); });
    withBool(v, "isOblique", [&path](bool b) { path.setIsOblique(b); });
    withBool(v, "isObliqueLineArc", [&path](bool b) { path.setIsObliqueLineArc(b); });
    withBool(v, "isObliqueArcArc", [&path](bool b) { path.setIsObliqueArcArc(b); });
    const Json::Value &cutDepth = v["cutDepth"];
    // [3, 5] sets the begin depth to 3 and the end depth to 5; [3] sets the begin only, since an
    // index past the end reads as null. A missing cutDepth sets neither.
    withFloat(cutDepth[0], [&path](float f) { path.setBeginCutDepth(f); });
    withFloat(cutDepth[1], [&path](float f) { path.setEndCutDepth(f); });

    const Json::Value &depend = v["depend"];
    // The two forms treat unknown ids differently. A single string that matches no unit sets the
    // dependency to null, while an array drops what it cannot find: ["a", "x", "b"] without a unit
    // "x" gives a and b, in that order. An array with no match still sets an empty list, and a
    // missing member leaves the dependencies alone.
    if (depend.isString()) {
        Shapeline::IShapeUnit *unit = units.find(depend.asString());
        path.setDependObj(unit ? unit->asShapeObject() : nullptr);
    } else if (depend.isArray()) {
        std::list<osg::ref_ptr<Shapeline::ShapeObject>> shapes;
        for (Json::ArrayIndex i = 0; i < depend.size(); ++i) {
            const Json::Value &dependId = depend[i];
            if (!dependId.isString())
                continue;
            if (Shapeline::IShapeUnit *unit = units.find(dependId.asString()))
                shapes.push_back(unit->asShapeObject());
        }
        path.setDependObjs(shapes);
    }

    const Json::Value &knifeValue = v["knife"];
    if (knifeValue.isObject()) {
        // Starts from a fresh knife rather than the path's current one, so members absent from the
        // JSON take the defaults of the knife type.
        felsig::knife info;
        SceneReader::readKnifeInfo(knifeValue, info);
        path.setKnifeInfo(info);
    }
}

} // namespace

void SceneReader::readKnifePathInfo(const Json::Value &v, const felsig::Scene &scene,
                                    felsig::KnifePath &path)
{
    // Dereferencing the cast pointer selects the ShapeKnifePath overload, so this does not call
    // itself. A path of another class is left unchanged.
    if (auto *shapePath = dynamic_cast<ShapeKnifePath *>(&path))
        readKnifePathInfo(v, scene, *shapePath);
}

// Numbers here must be JSON numbers, unlike the textual shape dimensions: "diameter": 6 is stored
// as 6.0f and "6" is ignored. An unknown cutType name throws after the earlier fields have been
// written to info.
void SceneReader::readKnifeInfo(const Json::Value &v, felsig::knife &info)
{
    readText(v, "id", info.id);
    readText(v, "name", info.name);
    readText(v, "description", info.description);
    auto readNumber = [&v](const char *key, float &field) { withFloat(v[key], [&field](float f) { field = f; }); };
    readNumber("angle", info.angle);
    readNumber("diameter", info.diameter);
    readNumber("height", info.height);
    readNumber("lenght", info.height);
    readNumber("safeZ", info.safeZ);
    withString(v, "cutType",
               [&info](const std::string &s) { info.cutType = felsig::KnifeType::_from_string(s.c_str()); });
}

} // namespace SceneIO
} // namespace felsig
