/*
 * Models a cabinet board whose text properties are turned into drawable geometry. A rebuild reads
 * width, depth and height, assigns them to the outline plane and the thickness by the board's
 * direction, builds the outline scene, and makes two faces plus one wall per outline edge from it.
 * The outline, the shape lists and the vertex arrays are shared between those steps, so they hold
 * good data only after a rebuild that returned true. The veneer can be changed later through
 * setTexture, which works on the faces already built.
 */
#pragma once

#include "model/BaseUnit.h"
#include "velmor_design3d_export.h"

#include <osg/Array>
#include <osg/BoundingBox>
#include <osg/Quat>
#include <osg/StateSet>
#include <osg/observer_ptr>

#include <list>
#include <string>

namespace felsig {
class Scene;
}
namespace Shapeline {
class ShapeObject;
}
namespace osg {
class Geode;
class Geometry;
class Image;
class StateSet;
} // namespace osg

// Typed accessors of one panel property: text forms and, where given, number forms.
#define VELMOR_PANEL_TEXT_PROPERTY(key)                                                          \
    void set_##key(std::string text);                                                            \
    std::string get_##key(const std::string &defaultText) const;
#define VELMOR_PANEL_PROPERTY(key, valueType)                                                    \
    VELMOR_PANEL_TEXT_PROPERTY(key)                                                              \
    float get_##key##Val(float defaultValue) const;                                              \
    void set_##key##Val(valueType value);

// A board of a cabinet: a closed outline in the XY plane (fourth quadrant) extruded by the
// thickness along +Z. Face 0 lies at z = thickness, face 1 at z = 0.
class VELMOR_DESIGN3D_EXPORT Panel : public BaseUnit
{
public:
    using ShapeList = std::list<osg::ref_ptr<Shapeline::ShapeObject>>;

    Panel();
    Panel(float width, float depth, float height);
    Panel(const Panel &other, osg::CopyOp op);
    Panel(const Panel &other);

    osg::Object *cloneType() const override;
    osg::Object *clone(const osg::CopyOp &op) const override;
    bool isSameKindAs(const osg::Object *obj) const override;
    const char *className() const override { return "Panel"; }
    void accept(osg::NodeVisitor &nv) override;

    bool isVaild() const override;
    // A panel whose size is no positive number, or whose outline does not build, is not
    // made; one with a size of 0 is absent, the way designs leave a panel out.
    bool rebuild() override;
    // Empty after a successful build and also for an absent panel, so a caller that got false from
    // rebuild has to ask isAbsent as well to tell a panel left out from a broken one.
    std::string buildProblem() const override { return m_buildProblem; }
    bool isAbsent() const { return m_absent; }
    bool getBoundingBox(osg::BoundingBox &box, osg::ComputeBoundsVisitor *visitor) const override;
    void updatePosition(osg::Vec3f position) override;
    void updateAttitude(osg::Quat attitude) override;
    void unSelect() override;
    void select() override;
    void moveToBasePoint() override;
    void postMutiMatrix(const osg::Matrixd &matrix) override;

    virtual void updatePosition(osg::Vec3f position, bool keepBasePoint);
    virtual void updateVeneer(std::string veneer);
    virtual void updateName(std::string name);
    virtual felsig::Scene getShapeScene(bool withParameters);
    virtual void setShape(felsig::Scene *scene);
    virtual void setShape(ShapeList shapes);

    // The value picks how the veneer lies: 0 and 2 turn the image by a quarter turn, 1 lays it
    // unturned, and other whole numbers assign no texture. The stored number is truncated first,
    // so 1.9 counts as 1.
    VELMOR_PANEL_PROPERTY(textureDir, int)
    VELMOR_PANEL_PROPERTY(beSetIronware, int)
    VELMOR_PANEL_TEXT_PROPERTY(veneer)
    VELMOR_PANEL_TEXT_PROPERTY(baseMaterial)
    VELMOR_PANEL_TEXT_PROPERTY(ConnectIronwareStyle)
    VELMOR_PANEL_TEXT_PROPERTY(IronwareType)
    VELMOR_PANEL_TEXT_PROPERTY(PanelType)
    VELMOR_PANEL_PROPERTY(isIronwareUp, bool)
    VELMOR_PANEL_PROPERTY(isCreateSlot, bool)
    VELMOR_PANEL_PROPERTY(slotDepth, float)
    VELMOR_PANEL_PROPERTY(isTiling, bool)

    float &getXoyW() { return m_xoyW; }
    // These accessors hand out the member itself. A value written through them lasts until the
    // next rebuild gets as far as rotateByDirection, which derives all three again from width,
    // depth and height.
    float &getXoyD() { return m_xoyD; }
    float &getXoyT() { return m_thickness; }
    float &getThickness() { return m_thickness; }
    float getThickness() const { return m_thickness; }
    // A borrowed pointer: the panel owns the shape and drops it at the start of the next rebuild,
    // so keep a ref_ptr to use it beyond that.
    Shapeline::ShapeObject *getOutlineShape() const { return m_outline.get(); }
    ShapeList &getInnerShape() { return m_innerShapes; }
    ShapeList &getInnerHold() { return m_innerHolds; }
    // Shares the panel's own array instead of copying it, so changing its points changes the
    // panel's. Null after a rebuild that failed on the sizes.
    osg::ref_ptr<osg::Vec3Array> getBottomVectices() const { return m_bottom; }
    osg::ref_ptr<osg::Vec3Array> getTopVectices() const { return m_top; }
    const std::string &getBaseMaterial() const { return m_baseMaterial; }
    void setBaseMaterial(std::string material) { m_baseMaterial = std::move(material); }
    const std::string &getPid() const { return m_pid; }
    void setPid(std::string pid) { m_pid = std::move(pid); }
    const osg::Quat &getDirectionRotation() const { return m_directionRotation; }
    const osg::Vec3f &getBasePointOffset() const { return m_basePointOffset; }
    int getTextureWidth() const { return m_textureWidth; }
    int getTextureHeight() const { return m_textureHeight; }
    // Null before the first successful build and once the geometry has been deleted, since the
    // panel only observes its faces.
    osg::Geometry *getFace0() const { return m_face0.get(); }
    osg::Geometry *getFace1() const { return m_face1.get(); }
    osg::Geode *getFaceGeode() const { return m_faceGeode.get(); }

