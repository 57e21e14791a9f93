#pragma once

// The region bounded by a raw offset curve; internal to the offset engine.

#include "velmor_shapes_export.h"

#include <osg/Vec2d>

#include <vector>

namespace Shapeline {
namespace detail {

// One line or arc of a closed curve in the XY plane.
struct CurvePiece
{
    osg::Vec2d a, b;          // begin and end
    double za = 0.0, zb = 0.0; // heights carried to the pieces cut from it
    osg::Vec2d c;             // arc centre
    double r = 0.0;           // arc radius
    double a0 = 0.0;          // arc angle at a
    double sweep = 0.0;       // arc sweep, counter-clockwise positive
    int source = -1;          // index of the shape it comes from, -1 for a bridge
    bool arc = false;         // next to source: a curve holds a piece per shape

    osg::Vec2d at(double t) const;
    osg::Vec2d tangent(double t) const;
    // The part between the parameters t0 and t1 (0 at a, 1 at b).
    CurvePiece part(double t0, double t1) const;
};

VELMOR_SHAPES_EXPORT CurvePiece linePiece(const osg::Vec2d &a, const osg::Vec2d &b, int source);
VELMOR_SHAPES_EXPORT CurvePiece arcPiece(const osg::Vec2d &c, double r, double a0, double sweep,
                                         int source);

// Signed area of a closed chain, counter-clockwise positive; arcs add their segment area.
double signedArea(const std::vector<CurvePiece> &loop);

// Where two pieces of a closed curve meet (a before b in the curve), other than where
// neighbours join.
struct ChainMeeting
{
    int a = 0, b = 0;
    double t = 0.0, u = 0.0; // the parameters on a and on b
    osg::Vec2d point;
};

// The meetings of the pieces of a closed curve, in the order the offset region takes them.
// everyPair tests every pair of pieces instead of searching a grid: the slow reference.
VELMOR_SHAPES_EXPORT std::vector<ChainMeeting> chainMeetings(const std::vector<CurvePiece> &chain,
                                                             bool everyPair = false);

struct OffsetRegion
{
    bool crossed = false; // the curve crosses itself; loops then hold cut pieces
    std::vector<std::vector<CurvePiece>> loops;
};

// The loops bounding the points that the closed curve winds round once in its intended
// direction (as Clipper's positive fill does): inverted parts, swallowtails and loops that
// turned inside out fall away, and holes are left out. Without crossings the curve comes
// back whole when it still runs the intended way, and nothing comes back otherwise.
OffsetRegion offsetRegion(std::vector<CurvePiece> chain, bool clockwise);

} // namespace detail
} // namespace Shapeline
