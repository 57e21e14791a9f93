/*
 * Builds a lattice of slotted boards. A rebuild first copies the properties into fields; the board
 * builders then call calGapNumDis for the counts and cell sizes, draw each board's notched outline
 * with calcWinePanelPath and add it through addBoard. The fields must therefore be filled before a
 * builder runs. Boards come in two crossing families, one notched from the edge at y = -depth and
 * the other, turned over, from the edge at y = 0, so that they slide into each other.
 */
#include "WineLattice.h"

#include "UnitPropertyAccessors_p.h"
#include "UnitVisitor.h"
#include "common/NumberText.h"
#include "io/SplitSetInfo.h"
#include "panel/Panel.h"

#include "Arc.h"
#include "Line.h"
#include "Polyline.h"

#include <osg/ComputeBoundsVisitor>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// Diamond boards lie at 45 degrees, so a distance s measured across a board spans s * K along the
// opening's width or height.
const float K = static_cast<float>(std::sqrt(2.0));
const float HalfK = K * 0.5f;

// trunc of a count that may come from a division by zero or a huge quotient.
int countOf(float value)
{
    // NaN and both infinities give 0 and not the upper limit, so a division by zero yields no
    // boards.
    if (!std::isfinite(value) || value <= 0.0f)
        return 0;
    // Converting a float beyond the range of int is undefined, so large values are cut off before
    // the cast.
    if (value >= 1e6f)
        return 1000000;
    return static_cast<int>(value);
}

} // namespace

WineLattice::WineLattice() = default;

WineLattice::WineLattice(const WineLattice &other) = default;

WineLattice::WineLattice(const WineLattice &other, const osg::CopyOp &op)
    : BaseCupboard(other, op)
{
}

WineLattice::~WineLattice() = default;

bool WineLattice::isSameKindAs(const osg::Object *obj) const
{
    return dynamic_cast<const WineLattice *>(obj) != nullptr;
}

void WineLattice::accept(osg::NodeVisitor &nv)
{
    UnitVisitor::acceptUnit(*this, nv);
}

VELMOR_UNIT_INT_ACCESSORS(WineLattice, WineLatticeType)
VELMOR_UNIT_INT_ACCESSORS(WineLattice, Layers)
VELMOR_UNIT_FLOAT_ACCESSORS(WineLattice, Dis)
VELMOR_UNIT_FLOAT_ACCESSORS(WineLattice, PanelThick)
VELMOR_UNIT_INT_ACCESSORS(WineLattice, AutoFill)
VELMOR_UNIT_INT_ACCESSORS(WineLattice, HNums)
VELMOR_UNIT_INT_ACCESSORS(WineLattice, VNums)
VELMOR_UNIT_INT_ACCESSORS(WineLattice, HExtend)
VELMOR_UNIT_INT_ACCESSORS(WineLattice, VExtend)
VELMOR_UNIT_FLOAT_ACCESSORS(WineLattice, GapWidthOffSet)
VELMOR_UNIT_FLOAT_ACCESSORS(WineLattice, GapDepthOffSet)
VELMOR_UNIT_FLOAT_ACCESSORS(WineLattice, Radius)


std::string WineLattice::get_veneer(const std::string &defaultValue) const
{
    const ExpressionData *data = getParamData();
    // The default stands in only for a property that is absent; a veneer set to an empty text is
    // returned as empty.
    if (!data || !data->isHasProperty("veneer"))
        return defaultValue;
    return data->getProperty("veneer");
}

void WineLattice::set_veneer(std::string value)
{
    getorCreateParamData()->setProperty("veneer", std::move(value));
}

void WineLattice::getActualDistance(float &width, float &height) const
{
    width = m_cellWidth;
    height = m_cellHeight;
}

