/*
 * Turns each GUI event into a call of one virtual operation and keeps what the operations need to
 * know about it. handle() is the way in: it records the event and the view, lets dispatch() choose
 * the operation, and stops exceptions from reaching the viewer. The press point and the drag flag
 * are updated by dispatch() before the operation runs, so an override can read them at once.
 * GetIntersect stands apart from this state and tests a line against a node.
 */
#include "view/MainEventHandler.h"

#include "view/CameraFunctions.h"
#include "view/SceneViewer.h"

#include <osg/Notify>
#include <osgUtil/IntersectionVisitor>
#include <osgViewer/View>

#include <exception>

using osgGA::GUIEventAdapter;

mainEventHandler::mainEventHandler() = default;

// osg::Object and osg::Callback are virtual bases, so this class has to initialise them itself;
// left out, they would be default-constructed and lose the source's data.
mainEventHandler::mainEventHandler(const mainEventHandler &other, const osg::CopyOp &op)
    : osg::Object(other, op)
    , osg::Callback(other, op)
    , osgGA::GUIEventHandler(other, op)
    , m_isDrag(other.m_isDrag)
    , m_pressX(other.m_pressX)
    , m_pressY(other.m_pressY)
    , m_enable(other.m_enable)
    , m_event(other.m_event)
    , m_view(other.m_view)
{
}

mainEventHandler::~mainEventHandler() = default;

// Leaves the drag flag and the press point as they are.
void mainEventHandler::reset()
{
    setEnable(true);
}

// The default answer is false, so an event that no subclass overrides stays unconsumed.
#define VELMOR_NO_OPERATION(name)                                                                  \
    bool mainEventHandler::name(osgViewer::View *, const GUIEventAdapter &) { return false; }
VELMOR_NO_OPERATION(OnLeftClickDown)
VELMOR_NO_OPERATION(OnMiddleClickDown)
VELMOR_NO_OPERATION(OnRightClickDown)
VELMOR_NO_OPERATION(OnLeftClickUp)
VELMOR_NO_OPERATION(OnMiddleClickUp)
VELMOR_NO_OPERATION(OnRightClickUp)
VELMOR_NO_OPERATION(OnLeftDoubleClick)
VELMOR_NO_OPERATION(OnLeftDrag)
VELMOR_NO_OPERATION(OnMiddleDrag)
VELMOR_NO_OPERATION(OnRightDrag)
VELMOR_NO_OPERATION(OnMouseMove)
VELMOR_NO_OPERATION(OnButtonDown)
VELMOR_NO_OPERATION(onButtonUp)
VELMOR_NO_OPERATION(OnScrollChange)
#undef VELMOR_NO_OPERATION

osgViewer::View *mainEventHandler::getView() const
{
    osg::ref_ptr<osgViewer::View> view;
    m_view.lock(view);
    return view.get();
}

osgGA::GUIActionAdapter *mainEventHandler::getGUIActionAdapter() const
{
    return getView();
}

// Null when the view has been deleted or is another kind of view.
SceneViewer *mainEventHandler::getSceneView() const
{
    return dynamic_cast<SceneViewer *>(getView());
}

const osgGA::GUIEventAdapter *mainEventHandler::getCurrentEvent() const
{
    osg::ref_ptr<osgGA::GUIEventAdapter> event;
    m_event.lock(event);
    return event.get();
}

void mainEventHandler::clearCurrent()
{
    m_event = nullptr;
    m_view = nullptr;
}

bool mainEventHandler::handle(const GUIEventAdapter &event, osgGA::GUIActionAdapter &actionAdapter)
{
    // A disabled handler doesn't track the mouse either: the drag flag and press point keep their
    // last values.
    if (!m_enable)
        return false;
    auto *view = dynamic_cast<osgViewer::View *>(&actionAdapter);
    if (!view)
        return false;
    m_event = const_cast<GUIEventAdapter *>(&event);
    m_view = view;
    try {
        bool called = false;
        const bool result = dispatch(view, event, called);
        // An event that reached an operation stays available through getCurrentEvent and getView
        // after handle() returns, as long as it lives. One that matched nothing, or whose
        // operation threw, is cleared.
        if (!called)
            clearCurrent();
        return result;
    } catch (const std::exception &e) {
        osg::notify(osg::NOTICE) << "事件处理错误:" << e.what() << std::endl;
    } catch (...) {
        osg::notify(osg::NOTICE) << "事件处理未知错误" << std::endl;
    }
    clearCurrent();
    return false;
}

