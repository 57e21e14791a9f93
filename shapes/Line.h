#pragma once

#include "ShapeObject.h"

#include <list>
#include <vector>

namespace Shapeline {

class Line;

namespace detail {
// A line's own point array, not a copy: for passes over many shapes that read ahead.
const osg::Vec3dArray *pointArray(const Line &line);
} // namespace detail

// An open chain of two or more points.
class VELMOR_SHAPES_EXPORT Line : public virtual ShapeObject
{
public:
    Line();
    Line(const osg::Vec3d &begin, const osg::Vec3d &end);
    Line(const Line &other);
    // Shares the source's point array.
    Line &operator=(const Line &other);
    ~Line() override;

    virtual void setPoint(unsigned int index, osg::Vec3d point);
    virtual void setPoints(std::vector<osg::Vec3d> points);
    virtual void setPoints(osg::Vec3dArray *points);

    void reverse() override;
    bool isVaild() const override;
    Line *clone() const override;
    osg::ref_ptr<osg::Vec3dArray> getPoints() const override;
    void applyMatrix(bool toGeometry) override;
    Line *cloneType() const override;
    const char *className() const override;

    osg::Vec3d &getPoint(unsigned int index);
    const osg::Vec3d &getPoint(unsigned int index) const;
    osg::Vec3d &operator[](unsigned int index);
    const osg::Vec3d &operator[](unsigned int index) const;
    unsigned int getSize() const;

    // Two-point pieces between consecutive points; a line of two points or fewer gives its clone.
    std::list<osg::ref_ptr<Shapeline::Line>> separate() const;

protected:
    friend const osg::Vec3dArray *detail::pointArray(const Line &line);

    osg::ref_ptr<osg::Vec3dArray> m_points;
};

} // namespace Shapeline
