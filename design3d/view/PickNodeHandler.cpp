/*
 * Turns clicks into the scene viewer's selection instead of keeping its own pick lists. A plain
 * click selects a cabinet, part or ironware, depending on the viewer's select mode, and Ctrl adds
 * to the selection. While Alt is held, the base class's hover copy is shown and a click selects
 * that face copy. The pick type carries this state between the key, move and click methods.
 */
#include "view/PickNodeHandler.h"

#include "model/BaseCupboard.h"
#include "model/Cupboard.h"
#include "model/ModelUnits.h"
#include "view/SceneViewer.h"

#include <osgViewer/View>

namespace {

// Each mask covers the left and right key, so it is tested with a bitwise and.
constexpr int kCtrl = osgGA::GUIEventAdapter::MODKEY_CTRL;
constexpr int kAlt = osgGA::GUIEventAdapter::MODKEY_ALT;

} // namespace

PickNodeHandler::PickNodeHandler()
{
    setPickType(NODE);
}

PickNodeHandler::PickNodeHandler(const PickNodeHandler &other, const osg::CopyOp &op)
    : osg::Object(other, op)
    , osg::Callback(other, op)
    , PickHandler(other, op)
    , m_doubleClicked(other.m_doubleClicked)
{
}

PickNodeHandler::~PickNodeHandler() = default;

bool PickNodeHandler::OnLeftClickUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event)
{
    // The release that follows a double click is swallowed once, or it would select again what the
    // double click had just cleared.
    if (event.getHandled() || getIsDrag() || m_doubleClicked) {
        m_doubleClicked = false;
        return false;
    }
    auto *viewer = dynamic_cast<SceneViewer *>(view);
    if (!viewer)
        return false;
    const bool add = event.getModKeyMask() & kCtrl;
    if (getPickType() == FACE) {
        // The face copy becomes a marker owned by the selection.
        SelectNode(m_hover.get(), false);
        // Forgotten without being detached, so the next mouse move does not take the marker out of
        // the scene.
        m_hover = nullptr;
        return false;
    }
    Intersections hits;
    BaseCupboard *cabinet = nullptr;
    if (viewer->computeIntersections(event.getX(), event.getY(), hits, ~0u))
        cabinet = pickNode(hits);
    switch (viewer->getSelectModel()) {
    case SelectModel::CST:
        viewer->setCurrNode(cabinet, add);
        break;
    case SelectModel::PART:
        SelectNode(dynamic_cast<BaseUnit *>(PartIntersecion(hits, add, viewer)), add);
        break;
    case SelectModel::IRONWARE:
        SelectNode(IronwareIntersecion(hits, add, viewer), add);
        break;
    }
    return false;
}

// Prefers a cabinet hit on something other than its "hide_box". If the ray meets cabinet A's box
// and then a board of cabinet B, B is returned; A is the answer only when no such direct hit
// exists.
BaseCupboard *PickNodeHandler::pickNode(const Intersections &hits)
{
    BaseCupboard *fallback = nullptr;
    for (const auto &hit : hits) {
        bool throughBox = false;
        for (auto it = hit.nodePath.rbegin(); it != hit.nodePath.rend(); ++it) {
            // Updated before the cast, so a cabinet that itself bears the name counts as a box
            // too.
            throughBox = throughBox || (*it)->getName() == "hide_box";
            if (auto *cabinet = dynamic_cast<BaseCupboard *>(*it)) {
                if (!throughBox)
                    return cabinet;
                if (!fallback)
                    fallback = cabinet;
                break;
            }
        }
    }
    return fallback;
}

// The path runs from the root down, so this gives the outermost unit that is not a cabinet, on the
// nearest hit that has one.
osg::Node *PickNodeHandler::PartIntersecion(Intersections &hits, bool, SceneViewer *)
{
    for (const auto &hit : hits)
        for (osg::Node *node : hit.nodePath)
            if (dynamic_cast<BaseUnit *>(node) && !dynamic_cast<BaseCupboard *>(node))
                return node;
    return nullptr;
}

Ironware *PickNodeHandler::IronwareIntersecion(Intersections &hits, bool, SceneViewer *)
{
    for (const auto &hit : hits)
        for (osg::Node *node : hit.nodePath)
            if (auto *ironware = dynamic_cast<Ironware *>(node))
                return ironware;
    return nullptr;
}

// Without add the node replaces the selection, and null is passed on as well. With add a null is
// ignored, and a node already selected is removed, so a second Ctrl click undoes the first.
void PickNodeHandler::SelectNode(osg::Node *node, bool add)
{
    SceneViewer *viewer = getSceneView();
    if (!viewer)
        return;
    if (!add) {
        viewer->setCurrNode(node, false);
        return;
    }
    if (!node)
        return;
    const auto &selected = viewer->getSelectedNodeList();
    if (!selected.empty() && std::string(node->className()) != selected.front()->className())
        return; // only nodes of one class are gathered
    if (viewer->isSelectedNode(node))
        viewer->removeSelectedNode(node);
    else
        viewer->setCurrNode(node, true);
}

bool PickNodeHandler::OnLeftDoubleClick(osgViewer::View *view, const osgGA::GUIEventAdapter &)
{
    if (auto *viewer = dynamic_cast<SceneViewer *>(view)) {
        viewer->clearSelectedNodeList();
        if (auto *cupboard = dynamic_cast<Cupboard *>(viewer->getCurrBaseCupNode()))
            cupboard->unSelect();
    }
    m_doubleClicked = true;
    return false;
}

bool PickNodeHandler::OnMouseMove(osgViewer::View *view, const osgGA::GUIEventAdapter &event)
{
    if (event.getModKeyMask() & kAlt)
        return PickHandler::OnMouseMove(view, event);
    // Moving without Alt returns to node picking even if no key release was seen.
    setPickType(NODE);
    return false;
}

bool PickNodeHandler::OnButtonDown(osgViewer::View *view, const osgGA::GUIEventAdapter &event)
{
    if (!(event.getModKeyMask() & kAlt))
        return false;
    setPickType(FACE);
    // Shows the face under the mouse at once, without waiting for a move.
    OnMouseMove(view, event);
    return true;
}

bool PickNodeHandler::onButtonUp(osgViewer::View *, const osgGA::GUIEventAdapter &event)
{
    if (!(event.getModKeyMask() & kAlt))
        return false;
    // The hover copy must go here, because moves without Alt do not remove it.
    clearCurFace();
    setPickType(NODE);
    return true;
}
