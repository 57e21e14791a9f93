#pragma once

#include "view/PickHandler.h"
#include "velmor_design3d_export.h"

class BaseCupboard;
class Ironware;
class SceneViewer;

// The view's ordinary selection tool: a click selects the cabinet, part or hardware item
// under the mouse by the viewer's select model, Ctrl adds or removes, Alt picks faces,
// a double click clears.
class VELMOR_DESIGN3D_EXPORT PickNodeHandler : public PickHandler
{
public:
    using Intersections = osgUtil::LineSegmentIntersector::Intersections;

    PickNodeHandler();
    PickNodeHandler(const PickNodeHandler &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    bool OnLeftClickUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool OnRightClickUp(osgViewer::View *, const osgGA::GUIEventAdapter &) override { return false; }
    bool OnLeftDoubleClick(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool OnMouseMove(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool OnButtonDown(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool onButtonUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;

    void SelectNode(osg::Node *node, bool add);
    osg::Node *PartIntersecion(Intersections &hits, bool, SceneViewer *);
    Ironware *IronwareIntersecion(Intersections &hits, bool, SceneViewer *);

protected:
    ~PickNodeHandler() override;
    BaseCupboard *pickNode(const Intersections &hits);
    using PickHandler::pickNode;

private:
    bool m_doubleClicked = false;
};
