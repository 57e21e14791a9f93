#pragma once

#include "view/IRebuild.h"
#include "velmor_design3d_export.h"

#include <osg/AutoTransform>
#include <osg/BoundingBox>
#include <osg/Geometry>
#include <osg/PositionAttitudeTransform>
#include <osg/observer_ptr>
#include <osgText/TextBase>

#include <array>
#include <string>

namespace dimension {

enum DirMode : int { DirX = 0, DirY = 1, DirZ = 2 };
enum DisplayMode : int { Hovered = 0, NormalAfterHover = 1, Normal = 2, Edited = 3 };

// Measures and shows the clear gap between two nodes of a design: a bracket line across
// the gap, a screen-facing value text and an invisible pick panel behind the text.
class VELMOR_DESIGN3D_EXPORT DimensionUnit : public osg::PositionAttitudeTransform, public IRebuild
{
public:
    DimensionUnit();
    DimensionUnit(const DimensionUnit &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    const char *className() const override { return "DimensionUnit"; }

    virtual void drag(osg::Vec3f offset);
    virtual float getValue() const { return m_value; }
    virtual void setTwoNode(osg::Node *first, osg::Node *second);
    virtual std::string valueToDisplayString(float value) const;
    virtual std::string getDisplayStr() { return m_displayStr; }
    virtual void setDisplayStr(const std::string &text);
    using osg::PositionAttitudeTransform::setPosition;
    virtual void setPosition(const osg::Vec3f &position);
    virtual void setDisplayMode(DisplayMode mode) { m_displayMode = mode; }
    virtual void setIsFixed(bool fixed) { m_isFixed = fixed; }
    virtual void setShowOffset(osg::Vec3f offset);
    virtual void setCheckBox(osg::BoundingBox box) { m_checkBox = box; }
    virtual void setDirColor(osg::Vec4f colour) { setDirColor(colour, m_dirMode); }
    virtual void setDirColor(osg::Vec4f colour, DirMode mode);

    void rebuild() override;

    osg::Node *getNode1() const { return m_node1.get(); }
    osg::Node *getNode2() const { return m_node2.get(); }
    DisplayMode getDisplayMode() const { return m_displayMode; }
    DirMode getDirMode() const { return m_dirMode; }
    bool getIsFixed() const { return m_isFixed; }
    osg::Vec3f getShowboxOffset() const { return m_showOffset; }
    osg::Vec3f getDir() const { return m_dir; }
    osg::BoundingBox getOverlapeBox() const { return m_overlapBox; }
    osg::BoundingBox getCheckBox() const { return m_checkBox; }
    osgText::TextBase *getTextNode() const { return m_textNode.get(); }
    osg::Vec4f getDirColor() const { return getDirColor(m_dirMode); }
    osg::Vec4f getDirColor(DirMode mode) const;

    // Kept as the user value "IsDrag", not as a member.
    void setIsDrag(bool drag);
    bool getIsDrag() const;

    // Both nodes alive, parented, and the second a direct child of one of the first's parents.
    bool good() const;

    // Whether the boxes are separated along exactly one axis and face each other; dir
    // and overlap (the gap between them) are written only on success.
    static bool CheckBoxOverLap(const osg::BoundingBox &b1, const osg::BoundingBox &b2, osg::Vec3f &dir,
                                osg::BoundingBox &overlap);
    // The axis along which a dimension of the direction is shifted.
    static osg::Vec3f CreateMoveDir(const osg::Vec3f &dir);
    std::array<osg::Vec3f, 2> getLinePointByBox(const osg::BoundingBox &box) const;

protected:
    ~DimensionUnit() override = default;

    void computeDirMode();
    osg::ref_ptr<osg::Geometry> createLine(const osg::Vec3f &p1, const osg::Vec3f &p2);
    osg::ref_ptr<osgText::TextBase> createTextNode(const osg::Vec3f &position);
    osg::ref_ptr<osg::AutoTransform> createPanelByText(osgText::TextBase *text);

    float m_value = 0;
    int m_textSize = 80;
    int m_textMargin = 5;
    bool m_isFixed = false;
    osg::Vec3f m_showOffset;
    osg::Vec4f m_dirColors[3];
    DirMode m_dirMode = DirX;
    DisplayMode m_displayMode = Normal;
    osg::observer_ptr<osg::Node> m_node1;
    osg::observer_ptr<osg::Node> m_node2;
    osg::Vec3f m_dir;
    osg::BoundingBox m_overlapBox;
    osg::BoundingBox m_checkBox;
    osg::ref_ptr<osgText::TextBase> m_textNode;
    osg::ref_ptr<osg::Geometry> m_line;
    osg::ref_ptr<osg::AutoTransform> m_textPanel;
    std::string m_displayStr;
};

} // namespace dimension
