/*
 * Finds where panels touch and adds connector units there. For one panel it picks the faces that
 * take connectors, pairs them with facing faces of nearby panels, measures the common rectangle,
 * chooses a rule by its length, lays positions along it and moves them into the panel's frame.
 * Work done through inRun shares per-run caches of face data and property reads, dropped at its
 * end; world matrices, inverses, boxes and neighbour lists outlive the run until reflashCache. A
 * caller that has moved panels must therefore refresh before relying on them, as installAll does
 * itself.
 */
#include "ConnectIronwareCreater.h"

#include "ConnectIronware.h"
#include "model/Cupboard.h"
#include "model/ParamData.h"
#include "panel/Panel.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Geometry>
#include <osg/Notify>

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace braskod {

namespace {

const osg::Vec3f kX(1, 0, 0);
const osg::Vec3f kY(0, 1, 0);
const osg::Vec3f kZ(0, 0, 1);

// True for opposite directions as well as equal ones, since the cross product vanishes for both.
// For unit vectors the bound of 0.001 allows a tilt of about 0.06 degrees. A zero vector counts as
// parallel to anything.
bool isParallel(const osg::Vec3f &a, const osg::Vec3f &b)
{
    const osg::Vec3f c = a ^ b;
    return std::fabs(c.x()) <= 0.001f && std::fabs(c.y()) <= 0.001f && std::fabs(c.z()) <= 0.001f;
}

// The comparisons include equality, so boxes that only share a side, an edge or a corner meet.
bool boxesMeet(const osg::BoundingBox &a, const osg::BoundingBox &b)
{
    return a.xMin() <= b.xMax() && b.xMin() <= a.xMax() && a.yMin() <= b.yMax() && b.yMin() <= a.yMax()
           && a.zMin() <= b.zMax() && b.zMin() <= a.zMax();
}

// Writes into the caller's store and returns a reference to it, so the result lives as long as
// that store. A node reached by several parent paths has several matrices; only the first counts.
// With no matrix at all it throws rather than falling back to identity.
const osg::Matrixd &firstWorldMatrix(const osg::Node *node, osg::Matrixd &store)
{
    const osg::MatrixList matrices = node->getWorldMatrices();
    if (matrices.empty())
        throw std::out_of_range("invalid vector<T> subscript");
    store = matrices.front();
    return store;
}

// A name the enum does not know gives qitaban instead of an error, so later choices by type have a
// value to work with.
PanelType panelTypeOf(const Panel &panel)
{
    const auto type = PanelType::_from_string_nothrow(panel.get_PanelType("qitaban").c_str());
    return type ? *type : PanelType(PanelType::qitaban);
}

// The array as a Vec3Array, as dynamic_cast gives it; the exact type, as every face has it,
// is told by its type id alone, far cheaper than the cast through the array's bases.
const osg::Vec3Array *asVec3Array(const osg::Array *array)
{
    if (!array)
        return nullptr;
    if (typeid(*array) == typeid(osg::Vec3Array))
        return static_cast<const osg::Vec3Array *>(array);
    return dynamic_cast<const osg::Vec3Array *>(array);
}

// Vertices of a face drawable (Vec3Array), empty for any other kind.
const osg::Vec3Array *verticesOf(osg::Geometry *geometry)
{
    // Null tells the callers that there are no vertices to read, which each of them tests before
    // going on.
    return geometry ? asVec3Array(geometry->getVertexArray()) : nullptr;
}

// The face drawables below a panel, as PanelFaceVisitor reports them walked from it: the
// panel is on every path, so no test for one is needed.
class PanelFaceList : public osg::NodeVisitor
{
public:
    explicit PanelFaceList(std::vector<osg::Geometry *> &faces)
        : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ACTIVE_CHILDREN)
        , m_faces(faces)
    {
        // The full override lets the walk enter nodes whose own mask would hide them, so a hidden
        // panel still shows its faces. Children switched off are still passed over, because the
        // traversal mode is the active one.
        setNodeMaskOverride(0xFFFFFFFF);
    }

    using osg::NodeVisitor::apply;
    void apply(osg::Drawable &drawable) override
    {
        // Only the first nine characters count: "panelface3" passes, while a shorter name such as
        // "panel" compares unequal and is left out.
        if (drawable.getName().compare(0, 9, "panelface") != 0)
            return;
        if (osg::Geometry *geometry = drawable.asGeometry())
            m_faces.push_back(geometry);
    }

private:
    // Belongs to the caller and must outlive the walk. A face reached by two paths is entered
    // twice; faceDataOf removes the repeats.
    std::vector<osg::Geometry *> &m_faces;
};

} // namespace

ConnectIronwareCreater::ConnectIronwareCreater() = default;

ConnectIronwareCreater::ConnectIronwareCreater(const ConfigInfo &config)
    : m_config(config)
{
}

ConnectIronwareCreater::~ConnectIronwareCreater() = default;

// Replaces the set, where addPanels only extends it. The neighbour lists need no clearing here,
// since addPanels does that even for an empty argument.
void ConnectIronwareCreater::setPanels(const PanelSet &panels)
{
    m_panels.clear();
    addPanels(panels);
}

void ConnectIronwareCreater::addPanels(const PanelSet &panels)
{
    // The lists describe the old set and would miss the new panels, so the next neighboursOf has
    // to sweep again. Matrices and boxes already cached stay as they are; reflashCache is what
    // renews them.
    m_neighbours.clear();
    m_neighboursBuilt = false;
    for (Panel *panel : panels)
        if (panel && panel->getNumParents() > 0)
            m_panels.insert(panel);
}

// The sign is ignored. At 0 the length test drops nothing, because no length is below it.
void ConnectIronwareCreater::setMinFaceLen(float length)
{
    m_minFaceLen = std::fabs(length);
}

// A value set here does not survive an install: installPanel sets its own, the panel's thickness
// less 1, for each panel that has faces to fill.
void ConnectIronwareCreater::setMinThickness(float thickness)
{
    m_minThickness = std::fabs(thickness);
}

// A missing array, another array type or an index past the end gives the zero vector. Callers rely
// on that: a face without normals ends up with a zero normal, which the later steps skip.
osg::Vec3f ConnectIronwareCreater::GetPoint(const osg::Array *array, unsigned i)
{
    const osg::Vec3Array *points = asVec3Array(array);
    if (!points || i >= points->size())
        return osg::Vec3f();
    return (*points)[i];
}

// A direction of almost zero length asks for faces of any direction. Any other is compared with
// the normals as they are stored, so it must be given in the group's own coordinates and not in
// world ones.
ConnectIronwareCreater::FaceSet ConnectIronwareCreater::Getfaces(osg::Group *group, const osg::Vec3f &dir)
{
    FaceSet faces;
    if (!group)
        return faces;
    PanelFaceVisitor visitor([&faces](osg::Geometry *face) { faces.insert(face); });
    visitor.setTraversalMode(osg::NodeVisitor::TRAVERSE_ACTIVE_CHILDREN);
    visitor.setNodeMaskOverride(0xFFFFFFFF);
    group->accept(visitor);
    if (std::fabs(dir.length2()) <= 1e-6f)
        return faces; // all of them, as the filter below would copy them
    return Getfaces(faces, dir);
}

ConnectIronwareCreater::FaceSet ConnectIronwareCreater::Getfaces(const FaceSet &faces, const osg::Vec3f &dir)
{
    if (std::fabs(dir.length2()) <= 1e-6f)
        return faces;
    FaceSet found;
    for (osg::Geometry *face : faces) {
        const osg::Vec3f n = GetFirstPoint(face->getNormalArray());
        // For unit vectors the dot product is 1 only when they point the same way; 1e-6 allows
        // about 0.08 degrees. A face looking the opposite way gives -1 and is refused. The face's
        // first normal stands for the whole face.
        if (std::fabs(n * dir - 1.0f) <= 1e-6f)
            found.insert(face);
    }
    return found;
}

