#pragma once
// What the view widget's GL tests share: the small cabinet in a known front view, world
// points projected to OSG's window points and to Qt's pixels, colour comparisons.

#include "DesignFiles.h"
#include "SceneViewWidget.h"

#include "design3d/tests/CabinetFixture.h"

#include "model/Cupboard.h"
#include "view/MainEventHandler.h"
#include "view/SceneViewer.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QVector>

#include <cmath>
#include <cstdlib>

namespace viewtest {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Straight at the cabinet's front, +Z up, the whole cabinet in the picture.
inline void frontView(SceneViewer &viewer, int width = kWidth, int height = kHeight)
{
    viewer.getCamera()->setViewMatrixAsLookAt({300, -2600, 360}, {300, 0, 360}, {0, 0, 1});
    viewer.getCamera()->setProjectionMatrixAsPerspective(30.0, double(width) / height, 10.0, 10000.0);
}

// A world point as OSG's window coordinates (origin lower left).
inline osg::Vec3d project(SceneViewer &viewer, const osg::Vec3d &world)
{
    osg::Camera *camera = viewer.getCamera();
    const osg::Matrixd m = camera->getViewMatrix() * camera->getProjectionMatrix()
                         * camera->getViewport()->computeWindowMatrix();
    return world * m;
}

// The same point as a Qt pixel of the widget (origin upper left).
inline QPoint pixelOf(SceneViewer &viewer, const osg::Vec3d &world, int height)
{
    const osg::Vec3d w = project(viewer, world);
    return QPoint(int(std::floor(w.x())), height - 1 - int(std::floor(w.y())));
}

inline bool nearColour(QRgb a, QRgb b, int tolerance = 12)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The translucent yellow of a face highlight or the yellow of an outline.
inline bool yellowish(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) > 150 && qBlue(c) + 60 < qRed(c);
}

inline QRgb clearColour(SceneViewer &viewer)
{
    const osg::Vec4 c = viewer.getCamera()->getClearColor();
    return qRgb(int(std::lround(c.r() * 255)), int(std::lround(c.g() * 255)), int(std::lround(c.b() * 255)));
}

// A room of `cabinets` large cabinets side by side, saved at `path` as the host saves it.
inline bool saveLargeRoom(int cabinets, const QString &path)
{
    osg::ref_ptr<osg::Group> room = new osg::Group;
    room->setName("客厅");
    for (int i = 0; i < cabinets; ++i) {
        osg::ref_ptr<Cupboard> cabinet = velmor::test::largeCabinet();
        // Through the data, as the model places a cabinet: the file keeps the place.
        cabinet->updatePosition(osg::Vec3f(5000.0f * float(i), 0, 0));
        room->addChild(cabinet.get());
    }
    return designhost::saveDesignFile(room.get(), path);
}

// Keeps what reached the view: the operation, the event's window point, key and masks.
class ProbeHandler : public mainEventHandler
{
public:
    struct Seen
    {
        QString operation;
        float x = 0, y = 0;
        int key = 0;
        int modKeys = 0;
        int button = 0;
        int scroll = 0;
        bool handled = false; // consumed by a handler before this one
    };
    QVector<Seen> seen;

    void reset() override { mainEventHandler::reset(); }
    bool OnLeftClickDown(osgViewer::View *, const osgGA::GUIEventAdapter &e) override { return keep("LeftDown", e); }
    bool OnLeftClickUp(osgViewer::View *, const osgGA::GUIEventAdapter &e) override { return keep("LeftUp", e); }
    bool OnRightClickDown(osgViewer::View *, const osgGA::GUIEventAdapter &e) override { return keep("RightDown", e); }
    bool OnMiddleClickDown(osgViewer::View *, const osgGA::GUIEventAdapter &e) override { return keep("MiddleDown", e); }
    bool OnLeftDoubleClick(osgViewer::View *, const osgGA::GUIEventAdapter &e) override { return keep("Double", e); }
    bool OnLeftDrag(osgViewer::View *, const osgGA::GUIEventAdapter &e) override { return keep("LeftDrag", e); }
    bool OnMouseMove(osgViewer::View *, const osgGA::GUIEventAdapter &e) override { return keep("Move", e); }
    bool OnButtonDown(osgViewer::View *, const osgGA::GUIEventAdapter &e) override { return keep("KeyDown", e); }
    bool onButtonUp(osgViewer::View *, const osgGA::GUIEventAdapter &e) override { return keep("KeyUp", e); }
    bool OnScrollChange(osgViewer::View *, const osgGA::GUIEventAdapter &e) override { return keep("Scroll", e); }

    int count(const QString &operation) const
    {
        int n = 0;
        for (const Seen &s : seen)
            n += s.operation == operation ? 1 : 0;
        return n;
    }
    Seen last(const QString &operation) const
    {
        for (int i = seen.size(); i-- > 0;)
            if (seen[i].operation == operation)
                return seen[i];
        return {};
    }

private:
    bool keep(const char *operation, const osgGA::GUIEventAdapter &e)
    {
        seen.push_back({operation, e.getX(), e.getY(), e.getKey(), e.getModKeyMask(), e.getButton(),
                        int(e.getScrollingMotion()), e.getHandled()});
        return true;
    }
};

} // namespace viewtest
