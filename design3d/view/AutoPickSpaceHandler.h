#pragma once

#include "view/MainEventHandler.h"
#include "velmor_design3d_export.h"

#include <osg/BoundingBox>
#include <osg/Vec3d>
#include <osg/Vec3f>
#include <osg/observer_ptr>

#include <vector>

class Cupboard;

// A double click into a cabinet marks the empty space around the clicked point as the
// viewer's inner frame, found by rays from a seed point along the six axes; a later
// click outside the frame or Escape removes it. The box is in the cabinet's coordinates.
class VELMOR_DESIGN3D_EXPORT AutoPickSpaceHandler : public mainEventHandler
{
public:
    // AUTO_SPACE searches from the click; any other mode reuses the last seed and cabinet.
    enum ModeType { KEEP_SPACE = 0, AUTO_SPACE = 1 };

    AutoPickSpaceHandler();
    AutoPickSpaceHandler(const AutoPickSpaceHandler &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    bool OnLeftClickUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool OnLeftDoubleClick(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool onButtonUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    void reset() override;
    virtual void setModeType(ModeType mode) { m_mode = mode; }

    ModeType getModeType() const { return m_mode; }

    // Finds the cabinet under the last double click, the seed in front of the hit and
    // the cabinet's bounds; false without an event, a view, a hit or a cabinet.
    bool initIntersection();
    // The corners of the units met by rays from the seed along each direction, in the
    // cabinet's coordinates.
    std::vector<osg::Vec3f> getAutoRangePoints();
    // The box reaching from the seed to the nearest point ahead in each direction; the
    // cabinet's corners stand in where no point lies ahead. May be invalid.
    osg::BoundingBox getInnerBox(const std::vector<osg::Vec3f> &points) const;

protected:
    ~AutoPickSpaceHandler() override;

    // Observed, not owned: a cabinet deleted between two searches is forgotten.
    osg::observer_ptr<Cupboard> m_cabinet;
    ModeType m_mode = AUTO_SPACE;
    osg::Vec3f m_seed;
    std::vector<osg::Vec3d> m_directions;
    double m_rayLength = 2440.0;
    double m_clickX = 0;
    double m_clickY = 0;
    osg::BoundingBox m_cabinetBounds;
};
