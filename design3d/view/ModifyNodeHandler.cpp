/*
 * Picks panels with the mouse, marks the current candidate with an outline and passes a clicked
 * one to the paste or move callback. Mouse moves run getFaceIntersection, which filters the hits
 * and replaces m_outline. A click casts its own ray and goes through calCstPA, so the panel it
 * hands over does not come from the outline. Placing (m_mode) and measuring (m_distance) are
 * separate states that share the outline and the pointer text, and stopCstPA and stopDistance end
 * them.
 */
#include "view/ModifyNodeHandler.h"

#include "model/Cupboard.h"
#include "panel/Panel.h"
#include "view/MouseTrackTextHandler.h"
#include "view/SceneViewer.h"

#include <osg/Geometry>
#include <osg/LineWidth>
#include <osgViewer/View>

#include <cmath>
#include <typeinfo>

namespace {

// The node path runs from the root to the hit drawable, so walking it backwards finds the
// innermost Panel around the hit. Null means the hit lies in no panel.
Panel *firstPanel(const osgUtil::LineSegmentIntersector::Intersection &hit)
{
    for (auto it = hit.nodePath.rbegin(); it != hit.nodePath.rend(); ++it)
        if (auto *panel = dynamic_cast<Panel *>(*it))
            return panel;
    return nullptr;
}

// Gives null both for a null node and for one without parents, so two such nodes compare as having
// the same parent.
osg::Group *firstParent(osg::Node *node)
{
    return node && node->getNumParents() > 0 ? node->getParent(0) : nullptr;
}

} // namespace

ModifyNodeHandler::ModifyNodeHandler() = default;

ModifyNodeHandler::ModifyNodeHandler(const ModifyNodeHandler &other, const osg::CopyOp &op)
    : osg::Object(other, op)
    , osg::Callback(other, op)
    , mainEventHandler(other, op)
    , m_mode(other.m_mode)
    , m_distance(other.m_distance)
    , m_outline(other.m_outline)
    , m_operator(other.m_operator)
    , m_paste(other.m_paste)
    , m_move(other.m_move)
{
}

ModifyNodeHandler::~ModifyNodeHandler() = default;

void ModifyNodeHandler::setOperatorCupboard(Cupboard *cupboard)
{
    m_operator = cupboard;
}

// Null when no operator is set, and also when setOperatorNode stored a node that is not a
// Cupboard.
Cupboard *ModifyNodeHandler::getOperatorCupboard() const
{
    return dynamic_cast<Cupboard *>(m_operator.get());
}

bool ModifyNodeHandler::OnMouseMove(osgViewer::View *, const osgGA::GUIEventAdapter &event)
{
    // Either state is enough to track the pointer; with both off, no ray is cast on a move.
    if (m_mode != +CstPosAline::PA_NULL || m_distance)
        getFaceIntersection(event);
    return false;
}

void ModifyNodeHandler::removeOutline()
{
    if (!m_outline)
        return;
    osg::ref_ptr<osg::Node> keep = m_outline;
    // Each removeChild shortens the outline's parent list, so the index runs downwards: with two
    // parents it takes 1, then 0. Counting up would skip a parent.
    for (unsigned i = keep->getNumParents(); i-- > 0;)
        keep->getParent(i)->removeChild(keep.get());
    m_outline = nullptr;
}

