/*
 * Keeps three points and a sampling length as the arc's own state, and offers overloads that read
 * or write it as points or as centre, radius and angles in radians. The setters store without
 * checking, so ask isVaild, or test what getData returns, before relying on a circle.
 */
#pragma once

#include "ShapeObject.h"

namespace Shapeline {

// A circular arc stored as begin, a point on the arc between the ends, and end.
class VELMOR_SHAPES_EXPORT Arc : public ShapeObject
{
public:
    Arc();
    Arc(osg::Vec3d center, double radius, double beginAngle, double endAngle);
    Arc(osg::Vec3d begin, osg::Vec3d middle, osg::Vec3d end);
    Arc(const Arc &other);
    Arc(Arc &&other);
    Arc &operator=(const Arc &other);
    Arc &operator=(Arc &&other);
    ~Arc() override;

    bool isClockwise() const override;
    void reverse() override;
    bool isVaild() const override;
    Arc *clone() const override;
    osg::ref_ptr<osg::Vec3dArray> getPoints() const override;
    void applyMatrix(bool toGeometry) override;
    Arc *cloneType() const override;
    const char *className() const override;
    virtual void setInterpLenght(double length);

    const osg::Vec3d &getPointBegin() const { return m_begin; }
    // Hands out the stored point on the arc; the centre of the circle comes from getData.
    const osg::Vec3d &getPointCenter() const { return m_middle; }
    const osg::Vec3d &getPointEnd() const { return m_end; }
    const double &getInterpLenght() const { return m_interpLength; }

    // With keepOnCircle the arc is rebuilt through the new end on its circle, same direction.
    void setPointBegin(osg::Vec3d point, bool keepOnCircle);
    void setPointEnd(osg::Vec3d point, bool keepOnCircle);
    // Replaces that same point on the arc, which can change the circle and flip the direction.
    void setPoinCenter(osg::Vec3d point);

    static bool IsArc(const osg::Vec3d &p1, const osg::Vec3d &p2, const osg::Vec3d &p3);
    bool isArc() const;
    // For points in line in xy it returns false, sets radius to -1 and leaves center untouched.
    static bool GetRadiusCenter(const osg::Vec3d &p1, const osg::Vec3d &p2, const osg::Vec3d &p3,
                                double &radius, osg::Vec3d &center);

    // On false the outputs keep their old values, so callers preset them. endAngle may lie outside
    // one turn, since its offset from beginAngle carries the direction.
    bool getData(osg::Vec3d &center, double &radius, double &beginAngle, double &endAngle,
                 bool &clockwise) const;
    bool getData(osg::Vec3d &center, double &radius, double &beginAngle, double &endAngle) const;
    // Returns true even when the points form no arc.
    bool getData(osg::Vec3d &begin, osg::Vec3d &middle, osg::Vec3d &end) const;
    void setData(const osg::Vec3d &center, const double &radius, const double &beginAngle,
                 const double &endAngle);
    void setData(const osg::Vec3d &begin, const osg::Vec3d &middle, const osg::Vec3d &end);
    void setData(const osg::Vec3d &center, const osg::Vec3d &begin, const osg::Vec3d &end,
                 bool clockwise);

    osg::ref_ptr<osg::Vec3dArray> getPoints(double step) const;
    static osg::ref_ptr<osg::Vec3dArray> ArcInterpolation(double beginAngle, double endAngle,
                                                          double radius, double step,
                                                          osg::Vec3d center,
                                                          unsigned int minCount);

protected:
    // Sets one end point and recomputes the middle on the circle, keeping the direction.
    void moveEnd(const osg::Vec3d &point, bool begin);

    osg::Vec3d m_begin;
    osg::Vec3d m_middle;
    osg::Vec3d m_end;
    // Passed by getPoints() as the step, where values below 1 count as 1.
    double m_interpLength = 15.0;
};

} // namespace Shapeline
