/*
 * Switches a viewer between a running pick and its normal state. init() finds or adds the handlers
 * concerned and turns the node and space pickers off; run() resets and disables its caller, then
 * turns those two on again. The handlers are held through observer pointers, so one that has been
 * deleted meanwhile is simply skipped.
 */
#include "view/DefualtCanelCall.h"

#include "view/AutoPickSpaceHandler.h"
#include "view/MouseTrackTextHandler.h"
#include "view/PickHandler.h"
#include "view/PickNodeHandler.h"
#include "view/SceneViewer.h"

#include <typeinfo>

namespace {

// The view's first handler of exactly this class, added when there is none.
template <class Handler>
Handler *standardHandler(SceneViewer &viewer)
{
    // The exact class is compared because a dynamic_cast to PickHandler would also accept a
    // derived handler such as CustomPickSpaceHandler.
    for (const osg::ref_ptr<osgGA::EventHandler> &handler : viewer.getEventHandlers())
        if (handler && typeid(*handler) == typeid(Handler))
            return static_cast<Handler *>(handler.get());
    osg::ref_ptr<Handler> added = new Handler;
    viewer.addEventHandler(added.get());
    return added.get();
}

template <class Handler>
void enableObserved(const osg::observer_ptr<Handler> &observed, bool enable)
{
    osg::ref_ptr<Handler> handler;
    // The lock keeps the handler alive during the call.
    if (observed.lock(handler))
        handler->setEnable(enable);
}

} // namespace

DefualtCanelCall::DefualtCanelCall() = default;

DefualtCanelCall::DefualtCanelCall(SceneViewer *viewer)
{
    m_resetCaller = true;
    init(viewer);
}

DefualtCanelCall::DefualtCanelCall(const DefualtCanelCall &other, const osg::CopyOp &op)
    : osg::Object(other, op)
    , osg::Callback(other, op)
    , m_trackText(other.m_trackText)
    , m_picker(other.m_picker)
    , m_nodePicker(other.m_nodePicker)
    , m_spacePicker(other.m_spacePicker)
    , m_resetCaller(other.m_resetCaller)
{
}

DefualtCanelCall::~DefualtCanelCall() = default;

void DefualtCanelCall::init(SceneViewer *viewer)
{
    if (!viewer)
        return;
    m_trackText = standardHandler<MouseTrackTextHandler>(*viewer);
    m_picker = standardHandler<PickHandler>(*viewer);
    m_nodePicker = standardHandler<PickNodeHandler>(*viewer);
    m_spacePicker = standardHandler<AutoPickSpaceHandler>(*viewer);
    enableObserved(m_nodePicker, false);
    enableObserved(m_spacePicker, false);
}

bool DefualtCanelCall::run(osg::Object *object, osg::Object *data)
{
    if (auto *caller = dynamic_cast<mainEventHandler *>(object)) {
        // The reset comes before the disabling because it may switch the handler on, as
        // CustomPickSpaceHandler::reset() does.
        if (m_resetCaller)
            caller->reset();
        caller->setEnable(false);
    }
    enableObserved(m_trackText, false);
    enableObserved(m_picker, false);
    // Enabled last, so a caller that is itself one of these two pickers ends up switched on.
    enableObserved(m_spacePicker, true);
    enableObserved(m_nodePicker, true);
    return traverse(object, data);
}