void ModifyNodeHandler::getFaceIntersection(const osgGA::GUIEventAdapter &event)
{
    osgViewer::View *view = getView();
    osgUtil::LineSegmentIntersector::Intersections hits;
    if (!view || !view->computeIntersections(event.getX(), event.getY(), hits, ~0u))
        return;
    Panel *candidate = nullptr;
    const osgUtil::LineSegmentIntersector::Intersection *candidateHit = nullptr;
    // The hits are sorted by distance along the ray, so the first one that belongs to a panel is
    // the nearest panel. Hits on other nodes in front of it are passed over.
    for (const auto &hit : hits) {
        if ((candidate = firstPanel(hit))) {
            candidateHit = &hit;
            break;
        }
    }
    if (!candidate)
        return;
    if (SceneViewer *viewer = getSceneView()) {
        if (viewer->isSelectedNode(candidate))
            return;
        // With PA_NULL, OnMouseMove gets here only while measuring. The candidate must then share
        // its first parent with every selected node; a single one under another parent rejects it.
        if (m_mode == +CstPosAline::PA_NULL)
            for (const osg::ref_ptr<osg::Node> &node : viewer->getSelectedNodeList())
                if (firstParent(node.get()) != firstParent(candidate))
                    return;
    }
    osg::Geometry *source = candidateHit->drawable ? candidateHit->drawable->asGeometry() : nullptr;
    if (!source || !source->getVertexArray())
        return;
    // The old outline goes only after the new candidate has passed every test above, so an early
    // return leaves the last outline standing.
    removeOutline();
    osg::ref_ptr<osg::Geometry> outline = new osg::Geometry;
    // The vertex array is shared with the face, not copied, so writing to it through the outline
    // would change the panel itself.
    outline->setVertexArray(source->getVertexArray());
    osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array;
    colour->push_back({1, 1, 0, 1});
    outline->setColorArray(colour.get(), osg::Array::BIND_OVERALL);
    // Joins all vertices in array order and closes the loop: four vertices give the edges 0-1,
    // 1-2, 2-3 and 3-0.
    outline->addPrimitiveSet(new osg::DrawArrays(GL_LINE_LOOP, 0, GLsizei(source->getVertexArray()->getNumElements())));
    osg::StateSet *state = outline->getOrCreateStateSet();
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    // Without the depth test, the outline shows even where other geometry lies in front of the
    // panel.
    state->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    state->setAttributeAndModes(new osg::LineWidth(1.3f), osg::StateAttribute::ON);
    candidate->addChild(outline.get());
    m_outline = outline;
    if (m_distance && firstParent(candidate) == firstParent(m_operator.get()))
        showDistance(candidate);
}

bool ModifyNodeHandler::OnLeftClickUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event)
{
    // The release that ends a drag is not a click and must not place anything.
    if (getIsDrag() || !view)
        return false;
    osgUtil::LineSegmentIntersector::Intersections hits;
    if (view->computeIntersections(event.getX(), event.getY(), hits, ~0u) && m_mode != +CstPosAline::PA_NULL
        && m_operator) {
        // The click counts as handled even if no hit belongs to a panel; calCstPA then does
        // nothing and the mode stays armed for another click.
        calCstPA(hits);
        return true;
    }
    return false;
}

// Serves the nearest panel only: the first hit inside a panel triggers at most one callback, ends
// the mode and returns.
void ModifyNodeHandler::calCstPA(const osgUtil::LineSegmentIntersector::Intersections &hits)
{
    for (const auto &hit : hits) {
        Panel *panel = firstPanel(hit);
        if (!panel)
            continue;
        SceneViewer *viewer = getSceneView();
        if (m_mode == +CstPosAline::Copy && m_paste)
            m_paste(viewer, panel);
        else if (m_mode == +CstPosAline::Pos_Offset && m_move)
            m_move(viewer, panel);
        // Runs after the callback, which therefore still sees the mode and the outline in place. A
        // mode set from inside the callback is overwritten with PA_NULL here. The mode ends even
        // when no callback matched.
        stopCstPA();
        return;
    }
}

bool ModifyNodeHandler::OnButtonDown(osgViewer::View *, const osgGA::GUIEventAdapter &event)
{
    if (event.getKey() == osgGA::GUIEventAdapter::KEY_Escape) {
        // Both states can be on together, so each is tested and ended by itself.
        if (m_mode != +CstPosAline::PA_NULL)
            stopCstPA();
        if (m_distance)
            stopDistance();
    }
    return false;
}

