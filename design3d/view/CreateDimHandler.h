#pragma once

#include "view/PickHandler.h"
#include "view/PointsDisplayNode.h"
#include "velmor_design3d_export.h"

// The free dimension tool: a point follows the mouse over a cabinet's faces, two clicks
// fix two points, and the accept callback makes a free dimension between them.
class VELMOR_DESIGN3D_EXPORT CreateDimHandler : public PickHandler
{
public:
    CreateDimHandler();
    CreateDimHandler(const CreateDimHandler &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    bool OnMouseMove(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool OnLeftClickUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool OnRightClickUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    void reset() override;
    using PickHandler::reset;
    unsigned clearPicks() override;

    osg::Group *getSetupNode() const { return m_setupNode.get(); }
    // The fixed points, in the setup node's coordinates.
    const std::vector<osg::Vec3f> &getPickPoints() const { return m_points; }

protected:
    ~CreateDimHandler() override;
    PointsDisplayNode *createPointsDisplayNode();

    osgUtil::LineSegmentIntersector::Intersection m_current;
    osg::ref_ptr<PointsDisplayNode> m_pointsNode;
    osg::ref_ptr<osg::Group> m_setupNode;
    unsigned m_pickCount = 2;
    bool m_noMovingPoint = true;
};

// Turns the two picked points of a CreateDimHandler into a free dimension of its cabinet,
// along the main axis nearest to the picked direction, rounded to two decimals.
class VELMOR_DESIGN3D_EXPORT CreateDimAcceptCall : public osg::Callback
{
public:
    bool run(osg::Object *object, osg::Object *data) override;
};