std::map<osg::Geometry *, ConnectIronwareCreater::FaceInfo> ConnectIronwareCreater::GetfacesInfo(const FaceSet &faces)
{
    std::map<osg::Geometry *, FaceInfo> info;
    for (osg::Geometry *face : faces)
        info[face] = FaceInfo();
    return info;
}

// Compares the world direction of the panels' Z axes, sign included: (0, 0, 1) against (0, 0, -1)
// differs by 2, so panels turned back to back are not the same direction. It reads fresh matrices;
// isSameDirectionCached does the same from the run's caches.
bool ConnectIronwareCreater::IsSameDirection(const Panel *a, const Panel *b)
{
    osg::Matrixd ma;
    osg::Matrixd mb;
    const osg::Vec3d za = firstWorldMatrix(a, ma).getRotate() * osg::Vec3d(kZ);
    const osg::Vec3d zb = firstWorldMatrix(b, mb).getRotate() * osg::Vec3d(kZ);
    return std::fabs(za.x() - zb.x()) <= 1e-4 && std::fabs(za.y() - zb.y()) <= 1e-4
           && std::fabs(za.z() - zb.z()) <= 1e-4;
}

// Measures a face once so that many other faces can be compared with it. Only outlines of four or
// five vertices are taken; others return before valid is set, and Coincide then finds nothing in
// common.
ConnectIronwareCreater::FaceFrame ConnectIronwareCreater::FrameOf(osg::Geometry *face)
{
    FaceFrame frame;
    const osg::Vec3Array *own = verticesOf(face);
    if (!own || own->size() < 4 || own->size() > 5)
        return frame;
    frame.valid = true;
    // Aligned frame: the face's normal along Z, its first edge along X.
    frame.toZ.makeRotate(osg::Vec3d(GetFirstPoint(face->getNormalArray())), osg::Vec3d(kZ));
    // The edge must be turned by toZ first, since toX acts on top of that turn. Coincide undoes
    // the pair in the same order through the inverse of toZ * toX.
    frame.toX.makeRotate(frame.toZ * osg::Vec3d((*own)[1] - (*own)[0]), osg::Vec3d(kX));
    frame.first = frame.aligned((*own)[0]);
    const double inf = std::numeric_limits<double>::max();
    frame.x0 = inf, frame.y0 = inf, frame.x1 = -inf, frame.y1 = -inf, frame.z0 = inf;
    for (const osg::Vec3f &v : *own) {
        const osg::Vec3d p = frame.aligned(v);
        frame.x0 = std::min(frame.x0, p.x()), frame.x1 = std::max(frame.x1, p.x());
        frame.y0 = std::min(frame.y0, p.y()), frame.y1 = std::max(frame.y1, p.y());
        // Only the lowest z is kept: the face is taken as flat, so its corners share one z up to
        // rounding.
        frame.z0 = std::min(frame.z0, p.z());
    }
    return frame;
}

// Measures the face anew on each call. addFaceLenInfo calls Coincide directly, with the frame it
// keeps for the run.
std::tuple<osg::Vec3f, osg::Vec3f, float, float>
ConnectIronwareCreater::GetfaceCoincide(osg::Geometry *otherFace, const osg::Matrixd &otherToFace, osg::Geometry *face)
{
    return Coincide(otherFace, otherToFace, FrameOf(face));
}

// Returns two opposite corners of the common rectangle in the face's own coordinates, then the
// full widths of the face and of the other face along the face's first edge. When nothing is
// shared all four are zero, which the caller can tell only by its minimum thickness or length.
std::tuple<osg::Vec3f, osg::Vec3f, float, float>
ConnectIronwareCreater::Coincide(osg::Geometry *otherFace, const osg::Matrixd &otherToFace, const FaceFrame &frame)
{
    const auto none = std::make_tuple(osg::Vec3f(), osg::Vec3f(), 0.0f, 0.0f);
    const osg::Vec3Array *other = verticesOf(otherFace);
    if (!other || other->size() < 3 || !frame.valid)
        return none;

    const osg::Vec3d otherFirst = frame.aligned(osg::Vec3d((*other)[0]) * otherToFace);
    // In the aligned frame z is the distance along the normal, so this drops faces whose planes
    // lie more than 0.4 apart. One corner is enough because the caller has already picked faces
    // that are parallel.
    if (std::fabs(frame.first.z() - otherFirst.z()) > 0.4)
        return none;

    const double inf = std::numeric_limits<double>::max();
    double ox0 = inf, oy0 = inf, ox1 = -inf, oy1 = -inf;
    // Takes the other face's bounding rectangle in the aligned frame, so an outline that is turned
    // or not rectangular counts with its whole bounding rectangle.
    for (const osg::Vec3f &v : *other) {
        const osg::Vec3d p = frame.aligned(osg::Vec3d(v) * otherToFace);
        ox0 = std::min(ox0, p.x()), ox1 = std::max(ox1, p.x());
        oy0 = std::min(oy0, p.y()), oy1 = std::max(oy1, p.y());
    }
    const double x0 = std::max(ox0, frame.x0);
    const double x1 = std::min(ox1, frame.x1);
    const double y0 = std::max(oy0, frame.y0);
    const double y1 = std::min(oy1, frame.y1);
    // The overlap runs from the larger low end to the smaller high end: a face from 0 to 600 and
    // another from 100 to 800 share 100 to 600, with widths 600 and 700 returned. Faces that touch
    // only along a line pass here with zero extent and are left to the caller's minimums.
    if (x1 < x0 || y1 < y0)
        return none;
    // In OSG a product of quaternions applies the left one first, so this inverse takes a point
    // from the aligned frame back to the face's own.
    const osg::Quat back = (frame.toZ * frame.toX).inverse();
    const osg::Vec3f start(back * osg::Vec3d(x0, y0, frame.z0));
    const osg::Vec3f end(back * osg::Vec3d(x1, y1, frame.z0));
    return std::make_tuple(start, end, static_cast<float>(frame.x1 - frame.x0), static_cast<float>(ox1 - ox0));
}

// Entries last across runs until reflashCache. Face data keeps pointers to them, so the container
// has to leave its elements in place as it grows, and clearing it must go together with dropping
// the face data.
const osg::Matrixd &ConnectIronwareCreater::getOrCreateWorldMatrix(const osg::Node *node)
{
    const auto found = m_worldMatrixCache.find(node);
    if (found != m_worldMatrixCache.end())
        return found->second;
    osg::Matrixd matrix;
    firstWorldMatrix(node, matrix);
    return m_worldMatrixCache[node] = matrix;
}

const osg::Matrixd &ConnectIronwareCreater::getOrCreateInvWorldMatrix(const osg::Node *node)
{
    const auto found = m_inverseWorldMatrixCache.find(node);
    if (found != m_inverseWorldMatrixCache.end())
        return found->second;
    return m_inverseWorldMatrixCache[node] = osg::Matrixd::inverse(getOrCreateWorldMatrix(node));
}

