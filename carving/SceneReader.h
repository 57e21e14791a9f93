#pragma once

#include "SceneIO.h"
#include "velmor_carving_export.h"

#include "ArcUnit.h"
#include "CircleUnit.h"
#include "LineUnit.h"
#include "PolylineUnit.h"
#include "RectangleUnit.h"

#include <json/value.h>

#include <string>

namespace felsig {

struct FormulaInfo;
struct knife;
class KnifePath;
class Scene;
class ShapeKnifePath;

namespace SceneIO {

// Fills a scene from the scene JSON document. A read that fails leaves the scene as it was.
class VELMOR_CARVING_EXPORT SceneReader
{
public:
    SceneReader();
    SceneReader(const SceneReader &other);
    SceneReader(SceneReader &&other);
    SceneReader &operator=(const SceneReader &other);
    SceneReader &operator=(SceneReader &&other);
    virtual ~SceneReader();

    virtual void setReadType(unsigned type);
    unsigned getReadType() const { return m_type; }
    bool isReadType(ReadWriteType type) const { return (m_type & type) != 0; }
    unsigned addReadType(ReadWriteType type);

    // Adds to what the scene holds; a document that is not an object changes nothing.
    void read(const Json::Value &doc, felsig::Scene &scene) const;
    // Throws std::logic_error "解析文件错误" followed by the parser's messages.
    void read(const std::string &path, felsig::Scene &scene) const;

    static void readBaseInfo(const Json::Value &v, felsig::Scene &scene);
    static void readFormulaInfo(const Json::Value &v, felsig::FormulaInfo &info);
    // New objects; the caller owns them.
    static Shapeline::ShapeObject *readUnit(const Json::Value &v);
    static Shapeline::LineUnit *readLineUnit(const Json::Value &v);
    static Shapeline::ArcUnit *readArcUnit(const Json::Value &v);
    static Shapeline::CircleUnit *readCircleUnit(const Json::Value &v);
    static Shapeline::RectangleUnit *readRectangleUnit(const Json::Value &v);
    static Shapeline::PolylineUnit *readPolylineUnit(const Json::Value &v);
    static felsig::KnifePath *readKnifePath(const Json::Value &v, const felsig::Scene &scene);

    static void readShapeData(const Json::Value &v, Shapeline::SPoint &point);
    static void readShapeData(const Json::Value &v, Shapeline::LineUnit::ShapeData &data);
    static void readShapeData(const Json::Value &v, Shapeline::ArcUnit::ShapeData &data);
    static void readShapeData(const Json::Value &v, Shapeline::CircleUnit::ShapeData &data);
    static void readShapeData(const Json::Value &v, Shapeline::RectangleUnit::ShapeData &data);
    static void readShapeData(const Json::Value &v, Shapeline::PolylineUnit::ShapeData &data);
    static void readKnifePathInfo(const Json::Value &v, const felsig::Scene &scene,
                                  felsig::ShapeKnifePath &path);
    static void readKnifePathInfo(const Json::Value &v, const felsig::Scene &scene,
                                  felsig::KnifePath &path);
    static void readKnifeInfo(const Json::Value &v, felsig::knife &info);

    // Parses one JSON document, comments allowed; false with the parser's messages.
    static bool parseText(const std::string &text, Json::Value &doc, std::string &errors);

private:
    unsigned m_type = RW_All;
};

} // namespace SceneIO
} // namespace felsig
