#pragma once

#include "velmor_design3d_export.h"

#include <osg/Geometry>
#include <osg/Group>
#include <osg/PositionAttitudeTransform>

// The points picked for a free dimension: a ball at each point and a line through them,
// in the node's own coordinates.
class VELMOR_DESIGN3D_EXPORT PointsDisplayNode : public osg::Group
{
public:
    PointsDisplayNode();
    PointsDisplayNode(const PointsDisplayNode &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    unsigned count() const;
    void addPoint(osg::Vec3f point);
    void addWorldPoint(osg::Vec3f point);
    void updateCurPoint(osg::Vec3f point);
    // The last point, taken away; there must be one.
    osg::Vec3f popPoint();

protected:
    ~PointsDisplayNode() override;
    osg::Geometry *getOrCreateDisplayNode();
    osg::PositionAttitudeTransform *createBallNode();
    osg::PositionAttitudeTransform *getLastBallNode();

private:
    osg::Vec3f toLocal(const osg::Vec3f &world) const;

    osg::ref_ptr<osg::Geometry> m_line;
    osg::ref_ptr<osg::DrawElementsUInt> m_indices;
    osg::ref_ptr<osg::Vec3Array> m_vertices;
};