bool WineLattice::rebuild()
{
    removeNotBaseUnitChildren();
    if (!pushCommonParameter())
        return false;

    // From here on the layout works on these fields. They are read anew on each rebuild because
    // calGapNumDis overwrites the counts with its results.
    m_type = get_WineLatticeType(0);
    m_layers = get_Layers(0);
    m_setDis = get_Dis(0.0f);
    m_thickness = get_PanelThick(0.0f);
    m_autoFill = get_AutoFill(0) == 1;
    m_hExtend = get_HExtend(0) == 1;
    m_vExtend = get_VExtend(0) == 1;
    // Each of two crossing boards is notched to half its depth, so together they close up: a depth
    // of 300 with no offset gives notches of 150. The offset adds play.
    m_gapDepth = get_GapDepthOffSet(0.0f) + getDepth() / 2;
    // The notch has to take the other board's thickness: 18 with an offset of 0.5 gives a notch
    // 18.5 wide.
    m_gapWidth = get_GapWidthOffSet(0.0f) + m_thickness;
    // In a rectangular lattice 0 asks calGapNumDis to work out the count, and another value is
    // kept as given. Diamond lattices replace both counts.
    m_hNums = get_HNums(0);
    m_vNums = get_VNums(0);
    m_radius = get_Radius(0.0f);

    SplitSetInfo split;
    SplitSetInfo::ReadSplitSet(split, std::string());
    const auto edge = split.m_edges.find({"qitaban", 0});
    // Without a matching entry both edge values are 0. Only the first one goes into the board
    // outlines; the second is just kept for its getter.
    m_edge = edge == split.m_edges.end() ? 0.0f : static_cast<float>(edge->second.first);
    m_edge2 = edge == split.m_edges.end() ? 0.0f : static_cast<float>(edge->second.second);

    if (osg::Node *box = getIntersectBox()) {
        // getChildIndex returns the number of children when the node is not among them, so this
        // tests that the box really is a child.
        if (getChildIndex(box) < getNumChildren())
            removeChild(box);
    }
    const bool result = BaseCupboard::rebuild();
    // Runs even when the base rebuild failed, whose result is still the one returned.
    rebuildIntersectBox();
    return result;
}

void WineLattice::rebuildIntersectBox()
{
    osg::BoundingBox box;
    // With no valid bounds there is nothing to enclose, and no box is created.
    if (!getBoundingBox(box, nullptr) || !box.valid())
        return;
    createIntersectBox();
}

