#pragma once

#include "ShapeObjectVisitor.h"
#include "velmor_design3d_export.h"

#include <osg/Vec2d>
#include <osg/Vec3d>

#include <memory>
#include <sstream>
#include <string>

namespace Json {
class Value;
}

// Writes 2D shapes as the outline text that cutting and drilling programs read: one entry
// per vertex "(x,y,-1);" or arc "(x,y,clockwise,cx,cy);", y negated, five decimals in the
// C locale, optionally followed by the shape's face, depth and width.
class VELMOR_DESIGN3D_EXPORT DetailedLlistVisitor : public Shapeline::ShapeObjectVisitor
{
public:
    DetailedLlistVisitor();
    DetailedLlistVisitor(DetailedLlistVisitor &&other) noexcept;
    DetailedLlistVisitor &operator=(DetailedLlistVisitor &&other) noexcept;
    DetailedLlistVisitor(const DetailedLlistVisitor &) = delete;
    DetailedLlistVisitor &operator=(const DetailedLlistVisitor &) = delete;
    ~DetailedLlistVisitor();

    using Shapeline::ShapeObjectVisitor::apply;
    void apply(Shapeline::Rectangle &rectangle) override;
    void apply(Shapeline::Circle &circle) override;
    void apply(Shapeline::Arc &arc) override;
    void apply(Shapeline::Line &line) override;

    // Returns to the first point when the outline is open and began with a point.
    void makeClose();

    void setShift(double x, double y)
    {
        m_shiftX = x;
        m_shiftY = y;
    }
    void setWithData(bool withData) { m_withData = withData; }
    std::string text() const { return m_text.str(); }

protected:
    std::string convertPoint(const osg::Vec3d &point, const Json::Value &data);
    std::string convertPoint(osg::Vec2d point, const Json::Value &data);
    std::string convertArc(const osg::Vec3d &begin, const osg::Vec3d &centre, bool clockwise, const osg::Vec3d &end,
                           const Json::Value &data);
    std::string convertArc(osg::Vec2d begin, osg::Vec2d centre, bool clockwise, osg::Vec2d end,
                           const Json::Value &data);
    std::string vecToQString(osg::Vec2d point, const Json::Value &data);

private:
    osg::Vec2d transformed(const osg::Vec2d &point) const;
    std::string number(double value) const;
    std::string dataText(const Json::Value &data) const;

    std::ostringstream m_text;
    double m_shiftX = 0;
    double m_shiftY = 0;
    osg::Vec2d m_lastPoint;
    std::unique_ptr<osg::Vec2d> m_firstPoint;
    std::unique_ptr<Json::Value> m_firstData;
    bool m_withData = false;
};
