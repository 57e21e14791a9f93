#pragma once

#include "EasyCreationAdapter.h"

#include <osg/Array>
#include <osg/Vec3d>
#include <osg/Vec4d>

#include <optional>
#include <vector>

namespace Shapeline {
class Polyline;
}

// Turns the lines, arcs, circles, polylines (with bulges) and splines of a DXF drawing into
// 2D shapes added to a target polyline. Drawing units are taken as they are.
class VELMOR_CARVING_EXPORT DxfToShapeReader : public EasyCreationAdapter
{
public:
    // The target is not owned and must outlive the parse.
    explicit DxfToShapeReader(Shapeline::Polyline *target);
    DxfToShapeReader(const DxfToShapeReader &other);
    DxfToShapeReader &operator=(const DxfToShapeReader &other);
    ~DxfToShapeReader() override;

    void addLine(const DL_LineData &data) override;
    void addCircle(const DL_CircleData &data) override;
    void addSpline(const DL_SplineData &data) override;
    void addControlPoint(const DL_ControlPointData &data) override;
    void addFitPoint(const DL_FitPointData &data) override;
    void addKnot(const DL_KnotData &data) override;
    void endEntity() override;
    void addArcNoClock(const DL_ArcData &data) override;
    void polylineFinish() override;

    const double &getOffsetX() const { return m_offsetX; }
    void setOffsetX(double x) { m_offsetX = x; }
    const double &getOffsetY() const { return m_offsetY; }
    void setOffsetY(double y) { m_offsetY = y; }
    const double &getMinLineLength() const { return m_minLineLength; }
    void setMinLineLength(double length) { m_minLineLength = length; }
    const double &getMinArcRadius() const { return m_minArcRadius; }
    void setMinArcRadius(double radius) { m_minArcRadius = radius; }
    const bool &getIsSeparateLine() const { return m_separateLine; }
    void setIsSeparateLine(bool separate) { m_separateLine = separate; }

protected:
    // A line through the run, or its single segments; runs of fewer than 2 points make nothing.
    void createLinesByPoints(osg::Vec3dArray *points);

    // The arc from p1 to p2 that p1's bulge describes, in dxflib's arc form (degrees).
    // False when the bisectors of its chords are parallel: no centre exists.
    // Throws std::logic_error when the bulge's sign and the arc's turn disagree.
    static bool bulgeToArc(const DL_VertexData &p1, const DL_VertexData &p2, DL_ArcData &arc);

private:
    Shapeline::Polyline *m_target;
    std::optional<DL_SplineData> m_spline;
    std::vector<osg::Vec4d> m_controlPoints;
    std::vector<double> m_knots;
    std::vector<osg::Vec3d> m_fitPoints;
    double m_minLineLength = 0.01;
    double m_minArcRadius = 0.1;
    double m_offsetX = 0.0;
    double m_offsetY = 0.0;
    bool m_separateLine = false;
};
