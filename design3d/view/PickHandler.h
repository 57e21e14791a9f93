#pragma once

#include "view/MainEventHandler.h"
#include "velmor_design3d_export.h"

#include <osg/Callback>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgUtil/LineSegmentIntersector>

#include <map>
#include <string>
#include <vector>

namespace osgText {
class TextBase;
}

// The interactive picker: the panel face under the mouse shows a translucent yellow
// copy; a click picks that face or its node, a second click unpicks it. The caller hears
// of each step through four callback chains and ends the picking by a key, a right click
// or a number of picks.
class VELMOR_DESIGN3D_EXPORT PickHandler : public mainEventHandler
{
public:
    enum PickType { POINT = 1, FACE = 2, NODE = 4 };

    PickHandler();
    PickHandler(unsigned count, PickType type, osg::Callback *accept, osg::Callback *cancel);
    PickHandler(const PickHandler &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    using mainEventHandler::handle;
    bool handle(const osgGA::GUIEventAdapter &event, osgGA::GUIActionAdapter &actionAdapter) override;

    virtual unsigned clearPicks();
    virtual void setOrAddAcceptCallBack(osg::Callback *callback);
    virtual void setOrAddCancelCallBack(osg::Callback *callback);
    virtual void setOrAddPickCallBack(osg::Callback *callback);
    virtual void setOrAddUnPickCallBack(osg::Callback *callback);
    virtual void setPickCount(unsigned count, PickType type);
    virtual void setPickType(int type) { m_pickType = type; }
    virtual void reset(unsigned count, PickType type);

    void reset() override;
    void setEnable(bool enable) override;
    bool OnLeftClickUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool OnRightClickUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool OnMouseMove(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool OnButtonDown(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;

    unsigned getPickCount(PickType type) const;
    int getPickType() const { return m_pickType; }
    osg::Callback *getAcceptCallBack() const { return m_accept.get(); }
    osg::Callback *getCancelCallBack() const { return m_cancel.get(); }
    osg::Callback *getPickCallBack() const { return m_pick.get(); }
    osg::Callback *getUnPickCallBack() const { return m_unpick.get(); }
    const std::vector<osg::ref_ptr<osg::Geometry>> &getPickfaces() const { return m_faces; }
    const std::vector<osg::ref_ptr<osg::Node>> &getPickNodes() const { return m_nodes; }
    const std::vector<osg::Vec3f> &getPickPoints() const { return m_points; }

    bool isSelectedFace(osg::Geometry *face) const;
    void call(osg::Callback *callback);
    unsigned clearCallBack();
    unsigned clear();
    void pickPoint() {}
    void pickFace();
    void pickNode();
    void setDisplayText(std::string) {}
    void setDisplayText(osgText::TextBase *) {}

    // The nearest hit under the window point whose path holds no "hide_" node.
    static bool GetFristIntersection(osgViewer::View *view, float x, float y,
                                     osgUtil::LineSegmentIntersector::Intersection &intersection);

protected:
    ~PickHandler() override;

    virtual osg::Geometry *getIntersectionFace(float x, float y);
    void clearCurFace();
    // The hover copy leaves the handler's hands but stays in the scene until the next
    // hover or clearPicks.
    void releaseHover(bool keepInScene);
    bool runPick(osg::Node *data);
    void run(osg::Callback *callback, osg::Object *data);

    int m_pickType = FACE;
    osg::ref_ptr<osg::Callback> m_accept;
    osg::ref_ptr<osg::Callback> m_cancel;
    osg::ref_ptr<osg::Callback> m_pick;
    osg::ref_ptr<osg::Callback> m_unpick;
    osg::ref_ptr<osg::Geometry> m_hover;
    osg::observer_ptr<osg::MatrixTransform> m_faceTransform;
    std::vector<osg::ref_ptr<osg::Geometry>> m_faces;
    std::vector<osg::ref_ptr<osg::Node>> m_nodes;
    std::vector<osg::Vec3f> m_points;
    std::map<int, unsigned> m_counts;

private:
    std::vector<osg::ref_ptr<osg::Geometry>> m_leftCopies;
};
