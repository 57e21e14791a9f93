#include "SceneWriter.h"

#include "Scene.h"
#include "ShapeObjectJsonWriter.h"

#include "KnifePath.h"

#include "common/AtomicFile.h"

#include <json/writer.h>

#include <QByteArray>
#include <QString>

#include <memory>
#include <sstream>
#include <typeinfo>

namespace felsig {
namespace SceneIO {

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
        params.append(info);
    }

    doc["shapes_comment"] = "基本图形信息";
    Json::Value &shapes = doc["shapes"];
    for (const osg::ref_ptr<Shapeline::ShapeObject> &shape : scene.getObjs()) {
        auto *unit = dynamic_cast<const Shapeline::IShapeUnit *>(shape.get());
        if (!unit)
            continue;
        Json::Value element;
        writeUnit(unit, element, type);
        shapes.append(element);
    }

    doc["knifePaths_comment"] = "刀路信息";
    Json::Value &knifePaths = doc["knifePaths"];
    for (const felsig::KnifePath *path : scene.getKnifePaths()) {
        if (!path)
            continue;
        Json::Value element;
        writeKnifePathInfo(*path, element);
        knifePaths.append(element);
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
    v["id"] = scene.getID();
    v["name"] = scene.getName();
}

void SceneWriter::writeFormulaInfo(const felsig::FormulaInfo &info, Json::Value &v)
{
    v["aName"] = info.aName;
    v["description"] = info.description;
    v["name"] = info.name;
    v["value"] = info.value;
}

void SceneWriter::writeKnifeInfo(const felsig::knife &info, Json::Value &v)
{
    v["id"] = info.id;
    v["name"] = info.name;
    v["angle"] = double(info.angle);
    v["diameter"] = double(info.diameter);
    v["cutType"] = enumName(info.cutType);
}

void SceneWriter::writeKnifePathInfo(const felsig::KnifePath &path, Json::Value &v)
{
    const auto &shapePath = dynamic_cast<const felsig::ShapeKnifePath &>(path);
    v["id"] = shapePath.getID();
    v["name"] = shapePath.getName();
    for (const osg::ref_ptr<Shapeline::ShapeObject> &shape : shapePath.getDependObjs()) {
        if (auto *unit = dynamic_cast<const Shapeline::IShapeUnit *>(shape.get()))
            v["depend"].append(unit->getID());
    }
    writeKnifeInfo(shapePath.getKnifeInfo(), v["knife"]);
    v["kmovingType"] = enumName(shapePath.getKmovingType());
    v["cutFace"] = enumName(shapePath.getCutFace());
    v["movingValue"] = double(shapePath.getMovingValue());
    v["isOblique"] = shapePath.getIsOblique();
    v["isObliqueLineArc"] = shapePath.getIsObliqueLineArc();
    v["isObliqueArcArc"] = shapePath.getIsObliqueArcArc();
    Json::Value &cutDepth = v["cutDepth"];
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
            Json::Value &children = v["children"];
            if (type & RW_ChildUnits) {
                for (const Shapeline::IShapeUnit *child : u->getUnits()) {
                    Json::Value element;
                    element["subType"] = "unit";
                    writeUnit(child, element, type);
                    children.append(element);
                }
            }
            if (type & RW_ChildShapes) {
                Json::Value plain;
                Shapeline::ShapeObjectJsonWriter writer(plain);
                for (Shapeline::ShapeObject *child : u->getShapesNotUnit())
                    writer.visit(*child);
                for (Json::ArrayIndex i = 0; i < plain.size(); ++i) {
                    plain[i]["subType"] = "shape";
                    children.append(plain[i]);
                }
            }
        }
        break;
    default:
        break;
    }
    v["ProduceData"] = shape ? shape->getProduceData() : Json::Value();
    v["ShapeType"] = enumName(unit->getShapeType());
    v["id"] = unit->getID();
    v["name"] = unit->getName();
}

void SceneWriter::writeUnit(const Shapeline::SPoint &point, Json::Value &v)
{
    v["x"] = point.x;
    v["y"] = point.y;
}

void SceneWriter::writeUnit(const Shapeline::LineUnit::ShapeData &data, Json::Value &v)
{
    v["ShapeType"] = "lineType";
    writeUnit(data.begin, v["begin"]);
    writeUnit(data.end, v["end"]);
}

void SceneWriter::writeUnit(const Shapeline::ArcUnit::ShapeData &data, Json::Value &v)
{
    v["ShapeType"] = "arcType";
    v["dataType"] = enumName(data.dataType);
    v["beginAngle"] = data.beginAngle;
    v["endAngle"] = data.endAngle;
    v["radius"] = data.radius;
    writeUnit(data.center, v["center"]);
    writeUnit(data.beginPoint, v["beginPoint"]);
    writeUnit(data.centerPoint, v["centerPoint"]);
    writeUnit(data.endPoint, v["endPoint"]);
}

void SceneWriter::writeUnit(const Shapeline::CircleUnit::ShapeData &data, Json::Value &v)
{
    v["ShapeType"] = "circleType";
    writeUnit(data.center, v["center"]);
    v["radius"] = data.radius;
}

void SceneWriter::writeUnit(const Shapeline::RectangleUnit::ShapeData &data, Json::Value &v)
{
    v["ShapeType"] = "rectangleType";
    writeUnit(data.center, v["center"]);
    v["width"] = data.width;
    v["height"] = data.height;
}

void SceneWriter::writeUnit(const Shapeline::PolylineUnit::ShapeData &data, Json::Value &v)
{
    writeUnit(data.begin, v["begin"]);
    v["scaleType"] = enumName(data.scaleType);
    writeUnit(data.scale, v["scale"]);
    v["width"] = data.width;
    v["height"] = data.height;
    v["angle"] = data.angle;
    v["isHMirror"] = data.isHMirror;
    v["isVMirror"] = data.isVMirror;
    v["isCenterScale"] = data.isCenterScale;
}

void SceneWriter::writeUnit(const Shapeline::IShapeUnit::UnitData &data, Json::Value &v)
{
    v["id"] = data.id;
}

} // namespace SceneIO
} // namespace felsig
