/*
 * Builds the drawn box of a picked space and expresses that box in axes turned to a camera.
 * rebuild() makes the child nodes anew from the stored box, so a changed box shows only after the
 * next call. getRotateToCamera snaps the view to the frame's axes, and the size, the placing
 * matrix and the panel names all follow from that rotation. A camera passed in goes before the
 * watched one; with neither, these functions fall back to the stored box, an identity matrix or
 * the unchanged name.
 */
#include "view/InnnerBoundingFrame.h"

#include "view/CameraFunctions.h"
#include "view/IntersectBox.h"

#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LineWidth>
#include <osg/PolygonOffset>
#include <osg/ShapeDrawable>

#include <cmath>

namespace {

osg::Vec3d axisOf(int index, double sign)
{
    osg::Vec3d v;
    v[index] = sign < 0 ? -1.0 : 1.0;
    return v;
}

// A zero vector, which stands for "not snapped yet", gives -1; snapBasis uses that to skip it.
int axisIndex(const osg::Vec3d &v)
{
    for (int i = 0; i < 3; ++i)
        if (v[i] != 0.0)
            return i;
    return -1;
}

// Snaps right, forward and up each to an axis. A view 45 degrees or more from every axis
// leaves some unsnapped: those take the free axis of their largest component, and the
// last one follows from the other two, so the result stays a proper rotation.
void snapBasis(osg::Vec3d &s, osg::Vec3d &f, osg::Vec3d &u)
{
    const osg::Vec3d raw[3] = {s, f, u};
    osg::Vec3d snapped[3] = {osgUtilEx::CheckNear(s), osgUtilEx::CheckNear(f), osgUtilEx::CheckNear(u)};
    auto missing = [&] {
        int n = 0;
        for (const osg::Vec3d &v : snapped)
            n += v.length2() == 0.0 ? 1 : 0;
        return n;
    };
    // Up first: the look-at up is the most reliable axis of a tilted view.
    for (int k : {2, 1, 0}) {
        // One open direction is left to the cross product below. Past this check at least two are
        // open, so at most one axis is taken and best is sure to be found.
        if (missing() < 2)
            break;
        if (snapped[k].length2() != 0.0)
            continue;
        bool used[3] = {false, false, false};
        for (const osg::Vec3d &v : snapped)
            if (axisIndex(v) >= 0)
                used[axisIndex(v)] = true;
        // With nothing snapped, u = (-0.5, -0.5, 0.7) becomes +Z. Then f = (0.6, 0.4, 0.7) can no
        // longer take Z and becomes +X, and s follows as f ^ u = (0, -1, 0).
        int best = -1;
        for (int i = 0; i < 3; ++i)
            if (!used[i] && (best < 0 || std::fabs(raw[k][i]) > std::fabs(raw[k][best])))
                best = i;
        snapped[k] = axisOf(best, raw[k][best]);
    }
    // The operand order keeps s, f, u right-handed, as in X = Y ^ Z; swapping two operands would
    // mirror the view.
    if (snapped[0].length2() == 0.0)
        snapped[0] = snapped[1] ^ snapped[2];
    else if (snapped[1].length2() == 0.0)
        snapped[1] = snapped[2] ^ snapped[0];
    else if (snapped[2].length2() == 0.0)
        snapped[2] = snapped[0] ^ snapped[1];
    s = snapped[0];
    f = snapped[1];
    u = snapped[2];
}

} // namespace

InnnerBoundingFrame::InnnerBoundingFrame() = default;

InnnerBoundingFrame::InnnerBoundingFrame(const osg::BoundingBox &box, osg::Camera *camera)
    : m_camera(camera)
    , m_box(box)
{
}

InnnerBoundingFrame::InnnerBoundingFrame(const InnnerBoundingFrame &other, const osg::CopyOp &op)
    : osg::Group(other, op)
    , m_camera(other.m_camera)
    , m_box(other.m_box)
    , m_dirFormula(other.m_dirFormula)
{
}

InnnerBoundingFrame::~InnnerBoundingFrame() = default;

