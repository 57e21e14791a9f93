#pragma once

#include "model/UnitVisitor.h"
#include "velmor_design3d_export.h"

#include <osg/Geometry>
#include <osg/Vec4f>
#include <osg/observer_ptr>

#include <cstddef>
#include <set>
#include <string>

class Panel;

// Gives every visited panel a line overlay along its outlines and its corner edges, or
// removes the overlays again. The overlays one creator makes share their state set and
// colour: their look changes through the creator, never through one overlay.
class VELMOR_DESIGN3D_EXPORT WireFrameCreater : public UnitVisitor
{
public:
    WireFrameCreater();
    WireFrameCreater(const WireFrameCreater &other);
    WireFrameCreater(WireFrameCreater &&other);
    ~WireFrameCreater() override;

    const char *className() const override { return "WireFrameCreater"; }

    using UnitVisitor::apply;
    void apply(Panel &panel) override;

    virtual void setPloffsetFactor(float factor) { m_ploffsetFactor = factor; }
    virtual void setPloffsetUnit(float units) { m_ploffsetUnit = units; }
    virtual void setLineColor(osg::Vec4f colour) { m_lineColor = colour; }
    virtual void setMinDisplayAngle(double angle) { m_minDisplayAngle = angle; }
    virtual void setLineWidth(float width) { m_lineWidth = width; }
    virtual void setIsDeleteOnly(bool deleteOnly) { m_deleteOnly = deleteOnly; }
    virtual void setWireFrameNodeName(std::string name) { m_nodeName = std::move(name); }

    float getLineWidth() const { return m_lineWidth; }
    float getPloffsetUnit() const { return m_ploffsetUnit; }
    const osg::Vec4f &getLineColor() const { return m_lineColor; }
    double getMinDisplayAngle() const { return m_minDisplayAngle; }
    std::string getWireFrameNodeName() const;
    // The first overlay of this pass that still exists, or null.
    osg::Geometry *getFirstWireFrameNode() const;

    static void ClearWireFrameNode(osg::Group &group, std::string name);
    static std::string GetFrameNodeName() { return "WireFrameNode"; }

protected:
    // Gives the node the overlays' look; a node without a state set of its own shares one.
    void setAttribute(osg::Node &node);

private:
    bool m_deleteOnly = false;
    float m_lineWidth = 1.5f;
    float m_ploffsetFactor = 1.5f;
    float m_ploffsetUnit = 1.0f;
    osg::Vec4f m_lineColor{0, 0, 0, 1};
    double m_minDisplayAngle = 0.17453292519943295;
    // The overlays made; dead ones are dropped as the set grows.
    std::set<osg::observer_ptr<osg::Geometry>> m_made;
    std::size_t m_pruneAt = 1024;
    osg::observer_ptr<osg::Geometry> m_first;
    std::string m_nodeName;
    osg::ref_ptr<osg::StateSet> m_look;
    osg::ref_ptr<osg::Vec4Array> m_colours;
    osg::ref_ptr<osg::Vec3Array> m_normals;

    void fillLook(osg::StateSet &look) const;
    void remember(osg::Geometry *overlay);
};
