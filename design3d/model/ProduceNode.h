/*
 * Declares an abstract transform node and three concrete shapes that are used alike: set the
 * dimensions, place the node by position and attitude, call rebuild() to get the marker, and ask
 * createIntersector() for a query in the node's local coordinates. The base does not declare
 * createIntersector(), since the hole and the U-slot return a line segment and the slot a
 * polytope, so a caller needs the concrete type. The marker colour is static and shared by the
 * three shapes.
 */
#pragma once

#include "velmor_design3d_export.h"

#include <osg/BoundingBox>
#include <osg/PositionAttitudeTransform>
#include <osg/StateSet>

namespace osgUtil {
class LineSegmentIntersector;
class PolytopeCutIntersector;
} // namespace osgUtil

// A machining marker (hole, groove, U-slot): knows its size, shows a translucent marker
// and makes the intersector that finds the panels it cuts. Holes and U-slots run along +z.
class VELMOR_DESIGN3D_EXPORT ProduceNode : public osg::PositionAttitudeTransform
{
public:
    ProduceNode();
    ProduceNode(const ProduceNode &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    const char *libraryName() const override { return "vk"; }
    // Replaces the children with a marker for the current dimensions. False means the dimensions
    // give no shape, and the node is left without children.
    virtual bool rebuild() = 0;

    static const osg::Vec4f &getColor();
    // Only markers built afterwards take the new colour.
    static void setColor(osg::Vec4f &color);
    static void SetDefaultStateSet(osg::StateSet *state);

protected:
    ~ProduceNode() override;

    // Read by HoldProduceNode::rebuild(): when false the hole gets no marker, yet the rebuild
    // still succeeds.
    bool m_display = true;
};

// A round hole that starts at the node's origin. rebuild() writes diameter and depth into the
// node's own scale, so a scale set from outside is lost when the marker is built.
class VELMOR_DESIGN3D_EXPORT HoldProduceNode : public ProduceNode
{
public:
    HoldProduceNode();
    HoldProduceNode(float diameter, float depth, osg::Vec3f start, osg::Vec3f direction);
    HoldProduceNode(const HoldProduceNode &other,
                    const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    osg::Object *cloneType() const override { return new HoldProduceNode; }
    osg::Object *clone(const osg::CopyOp &op) const override { return new HoldProduceNode(*this, op); }
    // True for this class and anything derived from it, false for a null pointer.
    bool isSameKindAs(const osg::Object *obj) const override;
    const char *className() const override { return "HoldProduceNode"; }

    bool rebuild() override;
    // Returns a new object that nobody references yet; the caller takes it over and should put it
    // in a ref_ptr.
    virtual osgUtil::LineSegmentIntersector *createIntersector() const;

    float getDiameter() const { return m_diameter; }
    // Stores the value only; the marker keeps its old size until rebuild().
    void setDiameter(float diameter) { m_diameter = diameter; }
    float getDepth() const { return m_depth; }
    void setDepth(float depth) { m_depth = depth; }
    // Works at once, without a rebuild, and replaces the node's whole attitude.
    void setDir(osg::Vec3f direction);
    osg::Vec3f getStart() const;
    osg::Vec3f getEnd() const;

protected:
    ~HoldProduceNode() override;

private:
    float m_diameter = 0.0f;
    float m_depth = 0.0f;
};

class VELMOR_DESIGN3D_EXPORT SlotProduceNode : public ProduceNode
{
public:
    SlotProduceNode();
    // Length, width, depth: centred in x and y, from z = 0 to z = depth.
    explicit SlotProduceNode(osg::Vec3f size);
    SlotProduceNode(float length, float width, float depth);
    explicit SlotProduceNode(const osg::BoundingBox &box);
    SlotProduceNode(const SlotProduceNode &other,
                    const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    osg::Object *cloneType() const override { return new SlotProduceNode; }
    osg::Object *clone(const osg::CopyOp &op) const override { return new SlotProduceNode(*this, op); }
    bool isSameKindAs(const osg::Object *obj) const override;
    const char *className() const override { return "SlotProduceNode"; }

    bool rebuild() override;
    virtual osgUtil::PolytopeCutIntersector *createIntersector() const;
    // Takes the box as it is, so unlike setSize() it can lie off centre or start at a z other than
    // 0.
    virtual void setBox(osg::BoundingBox box);

    const osg::BoundingBox &getBox() const { return m_box; }
    void setSize(osg::Vec3f size);
    void setDir(osg::Vec3f direction);

protected:
    ~SlotProduceNode() override;

private:
    // A default osg::BoundingBox is inverted, with its minimum above its maximum, so rebuild()
    // returns false until a size or a box is set.
    osg::BoundingBox m_box;
};

// A U-slot shown as a plain box: DimWide gives its x size, Width scales it in y and DepthNarrow is
// its z size. The intersector depends on DepthNarrow alone.
class VELMOR_DESIGN3D_EXPORT UProduceNode : public ProduceNode
{
public:
    UProduceNode();
    UProduceNode(float Width, float DepthWide, float DimWide, float DepthNarrow, float DimNarrow);
    UProduceNode(const UProduceNode &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    osg::Object *cloneType() const override { return new UProduceNode; }
    osg::Object *clone(const osg::CopyOp &op) const override { return new UProduceNode(*this, op); }
    bool isSameKindAs(const osg::Object *obj) const override;
    const char *className() const override { return "UProduceNode"; }

    bool rebuild() override;
    virtual osgUtil::LineSegmentIntersector *createIntersector() const;

    float getWidth() const { return m_width; }
    void setWidth(float v) { m_width = v; }
    float getDepthWide() const { return m_depthWide; }
    void setDepthWide(float v) { m_depthWide = v; }
    float getDimWide() const { return m_dimWide; }
    void setDimWide(float v) { m_dimWide = v; }
    float getDepthNarrow() const { return m_depthNarrow; }
    void setDepthNarrow(float v) { m_depthNarrow = v; }
    float getDimNarrow() const { return m_dimNarrow; }
    void setDimNarrow(float v) { m_dimNarrow = v; }
    osg::Vec3f getHeadPoint() const;
    osg::Vec3f getMiddlePoint() const;

protected:
    ~UProduceNode() override;

private:
    float m_width = 40.0f;
    float m_depthWide = 5.0f;
    float m_dimWide = 8.0f;
    float m_depthNarrow = 9.0f;
    float m_dimNarrow = 5.0f;
};
