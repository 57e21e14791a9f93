#pragma once

#include "ICollecter.h"
#include "velmor_design3d_export.h"

#include <osg/Array>
#include <osg/Matrixd>
#include <osg/Vec3d>
#include <osg/Vec3f>

#include <list>
#include <map>
#include <set>
#include <vector>

namespace osg {
class Node;
}
namespace osgUtil {
class LineSegmentIntersector;
}
class Panel;
class HoldProduceNode;

namespace braskod {

// One hole as it enters one panel, in panel coordinates.
struct VELMOR_DESIGN3D_EXPORT HoleInfo
{
    osg::Vec3f pos;
    osg::Vec3f dir; // into the panel
    float diameter = 0;
    float depth = 0;
    const HoldProduceNode *hold = nullptr;
};

// Shoots every hole's axis through every panel's faces: where it enters, which way, and
// how deep it goes into that panel.
class VELMOR_DESIGN3D_EXPORT HoldCollecter : public ICollecter
{
public:
    using PanelSet = std::set<const Panel *>;
    using HoldSet = std::set<const HoldProduceNode *>;
    using PanelHoldInfoMap = std::map<const Panel *, std::list<HoleInfo>>;

    HoldCollecter();
    explicit HoldCollecter(PanelSet panels);

    void setPanels(PanelSet panels) { m_panels = std::move(panels); }
    void addPanels(const PanelSet &panels) { m_panels.insert(panels.begin(), panels.end()); }
    void addPanels(const Panel *panel) { m_panels.insert(panel); }
    const PanelSet &getPanels() const { return m_panels; }
    virtual void setHolds(HoldSet holds) { m_holds = std::move(holds); }
    const HoldSet &getHolds() const { return m_holds; }
    void setMinHoldDepth(double depth) { m_minHoldDepth = depth; }
    double getMinHoldDepth() const { return m_minHoldDepth; }

    // Adds to the result: a second run without clear() lists every hole again. A panel or
    // hole outside every root (no world matrix) throws std::out_of_range.
    void run() override;
    // Empties the panels and the result; the holes stay.
    void clear() override;
    const PanelHoldInfoMap &getPanelHoldInfoMap() const { return m_panelHoldInfoMap; }

    // The points where the segment (the node's frame) meets the panel's faces along their
    // normals, in panel coordinates, with each face's normal; dir is the axis there.
    static void LineHitPanel(osgUtil::LineSegmentIntersector *intersector, const osg::Matrixd &panelWorld,
                             const osg::Matrixd &nodeInverseWorld, const Panel *panel,
                             std::vector<osg::Vec3d> &hits, std::vector<osg::Vec3d> &normals, osg::Vec3d &dir);
    static void ExtandLine(osgUtil::LineSegmentIntersector *intersector, float d);
    // Element i of a Vec3Array or Vec3dArray; (0,0,0) for an empty one or another kind.
    static osg::Vec3f GetPoint(const osg::Array *array, unsigned i);
    static std::vector<HoldProduceNode *> GetHoldProduceNodes(osg::Node *node);

private:
    PanelSet m_panels;
    HoldSet m_holds;
    PanelHoldInfoMap m_panelHoldInfoMap;
    double m_minHoldDepth = 0.4;
};

} // namespace braskod