// Gives the world box along the axes, widened by m_boundingBoxAddition, in spite of the name. Like
// the matrices it is kept until reflashCache.
const osg::BoundingBox &ConnectIronwareCreater::getOrCreateBoundingSphere(const osg::Node *node)
{
    const auto found = m_boundingBoxCache.find(node);
    if (found != m_boundingBoxCache.end())
        return found->second;
    osg::BoundingBox local;
    // A unit reports its own local box. Other nodes are walked, hidden ones included because of
    // the mask override.
    if (const auto *unit = dynamic_cast<const BaseUnit *>(node)) {
        unit->getBoundingBox(local, nullptr);
    } else {
        osg::ComputeBoundsVisitor bounds(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
        bounds.setNodeMaskOverride(0xFFFFFFFF);
        osg::Node *walked = const_cast<osg::Node *>(node);
        // A transform's own matrix is part of its world matrix below.
        if (walked->asTransform())
            walked->traverse(bounds);
        else
            walked->accept(bounds);
        local = bounds.getBoundingBox();
    }
    const osg::Matrixd &world = getOrCreateWorldMatrix(node);
    // A turn can swap which corner is the lower one along an axis, so the low and high ends are
    // sorted out again after the transform. A half turn about Z, for example, makes the old x
    // minimum the new maximum.
    const osg::Vec3f a = local._min * world;
    const osg::Vec3f b = local._max * world;
    osg::BoundingBox box(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::min(a.z(), b.z()),
                         std::max(a.x(), b.x()), std::max(a.y(), b.y()), std::max(a.z(), b.z()));
    box._min -= m_boundingBoxAddition;
    box._max += m_boundingBoxAddition;
    return m_boundingBoxCache[node] = box;
}

// The first box is held by reference while the second may be inserted, which again needs a cache
// whose elements do not move.
bool ConnectIronwareCreater::isBoundingBoxCollision(const osg::Node *a, const osg::Node *b)
{
    return boxesMeet(getOrCreateBoundingSphere(a), getOrCreateBoundingSphere(b));
}

// Needed after panels were moved or resized, because matrices and boxes are otherwise taken from
// earlier calls.
void ConnectIronwareCreater::reflashCache()
{
    m_neighbours.clear();
    m_neighboursBuilt = false;
    m_worldMatrixCache.clear();
    m_inverseWorldMatrixCache.clear();
    m_boundingBoxCache.clear();
    // Face data points into the world and inverse matrix caches just cleared, so it has to go too.
    dropRunCaches();
    // Must follow dropRunCaches, which resets the flag. From here to the end of the run, what the
    // world cache holds was read in this run, and worldNow may use it.
    m_worldCacheOfRun = m_inRun;
}

// Clears what may change between two calls without notice, such as panel properties, faces and the
// configuration's records. The matrix, box and neighbour caches are left alone.
void ConnectIronwareCreater::dropRunCaches()
{
    m_takesConnectorsCache.clear();
    m_connectionInfoTextCache.clear();
    m_faceDataCache.clear();
    m_panelFaceDataCache.clear();
    m_runWorldCache.clear();
    m_worldCacheOfRun = false;
    m_wholeSet = false;
}

template <class F>
auto ConnectIronwareCreater::inRun(F &&f)
{
    // A nested call joins the run already going, so its caches are neither dropped halfway nor
    // cleared before the outer call is done.
    if (m_inRun)
        return f();
    // Helpers can also fill these caches outside a run, so each run starts by emptying them.
    dropRunCaches();
    m_inRun = true;
    // A connector whose model file is missing is built by the hundred in one run.
    const Model::LookupRun lookups;
    // The destructor ends the run even when f throws, as installPanel does without layouts;
    // otherwise m_inRun would stay set and later calls would work from old data. The result is
    // made before the caches go.
    struct End
    {
        ConnectIronwareCreater &creater;
        ~End()
        {
            creater.m_inRun = false;
            creater.dropRunCaches();
        }
    } end{*this};
    return f();
}

// The returned reference is kept by the panel entries of m_panelFaceDataCache, so the two caches
// are dropped together and the elements must not move as the table grows.
ConnectIronwareCreater::FaceData &ConnectIronwareCreater::faceData(osg::Geometry *face)
{
    const auto found = m_faceDataCache.find(face);
    if (found != m_faceDataCache.end())
        return found->second;
    FaceData &data = m_faceDataCache[face];
    data.normal = GetFirstPoint(face->getNormalArray());
    return data;
}

namespace {

// The face hangs below the panel by single parents and no transform between them: its world
// matrix is the panel's, the same product over the same path.
bool onlyBelow(const osg::Node *face, const Panel *panel)
{
    // Climbs from the face until it reaches the panel. A node with no parent means the panel is
    // not above the face, one with several means more than one world matrix; both end the climb
    // with false.
    const osg::Node *node = face;
    while (node != panel) {
        if (node->getNumParents() != 1)
            return false;
        node = node->getParent(0);
        // The panel's own transform is left out of the test because it is already part of the
        // panel's world matrix.
        if (node != panel && node->asTransform())
            return false;
    }
    return true;
}

} // namespace

// The matrix only when asked: a face outside every scene has none and throws then. It is
// what getOrCreateWorldMatrix(face) gives, the panel's matrix of this run standing in for
// the walk up from the face.
const osg::Matrixd &ConnectIronwareCreater::faceWorld(osg::Geometry *face, FaceData &data, Panel *panel)
{
    if (!data.world) {
        // A matrix already in the lasting cache wins, so the face gives the same one here as
        // through getOrCreateWorldMatrix.
        const auto found = m_worldMatrixCache.find(face);
        if (found != m_worldMatrixCache.end())
            data.world = &found->second;
        else if (panel && onlyBelow(face, panel))
            data.world = &(m_worldMatrixCache[face] = worldNow(panel));
        else
            data.world = &getOrCreateWorldMatrix(face);
        // Kept beside the matrix so that addFaceLenInfo can turn the normal without taking the
        // matrix apart again for each neighbour.
        data.rotate = data.world->getRotate();
    }
    return *data.world;
}

// Gives the matrix as it is in this run. Without a refresh m_worldMatrixCache may still hold
// places from an earlier call, so until then the run reads its own and keeps them apart in
// m_runWorldCache.
const osg::Matrixd &ConnectIronwareCreater::worldNow(const osg::Node *node)
{
    // Once this run has refreshed the caches across calls, they hold this run's matrices.
    if (m_worldCacheOfRun) {
        const auto made = m_worldMatrixCache.find(node);
        if (made != m_worldMatrixCache.end())
            return made->second;
    }
    const auto found = m_runWorldCache.find(node);
    if (found != m_runWorldCache.end())
        return found->second;
    osg::Matrixd matrix;
    firstWorldMatrix(node, matrix);
    return m_runWorldCache[node] = matrix;
}

// Lists a panel's faces once a run, each with its shared FaceData.
ConnectIronwareCreater::PanelFaces &ConnectIronwareCreater::faceDataOf(Panel *panel)
{
    const auto found = m_panelFaceDataCache.find(panel);
    if (found != m_panelFaceDataCache.end())
        return found->second;
    PanelFaces &entry = m_panelFaceDataCache[panel];
    // Getfaces(panel, none)'s set, in its order, without building the set.
    std::vector<osg::Geometry *> faces;
    PanelFaceList list(faces);
    panel->accept(list);
    // The order must be that of FaceSet: faceDataIn searches this list by halving it, and
    // panelInstallFaces adds to a set at its end. Sorting also brings repeats together, which
    // unique needs.
    std::sort(faces.begin(), faces.end(), FaceSet::key_compare());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    entry.faces.reserve(faces.size());
    for (osg::Geometry *face : faces)
        entry.faces.emplace_back(face, &faceData(face));
    return entry;
}

ConnectIronwareCreater::FaceData &ConnectIronwareCreater::faceDataIn(osg::Geometry *face,
                                                                    const PanelFaces &panelFaces)
{
    // The list is in the face set's order, the order of the pointers.
    const auto &list = panelFaces.faces;
    const auto at = std::lower_bound(list.begin(), list.end(), face, [](const auto &entry, osg::Geometry *key) {
        return FaceSet::key_compare()(entry.first, key);
    });
    // A face that is not among the panel's own, as a caller of getFaceLenInfo may pass, still gets
    // its data from the general cache.
    return at != list.end() && at->first == face ? *at->second : faceData(face);
}

// Any value but 0 lets the panel be joined to. installPanel asks this of the other panel, not of
// the one it is filling.
bool ConnectIronwareCreater::takesConnectors(Panel *panel)
{
    const auto found = m_takesConnectorsCache.find(panel);
    if (found != m_takesConnectorsCache.end())
        return found->second;
    return m_takesConnectorsCache[panel] = panel->get_beSetIronwareVal(1) != 0;
}

bool ConnectIronwareCreater::isSameDirectionCached(const Panel *a, const Panel *b)
{
    // As IsSameDirection, from the matrices of this run.
    const osg::Vec3d za = worldNow(a).getRotate() * osg::Vec3d(kZ);
    const osg::Vec3d zb = worldNow(b).getRotate() * osg::Vec3d(kZ);
    return std::fabs(za.x() - zb.x()) <= 1e-4 && std::fabs(za.y() - zb.y()) <= 1e-4
           && std::fabs(za.z() - zb.z()) <= 1e-4;
}

// Writes a kind's record as JSON once a run, since many connectors carry the same text. A kind
// without a record gives an empty string.
const std::string &ConnectIronwareCreater::connectionInfoText(const IronwareType &type)
{
    const auto found = m_connectionInfoTextCache.find(type._to_integral());
    if (found != m_connectionInfoTextCache.end())
        return found->second;
    const ConnectionInfo *info = m_config.getConnectionInfo(type);
    return m_connectionInfoTextCache[type._to_integral()] = info ? info->toJsonString() : std::string();
}

// The panels of the set whose boxes meet this one's. Null means the panel is not in the set, which
// is different from an empty list: installPanel then tests it against the whole set. The pointer
// holds until the neighbour lists are cleared.
const std::vector<Panel *> *ConnectIronwareCreater::neighboursOf(Panel *panel)
{
    if (!m_neighboursBuilt) {
        // Sort and sweep: the boxes in order of their low end along the axis on which the
        // design spreads most (in box sizes); each box is tested only against those still
        // open there, so a design of n panels costs about n, not n * n, box tests.
        struct Entry
        {
            Panel *panel;
            osg::BoundingBox box;
        };
        std::vector<Entry> entries;
        entries.reserve(m_panels.size());
        osg::BoundingBox all;
        osg::Vec3d extents;
        for (Panel *p : m_panels) {
            entries.push_back({p, getOrCreateBoundingSphere(p)});
            if (m_wholeSet) {
                // Read now, while the walk for the box has the panel at hand: the whole set
                // needs them all, and apart they would each walk it again from far memory.
                faceDataOf(p);
                takesConnectors(p);
            }
            const osg::BoundingBox &b = entries.back().box;
            all.expandBy(b);
            extents += osg::Vec3d(b._max - b._min);
        }
        int axis = 0;
        double spread = -1;
        for (int a = 0; a < 3 && !entries.empty(); ++a) {
            // Spread over mean box size tells how many boxes fit side by side along the axis. With
            // 3000 over boxes averaging 600 that is 5, with 2400 over 300 it is 8, so the second
            // axis is swept. The floor of 1e-6 keeps flat boxes from dividing by zero.
            const double mean = extents[a] / double(entries.size());
            const double s = double(all._max[a] - all._min[a]) / std::max(mean, 1e-6);
            if (s > spread) {
                spread = s;
                axis = a;
            }
        }
        std::sort(entries.begin(), entries.end(),
                  [axis](const Entry &a, const Entry &b) { return a.box._min[axis] < b.box._min[axis]; });
        // Holds pointers into entries, which is neither grown nor sorted again after this point.
        std::vector<const Entry *> open;
        for (const Entry &e : entries) {
            // Makes an entry even for a panel that meets no other, so the lookup at the end finds
            // an empty list rather than null.
            m_neighbours[e.panel];
            // Boxes arrive by rising low end, so one that ends before this box begins cannot meet
            // any later one either. The strict comparison keeps a box that just touches.
            open.erase(std::remove_if(open.begin(), open.end(),
                                      [&](const Entry *o) { return o->box._max[axis] < e.box._min[axis]; }),
                       open.end());
            for (const Entry *o : open) {
                // The open boxes already overlap along the sweep axis; this settles the other two.
                // Each pair is found once and entered on both sides.
                if (boxesMeet(o->box, e.box)) {
                    m_neighbours[o->panel].push_back(e.panel);
                    m_neighbours[e.panel].push_back(o->panel);
                }
            }
            open.push_back(&e);
        }
        // The order of the panel set, as a walk over it meets them.
        for (auto &[p, list] : m_neighbours)
            std::sort(list.begin(), list.end(), PanelSet::key_compare());
        m_neighboursBuilt = true;
    }
    const auto found = m_neighbours.find(panel);
    return found == m_neighbours.end() ? nullptr : &found->second;
}

void ConnectIronwareCreater::correctInterBox(osg::BoundingBox &box, osg::Geometry *geometry,
                                             const osg::Matrixd &matrix) const
{
    // Tracks the range of the vertices inside the box; the box itself stays.
    const osg::Vec3Array *vertices = verticesOf(geometry);
    if (!vertices)
        return;
    osg::BoundingBox inside;
    for (const osg::Vec3f &v : *vertices) {
        const osg::Vec3f p = v * matrix;
        if (box.contains(p))
            inside.expandBy(p);
    }
}

namespace {

// Which of a panel's edge faces take connectors; empty optional for none at all.
std::optional<ConnectIronwareStyle> installStyle(const Panel &panel, const std::string &ironwareType, PanelType type)
{
    // A panel marked with this name takes no connectors on any face, whatever its style says.
    if (ironwareType == "IronwareNull")
        return std::nullopt;
    // A style named on the panel, in upper or lower case, goes before the choice by panel type.
    if (const auto parsed = ConnectIronwareStyle::_from_string_nocase_nothrow(panel.get_ConnectIronwareStyle("").c_str()))
        return *parsed;
    const int kind = type;
    // Rests on the numeric values of PanelType: kinds 1 to 5 take connectors on left and right
    // only, others on all edges. Renumbering the enum would change which panels fall into which
    // group.
    return kind >= 1 && kind <= 5 ? ConnectIronwareStyle::LeftRight : ConnectIronwareStyle::AllSides;
}

std::optional<ConnectIronwareStyle> installStyle(const Panel &panel)
{
    return installStyle(panel, panel.get_IronwareType(""), panelTypeOf(panel));
}

bool takesOnFace(const osg::Vec3f &n, const std::optional<ConnectIronwareStyle> &style)
{
    // Refuses the faces looking along Z, in either direction, for every style. A zero normal is
    // refused too, because its cross product is zero.
    if (std::fabs((n ^ kZ).length2()) <= 1e-6f)
        return false;
    if (!style)
        return false;
    switch (*style) {
    case ConnectIronwareStyle::LeftRight:
        // Both ends pass, as isParallel ignores the sign; the same holds for front and back.
        return isParallel(n, kX);
    case ConnectIronwareStyle::FrontBack:
        return isParallel(n, kY);
    case ConnectIronwareStyle::Empty:
        return false;
    default:
        return true;
    }
}

} // namespace

// Opens a run of its own, so the faces and properties are read afresh when this is called from
// outside.
ConnectIronwareCreater::FaceSet ConnectIronwareCreater::getPanelInstallFaces(Panel *panel)
{
    return inRun([&] { return panelInstallFaces(panel); });
}

ConnectIronwareCreater::FaceSet ConnectIronwareCreater::panelInstallFaces(Panel *panel)
{
    return panelInstallFaces(panel, panel->get_IronwareType(""), panelTypeOf(*panel));
}

// Takes the type and ironware type already read by the caller, which installPanel needs again for
// its own choices.
ConnectIronwareCreater::FaceSet ConnectIronwareCreater::panelInstallFaces(Panel *panel, const std::string &ironwareType,
                                                                          PanelType type)
{
    FaceSet faces;
    const PanelFaces &all = faceDataOf(panel);
    if (all.faces.empty())
        return faces;
    // The panel's properties once, not once a face.
    const std::optional<ConnectIronwareStyle> style = installStyle(*panel, ironwareType, type);
    // The faces come in set order, so the end is the right place for each insertion and no search
    // is needed.
    for (const auto &[face, data] : all.faces)
        if (takesOnFace(data->normal, style))
            faces.insert(faces.end(), face);
    return faces;
}

// Answers for a single face without the caches, reading the panel's properties on each call.
bool ConnectIronwareCreater::isSetup(Panel *panel, osg::Geometry *face)
{
    return takesOnFace(GetFirstPoint(face->getNormalArray()), installStyle(*panel));
}

// installPanel repeats this list of kinds, adds one more and lets a panel property override the
// result, so a change here has to be carried over there.
bool ConnectIronwareCreater::getIsUp(const Panel *panel) const
{
    const int type = panelTypeOf(*panel);
    return !(type == +PanelType::zuoceban || type == +PanelType::dingban || type == +PanelType::cengban);
}

// Chooses the rule whose key is the smallest one not below the length, with 0.1 to spare. The
// thickness is not used. A type without rules gets a default rule.
IronSetupRule ConnectIronwareCreater::getIronSetupRule(float length, float, PanelType type) const
{
    const IronSetupRules rules = m_config.getRules(type);
    if (rules.empty())
        return IronSetupRule();
    // A joint measured a hair above the smallest key (float noise of the geometry) still
    // takes that key's rule: up to the same 0.1 the larger keys allow.
    const auto smallest = rules.begin();
    if (length <= smallest->first + 0.1f)
        return smallest->second;
    for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
        // Walks down from the largest key to the first one below the length and takes the key just
        // above it. With keys 300, 600 and 900, a length of 600.05 still takes 600, 601 takes 900,
        // and 1500 takes 900 because nothing larger exists.
        if (static_cast<float>(it->first) < length - 0.1f)
            return it == rules.rbegin() ? it->second : std::prev(it)->second;
    }
    // Only a length that is no number gets here.
    return IronSetupRule();
}

