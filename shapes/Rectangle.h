/*
 * Declares a rectangle whose centre, width and height are the source for its points; the protected
 * init() rebuilds the points from them.
 */
#pragma once

#include "Line.h"

namespace Shapeline {

// A line of five points built from centre, width and height, always counter-clockwise.
class VELMOR_SHAPES_EXPORT Rectangle : public Line, public virtual ShapeObject
{
public:
    Rectangle();
    Rectangle(double cx, double cy, double width, double height);
    Rectangle(osg::Vec3d center, double side);
    Rectangle(osg::Vec3d center, double width, double height);
    Rectangle(const Rectangle &other);
    Rectangle &operator=(const Rectangle &other);
    ~Rectangle() override;

    virtual void setWidth(double width);
    virtual void setHeight(double height);
    virtual void setCenter(osg::Vec3d center);
    // Turns the existing points round when the value differs from the stored one; it does not
    // rebuild them.
    virtual void setClockwise(bool clockwise);
    // Stores the value only, as the depth plays no part in the points.
    virtual void setDepth(double depth);

    void reverse() override;
    bool isVaild() const override;
    Rectangle *clone() const override;
    osg::ref_ptr<osg::Vec3dArray> getPoints() const override;
    void applyMatrix(bool toGeometry) override;
    Rectangle *cloneType() const override;
    const char *className() const override;

    // The getters return references to the members, so a held reference shows the value after the
    // next setter, not the one it was taken with.
    const osg::Vec3d &getCenter() const { return m_center; }
    const double &getWidth() const { return m_width; }
    const double &getHeight() const { return m_height; }
    const double &getDepth() const { return m_depth; }
    const bool &getIsClockwise() const { return m_clockwise; }

    void getData(osg::Vec3d &p0, osg::Vec3d &p1, osg::Vec3d &p2, osg::Vec3d &p3);
    // Expects the corners in ring order, with p2 opposite p0, since the size is taken from that
    // diagonal.
    void setData(const osg::Vec3d &p0, const osg::Vec3d &p1, const osg::Vec3d &p2,
                 const osg::Vec3d &p3);
    std::list<osg::ref_ptr<Shapeline::Line>> separate() const;

protected:
    void init(double cx, double cy, double width, double height);
    void init();

private:
    // Only x and y enter the points that init() builds.
    osg::Vec3d m_center;
    // Width and height may be negative; isVaild() tests their absolute values.
    double m_width = 0.0;
    double m_height = 0.0;
    double m_depth = 0.0;
    // Compared by setClockwise() to decide whether the points must be turned round.
    bool m_clockwise = true;
};

} // namespace Shapeline
