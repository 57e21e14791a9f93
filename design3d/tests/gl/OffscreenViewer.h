#pragma once
// A SceneViewer that draws into an off-screen buffer under Xvfb, its pictures read back
// through a capture callback.

#include "view/HUDAxis.h"
#include "view/SceneViewer.h"

#include <osg/GraphicsContext>
#include <osg/Image>
#include <osgViewer/Viewer>

#include <cstdlib>

namespace velmor::test {

// Camera looking from eye at centre, z up, a 30° view; null when no buffer can be made.
inline osg::ref_ptr<SceneViewer> offscreenViewer(int width, int height, const osg::Vec3d &eye,
                                                 const osg::Vec3d &centre, const osg::Vec4 &background,
                                                 double far, osg::ref_ptr<CaptureCallback> &capture)
{
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
    traits->width = width;
    traits->height = height;
    traits->pbuffer = true;
    traits->doubleBuffer = false;
    traits->alpha = 0;
    traits->readDISPLAY();
    osg::ref_ptr<osg::GraphicsContext> gc = osg::GraphicsContext::createGraphicsContext(traits);
    if (!gc)
        return nullptr;
    osg::ref_ptr<SceneViewer> viewer = new SceneViewer;
    viewer->setThreadingModel(osgViewer::Viewer::SingleThreaded);
    osg::Camera *camera = viewer->getCamera();
    camera->setGraphicsContext(gc);
    camera->setViewport(0, 0, width, height);
    camera->setDrawBuffer(GL_FRONT);
    camera->setReadBuffer(GL_FRONT);
    camera->setClearColor(background);
    camera->setProjectionMatrixAsPerspective(30.0, double(width) / height, 1.0, far);
    camera->setViewMatrixAsLookAt(eye, centre, osg::Vec3d(0, 0, 1));
    viewer->setCameraManipulator(nullptr);
    capture = new CaptureCallback({camera});
    camera->setFinalDrawCallback(capture);
    return viewer;
}

// Pixels of two pictures of one size whose colours differ by more than tolerance (the sum
// over red, green and blue).
inline int differingPixels(const osg::Image &a, const osg::Image &b, int tolerance = 0)
{
    int n = 0;
    for (int y = 0; y < a.t(); ++y)
        for (int x = 0; x < a.s(); ++x) {
            const unsigned char *p = a.data(x, y);
            const unsigned char *q = b.data(x, y);
            n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > tolerance ? 1 : 0;
        }
    return n;
}

} // namespace velmor::test
