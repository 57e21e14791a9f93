#pragma once

#include "Polyline.h"
#include "ShapeEnums.h"
#include "ShapeObjectVisitor.h"

#include <functional>
#include <list>
#include <string>
#include <utility>

namespace Shapeline {

class IShapeUnit;

// Puts begin and end depth on every visited shape, polylines' children included.
class VELMOR_SHAPES_EXPORT UnitSetDepthVisitor : public ShapeObjectVisitor
{
public:
    UnitSetDepthVisitor(double beginDepth = 0.0, double endDepth = 0.0);

    virtual void setBeginDepth(double depth);
    virtual void setEndDepth(double depth);
    using ShapeObjectVisitor::apply;
    void apply(Shapeline::ShapeObject &shape) override;

private:
    double m_endDepth;
    double m_beginDepth;
};

} // namespace Shapeline

namespace felsig {

struct VELMOR_SHAPES_EXPORT knife
{
    std::string id;
    std::string name;
    std::string description;
    float angle = 120.f;    // full tip angle, degrees
    float diameter = 20.f;
    float height = 50.f;    // cutting length
    float safeZ = 5.f;
    felsig::KnifeType cutType = felsig::KnifeType::unknown;
};

// One machining pass of a carving tool and the tool polylines it produces.
class VELMOR_SHAPES_EXPORT KnifePath
{
public:
    using PolylineList = std::list<osg::ref_ptr<Shapeline::Polyline>>;

    KnifePath();
    KnifePath(const KnifePath &) = default;
    KnifePath &operator=(const KnifePath &) = default;
    // Virtual: a shape knife path must unregister from its units however it is deleted.
    virtual ~KnifePath();

    virtual void build() = 0;
    virtual void setKnifeInfo(felsig::knife info);
    virtual void setKmovingType(felsig::KMovingType type);
    virtual void setID(std::string id);
    virtual void setMovingValue(float value);
    virtual void setBeginCutDepth(float depth);
    virtual void setEndCutDepth(float depth);
    virtual void setName(std::string name);
    virtual void setCutFace(felsig::Face face);
    virtual void setIsOblique(bool oblique);
    virtual void setIsObliqueLineArc(bool oblique);
    virtual void setIsObliqueArcArc(bool oblique);

    const PolylineList &getShapeObjs() const { return m_shapeObjs; }
    const felsig::knife &getKnifeInfo() const { return m_knife; }
    const felsig::KMovingType &getKmovingType() const { return m_movingType; }
    const float &getMovingValue() const { return m_movingValue; }
    const float &getBeginCutDepth() const { return m_beginCutDepth; }
    const float &getEndCutDepth() const { return m_endCutDepth; }
    const felsig::Face &getCutFace() const { return m_cutFace; }
    const std::string &getID() const { return m_id; }
    const std::string &getName() const { return m_name; }
    const bool &getIsOblique() const { return m_isOblique; }
    const bool &getIsObliqueLineArc() const { return m_isObliqueLineArc; }
    const bool &getIsObliqueArcArc() const { return m_isObliqueArcArc; }

    float getReadOffset() const;
    float getKMovingLineOffset() const;
    // Half the width of the cut.
    float getDimByKnifeDepth() const;

protected:
    bool isCreateOblique(const Shapeline::ShapeType &a, const Shapeline::ShapeType &b) const;
    void setShapeDepth();
    void makeOblique(std::list<osg::ref_ptr<Shapeline::ShapeObject>> &shapes);
    void makeOblique(Shapeline::Polyline &polyline);

    PolylineList m_shapeObjs;

private:
    felsig::knife m_knife;
    felsig::KMovingType m_movingType = felsig::KMovingType::on_line;
    float m_movingValue = 0.f;
    float m_beginCutDepth = 0.f;
    float m_endCutDepth = 0.f;
    felsig::Face m_cutFace = felsig::Face::frontage;
    std::string m_id;
    std::string m_name;
    bool m_isOblique = false;
    bool m_isObliqueLineArc = false;
    bool m_isObliqueArcArc = false;
};

// Follows shapes: offset outlines, or a zig-zag clearing of their box in panel mode.
// Rebuilds itself when the first shape it follows is a formula unit that is rebuilt.
class VELMOR_SHAPES_EXPORT ShapeKnifePath : public KnifePath
{
public:
    using ShapeList = std::list<osg::ref_ptr<Shapeline::ShapeObject>>;

    ShapeKnifePath();
    ShapeKnifePath(const ShapeKnifePath &other);
    ShapeKnifePath &operator=(const ShapeKnifePath &other);
    ~ShapeKnifePath() override;

    void build() override;
    virtual void setDependObjs(std::list<osg::ref_ptr<Shapeline::ShapeObject>> shapes);

    void buildFaceShape();
    void setDependObj(Shapeline::ShapeObject *shape);
    Shapeline::ShapeObject *getDependObj() const;
    const ShapeList &getDependObjs() const { return m_dependObjs; }
    ShapeList &getDependObjs() { return m_dependObjs; }

protected:
    void setupListener();
    void eraseListener();

private:
    ShapeList m_dependObjs;
    std::function<void(Shapeline::IShapeUnit *)> m_listener;
    std::list<std::pair<Shapeline::IShapeUnit *, int>> m_registrations;
};

// Refers to another knife path and builds nothing itself.
class VELMOR_SHAPES_EXPORT DependKnifePath : public KnifePath
{
public:
    DependKnifePath();

    void build() override;
    virtual void setDependPath(felsig::KnifePath *path);
    felsig::KnifePath *getDependPath() const { return m_dependPath; }

private:
    felsig::KnifePath *m_dependPath = nullptr;
};

} // namespace felsig