osg::Camera *InnnerBoundingFrame::getCamera() const
{
    osg::ref_ptr<osg::Camera> camera;
    m_camera.lock(camera);
    return camera.get();
}

const osg::Camera *InnnerBoundingFrame::cameraOrOwn(const osg::Camera *camera) const
{
    return camera ? camera : getCamera();
}

void InnnerBoundingFrame::rebuild()
{
    if (getName().empty())
        setName("空间");
    // Repeated calls don't pile up boxes, but children added from elsewhere go too. An invalid box
    // leaves the frame empty.
    removeChildren(0, getNumChildren());
    if (!m_box.valid())
        return;

    osg::ref_ptr<osg::ShapeDrawable> space = new osg::ShapeDrawable(new osg::Box(
        m_box.center(), m_box.xMax() - m_box.xMin(), m_box.yMax() - m_box.yMin(), m_box.zMax() - m_box.zMin()));
    space->setColor(osg::Vec4(1, 1, 0, 0.3f));
    osg::StateSet *spaceState = space->getOrCreateStateSet();
    spaceState->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA),
                                     osg::StateAttribute::ON);
    // The hint must come first, because it sets the bin to 10. The two additions make it 20, so
    // the faces are drawn after the edges and the hide box in bin 10.
    spaceState->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
    spaceState->setBinNumber(spaceState->getBinNumber() + 5);
    spaceState->setBinNumber(spaceState->getBinNumber() + 5);
    spaceState->setAttributeAndModes(new osg::PolygonOffset(0.5f, 0.0f), osg::StateAttribute::ON);
    addChild(space.get());

    // Corner i + 4 stands above corner i. The edges table relies on this order: four pairs for
    // each ring, then the uprights such as 2, 6.
    osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array;
    for (int z : {0, 1}) {
        const float zz = z ? m_box.zMax() : m_box.zMin();
        corners->push_back({m_box.xMin(), m_box.yMin(), zz});
        corners->push_back({m_box.xMax(), m_box.yMin(), zz});
        corners->push_back({m_box.xMax(), m_box.yMax(), zz});
        corners->push_back({m_box.xMin(), m_box.yMax(), zz});
    }
    osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array;
    colour->push_back({1, 1, 0, 1});
    static const GLushort edges[24] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    osg::ref_ptr<osg::Geometry> lines = new osg::Geometry;
    lines->setVertexArray(corners.get());
    lines->setColorArray(colour.get(), osg::Array::BIND_OVERALL);
    lines->addPrimitiveSet(new osg::DrawElementsUShort(GL_LINES, 24, edges));
    lines->getOrCreateStateSet()->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
    osg::ref_ptr<osg::Geode> edgeGeode = new osg::Geode;
    edgeGeode->addDrawable(lines.get());
    osg::StateSet *edgeState = edgeGeode->getOrCreateStateSet();
    edgeState->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    edgeState->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    edgeState->setAttributeAndModes(new osg::LineWidth(1.5f), osg::StateAttribute::ON);
    addChild(edgeGeode.get());

    addChild(osgUtilEx::CreateIntersectBox(m_box));
}

// Throws when either node has no world matrix, and the functions below let that through. With
// several parents, only the first path counts.
osg::Matrixd InnnerBoundingFrame::getRotateToCamera(const osg::Camera *camera) const
{
    camera = cameraOrOwn(camera);
    if (!camera)
        return {};
    osg::Vec3d eye, center, up;
    camera->getViewMatrixAsLookAt(eye, center, up, 1.0);
    const osg::MatrixList frameWorld = getWorldMatrices();
    const osg::MatrixList cameraWorld = camera->getWorldMatrices();
    if (frameWorld.empty() || cameraWorld.empty())
        throw std::out_of_range("invalid vector<T> subscript");
    const osg::Matrixd m = cameraWorld.front() * osg::Matrixd::inverse(frameWorld.front());
    const osg::Vec3d eyeF = eye * m;
    const osg::Vec3d centerF = center * m;
    osg::Vec3d u = m.getRotate() * up;
    osg::Vec3d f = centerF - eyeF;
    f.normalize();
    osg::Vec3d s = f ^ u;
    snapBasis(s, f, u);
    // s, f and u form the columns, so with OSG's row vectors p * r gives the parts of p to the
    // right, forward and up.
    return osg::Matrixd(s.x(), f.x(), u.x(), 0, s.y(), f.y(), u.y(), 0, s.z(), f.z(), u.z(), 0, 0, 0, 0, 1);
}

