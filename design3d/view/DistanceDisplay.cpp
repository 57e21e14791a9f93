#include "view/DistanceDisplay.h"

#include "machining/CollectorGeometry_p.h"
#include "model/Cupboard.h"
#include "panel/Panel.h"
#include "view/CameraFunctions.h"
#include "view/CameraFunctions_p.h"
#include "view/DimensionMark.h"
#include "view/SceneViewer.h"

#include <osg/Group>
#include <osg/Notify>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

const char *const kCabinetGroup = "柜体标注";
const char *const kPartitionGroup = "立板标注";
const char *const kShelfGroup = "层板标注";
const char *const kPartition = "立板";
const char *const kShelf = "层板";

const osg::Vec3f kDirZ(0, 0, 1);
const osg::Vec3f kDirX(1, 0, 0);

std::vector<Cupboard *> cabinetsOf(SceneViewer *viewer)
{
    return viewer ? viewer->collectCupboards() : std::vector<Cupboard *>();
}

void removeGroups(Cupboard &cabinet, const std::string &name)
{
    for (unsigned i = cabinet.getNumChildren(); i-- > 0;) {
        osg::Node *child = cabinet.getChild(i);
        if (child->asGroup() && child->getName() == name)
            cabinet.removeChildren(i, 1);
    }
}

osg::Group *freshGroup(Cupboard &cabinet, const std::string &name)
{
    removeGroups(cabinet, name);
    osg::ref_ptr<osg::Group> group = new osg::Group;
    group->setName(name);
    cabinet.addChild(group.get());
    return group.get();
}

std::vector<Panel *> panelsNamedLike(const Cupboard &cabinet, const std::string &fragment)
{
    std::vector<Panel *> out;
    for (unsigned i = 0; i < cabinet.getNumChildren(); ++i) {
        auto *panel = dynamic_cast<Panel *>(const_cast<osg::Node *>(cabinet.getChild(i)));
        if (panel && panel->getName().find(fragment) != std::string::npos)
            out.push_back(panel);
    }
    return out;
}

// Descending by one coordinate, with the plain exchange sort the marks' order follows.
void sortDescending(std::vector<Panel *> &panels, int axis)
{
    for (size_t i = 0; i < panels.size(); ++i)
        for (size_t j = i + 1; j < panels.size(); ++j)
            if (panels[j]->getPosition()[axis] > panels[i]->getPosition()[axis])
                std::swap(panels[i], panels[j]);
}

struct Line
{
    float level;
    std::vector<Panel *> panels;
};

// Runs of panels at one level. Both sides are compared in single precision: a position
// such as 0.1 is not exact there, and a double compared with its own rounding would
// split panels at one height into lines of their own.
std::vector<Line> linesOf(const std::vector<Panel *> &sorted, int axis)
{
    std::vector<Line> lines;
    for (Panel *panel : sorted) {
        const float level = float(panel->getPosition()[axis]);
        if (lines.empty() || lines.back().level != level)
            lines.push_back({level, {}});
        lines.back().panels.push_back(panel);
    }
    return lines;
}

bool finite(const osg::Matrixd &m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m(r, c)))
                return false;
    return true;
}

// The cabinet's world matrix, when it places the cabinet somewhere: a NaN or infinite
// position, or a scale of 0 that flattens it, leaves no place to mark, and is told.
bool placedInWorld(const Cupboard &cabinet, osg::Matrixd &world)
{
    world = velmor::design3d::firstWorldMatrix(cabinet);
    osg::Matrixd inverse;
    if (finite(world) && inverse.invert(world) && finite(inverse))
        return true;
    osg::notify(osg::WARN) << cabinet.getName() << ": 柜体位置或缩放不可用，不显示标注" << std::endl;
    return false;
}

using HitFunction = void (*)(std::vector<Panel *> &, Cupboard &, std::vector<osg::Vec3d> &);

// Pairs the hit points of each line, in the cabinet's frame, into marks.
void markLines(Cupboard &cabinet, osg::Group &group, std::vector<Line> &lines, HitFunction hits,
               const osg::Vec3f &dir, const std::vector<float> &skipped)
{
    for (Line &line : lines) {
        if (std::find(skipped.begin(), skipped.end(), line.level) != skipped.end())
            continue;
        std::vector<osg::Vec3d> points;
        hits(line.panels, cabinet, points);
        for (size_t i = 0; i + 1 < points.size(); i += 2)
            group.addChild(new DimensionMark(osg::Vec3f(points[i]), osg::Vec3f(points[i + 1]), dir, 0));
    }
}

Panel &firstOf(std::vector<Panel *> &panels)
{
    if (panels.empty() || !panels.front())
        throw std::out_of_range("invalid vector<T> subscript");
    return *panels.front();
}

