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

namespace SceneIO {

// Turns a scene into the scene JSON document; a type word of 0 writes everything.
class VELMOR_CARVING_EXPORT SceneWriter
{
public:
    SceneWriter();
    explicit SceneWriter(unsigned type);
    SceneWriter(const SceneWriter &other);
    SceneWriter(SceneWriter &&other);
    SceneWriter &operator=(const SceneWriter &other);
    SceneWriter &operator=(SceneWriter &&other);
    virtual ~SceneWriter();

    virtual void setWriteType(unsigned type);
    unsigned getWriteType() const { return m_type; }
    bool isWriteType(ReadWriteType type) const { return (m_type & type) != 0; }
    unsigned addWriteType(ReadWriteType type);

    // doc is null or an object; existing members are added to. Throws std::bad_cast for a
    // knife path that is not a shape knife path.
    void write(const felsig::Scene &scene, Json::Value &doc) const;
    // The file form (tabs, 4 significant digits, \u escapes), written through a temp file and
    // a rename; false when the file could not be written (an existing file stays as it was).
    bool write(const felsig::Scene &scene, const std::string &path) const;

    static void writeBaseInfo(const felsig::Scene &scene, Json::Value &v);
    static void writeFormulaInfo(const felsig::FormulaInfo &info, Json::Value &v);
    static void writeKnifeInfo(const felsig::knife &info, Json::Value &v);
    static void writeKnifePathInfo(const felsig::KnifePath &path, Json::Value &v);
    static void writeUnit(const Shapeline::IShapeUnit *unit, Json::Value &v, unsigned type);
    static void writeUnit(const Shapeline::SPoint &point, Json::Value &v);
    static void writeUnit(const Shapeline::LineUnit::ShapeData &data, Json::Value &v);
    static void writeUnit(const Shapeline::ArcUnit::ShapeData &data, Json::Value &v);
    static void writeUnit(const Shapeline::CircleUnit::ShapeData &data, Json::Value &v);
    static void writeUnit(const Shapeline::RectangleUnit::ShapeData &data, Json::Value &v);
    static void writeUnit(const Shapeline::PolylineUnit::ShapeData &data, Json::Value &v);
    static void writeUnit(const Shapeline::IShapeUnit::UnitData &data, Json::Value &v);

    // The compact one-line form ending in a line feed that scene stores keep, full precision.
    static std::string toCompactText(const Json::Value &doc);
    // The same text as write(scene, doc) then toCompactText(doc) on a fresh document, written
    // without building the document. Throws as write() does.
    std::string writeCompactText(const felsig::Scene &scene) const;
    // The file form's text.
    static std::string toFileText(const Json::Value &doc);

private:
    unsigned m_type = 0;
};

} // namespace SceneIO
} // namespace felsig