// Looking along +X with Z up, s is -Y. A box from the origin to (800, 600, 2000) then has its far
// corner at (-600, 800, 2000), and fabs makes that 600 wide, 800 deep and 2000 high.
osg::BoundingBox InnnerBoundingFrame::getBoundingBoxToCamera(const osg::Camera *camera) const
{
    camera = cameraOrOwn(camera);
    if (!camera)
        return m_box;
    const osg::Matrixd r = getRotateToCamera(camera);
    const osg::Vec3f a = m_box._min * r;
    const osg::Vec3f b = m_box._max * r;
    return osg::BoundingBox(osg::Vec3f(),
                            osg::Vec3f(std::fabs(b.x() - a.x()), std::fabs(b.y() - a.y()), std::fabs(b.z() - a.z())));
}

// Maps q to (q + lo) * inverse. In the same +X view lo is (-600, 0, 0), so the origin lands on (0,
// 600, 0) and (600, 800, 2000) on (800, 0, 2000), two opposite corners of the stored box.
osg::Matrixd InnnerBoundingFrame::getMatrixToCamera(const osg::Camera *camera) const
{
    camera = cameraOrOwn(camera);
    if (!camera)
        return {};
    const osg::Matrixd r = getRotateToCamera(camera);
    const osg::Matrixd inverse = osg::Matrixd::inverse(r);
    const osg::Vec3d a = osg::Vec3d(m_box._min) * r;
    const osg::Vec3d b = osg::Vec3d(m_box._max) * r;
    const osg::Vec3d lo(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::min(a.z(), b.z()));
    return inverse * osg::Matrixd::translate(lo * inverse);
}

// Dropping the translation keeps the box's position from affecting the name. A view from behind is
// no identity either, so it renames as well. Each word is replaced at its first occurrence only.
std::string InnnerBoundingFrame::exchangePanelName(std::string name) const
{
    const osg::Matrixd rotation = osg::Matrixd::rotate(getMatrixToCamera(nullptr).getRotate());
    bool identity = true;
    for (int r = 0; r < 4 && identity; ++r)
        for (int c = 0; c < 4 && identity; ++c)
            identity = std::fabs(rotation(r, c) - (r == c ? 1.0 : 0.0)) < 1e-6;
    if (identity)
        return name;
    // Ordered by the keys' bytes.
    static const std::map<std::string, std::string> sideNames = {
        {"背板", "挡板"}, {"层板", "横板"}, {"立板", "竖板"}};
    for (const auto &word : sideNames) {
        const auto at = name.find(word.first);
        if (at != std::string::npos)
            name.replace(at, word.first.size(), word.second);
    }
    return name;
}

osg::Vec3d InnnerBoundingFrame::CheckNear(const osg::Vec3d &dir)
{
    return osgUtilEx::CheckNear(dir);
}

double InnnerBoundingFrame::GetAngle(const osg::Vec3f &a, const osg::Vec3f &b)
{
    return osgUtilEx::GetAngle(a, b);
}

// Reads the camera's view matrix alone, so unlike getRotateToCamera it ignores the world matrices
// of camera and frame.
bool InnnerBoundingFrame::IsCameraIsNormal(osg::Camera *camera)
{
    if (!camera)
        return true;
    osg::Vec3d eye, center, up;
    camera->getViewMatrixAsLookAt(eye, center, up, 1.0);
    osg::Vec3f f = center - eye;
    f.normalize();
    osg::Vec3f s = f ^ osg::Vec3f(up);
    s.normalize();
    osg::Vec3f u = up;
    u.normalize();
    return GetAngle(s, {1, 0, 0}) < osg::PI_4 && GetAngle(f, {0, 1, 0}) < osg::PI_4
        && GetAngle(u, {0, 0, 1}) < osg::PI_4;
}
