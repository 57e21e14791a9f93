/*
 * Declares a machining unit whose shape follows a type property, and two variants with a fixed
 * shape that share its hole and slot builders. Properties hold the input, and m_type is only the
 * result of reading one of them, so code that changes the type property must rebuild before it
 * relies on getType().
 */
#pragma once

#include "BaseUnit.h"
#include "VProduceType.h"

#include <vector>

// Free machining placed by the designer: produce nodes built from formula properties.
// For a hole the unit's height is the depth; for a slot width, depth and height are
// the groove's length, width and depth.
class VELMOR_DESIGN3D_EXPORT VProduce : public BaseUnit
{
public:
    VProduce();
    VProduce(const VProduce &other);
    // Leaves m_type at empty until the copy is rebuilt, unlike the plain copy constructor.
    VProduce(const VProduce &other, const osg::CopyOp &op);

    osg::Object *cloneType() const override { return new VProduce; }
    osg::Object *clone(const osg::CopyOp &op) const override { return new VProduce(*this, op); }
    bool isSameKindAs(const osg::Object *obj) const override;
    const char *className() const override { return "VProduce"; }
    void accept(osg::NodeVisitor &nv) override;
    bool rebuild() override;

    // The type found by the last general rebuild, not a live reading of the property.
    const VProduceType &getType() const { return m_type; }

    std::string get_VProduceType(const std::string &defaultText) const;
    void set_VProduceType(std::string text);
    std::string get_diameter(const std::string &defaultText) const;
    void set_diameter(std::string text);
    float get_diameterVal(float defaultValue) const;
    void set_diameterVal(float value);

protected:
    // Protected because OSG counts references: a unit is destroyed by its last unref, not by
    // delete or by leaving a scope.
    ~VProduce() override;
    std::vector<osg::ref_ptr<osg::Node>> buildProduceNode();
    // Returns null on failure, otherwise a node nobody owns yet, which the caller must take into a
    // ref_ptr.
    osg::Node *buildHole();
    osg::Node *buildSlot();

    VProduceType m_type = VProduceType::empty;
};

// Its rebuild goes straight to buildHole() and neither reads nor updates m_type.
class VELMOR_DESIGN3D_EXPORT VHoldProduce : public VProduce
{
public:
    VHoldProduce();
    VHoldProduce(const VHoldProduce &other);
    VHoldProduce(const VHoldProduce &other, const osg::CopyOp &op);

    osg::Object *cloneType() const override { return new VHoldProduce; }
    osg::Object *clone(const osg::CopyOp &op) const override { return new VHoldProduce(*this, op); }
    bool isSameKindAs(const osg::Object *obj) const override;
    const char *className() const override { return "VHoldProduce"; }
    void accept(osg::NodeVisitor &nv) override;
    bool rebuild() override;

protected:
    ~VHoldProduce() override;
};

// The counterpart for slots: its rebuild uses width, depth and height but no diameter.
class VELMOR_DESIGN3D_EXPORT VSlotProduce : public VProduce
{
public:
    VSlotProduce();
    VSlotProduce(const VSlotProduce &other);
    VSlotProduce(const VSlotProduce &other, const osg::CopyOp &op);

    osg::Object *cloneType() const override { return new VSlotProduce; }
    osg::Object *clone(const osg::CopyOp &op) const override { return new VSlotProduce(*this, op); }
    bool isSameKindAs(const osg::Object *obj) const override;
    const char *className() const override { return "VSlotProduce"; }
    void accept(osg::NodeVisitor &nv) override;
    bool rebuild() override;

protected:
    ~VSlotProduce() override;
};