void WineLattice::calGapNumDis(WineLattice *lattice)
{
    WineLattice &l = *lattice;
    // Read from the property and not from m_type, on which creatWineLattice switches; a rebuild
    // makes the two agree.
    const int kind = l.get_WineLatticeType(0);
    const float W = l.getWidth();
    const float H = l.getHeight();
    const float t = l.m_thickness;
    const float d = l.m_setDis;
    if (kind == Rectangular) {
        // A given number of layers means that many cells, which need one dividing board fewer.
        const int limit = l.m_layers - 1;
        if (l.m_hNums == 0) {
            // Solves n * t + (n + 1) * d = W for n and rounds down. With W = 1000, t = 18 and d =
            // 100, 1018 / 118 - 1 is 7.63, so 7 boards. Without the extend flag the result is then
            // cut to the layers.
            l.m_hNums = countOf((W + t) / (d + t) - 1);
            if (!l.m_hExtend)
                l.m_hNums = std::min(l.m_hNums, limit);
        }
        // Auto-fill shares the whole width among the cells: 7 boards of 18 in 1000 leave 874 for 8
        // cells, 109.25 each. Otherwise the cells keep the set spacing and the rest of the opening
        // stays free.
        l.m_cellWidth = l.m_autoFill ? (W - l.m_hNums * t) / (l.m_hNums + 1) : d;
        if (l.m_vNums == 0) {
            l.m_vNums = countOf((H + t) / (d + t) - 1);
            if (!l.m_vExtend)
                l.m_vNums = std::min(l.m_vNums, limit);
        }
        l.m_cellHeight = l.m_autoFill ? (H - l.m_vNums * t) / (l.m_vNums + 1) : d;
    } else if (kind == Diamond || kind == DiamondShifted) {
        // Counts whole diamonds: each takes K * (d + t), and the last one needs a further K * t to
        // close. With W = 1000, t = 18 and d = 100 that is 974.5 / 166.9 = 5.84, so 5.
        l.m_hNums = countOf((W - K * t) / (K * d + K * t));
        if (!l.m_hExtend)
            l.m_hNums = std::min(l.m_hNums, l.m_layers);
        l.m_vNums = countOf((H - K * t) / (K * d + K * t));
        if (!l.m_vExtend)
            l.m_vNums = std::min(l.m_vNums, l.m_layers);
        l.m_cellHeight = d;
        // A count of 0 has nothing to stretch (and would divide by it).
        if (l.m_autoFill && l.m_hExtend) {
            if (l.m_hNums > 0) {
                // Solves the same equation for the spacing, so that the diamonds found fill the
                // width exactly: 5 in 1000 with t = 18 give 974.5 / 7.07 - 18, about 119.8.
                // m_hNums stays valid, but the larger cells need a new count for the height, now
                // limited by the layers even if that direction may extend.
                const float stretched = (W - K * t) / (l.m_hNums * K) - t;
                l.m_cellHeight = stretched;
                l.m_vNums = std::min(l.m_layers,
                                     countOf((H - K * t) / (K * stretched + K * t)));
            }
        } else if (l.m_autoFill && l.m_vExtend) {
            if (l.m_vNums > 0) {
                const float stretched = (H - K * t) / (l.m_vNums * K) - t;
                l.m_cellHeight = stretched;
                l.m_hNums = std::min(l.m_layers,
                                     countOf((W - K * t) / (K * stretched + K * t)));
            }
        }
        // Diamond cells are square, so one spacing serves both directions.
        l.m_cellWidth = l.m_cellHeight;
    }
}

// Walks the outline from (0, 0) down the short side, along the notched edge, and back over the far
// side and the top. The returned polyline has no owner yet; addBoard takes it over.
Shapeline::Polyline *WineLattice::calcWinePanelPath(const float &length, const float &width,
                                                     const float &start, const float &pitch,
                                                     const int &count, const float &gapWidth,
                                                     const float &gapDepth, float edge,
                                                     float radius)
{
    const double L = length;
    const double w = width;
    std::vector<osg::Vec3d> points{{0, 0, 0}, {0, -w, 0}};
    // Holds one value per segment in drawing order, so points and edges must grow together: each
    // point after the first adds one segment and needs one value.
    std::vector<float> edges{edge};
    if (length != pitch) {
        for (int j = 1; j <= count; ++j) {
            // With cells of 100, boards of 18 and an offset of 0.5, start is 99.75, pitch 99.5 and
            // gapWidth 18.5. The notches then run from 99.75 to 118.25 and from 217.75 to 236.25,
            // centred on the crossing boards at 109 and 227.
            const double x1 = start + (j - 1) * (pitch + gapWidth);
            const double x2 = x1 + gapWidth;
            points.insert(points.end(), {{x1, -w, 0}, {x1, gapDepth - w, 0},
                                         {x2, gapDepth - w, 0}, {x2, -w, 0}});
            // The run up to the notch is banded; its two sides and its bottom get 0, since they
            // are hidden in the joint.
            edges.insert(edges.end(), {edge, 0.0f, 0.0f, 0.0f});
        }
    }
    const bool rounded = std::fabs(radius) > 1e-6;
    const double r = radius;
    if (!rounded) {
        points.insert(points.end(), {{L, -w, 0}, {L, 0, 0}, {0, 0, 0}});
        edges.insert(edges.end(), {edge, edge, edge});
    } else {
        // A rounded outline stops the chain where the arc begins; the arc, the far side and the
        // top are added below, after the straight segments, to keep the path in order.
        points.push_back({L - r, -w, 0});
        edges.push_back(edge);
    }

    osg::ref_ptr<Shapeline::Line> chain = new Shapeline::Line;
    chain->setPoints(points);
    Shapeline::Polyline *path = new Shapeline::Polyline;
    std::size_t index = 0;
    for (const osg::ref_ptr<Shapeline::Line> &line : chain->separate()) {
        // Stops if the chain splits into more segments than there are edge values.
        if (index >= edges.size())
            throw std::out_of_range("invalid vector<T> subscript");
        line->setThickness(edges[index++]);
        path->addShapeObject(line.get());
    }
    if (rounded) {
        const double c = std::cos(osg::PI / 4);
        const double s = std::sin(osg::PI / 4);
        // Given by start, middle and end point on a circle around (L - r, r - w). For L = 400, w =
        // 300 and r = 50 these are (350, -300), (385.4, -285.4) and (400, -250).
        osg::ref_ptr<Shapeline::Arc> arc = new Shapeline::Arc(
            osg::Vec3d(L - r, -w, 0), osg::Vec3d(L - r + r * c, r - w - r * s, 0),
            osg::Vec3d(L, r - w, 0));
        arc->setThickness(edge);
        path->addShapeObject(arc.get());
        osg::ref_ptr<Shapeline::Line> side =
            new Shapeline::Line(osg::Vec3d(L, r - w, 0), osg::Vec3d(L, 0, 0));
        side->setThickness(edge);
        path->addShapeObject(side.get());
        osg::ref_ptr<Shapeline::Line> top =
            new Shapeline::Line(osg::Vec3d(L, 0, 0), osg::Vec3d(0, 0, 0));
        top->setThickness(edge);
        path->addShapeObject(top.get());
    }
    return path;
}

