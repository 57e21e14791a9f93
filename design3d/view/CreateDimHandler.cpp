/*
 * Lets the user measure between two points on a cabinet. Mouse moves keep a trailing point on the
 * surface under the cursor, a left click fixes it, and a right click takes the last one back or
 * cancels. The fixed points are held twice, in m_points for the result and in the display node for
 * the eye, and must be added and removed together. When enough are fixed the accept callback runs;
 * CreateDimAcceptCall adds the dimension to the cabinet and clears the picks for the next round.
 */
#include "view/CreateDimHandler.h"

#include "model/BaseCupboard.h"
#include "view/EditDimension.h"

#include <algorithm>
#include <cmath>

CreateDimHandler::CreateDimHandler()
{
    setPickType(POINT);
}

// The copy shares the display node and the cabinet with the original; neither is cloned.
CreateDimHandler::CreateDimHandler(const CreateDimHandler &other, const osg::CopyOp &op)
    : osg::Object(other, op)
    , osg::Callback(other, op)
    , PickHandler(other, op)
    , m_current(other.m_current)
    , m_pointsNode(other.m_pointsNode)
    , m_setupNode(other.m_setupNode)
    , m_pickCount(other.m_pickCount)
    , m_noMovingPoint(other.m_noMovingPoint)
{
}

CreateDimHandler::~CreateDimHandler() = default;

PointsDisplayNode *CreateDimHandler::createPointsDisplayNode()
{
    if (!m_pointsNode)
        m_pointsNode = new PointsDisplayNode;
    return m_pointsNode.get();
}

void CreateDimHandler::reset()
{
    clearPicks();
    clearCallBack();
    setEnable(true);
    // Has to follow clearCallBack, or two picks would end without a dimension.
    setOrAddAcceptCallBack(new CreateDimAcceptCall);
}

unsigned CreateDimHandler::clearPicks()
{
    // The cabinet holds its own reference to the display node, so dropping the members alone would
    // leave the points in the scene.
    if (m_setupNode && m_pointsNode)
        m_setupNode->removeChild(m_pointsNode.get());
    m_pointsNode = nullptr;
    m_setupNode = nullptr;
    m_points.clear();
    m_noMovingPoint = true;
    return PickHandler::clearPicks();
}

bool CreateDimHandler::OnMouseMove(osgViewer::View *view, const osgGA::GUIEventAdapter &event)
{
    osgUtil::LineSegmentIntersector::Intersection hit;
    // A dimension's text or lines are no surface to measure from: a double click that
    // edits a dimension's text must not pick two points on it.
    const auto onDimension = [&hit] {
        return std::any_of(hit.nodePath.begin(), hit.nodePath.end(),
                           [](osg::Node *node) { return dynamic_cast<dimension::DimensionUnit *>(node) != nullptr; });
    };
    if (GetFristIntersection(view, event.getX(), event.getY(), hit) && !onDimension()) {
        // The first cabinet hovered over, the innermost on the path, stays the setup node until
        // clearPicks, even if the mouse moves on to another one.
        if (!m_setupNode) {
            BaseCupboard *cabinet = nullptr;
            for (auto it = hit.nodePath.rbegin(); it != hit.nodePath.rend() && !cabinet; ++it)
                cabinet = dynamic_cast<BaseCupboard *>(*it);
            if (!cabinet)
                return false;
            m_setupNode = cabinet;
            m_setupNode->addChild(createPointsDisplayNode());
        }
        if (!hit.drawable)
            return false;
        m_current = hit;
        const osg::Vec3f world = hit.getWorldIntersectPoint();
        // While m_noMovingPoint is false the display node holds one point more than was clicked,
        // the one under the mouse. It is added once and then only moved.
        if (m_noMovingPoint) {
            m_pointsNode->addWorldPoint(world);
            m_noMovingPoint = false;
        } else {
            m_pointsNode->updateCurPoint(world);
        }
        return true;
    }
    // Off the surface the trailing point is taken away and the stored hit emptied, so a click
    // there can't fix an old position.
    if (!m_noMovingPoint) {
        if (m_pointsNode && m_pointsNode->count() > 0)
            m_pointsNode->popPoint();
        m_noMovingPoint = true;
        m_current = osgUtil::LineSegmentIntersector::Intersection();
    }
    return false;
}

