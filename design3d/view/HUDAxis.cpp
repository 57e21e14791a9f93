/*
 * Draws an axes model over the finished scene, turned like the main camera, and separately copies
 * the rendered pixels of chosen cameras into images. The axes camera inherits no matrices: it
 * derives its projection and view from the main camera while being traversed, and for the cull
 * already on entry. The capture runs as a draw callback and looks up the image by the camera being
 * drawn.
 */
#include "HUDAxis.h"

#include <osg/GL>
#include <osg/GraphicsContext>
#include <osg/PolygonMode>
#include <osgDB/FileUtils>
#include <osgDB/ReadFile>

#include <QCoreApplication>
#include <QFileInfo>

namespace {
const char *const kAxesRelative = "data/model/axes.IVE";
}

std::string HUDAxis::axesModelFile()
{
    // The working folder wins. Without an application object the program's folder cannot be asked
    // for, so the relative path is returned even if nothing is there; the constructor therefore
    // checks the file again.
    if (QFileInfo::exists(QString::fromLatin1(kAxesRelative)) || !QCoreApplication::instance())
        return kAxesRelative;
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kAxesRelative);
    return QFileInfo::exists(beside) ? beside.toStdString() : std::string(kAxesRelative);
}

HUDAxis::HUDAxis() = default;

HUDAxis::HUDAxis(osg::Camera *mainCamera) : m_mainCamera(mainCamera)
{
    setRenderOrder(osg::Camera::POST_RENDER, 0);
    // Clearing depth alone keeps the scene's colours while letting the axes draw in front of it.
    setClearMask(GL_DEPTH_BUFFER_BIT);
    setAllowEventFocus(false);
    setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    // The reader's scaling suffix loads the model at 0.7 of its size.
    const std::string file = axesModelFile();
    if (osgDB::fileExists(file)) {
        if (osg::ref_ptr<osg::Node> axes = osgDB::readRefNodeFile(file + ".(0.7).scale"))
            addChild(axes);
    }
    osg::ref_ptr<osg::PolygonMode> fill = new osg::PolygonMode(osg::PolygonMode::FRONT, osg::PolygonMode::FILL);
    // PROTECTED keeps an overriding polygon mode further up, such as wireframe, from reaching the
    // axes.
    getOrCreateStateSet()->setAttribute(fill, osg::StateAttribute::PROTECTED);
}

HUDAxis::HUDAxis(const HUDAxis &other, const osg::CopyOp &op)
    : osg::Camera(other, op), m_mainCamera(other.m_mainCamera)
{
}

HUDAxis::~HUDAxis() = default;

void HUDAxis::traverse(osg::NodeVisitor &nv)
{
    follow(nv);
    osg::Group::traverse(nv);
}

void HUDAxis::follow(const osg::NodeVisitor &nv)
{
    osg::ref_ptr<osg::Camera> main;
    // Once the main camera is gone, the last matrices simply stay.
    if (m_mainCamera.lock(main)) {
        double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
        if (!main->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar) || !(aspect > 0)) {
            // Not a perspective projection: the window's own proportions.
            const osg::Viewport *vp = main->getViewport();
            aspect = (vp && vp->height() > 0) ? vp->width() / vp->height() : 1.0;
        }
        setProjectionMatrixAsOrtho(-10.0 * aspect, 10.0 * aspect, -10.5, 10.0, 2.0, -2.0);
        if (nv.getVisitorType() == osg::NodeVisitor::CULL_VISITOR) {
            osg::Matrixd view = main->getViewMatrix();
            // The main camera's position is dropped and its rotation kept. Scaling x by the aspect
            // holds the axes at the same share of the width: at aspect 2 the view spans -20 to 20
            // and the origin lands at 17, at aspect 1 it spans -10 to 10 and lands at 8.5.
            view.setTrans(8.5 * aspect, -8.5, -8.0);
            setViewMatrix(view);
        }
    }
}

CaptureCallback::CaptureCallback(const std::set<osg::Camera *> &cameras)
{
    for (osg::Camera *camera : cameras)
        m_images[camera] = new osg::Image;
}

// The copy shares the image objects, so both callbacks write into the same ones.
CaptureCallback::CaptureCallback(const CaptureCallback &other)
    : osg::Object(other, osg::CopyOp::SHALLOW_COPY),
      osg::Camera::DrawCallback(other, osg::CopyOp::SHALLOW_COPY), m_images(other.m_images)
{
}

void CaptureCallback::addCammera(osg::Camera *camera)
{
    // A camera already listed gets a new, empty image; holders of the former one keep its old
    // pixels.
    m_images[camera] = new osg::Image;
}

void CaptureCallback::operator()(osg::RenderInfo &renderInfo) const
{
    osg::Camera *camera = renderInfo.getCurrentCamera();
    const auto it = camera ? m_images.find(camera) : m_images.end();
    if (it != m_images.end() && it->second) {
        osg::GraphicsContext *gc = renderInfo.getState() ? renderInfo.getState()->getGraphicsContext() : nullptr;
        const osg::GraphicsContext::Traits *traits = gc ? gc->getTraits() : nullptr;
        const osg::Viewport *vp = camera->getViewport();
        if (traits && vp) {
            glReadBuffer(traits->doubleBuffer ? GL_BACK : GL_FRONT);
            const GLenum format = traits->alpha ? GL_RGBA : GL_RGB;
            // Packing 1 leaves no padding between rows: 101 RGB pixels take 303 bytes, not 304.
            it->second->readPixels(0, 0, int(vp->width()), int(vp->height()), format, GL_UNSIGNED_BYTE, 1);
        }
    }
    osg::Camera::DrawCallback::operator()(renderInfo);
}
