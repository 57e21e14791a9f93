#pragma once

#include "ICollecter.h"
#include "velmor_design3d_export.h"

#include <osg/Matrixd>
#include <osg/Vec3f>

#include <list>
#include <map>
#include <set>
#include <vector>

namespace osg {
class Drawable;
}
namespace osgUtil {
class PolytopeCutIntersector;
}
class Panel;
class SlotProduceNode;

namespace braskod {

// One straight cut on a panel, in panel coordinates: the centre line on the face it is
// cut from, its width and its depth along dir (into the panel).
struct VELMOR_DESIGN3D_EXPORT SlotInfo
{
    osg::Vec3f sPos;
    osg::Vec3f ePos;
    float width = 0;
    float depth = 0;
    osg::Vec3f dir;
};

// Finds the grooves and rebates (box-shaped cuts) that cut each panel.
class VELMOR_DESIGN3D_EXPORT SlotCollecter : public ICollecter
{
public:
    using PanelSet = std::set<const Panel *>;
    using SlotSet = std::set<const SlotProduceNode *>;
    using PanelSlotInfoMap = std::map<const Panel *, std::list<SlotInfo>>;

    SlotCollecter();

    virtual void setPanels(PanelSet panels) { m_panels = std::move(panels); }
    const PanelSet &getPanels() const { return m_panels; }
    virtual void setPanelsCreateSlot(PanelSet panels) { m_panelsCreateSlot = std::move(panels); }
    const PanelSet &getPanelsCreateSlot() const { return m_panelsCreateSlot; }
    virtual void setSlotNodes(SlotSet nodes) { m_slotNodes = std::move(nodes); }
    const SlotSet &getSlotNodes() const { return m_slotNodes; }
    void setMinSlotLen(float length) { m_minSlotLen = length; }
    float getMinSlotLen() const { return m_minSlotLen; }

    // Starts afresh each time.
    void run() override;
    // Empties the slot nodes, the panels and the result; the create-slot panels stay.
    void clear() override;
    const PanelSlotInfoMap &getPanelSlotInfoMap() const { return m_panelSlotInfoMap; }

    // One slot on one panel; true when `info` was filled.
    bool createSlotInfo(SlotInfo &info, const Panel *panel, const osg::Matrixd &panelWorld,
                        osgUtil::PolytopeCutIntersector *intersector, const osg::Matrixd &nodeInverseWorld);

    static osgUtil::PolytopeCutIntersector *CreateIntersetor(const Panel *panel);
    static std::vector<const osg::Drawable *> GetInterctFaces(const Panel *panel, const osg::Vec3f &a,
                                                              const osg::Vec3f &b);
    static const osg::Drawable *GetInterctFace(const Panel *panel, const osg::Vec3f &a, const osg::Vec3f &b);
    static osg::Vec3f GetInterctFaceDir(const Panel *panel, const osg::Vec3f &v, const std::vector<osg::Vec3f> &points);
    static bool GetPointsStartEnd(const osg::Vec3f &n, const osg::Vec3f &p, const std::vector<osg::Vec3f> &points,
                                  osg::Vec3f &start, osg::Vec3f &end);
    static osg::Vec3f GetCenterPoint(const std::vector<osg::Vec3f> &points);

private:
    float m_minSlotLen = 1.5f;
    PanelSet m_panelsCreateSlot;
    PanelSet m_panels;
    SlotSet m_slotNodes;
    PanelSlotInfoMap m_panelSlotInfoMap;
};

} // namespace braskod
