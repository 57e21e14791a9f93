#pragma once

#include "ICollecter.h"
#include "velmor_design3d_export.h"

#include <osg/Vec3f>

#include <list>
#include <map>
#include <set>

class Panel;
class UProduceNode;

namespace braskod {

// One U slot on one panel: its two ends in panel coordinates and its bores.
struct VELMOR_DESIGN3D_EXPORT USlotInfo
{
    osg::Vec3f middlePoint;
    osg::Vec3f headPoint;
    float dimWide = 0;
    float depthWide = 0;
    float dimNarrow = 0;
    float depthNarrow = 0;
    osg::Vec3f dir; // into the panel
};

// The hole collector for U slots: the narrow bore's axis decides which panel it enters.
class VELMOR_DESIGN3D_EXPORT USlotCollecter : public ICollecter
{
public:
    using PanelSet = std::set<const Panel *>;
    using HoldSet = std::set<const UProduceNode *>;
    using PanelHoldInfoMap = std::map<const Panel *, std::list<USlotInfo>>;

    USlotCollecter();
    explicit USlotCollecter(PanelSet panels);

    void setPanels(PanelSet panels) { m_panels = std::move(panels); }
    void addPanels(const PanelSet &panels) { m_panels.insert(panels.begin(), panels.end()); }
    void addPanels(const Panel *panel) { m_panels.insert(panel); }
    const PanelSet &getPanels() const { return m_panels; }
    virtual void setHolds(HoldSet holds) { m_holds = std::move(holds); }
    const HoldSet &getHolds() const { return m_holds; }
    void setMinHoldDepth(double depth) { m_minHoldDepth = depth; }
    double getMinHoldDepth() const { return m_minHoldDepth; }

    // Adds to the result, as the hole collector does.
    void run() override;
    void clear() override;
    const PanelHoldInfoMap &getPanelHoldInfoMap() const { return m_panelHoldInfoMap; }

private:
    PanelSet m_panels;
    HoldSet m_holds;
    PanelHoldInfoMap m_panelHoldInfoMap;
    double m_minHoldDepth = 0.4;
};

} // namespace braskod