void WineLattice::addBoard(const char *name, float length, Shapeline::Polyline *pathIn,
                           const osg::Vec3f &position, const osg::Quat *attitude,
                           bool rectangular, bool rebuildBeforeEdges)
{
    // Takes over the unowned path, so the polyline is released when this method ends.
    osg::ref_ptr<Shapeline::Polyline> path = pathIn;
    osg::ref_ptr<Panel> board = new Panel;
    board->getorCreateParamData()->setName(name);
    // Sizes are stored as text: the board's width is its length in the lattice, its depth the
    // lattice depth and its height the thickness.
    board->set_width(velmor::fixedNumberText(length));
    board->set_depth(velmor::fixedNumberText(getDepth()));
    board->set_height(velmor::fixedNumberText(m_thickness));
    board->set_veneer(get_veneer(std::string()));
    const Panel::ShapeList shapes(path->getShapelines().begin(), path->getShapelines().end());
    if (rectangular) {
        board->setShape(shapes);
        board->updatePosition(position);
        if (attitude)
            board->updateAttitude(*attitude);
        board->set_IronwareType("IronwareNull");
        board->setProperty("Edges", "1");
        board->rebuild();
    } else {
        board->updatePosition(position);
        if (attitude)
            board->updateAttitude(*attitude);
        board->setShape(shapes);
        // Decides whether the board's own rebuild runs with the edge property set. If it is set
        // afterwards, this method does not rebuild the board again.
        if (rebuildBeforeEdges) {
            board->rebuild();
            board->setProperty("Edges", "1");
        } else {
            board->setProperty("Edges", "1");
            board->rebuild();
        }
    }
    addChild(board.get());
}

void WineLattice::creatWineLattice(WineLattice *lattice)
{
    switch (lattice->m_type) {
    case Rectangular:
        creatRectangularWineLattice(lattice);
        break;
    case Diamond:
        creatDiamondWineLattice(lattice);
        break;
    case DiamondShifted:
        creatDiamondWineLattice2(lattice);
        break;
    // An unknown kind adds no boards.
    default:
        break;
    }
}

