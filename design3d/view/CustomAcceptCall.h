#pragma once

#include "velmor_design3d_export.h"

#include <osg/BoundingBox>
#include <osg/Callback>
#include <osg/Vec3d>

#include <vector>

class SceneViewer;

// Run by a picker on acceptance: the box bounded by the planes of the picked faces, the
// sides no face covers taken from the faces' extremes, becomes the viewer's inner frame
// in the cabinet the faces belong to.
class VELMOR_DESIGN3D_EXPORT CustomAcceptCall : public osg::Callback
{
public:
    CustomAcceptCall();
    CustomAcceptCall(const CustomAcceptCall &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    bool run(osg::Object *object, osg::Object *data) override;

protected:
    ~CustomAcceptCall() override;

private:
    void record(double value, const osg::Vec3d &normal);

    osg::BoundingBox m_box;
    SceneViewer *m_viewer = nullptr;
    osg::Node *m_cabinet = nullptr;
    std::vector<osg::Vec3d> m_directions;
};