// Gives the first position of a centred row so that, with an even grid, the span between both
// margins is a whole number of grid steps. With a grid of 32, 500 leaves a rest of 20: half is 10,
// plus one step is 42, and 500 - 84 = 416 is 13 steps. The grid must not be 0, which
// createSetupList checks before calling.
float ConnectIronwareCreater::getRemainder(float length) const
{
    const int g = m_config.distance;
    float s = static_cast<float>(std::fmod(length, static_cast<float>(g)) * 0.5f
                                 + static_cast<float>(g) * static_cast<float>(static_cast<int>(length / 256)));
    // Lengths under 256 get no step from the division above, so from 100 on they get one here: 150
    // gives 11 + 32 = 43 and leaves 64.
    if (length >= 100 && length < 256)
        s += static_cast<float>(g);
    // Keeps the first position from falling below half a grid step: 80 gives 8, raised to 24, and
    // leaves 32.
    if (s < static_cast<float>(g / 2))
        s += static_cast<float>(g / 2);
    return s;
}

// Turns a rule into positions along the joint, measured from its start in x only;
// transLateIronware moves them into the panel. s is the first position, d the step and c a
// correction to the last one. An empty list means that the rule cannot be laid on this length.
std::list<IronwareSetupInfo> ConnectIronwareCreater::createSetupList(float length, const IronSetupRule &rule,
                                                                     const IronwareSetupInfo &setupTemplate) const
{
    const int n = rule.connectionCount;
    const float m = static_cast<float>(rule.margin);
    const float e = static_cast<float>(rule.marginEnd);
    const int grid = m_config.distance;
    const float g = static_cast<float>(grid);
    const bool tenons = rule.woodenTenon != 0 && setupTemplate.type == +IronwareType::TripleConnection;
    float s = 0;
    float d = 0;
    float c = 0;
    // Without connectors or a grid there is no layout; the positions would be NaN.
    const bool layable = n > 0 && grid > 0;
    if (!layable) {
    } else if (rule.connectionType == +IronwareType::LaMiLuoConnection) {
        // This kind ignores the grid. One connector goes to the middle; several are spread evenly
        // between equal margins, so 1000 with margin 100 and three pieces gives 100, 500 and 900.
        if (n == 1) {
            s = length / 2;
        } else {
            s = m;
            d = (length - 2 * m) / static_cast<float>(n - 1);
        }
    } else if (!rule.center && e >= 1) {
        // Both margins are kept exactly and the step is not rounded to the grid: 500 with margins
        // 50 and 40 and three pieces gives 50, 255 and 460.
        s = m;
        d = n != 1 ? (length - m - e) / static_cast<float>(n - 1) : 0.0f;
    } else if (!rule.center) {
        s = m;
        if (n != 1) {
            // v becomes the distance of the last connector from the far end: of the values that
            // leave a whole number of grid steps after the first margin, the one nearest that
            // margin. With length 500, margin 50 and grid 32 it starts at 2 and moves to 34; 66 is
            // no nearer, so it stops.
            float v = std::fmod(length - m, g);
            while (std::fabs(v + g - m) < std::fabs(v - m))
                v += g;
            // Rounds the step down to the grid and puts what is lost into c, which moves only the
            // last connector. Continuing the example with three pieces: 416 / 2 = 208 becomes 192,
            // c is 434 - 466 = -32, and the positions are 50, 242 and 466.
            const float d0 = std::trunc((length - m - v) / static_cast<float>(n - 1));
            d = d0 - std::fmod(d0, g);
            c = static_cast<float>(n - 1) * d + m - (length - v);
        }
    } else if (n == 1) {
        // With a tenon beside it the connector moves back by half the offset step, so that the
        // pair lies about the middle and not the connector alone.
        s = length / 2 - (tenons ? static_cast<float>(m_offsetStep / 2) : 0.0f);
    } else {
        s = getRemainder(length);
        // Shares the span between the margins and rounds down to the grid. For 500 with grid 32
        // and three pieces, 416 / 2 = 208 becomes 192, giving 42, 234 and 426.
        const float u = (length - 2 * s) / static_cast<float>(n - 1);
        d = u - std::fmod(u, g);
    }

    // Refuses a row that starts at 0, steps further than the joint is long or puts several
    // connectors in one place. The empty result makes installPanel record the joint through
    // noteUnlaid.
    if (!layable || s == 0 || d > length || (d == 0 && n > 1)) {
        osg::notify(osg::NOTICE) << "非法连接按位置：\n"
                                 << "起始位置：" << s << "\n"
                                 << "间距倍数：" << grid << "\n"
                                 << "步长：" << d << "\n"
                                 << "面长：" << length << "\n"
                                 << "安装个数：" << n << "\n"
                                 << std::endl;
        return {};
    }

    std::vector<IronwareSetupInfo> list;
    for (int i = 0; i < n; ++i) {
        IronwareSetupInfo entry = setupTemplate;
        entry.pos.x() = static_cast<float>(i) * d + s;
        list.push_back(entry);
    }
    // c is zero except in the grid layout without an end margin. The list has at least one entry
    // here, since a count of 0 was turned away above.
    list.back().pos.x() -= c;

    if (tenons) {
        IronwareSetupInfo tenon = setupTemplate;
        tenon.type = IronwareType::WoodenTenon;
        const std::size_t k = list.size();
        if (k == 1) {
            // The lone connector gets its tenon one offset step further along the joint.
            tenon.pos.x() = list.front().pos.x() + static_cast<float>(m_offsetStep);
            list.push_back(tenon);
        } else {
            // Goes inwards from both ends, placing each tenon on the inner side of its connector.
            // With an odd count the middle connector gets none. k is fixed beforehand because the
            // list grows in the loop, and both positions are copied before anything is added.
            for (std::size_t i = 0; i < k / 2; ++i) {
                const float first = list[i].pos.x();
                const float last = list[k - 1 - i].pos.x();
                tenon.pos.x() = first + static_cast<float>(m_offsetStep);
                list.push_back(tenon);
                tenon.pos.x() = last - static_cast<float>(m_offsetStep);
                list.push_back(tenon);
            }
        }
    }

    // The thinning below compares neighbours only, so the entries must be in order. A stable sort
    // leaves a connector ahead of a tenon at the same position, and the connector is the one kept.
    std::stable_sort(list.begin(), list.end(),
                     [](const IronwareSetupInfo &a, const IronwareSetupInfo &b) { return a.pos.x() < b.pos.x(); });
    std::list<IronwareSetupInfo> kept;
    for (const IronwareSetupInfo &entry : list) {
        // Measured from the last entry kept, not the last one seen: of 50, 60 and 70 the second is
        // dropped, and the third stays because it is 20 away from 50.
        if (!kept.empty() && std::fabs(entry.pos.x() - kept.back().pos.x()) <= 15.0f)
            continue;
        kept.push_back(entry);
    }
    return kept;
}

