/*
 * Declares a shape that stores a few control points but hands out a denser sampled curve; access
 * by index works on the former, getPoints and getSize on the latter.
 */
#pragma once

#include "ShapeObject.h"

#include <vector>

namespace Shapeline {

// An open Catmull-Rom curve through its control points.
class VELMOR_SHAPES_EXPORT Spline : public virtual ShapeObject
{
public:
    Spline();
    Spline(const Spline &other);
    // Shares the source's control-point array.
    Spline &operator=(const Spline &other);
    ~Spline() override;

    virtual void setPoint(unsigned int index, osg::Vec3d point);
    virtual void setPoints(std::vector<osg::Vec3d> points);
    virtual void setPoints(osg::Vec3dArray *points);

    // Reverses the control points; the depths stay.
    void reverse() override;
    bool isVaild() const override;
    Spline *clone() const override;
    osg::ref_ptr<osg::Vec3dArray> getPoints() const override;
    void applyMatrix(bool toGeometry) override;
    Spline *cloneType() const override;

    const osg::Vec3d &getPoint(unsigned int index) const;
    // Builds the whole curve to count it, and the result is no limit for the index of getPoint.
    unsigned int getSize() const;
    osg::ref_ptr<osg::Vec3dArray> getPoints(double interpLength) const;

protected:
    static osg::ref_ptr<osg::Vec3dArray>
    Catmull_Rom_SplinePoints_new(osg::ref_ptr<osg::Vec3dArray> points, int samplesPerSegment);
    static osg::Vec3f Catmull_Rom_SplinePoint_new(float t, osg::Vec3dArray *points);

private:
    // Null in a new spline, and possibly shared with another one after assignment.
    osg::ref_ptr<osg::Vec3dArray> m_points;
    // Wanted spacing between samples, in the units of the points; a larger value gives fewer
    // samples.
    double m_interpLength = 15.0;
};

} // namespace Shapeline
