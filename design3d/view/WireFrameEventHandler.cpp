/*
 * Turns key releases into a wire frame display of the viewer's scene and back. The flag
 * m_wireFrame is flipped first; the textures and the polygon mode then change on the camera's
 * state set, and the overlays by sending the viewer's WireFrameCreater through the scene. What the
 * keys changed is observed, not owned, so reset can undo it later without an event or a view.
 */
#include "view/WireFrameEventHandler.h"

#include "view/SceneViewer.h"
#include "view/WireFrameCreater.h"

#include <osg/Camera>
#include <osg/StateSet>
#include <osgViewer/View>

#include <utility>

WireFrameEventHandler::WireFrameEventHandler() = default;

WireFrameEventHandler::WireFrameEventHandler(bool turnTexture, bool turnFill)
    : m_turnTexture(turnTexture)
    , m_turnFill(turnFill)
{
}

// Object and Callback are virtual bases, so this class has to construct them itself; left out,
// they would be default-constructed. The copy observes the same polygon mode and state set even
// when op asks for a deep copy.
WireFrameEventHandler::WireFrameEventHandler(const WireFrameEventHandler &other, const osg::CopyOp &op)
    : osg::Object(other, op)
    , osg::Callback(other, op)
    , mainEventHandler(other, op)
    , m_wireFrame(other.m_wireFrame)
    , m_turnTexture(other.m_turnTexture)
    , m_turnFill(other.m_turnFill)
    , m_savedTextureMode(other.m_savedTextureMode)
    , m_polygonMode(other.m_polygonMode)
    , m_turnedLook(other.m_turnedLook)
    , m_wireFrameKey(other.m_wireFrameKey)
    , m_wireFrameFaceKey(other.m_wireFrameFaceKey)
{
}

WireFrameEventHandler::WireFrameEventHandler(WireFrameEventHandler &&other)
    : osg::Object(other, osg::CopyOp::SHALLOW_COPY)
    , osg::Callback(other, osg::CopyOp::SHALLOW_COPY)
    , mainEventHandler(other, osg::CopyOp::SHALLOW_COPY)
    , m_wireFrame(other.m_wireFrame)
    , m_turnTexture(other.m_turnTexture)
    , m_turnFill(other.m_turnFill)
    , m_savedTextureMode(other.m_savedTextureMode)
    , m_polygonMode(std::move(other.m_polygonMode))
    , m_turnedLook(std::move(other.m_turnedLook))
    , m_wireFrameKey(other.m_wireFrameKey)
    , m_wireFrameFaceKey(other.m_wireFrameFaceKey)
{
}

WireFrameEventHandler::~WireFrameEventHandler() = default;

// Needs a viewer with scene data, which onButtonUp has checked. The delete-only flag is set on
// every call, as reset leaves it on in the viewer's creator.
void WireFrameEventHandler::showOverlays()
{
    SceneViewer *viewer = getSceneView();
    WireFrameCreater *creater = viewer->getOrCreateWireFrameCreater();
    creater->setIsDeleteOnly(!m_wireFrame);
    viewer->getSceneData()->accept(*creater);
}

bool WireFrameEventHandler::onButtonUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event)
{
    SceneViewer *viewer = getSceneView();
    if (!viewer || !viewer->getSceneData() || !view)
        return false;
    osg::StateSet *stateSet = view->getCamera()->getOrCreateStateSet();
    const unsigned key = unsigned(event.getKey());
    if (key == m_wireFrameKey) {
        // Flipped before the helpers run, as turnTextrue and showOverlays read the new value. Both
        // keys share the flag: after one key has turned the overlays on, the other turns them off.
        m_wireFrame = !m_wireFrame;
        if (m_turnTexture)
            turnTextrue(stateSet);
        if (m_turnFill)
            turnFillStyle(stateSet, m_wireFrame ? osg::PolygonMode::POINT : osg::PolygonMode::FILL);
        showOverlays();
        return true;
    }
    if (key == m_wireFrameFaceKey) {
        m_wireFrame = !m_wireFrame;
        if (m_savedTextureMode == int(osg::StateAttribute::OFF))
            turnTextrue(stateSet);
        turnFillStyle(stateSet, osg::PolygonMode::FILL);
        showOverlays();
        return false;
    }
    return false;
}

void WireFrameEventHandler::turnTextrue(osg::StateSet *stateSet)
{
    if (!stateSet)
        return;
    m_turnedLook = stateSet;
    // Taken only once, with -1 for not yet taken: a later read could return the OFF written below
    // instead of the mode to come back to. A mode never set reads as INHERIT, and setting that
    // again removes the entry.
    if (m_savedTextureMode == -1)
        m_savedTextureMode = int(stateSet->getTextureMode(0, GL_TEXTURE_2D));
    if (m_wireFrame)
        stateSet->setTextureMode(0, GL_TEXTURE_2D, osg::StateAttribute::OVERRIDE | osg::StateAttribute::OFF);
    else
        stateSet->setTextureMode(0, GL_TEXTURE_2D, osg::StateAttribute::GLModeValue(m_savedTextureMode));
}

void WireFrameEventHandler::turnFillStyle(osg::StateSet *stateSet, osg::PolygonMode::Mode mode)
{
    if (!stateSet)
        return;
    m_turnedLook = stateSet;
    osg::ref_ptr<osg::PolygonMode> polygonMode;
    // The state set keeps the attribute alive; the handler changes it in place on later presses
    // and makes a new one once it is gone.
    if (!m_polygonMode.lock(polygonMode)) {
        polygonMode = new osg::PolygonMode;
        m_polygonMode = polygonMode;
    }
    polygonMode->setMode(osg::PolygonMode::FRONT_AND_BACK, mode);
    stateSet->setAttributeAndModes(polygonMode.get(), osg::StateAttribute::ON);
}

void WireFrameEventHandler::reset()
{
    m_wireFrame = false;
    // Left in point mode without overlays nothing would show: the faces and the textures
    // come back with the normal display. Reached through what the keys changed, as a reset
    // comes outside any event too (a design replaced), when no view is at hand.
    osg::ref_ptr<osg::PolygonMode> polygonMode;
    if (m_polygonMode.lock(polygonMode))
        polygonMode->setMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::FILL);
    osg::ref_ptr<osg::StateSet> turned;
    if (m_savedTextureMode != -1 && m_turnedLook.lock(turned))
        turned->setTextureMode(0, GL_TEXTURE_2D, osg::StateAttribute::GLModeValue(m_savedTextureMode));
    // Faces and textures are back by now, so without a viewer only the removal of the overlays is
    // left out.
    SceneViewer *viewer = getSceneView();
    if (!viewer)
        return;
    WireFrameCreater *creater = viewer->getOrCreateWireFrameCreater();
    creater->setIsDeleteOnly(true);
    if (osg::Node *scene = viewer->getSceneData())
        scene->accept(*creater);
}