// The hits of a segment, nearest first, each face once. The lines run through the middle
// of a panel, where a face's triangles meet: the intersector reports the face once per
// triangle there, which would put the pairs of points out of step.
std::vector<const osgUtil::LineSegmentIntersector::Intersection *>
distinctHits(const osgUtil::LineSegmentIntersector::Intersections &hits)
{
    std::vector<const osgUtil::LineSegmentIntersector::Intersection *> out;
    for (const auto &hit : hits) {
        const osg::Vec3d point = hit.getWorldIntersectPoint();
        const bool seen = std::any_of(out.begin(), out.end(), [&](const auto *kept) {
            return kept->drawable == hit.drawable && (kept->getWorldIntersectPoint() - point).length() < 1e-3;
        });
        if (!seen)
            out.push_back(&hit);
    }
    return out;
}

// The segment and its hit points in the cabinet's frame, nearest first: kept there in
// double precision, a cabinet far from the origin measures as one beside it.
void castThrough(Cupboard &cabinet, const osg::Vec3d &start, const osg::Vec3d &end, std::vector<osg::Vec3d> &points)
{
    const osgUtil::LineSegmentIntersector::Intersections hits = osgUtilEx::hitsInFrameOf(cabinet, start, end);
    // Only panels and the cabinet's own outline box (its end where a side panel is
    // missing) are measured: the segment also crosses the other displays' marks, the
    // pick panels of unit dimensions and the inner frame, which would put the pairs out
    // of step.
    const osg::Node *outline = cabinet.getIntersectBox();
    for (const auto *hit : distinctHits(hits)) {
        if (std::any_of(hit->nodePath.begin(), hit->nodePath.end(), [outline](osg::Node *node) {
                return (outline && node == outline) || dynamic_cast<Panel *>(node) != nullptr;
            }))
            points.push_back(hit->getWorldIntersectPoint());
    }
}

// A cabinet's body lies towards negative y from its back in y 0: the lines run through
// the depth of the first panel.
void hitsAcross(std::vector<Panel *> &panels, Cupboard &cupboard, std::vector<osg::Vec3d> &points)
{
    const Panel &first = firstOf(panels);
    // The line runs in the cabinet's frame, whose origin is the cabinet's place: its own
    // position (in its parent's frame) would move the ends by where the cabinet stands.
    const Panel *left = cupboard.getPanelByName("左侧板");
    const osg::Vec3d start = left ? left->getPosition() : osg::Vec3d();
    const Panel *right = cupboard.getPanelByName("右侧板");
    const osg::Vec3d end = right ? right->getPosition() : osg::Vec3d(cupboard.getWidth() + 10, 0, 0);

    const double y = -0.5 * first.getDepth();
    const double z = first.getPosition().z() + 0.5 * first.getHeight();
    castThrough(cupboard, {start.x() - 2, y, z}, {end.x() - 2, y, z}, points);
}

void hitsDown(std::vector<Panel *> &panels, Cupboard &cupboard, std::vector<osg::Vec3d> &points)
{
    const Panel &first = firstOf(panels);
    const Panel *top = cupboard.getPanelByName("顶板");
    const double topZ = top ? top->getPosition().z() : cupboard.getHeight();
    const Panel *bottom = cupboard.getPanelByName("底板");
    const double bottomZ = bottom ? bottom->getPosition().z() : -10.0;

    const double x = first.getPosition().x() + 0.49 * first.getWidth();
    const double y = -0.6 * first.getDepth();
    castThrough(cupboard, {x, y, topZ + 2}, {x, y, bottomZ + 2}, points);
}

// The public form: the points carried into the world, in single precision.
void worldHits(HitFunction hits, std::vector<Panel *> &panels, Cupboard &cupboard, std::vector<osg::Vec3f> &points)
{
    osg::Matrixd world;
    if (!placedInWorld(cupboard, world)) {
        firstOf(panels);
        return;
    }
    std::vector<osg::Vec3d> local;
    hits(panels, cupboard, local);
    for (const osg::Vec3d &p : local)
        points.push_back(osg::Vec3f(p * world));
}

Panel *partitionOnPath(const osg::NodePath &path, const Panel *self)
{
    for (osg::Node *node : path) {
        if (node == self)
            continue;
        auto *panel = dynamic_cast<Panel *>(node);
        if (panel && panel->getName().find(kPartition) != std::string::npos)
            return panel;
    }
    return nullptr;
}

} // namespace