bool ModifyNodeHandler::OnLeftDoubleClick(osgViewer::View *, const osgGA::GUIEventAdapter &)
{
    if (m_mode != +CstPosAline::PA_NULL)
        stopCstPA();
    if (m_distance)
        stopDistance();
    return false;
}

// Ends placing only. The operator, both callbacks and m_distance keep their values, so setting a
// mode again is enough to rearm.
void ModifyNodeHandler::stopCstPA()
{
    removeOutline();
    m_mode = CstPosAline::PA_NULL;
    stopMouseTracingText();
}

void ModifyNodeHandler::stopDistance()
{
    removeOutline();
    m_distance = false;
    stopMouseTracingText();
}

// Finds the view's pointer text handler, adding one if create is set. Null means there is no view,
// or no such handler and create was false.
MouseTrackTextHandler *ModifyNodeHandler::findTrackText(bool create) const
{
    osgViewer::View *view = getView();
    if (!view)
        return nullptr;
    // The typeid comparison accepts the exact class only; a handler of a derived class is passed
    // over.
    for (const osg::ref_ptr<osgGA::EventHandler> &handler : view->getEventHandlers())
        if (handler && typeid(*handler) == typeid(MouseTrackTextHandler))
            return static_cast<MouseTrackTextHandler *>(handler.get());
    if (!create)
        return nullptr;
    // The local reference keeps the new handler alive until the view's list holds it, and that
    // list keeps the returned raw pointer valid afterwards.
    osg::ref_ptr<MouseTrackTextHandler> made = new MouseTrackTextHandler;
    view->addEventHandler(made.get());
    return made.get();
}

void ModifyNodeHandler::showMouseTrackText(bool show)
{
    if (MouseTrackTextHandler *text = findTrackText(true))
        text->setEnable(show);
}

void ModifyNodeHandler::showMouseTrackText(std::string text)
{
    // setText decodes its argument as UTF-8, so the label and the text joined to it must both be
    // in that encoding.
    if (MouseTrackTextHandler *handler = findTrackText(true))
        handler->setText("距离为：" + text);
}

void ModifyNodeHandler::stopMouseTracingText()
{
    // Passing false keeps a mere stop from adding a handler to a view that never had one.
    if (MouseTrackTextHandler *text = findTrackText(false))
        text->setEnable(false);
}

void ModifyNodeHandler::showDistance(Panel *panel)
{
    SceneViewer *viewer = getSceneView();
    if (!viewer || !panel)
        return;
    // Ends as the first selected node that is a Panel. A failed cast resets it to null, so a
    // selection without panels leaves it null.
    Panel *selected = nullptr;
    for (const osg::ref_ptr<osg::Node> &node : viewer->getSelectedNodeList())
        if ((selected = dynamic_cast<Panel *>(node.get())))
            break;
    if (!selected)
        return;
    const std::string a = panel->getDirection();
    const std::string b = selected->getDirection();
    // The second character of the direction is taken as the axis. A shorter string gives '\0',
    // which matches another short one and leads to index -1 below.
    const char axis = a.size() > 1 ? a[1] : '\0';
    if (axis != (b.size() > 1 ? b[1] : '\0')) {
        showMouseTrackText(false);
        return;
    }
    const int index = axis == 'X' ? 0 : axis == 'Y' ? 1 : axis == 'Z' ? 2 : -1;
    double d = 0;
    if (index >= 0) {
        const double p = panel->getPosition()[index];
        const double s = selected->getPosition()[index];
        auto size = [index](Panel *unit) {
            return index == 0 ? unit->getWidth() : index == 1 ? unit->getDepth() : unit->getHeight();
        };
        d = p - s > 0 ? (p - s) - size(panel) : (s - p) - size(selected);
    }
    if (std::fabs(d) > 1e-6)
        showMouseTrackText(false);
}
