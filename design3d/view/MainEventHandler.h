/*
 * Declares the event handler base whose handle() feeds the On... operations. A subclass overrides
 * the operations it needs and must supply reset(), while button tracking and error handling stay
 * in the base. The current event and view are only observed, so their getters can return null and
 * need a check.
 */
#pragma once

#include "velmor_design3d_export.h"

#include <osg/observer_ptr>
#include <osgGA/GUIEventHandler>
#include <osgUtil/LineSegmentIntersector>

namespace osgViewer {
class View;
}
class SceneViewer;

// The base of the view's mouse and keyboard handlers: turns the event stream into one
// named call per button and gesture, tracks drags and the last press, and can be
// switched off. An operation answers true when it consumed the event.
class VELMOR_DESIGN3D_EXPORT mainEventHandler : public osgGA::GUIEventHandler
{
public:
    mainEventHandler();
    mainEventHandler(const mainEventHandler &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    using osgGA::GUIEventHandler::handle;
    bool handle(const osgGA::GUIEventAdapter &event, osgGA::GUIActionAdapter &actionAdapter) override;

    // When a press operation runs, the press point is already set and the drag flag is already
    // false.
    virtual bool OnLeftClickDown(osgViewer::View *view, const osgGA::GUIEventAdapter &event);
    virtual bool OnMiddleClickDown(osgViewer::View *view, const osgGA::GUIEventAdapter &event);
    virtual bool OnRightClickDown(osgViewer::View *view, const osgGA::GUIEventAdapter &event);
    virtual bool OnLeftClickUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event);
    virtual bool OnMiddleClickUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event);
    virtual bool OnRightClickUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event);
    // A double click does not update the press point or the drag flag.
    virtual bool OnLeftDoubleClick(osgViewer::View *view, const osgGA::GUIEventAdapter &event);
    // The drag operations run only while exactly one button is held.
    virtual bool OnLeftDrag(osgViewer::View *view, const osgGA::GUIEventAdapter &event);
    virtual bool OnMiddleDrag(osgViewer::View *view, const osgGA::GUIEventAdapter &event);
    virtual bool OnRightDrag(osgViewer::View *view, const osgGA::GUIEventAdapter &event);
    virtual bool OnMouseMove(osgViewer::View *view, const osgGA::GUIEventAdapter &event);
    virtual bool OnButtonDown(osgViewer::View *view, const osgGA::GUIEventAdapter &event);
    virtual bool onButtonUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event);
    virtual bool OnScrollChange(osgViewer::View *view, const osgGA::GUIEventAdapter &event);
    virtual void setEnable(bool enable) { m_enable = enable; }
    // Subclasses call this body: it switches the handler back on.
    virtual void reset() = 0;

    // Both getters return references to the members, so a kept reference follows later changes.
    const bool &getEnable() const { return m_enable; }
    const bool &getIsDrag() const { return m_isDrag; }
    osgViewer::View *getView() const;
    osgGA::GUIActionAdapter *getGUIActionAdapter() const;
    SceneViewer *getSceneView() const;

    static bool GetIntersect(const osg::Vec3d &start, const osg::Vec3d &end, osg::Node *node,
                             osgUtil::LineSegmentIntersector::Intersection &intersection);
    static bool GetIntersect(const osg::Vec3d &start, const osg::Vec3d &end, osg::Node *node,
                             osgUtil::LineSegmentIntersector::Intersections &intersections);

protected:
    // Protected because OSG's reference counting deletes the object; hold it in a ref_ptr, not on
    // the stack.
    ~mainEventHandler() override;

    // The event being dispatched, or null.
    const osgGA::GUIEventAdapter *getCurrentEvent() const;
    void clearCurrent();

    // True from the first drag event until the release operation has returned or a new press
    // begins.
    bool m_isDrag = false;
    // Position of the last press, in the event's own coordinates; later moves and drags leave it
    // alone.
    float m_pressX = 0;
    float m_pressY = 0;

private:
    // Sets called to false when no operation matched. The return value can't show this, as an
    // operation may answer false too.
    bool dispatch(osgViewer::View *view, const osgGA::GUIEventAdapter &event, bool &called);

    bool m_enable = true;
    // Observers don't keep their targets alive; they read as null once the event or view is
    // deleted.
    osg::observer_ptr<osgGA::GUIEventAdapter> m_event;
    osg::observer_ptr<osgViewer::View> m_view;
};