// A kind without a record gets the identity, so its connector sits on the laid position without
// offset or turn.
osg::Matrixd ConnectIronwareCreater::getIronMatrix(const IronwareType &type, float thickness, bool isUp,
                                                   bool flipped) const
{
    const ConnectionInfo *info = m_config.getConnectionInfo(type);
    return info ? info->getMatrix(thickness, isUp, flipped) : osg::Matrixd();
}

// Carries positions from the joint's own line into the panel's coordinates and gives each entry
// its attitude. isUp must be set on the entries beforehand, since each kind's matrix depends on
// it.
void ConnectIronwareCreater::transLateIronware(const osg::Vec3f &normal, const osg::Vec3f &start,
                                               const osg::Vec3f &end, std::list<IronwareSetupInfo> &list) const
{
    // The joint's direction lies in the panel's plane, so z is left out here and used as thickness
    // instead. addFaceLenInfo sets the end to start plus panel thickness, which makes the
    // difference the panel's own thickness.
    osg::Vec3f along(end.x() - start.x(), end.y() - start.y(), 0);
    const float len = along.length();
    const float thickness = end.z() - start.z();
    if (len > 0)
        along /= len;

    osg::Quat toNormal;
    toNormal.makeRotate(osg::Vec3d(kX), osg::Vec3d(normal));
    const osg::Vec3f up = m_config.direction ? -kY : kY;
    // Reverses the row by mapping x to len - x, so on a joint of 500 a position of 50 becomes 450.
    // OSG applies the left matrix first, hence scale before translate.
    const osg::Matrixd mirror = osg::Matrixd::scale(-1, 1, 1) * osg::Matrixd::translate(len, 0, 0);
    osg::Matrixd m1;
    // Reverses the row when the configured side, turned with the face, runs against the joint's
    // direction, so that margins are counted from the side the configuration names.
    if (std::fabs(osg::Vec3f(toNormal * osg::Vec3d(up)) * along + 1.0f) <= 1e-6f)
        m1 = m1 * mirror;
    const bool flipped = std::fabs(normal * -kX - 1.0f) <= 1e-6f || std::fabs(normal * -kY - 1.0f) <= 1e-6f;
    // Faces looking along -X or -Y are reversed once more. When both conditions hold the two
    // mirrors cancel out and the row keeps its order.
    if (flipped)
        m1 = m1 * mirror;

    // In the layout frame x runs along the joint and -Y points out of the face. This turn and the
    // joint's start bring it into the panel.
    osg::Quat frame;
    frame.makeRotate(osg::Vec3d(-kY), osg::Vec3d(normal));
    const osg::Matrixd m2 = osg::Matrixd::rotate(frame) * osg::Matrixd::translate(osg::Vec3d(start));
    osg::Quat modelToLayout;
    modelToLayout.makeRotate(osg::Vec3d(kX), osg::Vec3d(-kY));

    for (IronwareSetupInfo &entry : list) {
        const osg::Matrixd m = getIronMatrix(entry.type, thickness, entry.isUp, flipped);
        // The kind's offset is added after the mirror, so a reversed row changes where the
        // connectors stand but not which way they are offset. The last factor takes both into the
        // panel.
        const osg::Matrixd m3 = m1 * osg::Matrixd::translate(modelToLayout * m.getTrans()) * m2;
        entry.pos = osg::Vec3f(osg::Vec3d(entry.pos) * m3);
        // A mirror has no rotation; its "rotation" comes back scaled by 1/sqrt(2), and a
        // quaternion off unit length turns vectors wrongly: keep the unit one.
        entry.attitude = m.getRotate() * m1.getRotate() * toNormal;
        const double size = entry.attitude.length();
        if (size > 0)
            entry.attitude /= size;
    }
}

