/*
 * Turns the faces held by a picker into one axis-aligned box in the coordinates of their cabinet
 * and hands it to the viewer. run() starts with an empty box and six open directions, and passes
 * each face's plane to record(), which widens the box along one axis and strikes off the direction
 * that the face covers. Only then are the directions left over filled from the vertices, so all
 * faces must be recorded first. The box, the viewer, the cabinet and the directions are set afresh
 * for each picker.
 */
#include "view/CustomAcceptCall.h"

#include "machining/CollectorGeometry_p.h"
#include "model/Cupboard.h"
#include "view/PickHandler.h"
#include "view/SceneViewer.h"

#include <osg/Array>
#include <osg/Geometry>

#include <algorithm>
#include <cmath>


namespace {

// The first cabinet among the node's ancestors, parents before grandparents of each.
Cupboard *cabinetAbove(osg::Node *node)
{
    for (unsigned i = 0; i < node->getNumParents(); ++i) {
        osg::Group *parent = node->getParent(i);
        if (auto *cabinet = dynamic_cast<Cupboard *>(parent))
            return cabinet;
        // Depth first: everything above one parent is searched before the next parent, so the
        // first path wins for a shared node.
        if (Cupboard *cabinet = cabinetAbove(parent))
            return cabinet;
    }
    return nullptr;
}

// The face's vertices, whether stored in float or double vectors.
std::vector<osg::Vec3d> faceVertices(const osg::Geometry &face)
{
    std::vector<osg::Vec3d> out;
    // A face without a vertex array gives an empty list.
    if (const osg::Array *vertices = face.getVertexArray())
        for (unsigned i = 0; i < vertices->getNumElements(); ++i)
            out.emplace_back(braskod::HoldCollecter::GetPoint(vertices, i));
    return out;
}

bool sameFaceDirection(const osg::Vec3d &a, const osg::Vec3d &b)
{
    return std::fabs(a.x() - b.x()) <= 1e-6 && std::fabs(a.y() - b.y()) <= 1e-6 && std::fabs(a.z() - b.z()) <= 1e-6;
}

} // namespace

CustomAcceptCall::CustomAcceptCall() = default;

// The viewer and cabinet pointers are copied as they are; neither object is owned here.
CustomAcceptCall::CustomAcceptCall(const CustomAcceptCall &other, const osg::CopyOp &op)
    : osg::Object(other, op)
    , osg::Callback(other, op)
    , m_box(other.m_box)
    , m_viewer(other.m_viewer)
    , m_cabinet(other.m_cabinet)
    , m_directions(other.m_directions)
{
}

CustomAcceptCall::~CustomAcceptCall() = default;

bool CustomAcceptCall::run(osg::Object *object, osg::Object *data)
{
    if (auto *picker = dynamic_cast<PickHandler *>(object)) {
        m_box.init();
        m_viewer = picker->getSceneView();
        m_cabinet = nullptr;
        const auto &faces = picker->getPickfaces();
        // The first face that lies under a cabinet decides; all faces are then expressed in that
        // cabinet's space.
        for (const osg::ref_ptr<osg::Geometry> &face : faces)
            if ((m_cabinet = cabinetAbove(face.get())))
                break;
        m_directions = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};

        if (m_cabinet && m_viewer) {
            const osg::Matrixd toCabinet = osg::Matrixd::inverse(velmor::design3d::firstWorldMatrix(*m_cabinet));
            std::vector<osg::Vec3d> vertices;
            for (const osg::ref_ptr<osg::Geometry> &face : faces) {
                // OSG multiplies row vectors from the left, so this goes from face to world and
                // then from world to cabinet.
                const osg::Matrixd w = velmor::design3d::firstWorldMatrix(*face) * toCabinet;
                const std::vector<osg::Vec3d> own = faceVertices(*face);
                // Only the first normal is read, so the face is taken to be flat.
                const osg::Vec3d n = w.getRotate() * osg::Vec3d(braskod::HoldCollecter::GetPoint(face->getNormalArray(), 0));
                const osg::Vec3d p = (own.empty() ? osg::Vec3d() : own.front()) * w;
                // The absolute normal keeps the sign of the coordinate: for n = (0, 0, -1) and p =
                // (3, 4, 18) the value is 18, where n * p would give -18.
                record(osg::Vec3d(std::fabs(n.x()), std::fabs(n.y()), std::fabs(n.z())) * p, n);
                for (const osg::Vec3d &v : own)
                    vertices.push_back(v * w);
            }
            // Sides that no face covers reach to the faces' extremes.
            const std::vector<osg::Vec3d> remaining = m_directions;
            for (const osg::Vec3d &d : remaining) {
                double m = 999999;
                for (const osg::Vec3d &v : vertices)
                    m = std::min(m, d * v);
                // The smallest d * v is the extreme against d, and the sum of d's components
                // restores its sign. With x from 18 to 582, (1, 0, 0) records 18, while (-1, 0, 0)
                // finds -582 and records 582.
                record(m * (d.x() + d.y() + d.z()), d);
            }
            const bool flat = m_box.xMax() - m_box.xMin() <= 0.01 || m_box.yMax() - m_box.yMin() <= 0.01
                           || m_box.zMax() - m_box.zMin() <= 0.01;
            if (m_box.valid() && !flat)
                m_viewer->createInnerBoundingFrame(m_box, static_cast<Cupboard *>(m_cabinet));
        }
    }
    // Nested callbacks run in every case, also when no frame was made.
    return traverse(object, data);
}

void CustomAcceptCall::record(double value, const osg::Vec3d &normal)
{
    // A second face with the same direction finds nothing to erase but still widens the box.
    const auto found = std::find_if(m_directions.begin(), m_directions.end(),
                                    [&](const osg::Vec3d &d) { return sameFaceDirection(d, normal); });
    if (found != m_directions.end())
        m_directions.erase(found);
    const float v = float(value);
    if (velmor::design3d::parallel(normal, osg::Vec3d(1, 0, 0))) {
        // Both ends are updated because the empty box starts inverted: a first value of 18 sets
        // both to 18, and a later 582 moves only the maximum.
        m_box.xMin() = std::min(m_box.xMin(), v);
        m_box.xMax() = std::max(m_box.xMax(), v);
    } else if (velmor::design3d::parallel(normal, osg::Vec3d(0, 1, 0))) {
        m_box.yMin() = std::min(m_box.yMin(), v);
        m_box.yMax() = std::max(m_box.yMax(), v);
    } else if (velmor::design3d::parallel(normal, osg::Vec3d(0, 0, 1))) {
        m_box.zMin() = std::min(m_box.zMin(), v);
        m_box.zMax() = std::max(m_box.zMax(), v);
    }
}
