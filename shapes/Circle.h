/*
 * Declares a circle shape with a centre, a radius, a travel direction and an interpolation step,
 * convertible to and from three rim points. The setters only store values, so they can be called
 * in any order before points are requested.
 */
#pragma once

#include "ShapeObject.h"

namespace Shapeline {

class VELMOR_SHAPES_EXPORT Circle : public ShapeObject
{
public:
    Circle();
    Circle(osg::Vec3d center, double radius);
    Circle(const Circle &other);
    Circle(Circle &&other);
    Circle &operator=(const Circle &other);
    Circle &operator=(Circle &&other);
    ~Circle() override;

    void reverse() override;
    bool isVaild() const override;
    Circle *clone() const override;
    osg::ref_ptr<osg::Vec3dArray> getPoints() const override;
    void applyMatrix(bool toGeometry) override;
    Circle *cloneType() const override;
    const char *className() const override;
    virtual void setCenter(osg::Vec3d center);
    virtual void setRadius(double radius);
    virtual void setIsClockwise(bool clockwise);
    virtual void setInterpLenght(double length);

    // These getters return references into the object: they follow later changes and must not
    // outlive the circle.
    const osg::Vec3d &getCenter() const { return m_center; }
    const double &getRadius() const { return m_radius; }
    const bool &getIsClockwise() const { return m_clockwise; }
    const double &getInterpLenght() const { return m_interpLength; }

    // Three points on the circle, in its direction.
    bool getData(osg::Vec3d &p1, osg::Vec3d &p2, osg::Vec3d &p3) const;
    bool setData(const osg::Vec3d &p1, const osg::Vec3d &p2, const osg::Vec3d &p3);
    osg::ref_ptr<osg::Vec3dArray> getPoints(double step) const;

protected:
    osg::Vec3d m_center;
    // Zero keeps isVaild() false until a radius is set.
    double m_radius = 0.0;
    // A circle built from just a centre and a radius therefore runs clockwise.
    bool m_clockwise = true;
    // The step getPoints() uses when the caller passes none.
    double m_interpLength = 25.0;
};

} // namespace Shapeline