ConnectIronware *ConnectIronwareCreater::createIronware(Panel *panel, const IronwareSetupInfo &entry)
{
    osg::ref_ptr<ConnectIronware> unit = new ConnectIronware;
    // The properties are filled in before the unit is handed to the panel, because
    // ConnectIronware's rebuild reads its holes from "connectionInfo".
    ParamData *data = unit->getorCreateParamData();
    // Room for every property a built connector holds: the table is not rehashed on the way.
    data->getPropertyMap().reserve(8);
    unit->set_IronwareType(entry.type._to_string());
    osg::Quat attitude = entry.attitude;
    // The half turn is the left factor, so it acts about the connector's own X before the placing
    // attitude is applied.
    if (!entry.isUp)
        attitude = osg::Quat(osg::PI, osg::Vec3d(kX)) * attitude;
    data->setProperty("pos_x", entry.pos.x());
    data->setProperty("pos_y", entry.pos.y());
    data->setProperty("pos_z", entry.pos.z());
    data->setProperty("attitude", attitude);
    if (m_config.getConnectionInfo(entry.type))
        data->setProperty("connectionInfo", connectionInfoText(entry.type));
    // Null when the panel gives back no ConnectIronware; installPanel then neither counts nor
    // moves it.
    return dynamic_cast<ConnectIronware *>(panel->addAndBuildBaseUnit(unit.get()));
}