void WineLattice::creatRectangularWineLattice(WineLattice *lattice)
{
    calGapNumDis(lattice);
    WineLattice &l = *lattice;
    const float t = l.m_thickness;
    const float D = l.getDepth();
    const float A = l.m_cellHeight;
    const float B = l.m_cellWidth;
    // Gives back the play added to the notch width. Start moves by half of it and pitch shrinks by
    // all of it, so notches stay centred and repeat every cell plus thickness.
    const float gwo = l.m_gapWidth - t;
    const int nh = l.m_hNums;
    const int nv = l.m_vNums;
    for (int i = 1; i <= nv; ++i) {
        const float L = (nh + 1) * B + nh * t;
        // Each level rests above one more cell and one more board: with cells of 100 and boards of
        // 18 the heights are 100, 218 and so on.
        l.addBoard("格横板", L,
                   calcWinePanelPath(L, D, B - gwo / 2, B - gwo, nh, l.m_gapWidth, l.m_gapDepth,
                                     l.m_edge, 0),
                   osg::Vec3f(0, 0, (i - 1) * t + i * A), nullptr, true, false);
    }
    // Turns the board over about x, then stands it up, so its length points up z and its thickness
    // along +x. The turn also mirrors y; placing the board at y = -D brings it back into the
    // lattice with its notches at y = 0, facing those of the horizontal boards.
    const osg::Quat upright(osg::PI, osg::Vec3d(1, 0, 0), osg::PI_2, osg::Vec3d(0, -1, 0), 0,
                            osg::Vec3d(0, 0, 1));
    for (int i = 1; i <= nh; ++i) {
        const float L = (nv + 1) * A + nv * t;
        l.addBoard("格竖板", L,
                   calcWinePanelPath(L, D, A - gwo / 2, A - gwo, nv, l.m_gapWidth, l.m_gapDepth,
                                     l.m_edge, l.m_radius),
                   osg::Vec3f((i - 1) * t + i * B, -D, 0), &upright, true, false);
    }
}

namespace {

// Rising boards: length runs up to the right at 45 degrees, and the notches stay at y = -D.
const osg::Quat &firstFamilyAttitude()
{
    static const osg::Quat q(0, osg::Vec3d(1, 0, 0), osg::PI_4, osg::Vec3d(0, -1, 0), 0,
                             osg::Vec3d(0, 0, 1));
    return q;
}

// Falling boards: the half turn about x brings the notches to the other edge, as for the
// rectangular uprights, and the length then runs down to the right.
const osg::Quat &secondFamilyAttitude()
{
    static const osg::Quat q(osg::PI, osg::Vec3d(1, 0, 0), osg::PI_4, osg::Vec3d(0, 1, 0), 0,
                             osg::Vec3d(0, 0, 1));
    return q;
}

} // namespace

void WineLattice::creatDiamondWineLattice(WineLattice *lattice)
{
    calGapNumDis(lattice);
    WineLattice &l = *lattice;
    const int nh = l.m_hNums;
    const int nv = l.m_vNums;
    if (nh <= 0 || nv <= 0)
        return; // no crossing boards: nothing to slot together
    const float t = l.m_thickness;
    const float D = l.getDepth();
    const float B = l.m_cellWidth;
    const float gwo = l.m_gapWidth - t;
    const int m = std::min(nh, nv);
    const int I = nh + nv;
    const float P = (B + t) * K;
    for (int i = 1; i <= I; ++i) {
        // Number of crossings on board i, growing from one corner, capped in the middle and
        // shrinking to the other corner. For nh = 3 and nv = 2 the five boards get 0, 2, 3, 2 and
        // 0.
        const int k = std::min({2 * (i - 1), 2 * m - 1, 2 * (I - i)});
        const float L = (k + 1) * B + k * t;
        // The first nv boards start on the left side from the top down, the others along the
        // bottom, one diamond pitch P apart.
        const osg::Vec3f position =
            i <= nv ? osg::Vec3f(K * t, 0, (2 * t + B) * HalfK + (nv - i) * P)
                    : osg::Vec3f((3 * t + B) * HalfK + (i - nv - 1) * P, 0, HalfK * t);
        l.addBoard("格斜横板", L,
                   calcWinePanelPath(L, D, B - gwo / 2, B - gwo, k, l.m_gapWidth, l.m_gapDepth,
                                     l.m_edge, 0),
                   position, &firstFamilyAttitude(), false, nv >= nh);
    }
    for (int i = 1; i <= I; ++i) {
        const int k = std::min({2 * (i - 1), 2 * m - 1, 2 * (I - i)});
        // This family runs one thickness further at both ends, so its first notch also starts t
        // later. With k = 2, cells of 100 and t = 18 it is 372 long, against 336 for the other
        // family.
        const float L = (k + 1) * B + (k + 2) * t;
        const osg::Vec3f position =
            i <= nv ? osg::Vec3f(HalfK * t, -D, (3 * t + B) * HalfK + (i - 1) * P)
                    : osg::Vec3f((2 * t + B) * HalfK + (i - nv - 1) * P, -D,
                                 ((nv + 1) * t + nv * B) * K);
        l.addBoard("格斜竖板", L,
                   calcWinePanelPath(L, D, B + t - gwo / 2, B - gwo, k, l.m_gapWidth,
                                     l.m_gapDepth, l.m_edge, 0),
                   position, &secondFamilyAttitude(), false, false);
    }
}

