/*
 * Declares two camera manipulators that share the idea of a home direction and a distance factor.
 * Setting either value moves nothing by itself: it takes effect when computeHomePosition next
 * runs.
 */
#pragma once

#include "velmor_design3d_export.h"

#include <osgGA/OrbitManipulator>
#include <osgGA/TrackballManipulator>

// Orbit manipulator for flat work: both mouse buttons pan, the wheel zooms and an
// orthographic projection follows the zoom. The home view lies along a set direction.
class VELMOR_DESIGN3D_EXPORT PanelManipulator : public osgGA::OrbitManipulator
{
public:
    PanelManipulator();
    PanelManipulator(const PanelManipulator &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    // Expects a unit vector, since the eye's offset is multiplied by it: a length of 2 would
    // double the distance. A later setHomePosition replaces the direction.
    virtual void setHomeDir(osg::Vec3f dir) { m_homeDir = dir; }
    // Scales the fitted distance: 1 fits the design, 2 puts the eye twice as far away.
    virtual void setMutiDist(float factor) { m_mutiDist = factor; }
    const osg::Vec3f &getHomeDir() const { return m_homeDir; }
    const float &getMutiDist() const { return m_mutiDist; }

    void updateCamera(osg::Camera &camera) override;
    void setHomePosition(const osg::Vec3d &eye, const osg::Vec3d &center, const osg::Vec3d &up,
                         bool autoComputeHomePosition = false) override;
    void computeHomePosition(const osg::Camera *camera = nullptr, bool useBoundingBox = false) override;

    // In an orthographic view this is also the length that updateCamera gives the shorter side.
    double orbitDistance() const { return _distance; }

protected:
    bool performMovementLeftMouseButton(const double eventTimeDelta, const double dx, const double dy) override;
    bool performMovementRightMouseButton(const double eventTimeDelta, const double dx, const double dy) override;

private:
    // Points from the eye to the centre, so the default looks along +Z, where homeUp takes +Y as
    // up.
    osg::Vec3f m_homeDir{0.f, 0.f, 1.f};
    float m_mutiDist = 1.f;
};

// Trackball manipulator whose home view lies along a set direction.
class VELMOR_DESIGN3D_EXPORT HomeDirTrackballManipulator : public osgGA::TrackballManipulator
{
public:
    HomeDirTrackballManipulator();
    HomeDirTrackballManipulator(const HomeDirTrackballManipulator &other,
                                const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    virtual void setHomeDir(osg::Vec3f dir) { m_homeDir = dir; }
    virtual void setMutiDist(float factor) { m_mutiDist = factor; }
    const osg::Vec3f &getHomeDir() const { return m_homeDir; }
    const float &getMutiDist() const { return m_mutiDist; }

    void setHomePosition(const osg::Vec3d &eye, const osg::Vec3d &center, const osg::Vec3d &up,
                         bool autoComputeHomePosition = false) override;
    // Does nothing without a node, and the previous home position stays.
    void computeHomePosition(const osg::Camera *camera = nullptr, bool useBoundingBox = false) override;

private:
    osg::Vec3f m_homeDir{0.f, 0.f, 1.f};
    float m_mutiDist = 1.f;
};