// Checks a new connector against those on other faces of the panel and shifts it once if they
// meet. The place it is moved to is not tested again.
void ConnectIronwareCreater::moveIfIntersection(ConnectIronware *ironware, faceLenInfo &face,
                                                const std::list<faceLenInfo> &all)
{
    // One visitor for all connectors: a fresh one would grow its stacks again for each.
    osg::ref_ptr<osg::ComputeBoundsVisitor> &visitor = m_connectorBounds.visitor;
    if (!visitor) {
        visitor = new osg::ComputeBoundsVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
        visitor->setNodeMaskOverride(0xFFFFFFFF);
    }
    osg::ComputeBoundsVisitor &bounds = *visitor;
    // The visitor still holds the last connector's box and path, which would otherwise be merged
    // into this one.
    bounds.reset();
    bounds.getNodePath().clear();
    ironware->accept(bounds);
    osg::BoundingBox box = bounds.getBoundingBox();
    if (box.valid()) {
        const osg::Vec3f centre = box.center();
        // Shrinks the box to 70 percent about its centre, so that connectors meeting only at their
        // rims are not moved: a side from 100 to 200 counts as 115 to 185. An empty box is not
        // scaled and meets nothing.
        box._min = centre + (box._min - centre) * 0.7f;
        box._max = centre + (box._max - centre) * 0.7f;
    }
    face.boxes.push_back(box);

    bool collides = false;
    for (const faceLenInfo &other : all) {
        // Compares the face and not the joint: connectors on one face do not push each other away,
        // even when they lead to different neighbours.
        if (other.face == face.face)
            continue;
        for (const osg::BoundingBox &placed : other.boxes)
            collides = collides || boxesMeet(placed, box);
        if (collides)
            break;
    }
    if (!collides)
        return;
    osg::Vec3f v = osg::Vec3f(ironware->getAttitude() * osg::Vec3d(kY));
    v.normalize();
    const osg::Vec3f position(ironware->getPosition());
    // Turns the connector's Y axis towards the middle of the joint, so that the shift does not
    // push it out over the end.
    if (v * ((face.start + face.end) * 0.5f - position) < 0)
        v = -v;
    ironware->updatePosition(position + v * static_cast<float>(m_offsetStep));
}

std::list<ConnectIronwareCreater::faceLenInfo> ConnectIronwareCreater::getFaceLenInfo(const FaceSet &faces,
                                                                                      Panel *otherPanel, Panel *panel)
{
    return inRun([&] { return faceLenInfoOf(faces, otherPanel, panel); });
}

// Cheap test that spares Coincide and a matrix product for pairs lying in different planes. It
// needs own.frame and own.inverse filled in beforehand, which addFaceLenInfo does; a result of
// false only means that Coincide has to decide.
bool ConnectIronwareCreater::missesPlane(const FaceData &own, osg::Geometry *other, FaceData &otherData,
                                         Panel *otherPanel)
{
    // Only when the common face that Coincide finds missing is dropped anyway.
    if (!(m_minThickness > 0 || m_minFaceLen > 0) || !own.frame.valid)
        return false;
    // The corner in world coordinates does not depend on the face it is compared with, so it is
    // worked out once and used against many.
    if (!otherData.worldFirstMade) {
        const osg::Vec3Array *corners = verticesOf(other);
        otherData.hasFirst = corners && corners->size() >= 3;
        if (otherData.hasFirst)
            otherData.worldFirst = osg::Vec3d((*corners)[0]) * faceWorld(other, otherData, otherPanel);
        otherData.worldFirstMade = true;
    }
    if (!otherData.hasFirst)
        return false;
    // Coincide's first test, with the corner carried in two steps instead of by the product
    // of the matrices: the two differ by rounding only, far below the margin.
    const osg::Vec3d first = own.frame.aligned(otherData.worldFirst * *own.inverse);
    // The extra 1e-3 leaves close cases to Coincide: a gap of 0.4005 goes on to the exact test,
    // one of 0.402 is dropped here.
    return std::fabs(own.frame.first.z() - first.z()) > 0.4 + 1e-3;
}

std::list<ConnectIronwareCreater::faceLenInfo> ConnectIronwareCreater::faceLenInfoOf(const FaceSet &faces,
                                                                                    Panel *otherPanel, Panel *panel)
{
    std::list<faceLenInfo> found;
    addFaceLenInfo(faces, otherPanel, panel, found);
    return found;
}

// Adds to found a record for each pair of facing faces that share enough area. Positions are in
// the coordinates of the panel's own face, and found can be any container with emplace_back.
template <class Out>
void ConnectIronwareCreater::addFaceLenInfo(const FaceSet &faces, Panel *otherPanel, Panel *panel, Out &found)
{
    PanelFaces &others = faceDataOf(otherPanel);
    const PanelFaces &owners = faceDataOf(panel);
    for (osg::Geometry *face : faces) {
        FaceData &own = faceDataIn(face, owners);
        const osg::Vec3f n = own.normal;
        if (n.length2() <= 1e-6f)
            continue;
        // Called for what it fills in: own.rotate is used just below.
        faceWorld(face, own, panel);
        if (!others.inverseMade) {
            others.inverseRotate = getOrCreateInvWorldMatrix(otherPanel).getRotate();
            others.inverseMade = true;
        }
        if (!own.againstMade) {
            // The reversed normal in world coordinates does not depend on the neighbour, so it is
            // kept with the face.
            own.against = own.rotate * osg::Vec3d(-n);
            own.againstMade = true;
        }
        // Turned into the other panel's coordinates, where its stored normals can be compared
        // directly. A face that matches looks straight at this one.
        const osg::Vec3f dir(others.inverseRotate * own.against);
        if (!own.inverse)
            own.inverse = &getOrCreateInvWorldMatrix(face);
        const osg::Matrixd &ownInverse = *own.inverse;
        // Getfaces(otherFaces, dir), read in place: the set's order without building it.
        const bool anyDirection = std::fabs(dir.length2()) <= 1e-6f;
        for (const auto &[other, otherData] : others.faces) {
            if (!anyDirection && std::fabs(otherData->normal * dir - 1.0f) > 1e-6f)
                continue;
            // Measured only once some face looks this way, as many faces of a pair never need a
            // frame.
            if (!own.frameMade) {
                own.frame = FrameOf(face);
                own.frameMade = true;
            }
            if (missesPlane(own, other, *otherData, otherPanel))
                continue;
            const auto [a, b, faceWidth, otherFaceWidth] =
                Coincide(other, faceWorld(other, *otherData, otherPanel) * ownInverse, own.frame);
            // z runs through the panel's thickness. With the minimum set to thickness less 1, an
            // edge 18 thick must be covered over at least 17 to count as a joint.
            if (b.z() - a.z() < m_minThickness)
                continue;
            const float length = osg::Vec2f(b.x() - a.x(), b.y() - a.y()).length();
            if (length < m_minFaceLen)
                continue;
            faceLenInfo &info = found.emplace_back();
            info.panel = panel;
            info.otherPanel = otherPanel;
            info.face = face;
            info.otherFace = other;
            info.normal = n;
            info.length = length;
            info.start = a;
            // Uses the panel's full thickness from the start instead of the overlap, because the
            // connector's matrix is asked for by panel thickness.
            info.end = osg::Vec3f(b.x(), b.y(), a.z() + panel->getThickness());
            info.faceWidth = faceWidth;
            info.otherFaceWidth = otherFaceWidth;
        }
    }
}

namespace {

// The set of the connectors, made from their sorted list in one pass rather than a search
// for each.
std::set<ConnectIronware *> setOf(std::vector<ConnectIronware *> &created)
{
    std::sort(created.begin(), created.end(), std::set<ConnectIronware *>::key_compare());
    return std::set<ConnectIronware *>(created.begin(), created.end());
}

} // namespace

// Without refresh it works from the matrices, boxes and neighbours of earlier calls, which suits
// several panels in a row that have not moved.
std::set<ConnectIronware *> ConnectIronwareCreater::install(Panel *panel, bool refresh)
{
    return inRun([&] {
        std::vector<ConnectIronware *> created;
        installPanel(panel, refresh, created);
        return setOf(created);
    });
}

