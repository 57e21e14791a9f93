#pragma once
// Cuts a notch for a unit into the panels around it and makes the panels that close it.

#include "velmor_design3d_export.h"

#include <osg/BoundingBox>
#include <osg/Polytope>
#include <osg/ref_ptr>

#include <array>
#include <functional>
#include <set>

class BaseUnit;
class Panel;
class ParamData;

namespace braskod {

// Where on the unit the notch sits, seen along the notch's axis.
enum GapLocation : int { L = 0, R = 1, U = 2, D = 3, LU = 4, LD = 5, RU = 6, RD = 7 };
// The axis the notch runs through.
enum GapLocationDir : int { X = 0, Z = 2 };

class IGapCreater;

class VELMOR_DESIGN3D_EXPORT GapCreater
{
public:
    using BoundingBox = osg::BoundingBoxImpl<osg::Vec3f>;
    using PanelCallback = std::function<void(Panel *)>;

    GapCreater();
    virtual ~GapCreater();
    GapCreater(const GapCreater &) = delete;
    GapCreater &operator=(const GapCreater &) = delete;

    void setGap(BaseUnit *unit, float size, GapLocation location, GapLocationDir direction,
                float width, float height, float offset);

    // Cuts the notch into the registered panels. A panel the notch swallows is detached
    // from its parents and leaves the panel set; split-off parts join it.
    void run();

    std::set<osg::ref_ptr<Panel>> createGapPanel(const Panel *templatePanel);
    std::set<osg::ref_ptr<ParamData>> createGapPanelData(const ParamData *templateData);

    const std::set<Panel *> &getPanels() const { return m_panels; }
    void setPanels(std::set<Panel *> panels) { m_panels = std::move(panels); }
    void addPanel(Panel *panel) { m_panels.insert(panel); }

    void setOnModifyPanel(PanelCallback callback) { m_onModifyPanel = std::move(callback); }
    void setOnRemovePanel(PanelCallback callback) { m_onRemovePanel = std::move(callback); }
    void setOnAddGapPanel(PanelCallback callback) { m_onAddGapPanel = std::move(callback); }
    PanelCallback &getOnModifyPanel() { return m_onModifyPanel; }
    PanelCallback &getOnRemovePanel() { return m_onRemovePanel; }
    PanelCallback &getOnAddGapPanel() { return m_onAddGapPanel; }

    void reset() {}

protected:
    BoundingBox getLocateGapBox();
    std::array<bool, 6> getPanelCreateMask(const BoundingBox &gapBox);
    static bool isExtendLocation(unsigned location);
    void getIntersectionGapBox(Panel *panel, const osg::Polytope &polytope, BoundingBox &gapBox,
                               BoundingBox &panelBox);
    void fixGapBoxSize(const BoundingBox &panelBox, BoundingBox &gapBox);
    void extendPanelByLocatitonBox(BoundingBox &gapBox, unsigned location, Panel *panel,
                                   std::set<Panel *> &created);

    IGapCreater *creater() const { return m_creater; }
    const BoundingBox &unitBox() const { return m_unitBox; }
    const BoundingBox &gapBox() const { return m_gapBox; }

private:
    IGapCreater &requireCreater() const;

    BaseUnit *m_unit = nullptr;
    GapLocation m_location = L;
    GapLocationDir m_direction = X;
    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_offset = 0.0f;
    float m_size = 0.0f;
    std::set<Panel *> m_panels;
    BoundingBox m_unitBox;
    BoundingBox m_gapBox;
    IGapCreater *m_creater = nullptr;
    PanelCallback m_onModifyPanel;
    PanelCallback m_onRemovePanel;
    PanelCallback m_onAddGapPanel;
};

} // namespace braskod