bool CreateDimHandler::OnLeftClickUp(osgViewer::View *, const osgGA::GUIEventAdapter &)
{
    if (getIsDrag() || m_noMovingPoint || !m_pointsNode)
        return false;
    // Reached when the accept callback left a full set of picks in place: this click only clears
    // them. A pick count of 0 means no limit.
    if (m_pickCount != 0 && m_points.size() >= m_pickCount) {
        clearPicks();
        return false;
    }
    const osg::MatrixList matrices = m_pointsNode->getWorldMatrices();
    const osg::Matrixd toLocal = matrices.empty() ? osg::Matrixd() : osg::Matrixd::inverse(matrices.front());
    const osg::Vec3f local = osg::Vec3f(m_current.getWorldIntersectPoint() * toLocal);
    m_pointsNode->addPoint(local);
    m_points.push_back(local);
    call(m_pick.get());
    // With a count of 2 the first click runs only the pick callback and the second also runs
    // accept. Accept may call clearPicks, which empties m_points and drops m_pointsNode, so
    // nothing after this may use them.
    if (m_pickCount != 0 && m_points.size() >= m_pickCount)
        call(m_accept.get());
    return true;
}

bool CreateDimHandler::OnRightClickUp(osgViewer::View *, const osgGA::GUIEventAdapter &)
{
    // Each right click undoes one fixed point; only with none left does it cancel the tool.
    if (!m_points.empty() && m_pointsNode) {
        m_pointsNode->popPoint();
        m_points.pop_back();
        return true;
    }
    call(m_cancel.get());
    clearPicks();
    return true;
}

bool CreateDimAcceptCall::run(osg::Object *object, osg::Object *data)
{
    auto *handler = dynamic_cast<CreateDimHandler *>(object);
    if (handler && handler->getSetupNode() && handler->getPickPoints().size() >= 2) {
        osg::ref_ptr<osg::Group> setup = handler->getSetupNode();
        const osg::Vec3f p0 = handler->getPickPoints()[0];
        const osg::Vec3f p1 = handler->getPickPoints()[1];
        const osg::Vec3f d = p1 - p0;
        const osg::Vec3f a(std::fabs(d.x()), std::fabs(d.y()), std::fabs(d.z()));
        // The axis with the largest absolute component is chosen. The comparisons are strict, so a
        // tie goes to the later axis: (30, 30, 10) gives Y.
        int axis = 2;
        if (a.x() > a.y())
            axis = a.x() > a.z() ? 0 : 2;
        else
            axis = a.y() > a.z() ? 1 : 2;
        const float component = d[axis];
        const float length = std::fabs(component);
        osg::Vec3f unit;
        if (length != 0.0f)
            unit[axis] = component > 0 ? 1.0f : -1.0f;
        const float hundredths = length * 100.0f;
        // Rounds to the nearest hundredth. For a difference of (3, -120.456, 8) the axis is Y,
        // 12045.6 plus 0.5 is cut to 12046, and the length is 120.46. Anything under 0.005 becomes
        // 0.
        const float rounded = float(static_cast<long long>(double(hundredths) + 0.5)) / 100.0f;
        // Two picks on one spot (the two clicks of a double click) measure nothing: a
        // "0" dimension would only be saved with the design.
        if (rounded > 0.0f) {
            osg::ref_ptr<dimension::FreeEditDimension> dim = new dimension::FreeEditDimension;
            dim->setTwoNode(setup.get(), nullptr);
            setup->addChild(dim.get());
            dim->setValue(rounded);
            // The second end is not the second pick but lies straight along the axis from the
            // first, at the rounded length, so the line drawn agrees with its value.
            dim->setTwoPoint(p0, p0 + unit * rounded);
            dim->rebuild();
        }
        handler->clearPicks();
    }
    // The base class goes on to run the nested callbacks.
    return osg::Callback::run(object, data);
}
