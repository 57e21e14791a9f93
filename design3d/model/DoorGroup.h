#pragma once

#include "BaseCupboard.h"
#include "ModelEnums.h"

class Panel;

// Typed accessors of one door property kept in the unit's data.
#define VELMOR_DOOR_PROPERTY(key, valueType)                                                     \
    valueType get_##key(const valueType &defaultValue) const;                                    \
    void set_##key(valueType value);

// One cabinet door: a slab or a frame of four members around a core, with its hinges and
// handle added by the generators the host calls.
class VELMOR_DESIGN3D_EXPORT DoorGroup : public BaseCupboard
{
public:
    enum DoorType { Slab = 0, Frame = 1, SlabAlike = 2 };
    enum DoorStyle { Inset = 0, FullOverlay = 1, HalfOverlay = 2 };
    enum DoorOpenMode { HingeLeft = 0, HingeRight = 1, HingeBottom = 2, HingeTop = 3 };

    DoorGroup();
    DoorGroup(const DoorGroup &other);
    DoorGroup(const DoorGroup &other, const osg::CopyOp &op);

    osg::Object *cloneType() const override { return new DoorGroup; }
    osg::Object *clone(const osg::CopyOp &op) const override { return new DoorGroup(*this, op); }
    bool isSameKindAs(const osg::Object *obj) const override;
    const char *className() const override { return "DoorGroup"; }
    void accept(osg::NodeVisitor &nv) override;
    bool rebuild() override;

    VELMOR_DOOR_PROPERTY(veneer, std::string)
    VELMOR_DOOR_PROPERTY(baseMaterial, std::string)
    VELMOR_DOOR_PROPERTY(slotDepth, std::string)
    VELMOR_DOOR_PROPERTY(doorType, int)
    VELMOR_DOOR_PROPERTY(doorStyle, int)
    VELMOR_DOOR_PROPERTY(openMode, int)
    VELMOR_DOOR_PROPERTY(stype, int)
    VELMOR_DOOR_PROPERTY(widthL, float)
    VELMOR_DOOR_PROPERTY(widthR, float)
    VELMOR_DOOR_PROPERTY(widthT, float)
    VELMOR_DOOR_PROPERTY(widthB, float)
    VELMOR_DOOR_PROPERTY(innerThick, float)
    float get_slotDepthVal(float defaultValue) const;
    void set_slotDepthVal(float value);

    DoorType getDoorType() const { return static_cast<DoorType>(get_doorType(0)); }
    DoorStyle getDoorStyle() const { return static_cast<DoorStyle>(get_doorStyle(0)); }
    DoorOpenMode getOpenMode() const { return static_cast<DoorOpenMode>(get_openMode(0)); }

    static void creatDoorGroup(DoorGroup *group);
    // Creates, builds and adds one door panel; the group owns it.
    static Panel *createPanel(DoorGroup *group, const osg::Vec3f &pos, float width, float height,
                              float thick, std::string name, std::string textureDir);
    static void LoadHinge(DoorGroup *group);
    static void LoadDoorHandle(DoorGroup *group);
    // Adds one hardware description to the parent and builds it; null when not built (the
    // description then waits among the parent's child descriptions).
    static BaseUnit *createIronware(BaseUnit *parent, const IronwareType &type,
                                    const osg::Vec3f &pos, const osg::Quat &attitude,
                                    bool upward);

protected:
    ~DoorGroup() override;
};

#undef VELMOR_DOOR_PROPERTY
