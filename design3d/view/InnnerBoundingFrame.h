#pragma once

#include "velmor_design3d_export.h"

#include <osg/BoundingBox>
#include <osg/Camera>
#include <osg/Group>
#include <osg/Matrixd>
#include <osg/observer_ptr>

#include <map>
#include <string>

// The picked inner space of a cabinet: a translucent yellow box with always-visible
// yellow edges and an invisible "hide_box", in the cabinet's coordinates. It also says
// how the space looks from the view's camera.
class VELMOR_DESIGN3D_EXPORT InnnerBoundingFrame : public osg::Group
{
public:
    InnnerBoundingFrame();
    InnnerBoundingFrame(const osg::BoundingBox &box, osg::Camera *camera);
    InnnerBoundingFrame(const InnnerBoundingFrame &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    virtual void setBoundingBox(osg::BoundingBox box) { m_box = box; }
    virtual void rebuild();
    virtual void build() { rebuild(); }
    virtual void setCamera(osg::Camera *camera) { m_camera = camera; }

    osg::BoundingBox getBoundingBox() const { return m_box; }
    osg::Camera *getCamera() const;
    const std::map<osg::Vec3f, std::string> &getDirFormula() const { return m_dirFormula; }
    void setDirFormula(std::map<osg::Vec3f, std::string> formula) { m_dirFormula = std::move(formula); }

    // Rows (right, forward, up) of the camera in frame coordinates, each snapped to an axis.
    osg::Matrixd getRotateToCamera(const osg::Camera *camera = nullptr) const;
    // The space's width, depth and height as seen from the camera, from the origin.
    osg::BoundingBox getBoundingBoxToCamera(const osg::Camera *camera = nullptr) const;
    // Places the camera-aligned box onto the frame's box.
    osg::Matrixd getMatrixToCamera(const osg::Camera *camera = nullptr) const;
    // Seen from a side, back panels, shelves and partitions go by their side-view names.
    std::string exchangePanelName(std::string name) const;

    static osg::Vec3d CheckNear(const osg::Vec3d &dir);
    static double GetAngle(const osg::Vec3f &a, const osg::Vec3f &b);
    // Looks roughly along +Y with +Z up; a null camera counts as such.
    static bool IsCameraIsNormal(osg::Camera *camera);

protected:
    ~InnnerBoundingFrame() override;

private:
    const osg::Camera *cameraOrOwn(const osg::Camera *camera) const;

    osg::observer_ptr<osg::Camera> m_camera;
    osg::BoundingBox m_box;
    std::map<osg::Vec3f, std::string> m_dirFormula;
};
