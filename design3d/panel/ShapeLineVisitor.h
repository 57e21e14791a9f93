/*
 * Walks the outlines of shape objects and tallies their edge lengths under integer keys. Each of
 * five shape kinds has its own apply override, the counts sit in one map inside the visitor, and
 * the caller reads that map once the visits are done.
 */
#pragma once

#include "velmor_design3d_export.h"

#include "ShapeObjectVisitor.h"

#include <osg/Array>
#include <osg/ref_ptr>

#include <cstdint>
#include <map>

// Counts the edges of visited shapes by whole length: a length histogram of an outline.
class VELMOR_DESIGN3D_EXPORT ShapeLineVisitor : public Shapeline::ShapeObjectVisitor
{
public:
    explicit ShapeLineVisitor(float precision);
    ShapeLineVisitor(const ShapeLineVisitor &) = default;
    ShapeLineVisitor(ShapeLineVisitor &&) = default;
    ShapeLineVisitor &operator=(const ShapeLineVisitor &) = default;
    ShapeLineVisitor &operator=(ShapeLineVisitor &&) = default;
    virtual ~ShapeLineVisitor() = default;

    // Declaring apply here hides the base's other overloads; the using-declaration after the five
    // overrides makes them callable again.
    void apply(Shapeline::Rectangle &rectangle) override;
    void apply(Shapeline::Polyline &polyline) override;
    void apply(Shapeline::Circle &circle) override;
    void apply(Shapeline::Arc &arc) override;
    void apply(Shapeline::Line &line) override;
    using Shapeline::ShapeObjectVisitor::apply;

    // Hands out a copy, so a map fetched earlier does not follow later visits.
    std::map<std::int32_t, std::int32_t> getLenCountMap() const { return m_lenCount; }
    float getPrecision() const { return m_precision; }

protected:
    void getLineData(const osg::ref_ptr<osg::Vec3dArray> &points);

private:
    float m_precision;
    std::map<std::int32_t, std::int32_t> m_lenCount;
};