bool mainEventHandler::dispatch(osgViewer::View *view, const GUIEventAdapter &event, bool &called)
{
    // Assumes a match: cases that call an operation return at once, while those that break out
    // reach the end, where the flag is taken back. The release case sets it by itself.
    called = true;
    switch (event.getEventType()) {
    case GUIEventAdapter::PUSH:
        m_pressX = event.getX();
        m_pressY = event.getY();
        m_isDrag = false;
        // The mask holds all buttons now down. Pressing right while left is held gives 1 | 4 = 5,
        // which matches no case, so no operation runs.
        switch (event.getButtonMask()) {
        case GUIEventAdapter::LEFT_MOUSE_BUTTON:
            return OnLeftClickDown(view, event);
        case GUIEventAdapter::MIDDLE_MOUSE_BUTTON:
            return OnMiddleClickDown(view, event);
        case GUIEventAdapter::RIGHT_MOUSE_BUTTON:
            return OnRightClickDown(view, event);
        default:
            break;
        }
        break;
    case GUIEventAdapter::RELEASE: {
        bool result = false;
        // The released button is no longer in the mask, so the event's own button decides.
        switch (event.getButton()) {
        case GUIEventAdapter::LEFT_MOUSE_BUTTON:
            result = OnLeftClickUp(view, event);
            break;
        case GUIEventAdapter::MIDDLE_MOUSE_BUTTON:
            result = OnMiddleClickUp(view, event);
            break;
        case GUIEventAdapter::RIGHT_MOUSE_BUTTON:
            result = OnRightClickUp(view, event);
            break;
        default:
            called = false;
            break;
        }
        // Cleared only after the operation, which can thus still tell a plain click from the end
        // of a drag.
        m_isDrag = false;
        return result;
    }
    case GUIEventAdapter::DOUBLECLICK:
        if (event.getButton() == GUIEventAdapter::LEFT_MOUSE_BUTTON)
            return OnLeftDoubleClick(view, event);
        break;
    case GUIEventAdapter::DRAG:
        // Set before the call and without a minimum distance, so the first drag event already
        // counts.
        m_isDrag = true;
        switch (event.getButtonMask()) {
        case GUIEventAdapter::LEFT_MOUSE_BUTTON:
            return OnLeftDrag(view, event);
        case GUIEventAdapter::MIDDLE_MOUSE_BUTTON:
            return OnMiddleDrag(view, event);
        case GUIEventAdapter::RIGHT_MOUSE_BUTTON:
            return OnRightDrag(view, event);
        default:
            break;
        }
        break;
    case GUIEventAdapter::MOVE:
        return OnMouseMove(view, event);
    case GUIEventAdapter::KEYDOWN:
        return OnButtonDown(view, event);
    case GUIEventAdapter::KEYUP:
        return onButtonUp(view, event);
    case GUIEventAdapter::SCROLL:
        return OnScrollChange(view, event);
    default:
        break;
    }
    called = false;
    return false;
}

// Start and end are in the coordinates of the node's parent, since transforms above the node are
// not applied. The hit returned is the one nearest to start; on false the output keeps its old
// value.
bool mainEventHandler::GetIntersect(const osg::Vec3d &start, const osg::Vec3d &end, osg::Node *node,
                                    osgUtil::LineSegmentIntersector::Intersection &intersection)
{
    if (!node)
        return false;
    osg::ref_ptr<osgUtil::LineSegmentIntersector> picker = new osgUtil::LineSegmentIntersector(start, end);
    osgUtil::IntersectionVisitor visitor(picker.get());
    visitor.setTraversalMask(~0u);
    node->accept(visitor);
    if (!picker->containsIntersections())
        return false;
    intersection = picker->getFirstIntersection();
    return true;
}

bool mainEventHandler::GetIntersect(const osg::Vec3d &start, const osg::Vec3d &end, osg::Node *node,
                                    osgUtil::LineSegmentIntersector::Intersections &intersections)
{
    return osgUtilEx::intersectToNode(start, end, node, intersections);
}