namespace osgUtilEx {

bool DisplayDepthDistance(SceneViewer *viewer)
{
    for (Cupboard *cabinet : cabinetsOf(viewer)) {
        osg::Group *group = freshGroup(*cabinet, kCabinetGroup);
        osg::Matrixd world;
        if (!placedInWorld(*cabinet, world))
            continue;
        osg::BoundingBox box;
        if (!cabinet->getBoundingBox(box, nullptr))
            continue;
        const osg::Vec3f lo = box._min;
        const osg::Vec3f hi = box._max;
        group->addChild(new DimensionMark({hi.x(), lo.y(), hi.z()}, {hi.x(), hi.y(), hi.z()}, kDirZ, 0));
        group->addChild(new DimensionMark({hi.x(), hi.y(), lo.z()}, {hi.x(), hi.y(), hi.z()}, kDirX, 30));
        group->addChild(new DimensionMark({lo.x(), hi.y(), hi.z()}, {hi.x(), hi.y(), hi.z()}, kDirZ, 0));
    }
    return true;
}

bool DisplayPartitionDistance(SceneViewer *viewer)
{
    for (Cupboard *cabinet : cabinetsOf(viewer)) {
        std::vector<Panel *> partitions = panelsNamedLike(*cabinet, kPartition);
        if (partitions.empty())
            continue;
        osg::Group *group = freshGroup(*cabinet, kPartitionGroup);
        osg::Matrixd world;
        if (!placedInWorld(*cabinet, world))
            continue;
        sortDescending(partitions, 2);
        std::vector<Line> rows = linesOf(partitions, 2);
        markLines(*cabinet, *group, rows, &hitsAcross, kDirZ, {});
    }
    return true;
}

bool DisplayPlaywoodDistance(SceneViewer *viewer)
{
    for (Cupboard *cabinet : cabinetsOf(viewer)) {
        std::vector<Panel *> shelves = panelsNamedLike(*cabinet, kShelf);
        if (shelves.empty())
            continue;
        osg::Group *group = freshGroup(*cabinet, kShelfGroup);
        osg::Matrixd world;
        if (!placedInWorld(*cabinet, world))
            continue;
        sortDescending(shelves, 0);
        // A shelf within the span of a longer one further left is crossed by that one's
        // vertical line already.
        std::vector<float> inner;
        for (size_t i = 0; i < shelves.size(); ++i)
            for (size_t j = i + 1; j < shelves.size(); ++j) {
                const float xi = float(shelves[i]->getPosition().x());
                const float xj = float(shelves[j]->getPosition().x());
                if (xi > xj && xj + shelves[j]->getWidth() > xi + shelves[i]->getWidth()
                    && std::find(inner.begin(), inner.end(), xi) == inner.end())
                    inner.push_back(xi);
            }
        std::vector<Line> columns = linesOf(shelves, 0);
        markLines(*cabinet, *group, columns, &hitsDown, kDirX, inner);
    }
    return true;
}

void DeletePartitionDistance(SceneViewer *viewer)
{
    for (Cupboard *cabinet : cabinetsOf(viewer)) {
        removeGroups(*cabinet, kCabinetGroup);
        removeGroups(*cabinet, kPartitionGroup);
        removeGroups(*cabinet, kShelfGroup);
    }
}

bool calIntersectionSet(std::vector<Panel *> &panels, std::vector<osg::Vec3f> &points, Cupboard *cupboard)
{
    points.clear();
    if (cupboard)
        worldHits(&hitsAcross, panels, *cupboard, points);
    return true;
}

bool calIntersectionSet2(std::vector<Panel *> &panels, std::vector<osg::Vec3f> &points, Cupboard *cupboard)
{
    points.clear();
    if (cupboard)
        worldHits(&hitsDown, panels, *cupboard, points);
    return true;
}

bool intersectToLeftAndRight(osg::Group *group, std::vector<Panel *> &, Panel *panel, Cupboard *cupboard)
{
    if (!group || !cupboard)
        return true;
    osg::Vec3f a, c;
    float ly = 0, mz = 0;
    if (panel) {
        const osg::Vec3f p = panel->getPosition();
        ly = p.y() - 0.5f * cupboard->getDepth();
        mz = p.z() + 0.5f * panel->getHeight();
        a = {p.x(), ly, mz};
        c = {p.x() - 0.5f * panel->getWidth(), ly, mz};
    }
    const auto toLeft = hitsInFrameOf(*cupboard, {a.x() - 2, ly, mz}, {0, ly, mz});
    for (const auto *hit : distinctHits(toLeft))
        if (Panel *other = partitionOnPath(hit->nodePath, panel)) {
            const osg::Vec3f from(float(other->getPosition().x()) + other->getWidth(), ly, mz);
            group->addChild(new DimensionMark(from, a, kDirZ, 0));
        }
    const auto toRight = hitsInFrameOf(*cupboard, {c.x() + 1, ly, mz}, {cupboard->getWidth() + 1, ly, mz});
    for (const auto *hit : distinctHits(toRight))
        if (Panel *other = partitionOnPath(hit->nodePath, panel)) {
            const osg::Vec3f to(float(other->getPosition().x()), ly, mz);
            group->addChild(new DimensionMark(c, to, kDirZ, 0));
        }
    return true;
}

} // namespace osgUtilEx