void WineLattice::creatDiamondWineLattice2(WineLattice *lattice)
{
    calGapNumDis(lattice);
    WineLattice &l = *lattice;
    const int nh = l.m_hNums;
    const int nv = l.m_vNums;
    // With a count of 0 the cap 2 * m - 1 would be -1 and a board's length would come out as -t.
    if (nh <= 0 || nv <= 0)
        return;
    const float t = l.m_thickness;
    const float D = l.getDepth();
    const float B = l.m_cellWidth;
    const float gwo = l.m_gapWidth - t;
    const int m = std::min(nh, nv);
    const int I = nh + nv;
    const float P = (B + t) * K;
    for (int i = 1; i <= I - 1; ++i) {
        // Here the crossings are odd, and there is one board fewer per family: nh = 3 and nv = 2
        // give 1, 3, 3 and 1.
        const int k = std::min({2 * i - 1, 2 * m - 1, 2 * (I - i) - 1});
        float L = (k + 1) * B + k * t;
        float start = B - gwo / 2;
        // This board ends in the top right corner and is lengthened by t there. If nh equals nv,
        // the same board also gets the extension at its start.
        if (i == nh)
            L += t;
        if (i == nv) {
            L += t;
            // This board begins t earlier, in the bottom left corner, as its position below shows;
            // moving the first notch by t keeps all its notches on the crossing boards.
            start += t;
        }
        osg::Vec3f position;
        if (i < nv)
            position.set(K * t, 0, (nv - i) * P + HalfK * t);
        else if (i == nv)
            position.set(HalfK * t, 0, 0);
        else
            position.set(K * t + (i - nv) * P, 0, HalfK * t);
        l.addBoard("格斜横板", L,
                   calcWinePanelPath(L, D, start, B - gwo, k, l.m_gapWidth, l.m_gapDepth,
                                     l.m_edge, 0),
                   position, &firstFamilyAttitude(), false, false);
    }
    for (int i = 1; i <= I - 1; ++i) {
        const int k = std::min({2 * i - 1, 2 * m - 1, 2 * (I - i) - 1});
        const float L = (k + 1) * B + (k + 2) * t;
        // Starts climb the left side by one pitch each up to nv, then move right along the top.
        const osg::Vec3f position =
            i <= nv ? osg::Vec3f(HalfK * t, -D, i * P + K * t)
                    : osg::Vec3f(HalfK * t + (i - nv) * P, -D, nv * P + K * t);
        l.addBoard("格斜竖板", L,
                   calcWinePanelPath(L, D, B + t - gwo / 2, B - gwo, k, l.m_gapWidth,
                                     l.m_gapDepth, l.m_edge, 0),
                   position, &secondFamilyAttitude(), false, false);
    }
}