    // A shelf-pin connector among the panel's direct children.
    bool hasMovablePinIron() const;
    std::string getDirection() const;
    std::string getTextureDirChsName() const;
    osg::Vec3f getPanelDirection() const;
    bool checkPosIn(const osg::Vec3f &p) const;
    bool isDirectionStyle() const;
    void breakDirectionStyle();

    // Outline scene.
    bool isRectangle() const;
    felsig::Scene makeRectangleShape() const;
    felsig::Scene makeShapes();
    void pushShapeParameter(felsig::Scene &scene) const;
    void deleteShapePorpertys();
    static std::list<ShapeList> GetUsefullShapeGroup(ShapeList shapes);

    // Veneer texture.
    static osg::Image *SetTexture(osg::Geode *geode, const std::string &file, int grain);
    static void SetTexture2D(osg::StateSet &stateSet, osg::Image *image,
                             const osg::Matrixd &matrix);
    // Stores the veneer name even when there are no faces yet; the next rebuild then applies it.
    // Returns null if there are no faces or no image could be loaded.
    osg::Image *setTexture(const std::string &file);
    void updateUV();

protected:
    ~Panel() override;

    virtual void newCalcVertices(const osg::Matrixd &matrix);
    virtual ShapeList newInnerShapes();

    void analyzeShapeScene(felsig::Scene &scene, osg::BoundingBox &box);
    void rotateByDirection();
    // Sorts holes by the face they open on; one that goes right through lands in both lists.
    void separate01InnerShapes(const ShapeList &holds, ShapeList &face0, ShapeList &face1);
    // The returned geometry has no owner yet: add it to a geode or hold it in a ref_ptr at once.
    osg::Geometry *createFace(osg::Vec3Array *vertices, osg::Vec3f normal, ShapeList *holes,
                              osg::Vec3f offset, osg::Vec4f colour);
    void createSideFace(osg::Geode *geode);
    osg::Geometry *createLine(osg::Vec3f normal, ShapeList &shapes, osg::Vec3f offset,
                              osg::Vec4f colour);
    // Writes one coordinate per vertex, taken from x and y alone, so both arrays must belong to
    // the same geometry.
    void updateUV(osg::Vec3Array *vertices, osg::Vec2Array *coordinates, bool tiled);

private:
    std::string m_baseMaterial;
    // Pixel size of the last image that loaded, 512 until then. Untiled coordinates are divided by
    // it, so one image pixel covers one model unit.
    int m_textureWidth = 512;
    int m_textureHeight = 512;
    // The turn that stands an X or Y board up from the XY plane in which its outline is drawn.
    osg::Quat m_directionRotation;
    // Position that moveToBasePoint gave the panel when it started from the origin; rebuild adds
    // the pos_x, pos_y and pos_z values to it.
    osg::Vec3f m_basePointOffset;
    osg::ref_ptr<Shapeline::ShapeObject> m_outline;
    std::string m_buildProblem;
    bool m_absent = false;
    ShapeList m_innerShapes;
    // Filled from newInnerShapes during rebuild and split between the two faces, while
    // m_innerShapes supplies the through cuts and the groove lines.
    ShapeList m_innerHolds;
    osg::ref_ptr<osg::Vec3Array> m_bottom;
    // Must have as many points as m_bottom, because each side wall joins points of equal index;
    // isVaild checks this.
    osg::ref_ptr<osg::Vec3Array> m_top;
    // Extents in the outline's own plane, not in the cabinet: for an X board this is the height.
    float m_xoyW = 0.0f;
    float m_xoyD = 0.0f;
    float m_thickness = 0.0f;
    // Observed, not owned: the geode holds the faces and the panel's child list holds the geode,
    // so these become null by themselves when the node goes.
    osg::observer_ptr<osg::Geometry> m_face0;
    osg::observer_ptr<osg::Geometry> m_face1;
    osg::observer_ptr<osg::Geode> m_faceGeode;
    std::string m_pid;
    // How the faces were drawn before the selection: ending it draws them exactly so again,
    // so a panel once selected draws, sorts and merges as its untouched neighbours do.
    struct FaceLook
    {
        bool held = false;
        bool hadStateSet = false;
        int hint = osg::StateSet::DEFAULT_BIN;
        osg::StateSet::RenderBinMode binMode = osg::StateSet::INHERIT_RENDERBIN_DETAILS;
        int binNumber = 0;
        std::string binName;
        // The pair holds a counted reference, so the attribute survives being taken out of the
        // state set.
        osg::StateSet::RefAttributePair blendColour;
        osg::StateSet::RefAttributePair blendFunc;
        bool hadBlendMode = false;
        osg::StateAttribute::GLModeValue blendMode = osg::StateAttribute::INHERIT;
    };
    FaceLook m_faceLookBeforeSelect;
};

#undef VELMOR_PANEL_PROPERTY
#undef VELMOR_PANEL_TEXT_PROPERTY