// Works in two passes: first it gathers the joints with all neighbours, then it lays them from
// shortest to longest. It must be called inside a run, as it relies on the run's caches.
void ConnectIronwareCreater::installPanel(Panel *panel, bool refresh, std::vector<ConnectIronware *> &created)
{
    // Checked before anything is created, so a missing configuration stops the call without
    // leaving half a row behind.
    if (m_config.layouts.empty())
        throw std::logic_error("排孔规则配置为空");
    // The panel's properties once a call.
    const PanelType type = panelTypeOf(*panel);
    const std::string ironwareType = panel->get_IronwareType("");
    const FaceSet faces = panelInstallFaces(panel, ironwareType, type);
    if (faces.empty())
        return;

    // A connector kind named on the panel replaces the rule's kind only; count and margins still
    // come from the rule.
    const auto typeOverride = IronwareType::_from_string_nothrow(ironwareType.c_str());
    // As getIsUp, from the type read above.
    bool isUp = !(type == +PanelType::zuoceban || type == +PanelType::dingban || type == +PanelType::cengban)
                && type != +PanelType::tijiaoban;
    // A value given on the panel overrides the choice by type.
    if (!panel->get_isIronwareUp("").empty())
        isUp = panel->get_isIronwareUpVal(1) != 0;

    // Set before any joint is measured, since both addFaceLenInfo and missesPlane read it.
    setMinThickness(panel->getThickness() - 1);
    // Has to come before the neighbours are asked for. The faces found above are held in a set of
    // their own and survive the clearing.
    if (refresh)
        reflashCache();

    std::vector<faceLenInfo> common;
    // Only panels whose boxes meet this one's can share a face with it; a panel outside
    // the set is tested against all.
    const std::vector<Panel *> *near = neighboursOf(panel);
    std::vector<Panel *> everyPanel;
    if (!near)
        everyPanel.assign(m_panels.begin(), m_panels.end());
    for (Panel *other : near ? *near : everyPanel) {
        if (other == panel)
            continue;
        if (!takesConnectors(other))
            continue;
        // Parallel panels are joined only when m_isSameDirectionPanel allows it.
        if (!m_isSameDirectionPanel && isSameDirectionCached(other, panel))
            continue;
        // A neighbour's box meets this one's by its making.
        if (!near && !isBoundingBoxCollision(panel, other))
            continue;
        addFaceLenInfo(faces, other, panel, common);
    }
    // Equal lengths keep their order, so a run repeats itself.
    std::stable_sort(common.begin(), common.end(),
                     [](const faceLenInfo &a, const faceLenInfo &b) { return a.length < b.length; });
    std::list<faceLenInfo> sorted(std::make_move_iterator(common.begin()), std::make_move_iterator(common.end()));
    // Connectors meet only those on another of the panel's faces: with one face among them
    // all, their boxes are never read and none moves.
    const bool severalFaces = std::any_of(sorted.begin(), sorted.end(), [&](const faceLenInfo &f) {
        return f.face != sorted.front().face;
    });

    // Shorter joints are laid first, so where connectors meet it is the one on the longer joint,
    // placed later, that gives way.
    for (faceLenInfo &face : sorted) {
        const IronSetupRule rule = getIronSetupRule(face.length, panel->getThickness(), type);
        IronwareSetupInfo setupTemplate;
        setupTemplate.type = typeOverride ? *typeOverride : rule.connectionType;
        if (setupTemplate.type == +IronwareType::TripleConnection
            && isSameDirectionCached(face.panel, face.otherPanel)) {
            // Of two parallel panels that meet, only one takes the tie rods.
            if (std::fabs(face.faceWidth - face.otherFaceWidth) > 0.01f) {
                // The panel with the narrower face takes the tie rods; the same joint seen from
                // the wider one is passed over.
                if (face.faceWidth > face.otherFaceWidth)
                    continue;
            } else {
                const osg::Vec3d own = getOrCreateWorldMatrix(face.panel).getTrans();
                const osg::Vec3d other = getOrCreateWorldMatrix(face.otherPanel).getTrans();
                // With equal widths the positions decide, compared by x, then y, then z: the panel
                // that comes first takes the tie rods.
                if (other < own)
                    continue;
            }
            // Changed before the layout is made, so this kind gets no wooden tenons, which
            // createSetupList adds to TripleConnection only.
            setupTemplate.type = IronwareType::DoubleTripleConnection;
        }
        std::list<IronwareSetupInfo> list = createSetupList(face.length, rule, setupTemplate);
        if (list.empty() && setupTemplate.type != +IronwareType::IronwareNull)
            noteUnlaid(face, rule);
        // Must come before transLateIronware, which asks for each kind's matrix with this value.
        for (IronwareSetupInfo &entry : list)
            entry.isUp = isUp;
        transLateIronware(face.normal, face.start, face.end, list);
        for (const IronwareSetupInfo &entry : list) {
            if (entry.type == +IronwareType::IronwareNull)
                continue;
            if (ConnectIronware *ironware = createIronware(panel, entry)) {
                created.push_back(ironware);
                if (severalFaces)
                    moveIfIntersection(ironware, face, sorted);
            }
        }
    }
}

// Records a joint that stays without connectors, with the values of the rule that failed, so the
// gap shows up in m_problems.
void ConnectIronwareCreater::noteUnlaid(const faceLenInfo &face, const IronSetupRule &rule)
{
    // Named as the cut list names its panels: the cabinet, then the panel.
    std::string cabinet;
    // Climbs by first parents and stops at the nearest Cupboard with a name; a nameless one is
    // passed over. Without any, the line begins with the panel.
    for (const osg::Node *node = face.panel; node && node->getNumParents() > 0 && cabinet.empty();) {
        node = node->getParent(0);
        if (dynamic_cast<const Cupboard *>(node))
            cabinet = node->getName();
    }
    std::ostringstream line;
    // Numbers are written with a point and no digit grouping, whatever the program's global locale
    // is.
    line.imbue(std::locale::classic());
    line << (cabinet.empty() ? "" : cabinet + " ") << face.panel->getName() << ": 与 "
         << (face.otherPanel ? face.otherPanel->getName() : std::string()) << " 的接合（长 " << face.length
         << "）按规则排不出连接件（" << rule.connectionType._to_string() << "，个数 " << rule.connectionCount
         << "，边距 " << rule.margin << "，端距 " << rule.marginEnd << (rule.center ? "，居中" : "，不居中")
         << "），不钻孔";
    m_problems.push_back(line.str());
}

// Fills the whole panel set in one run. The caches are renewed once at the start, so each panel is
// then installed without a refresh.
std::set<ConnectIronware *> ConnectIronwareCreater::installAll()
{
    return inRun([&] {
        reflashCache();
        // Six faces a panel as a rule: the tables grow once, not step by step.
        m_faceDataCache.reserve(6 * m_panels.size());
        m_panelFaceDataCache.reserve(m_panels.size());
        // One entry for each of the six faces and one for the panel itself.
        m_worldMatrixCache.reserve(7 * m_panels.size());
        m_inverseWorldMatrixCache.reserve(7 * m_panels.size());
        m_boundingBoxCache.reserve(m_panels.size());
        // Must follow reflashCache, which resets it. It tells neighboursOf to read faces and
        // properties for the whole set during its sweep.
        m_wholeSet = true;
        // One list for the whole run: merging a set a panel would build each node twice.
        std::vector<ConnectIronware *> created;
        for (Panel *panel : m_panels)
            installPanel(panel, false, created);
        return setOf(created);
    });
}

} // namespace braskod
