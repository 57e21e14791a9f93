/*
 * Lets the user pick panel faces or nodes in the 3D view and reports the picks through callbacks.
 * A mouse move casts a ray, clones the panel face it meets and hangs the yellow clone in the scene
 * as m_hover. A left click then offers that clone, or its parent node, to the pick callback and
 * stores it if accepted. Clicks work on m_hover alone and use it up, so a move must come before
 * each click. Accept and cancel run while the picks are still stored; clearPicks then takes the
 * copies out of the scene.
 */
#include "view/PickHandler.h"

#include "panel/Panel.h"

#include <osg/BlendFunc>
#include <osg/Depth>
#include <osgViewer/View>

#include <algorithm>

namespace {

// Takes the node out of its parents; null is ignored. The extra reference keeps the node alive
// when the last parent lets go. Parents are walked from the end because each removeChild shortens
// the list: with three parents the indices are 2, 1, 0, while counting up would skip some.
void detach(osg::Node *node)
{
    if (!node)
        return;
    osg::ref_ptr<osg::Node> keep = node;
    for (unsigned i = node->getNumParents(); i-- > 0;)
        node->getParent(i)->removeChild(node);
}

// The first callback becomes the head of the chain and later ones are nested in it, so a second
// call does not replace the first. A null callback changes nothing.
void setOrAdd(osg::ref_ptr<osg::Callback> &slot, osg::Callback *callback)
{
    if (!slot)
        slot = callback;
    else if (callback)
        slot->addNestedCallback(callback);
}

void highlight(osg::Geometry &copy)
{
    osg::StateSet *state = copy.getOrCreateStateSet();
    state->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), osg::StateAttribute::ON);
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    // The copy lies exactly on its face: drawn after it and passing at equal depth, or
    // the face would hide it.
    state->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
    state->setAttribute(new osg::Depth(osg::Depth::LEQUAL));
    osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array;
    colour->push_back({1, 1, 0, 0.5f});
    copy.setColorArray(colour.get(), osg::Array::BIND_OVERALL);
}

} // namespace

// No limits are stored, so getPickCount gives 0 and picking goes on until a key or a right click
// ends it.
PickHandler::PickHandler() = default;

PickHandler::PickHandler(unsigned count, PickType type, osg::Callback *accept, osg::Callback *cancel)
    : m_pickType(type)
    , m_accept(accept)
    , m_cancel(cancel)
{
    // getPickCount looks up one exact key. For FACE (2) the keys stored here are 3, 2 and 6, and
    // the face limit is read from key 2; for NODE (4) they are 5, 6 and 4, read from key 4.
    m_counts[type | POINT] = count;
    m_counts[type | FACE] = count;
    m_counts[type | NODE] = count;
}

// The virtual bases are initialised here because the most derived class constructs them. Whatever
// op says, the pointers are shared, so clearPicks on either handler detaches the same copies from
// the scene.
PickHandler::PickHandler(const PickHandler &other, const osg::CopyOp &op)
    : osg::Object(other, op)
    , osg::Callback(other, op)
    , mainEventHandler(other, op)
    , m_pickType(other.m_pickType)
    , m_accept(other.m_accept)
    , m_cancel(other.m_cancel)
    , m_pick(other.m_pick)
    , m_unpick(other.m_unpick)
    , m_hover(other.m_hover)
    , m_faceTransform(other.m_faceTransform)
    , m_faces(other.m_faces)
    , m_nodes(other.m_nodes)
    , m_points(other.m_points)
    , m_counts(other.m_counts)
    , m_leftCopies(other.m_leftCopies)
{
}

PickHandler::~PickHandler() = default;

bool PickHandler::handle(const osgGA::GUIEventAdapter &event, osgGA::GUIActionAdapter &actionAdapter)
{
    if (!getEnable())
        return false;
    return mainEventHandler::handle(event, actionAdapter);
}

void PickHandler::setOrAddAcceptCallBack(osg::Callback *callback)
{
    setOrAdd(m_accept, callback);
}

void PickHandler::setOrAddCancelCallBack(osg::Callback *callback)
{
    setOrAdd(m_cancel, callback);
}

void PickHandler::setOrAddPickCallBack(osg::Callback *callback)
{
    setOrAdd(m_pick, callback);
}

void PickHandler::setOrAddUnPickCallBack(osg::Callback *callback)
{
    setOrAdd(m_unpick, callback);
}

// Zero means no limit: pickFace and pickNode then never call accept by themselves.
void PickHandler::setPickCount(unsigned count, PickType type)
{
    m_counts[type] = count;
}

unsigned PickHandler::getPickCount(PickType type) const
{
    const auto found = m_counts.find(type);
    return found != m_counts.end() ? found->second : 0u;
}

// Callbacks are dropped too, so they must be set after a reset, not before. The pick type and the
// limits stay as they were.
void PickHandler::reset()
{
    clearPicks();
    clearCallBack();
    setEnable(true);
}

void PickHandler::reset(unsigned count, PickType type)
{
    reset();
    setEnable(true);
    setPickType(type);
    setPickCount(count, type);
}

void PickHandler::setEnable(bool enable)
{
    mainEventHandler::setEnable(enable);
    // Without this the yellow copies would stay in the scene while the handler ignores events. The
    // callbacks are kept.
    if (!enable)
        clearPicks();
}

void PickHandler::run(osg::Callback *callback, osg::Object *data)
{
    // Held while it runs: the callback may clear the handler's callbacks.
    osg::ref_ptr<osg::Callback> keep = callback;
    if (keep)
        keep->run(this, data);
}

void PickHandler::call(osg::Callback *callback)
{
    run(callback, nullptr);
}

// With no pick callback every pick is accepted; otherwise the callback refuses one by returning
// false.
bool PickHandler::runPick(osg::Node *data)
{
    osg::ref_ptr<osg::Callback> keep = m_pick;
    return !keep || keep->run(this, data);
}

bool PickHandler::isSelectedFace(osg::Geometry *face) const
{
    if (!face)
        return false;
    // A new hover over a picked face is a different Geometry, but both clones share the source's
    // vertex array, so the array pointers are compared.
    for (const osg::ref_ptr<osg::Geometry> &picked : m_faces)
        if (picked->getVertexArray() == face->getVertexArray())
            return true;
    return false;
}

// Pass true when m_faces has taken the copy over; with false it goes to m_leftCopies, or nothing
// could detach it later.
void PickHandler::releaseHover(bool keepInScene)
{
    if (m_hover && !keepInScene)
        m_leftCopies.push_back(m_hover);
    m_hover = nullptr;
}

unsigned PickHandler::clearCallBack()
{
    m_accept = nullptr;
    m_cancel = nullptr;
    m_pick = nullptr;
    m_unpick = nullptr;
    return 4;
}

// With two picked faces this returns 3 + 4 = 7, whether or not a hover copy or callbacks were
// present.
unsigned PickHandler::clear()
{
    const unsigned picks = clearPicks();
    return picks + clearCallBack();
}

// The copies are children of scene nodes, so they must be detached before the lists forget them;
// dropping the references alone would leave them drawn. Picked nodes are forgotten without being
// detached.
unsigned PickHandler::clearPicks()
{
    const unsigned result = unsigned(m_faces.size()) + 1;
    for (const osg::ref_ptr<osg::Geometry> &face : m_faces)
        detach(face.get());
    for (const osg::ref_ptr<osg::Geometry> &copy : m_leftCopies)
        detach(copy.get());
    detach(m_hover.get());
    osg::ref_ptr<osg::MatrixTransform> transform;
    // The transform is only observed, so the lock fails once the scene has freed it.
    if (m_faceTransform.lock(transform))
        detach(transform.get());
    m_faceTransform = nullptr;
    m_faces.clear();
    m_leftCopies.clear();
    m_hover = nullptr;
    m_nodes.clear();
    m_points.clear();
    return result;
}

void PickHandler::clearCurFace()
{
    detach(m_hover.get());
    m_hover = nullptr;
    osg::ref_ptr<osg::MatrixTransform> transform;
    if (m_faceTransform.lock(transform))
        detach(transform.get());
    m_faceTransform = nullptr;
}

// The old copies go before the new ray is cast, or it could hit the hover copy instead of the
// panel's own face.
bool PickHandler::OnMouseMove(osgViewer::View *, const osgGA::GUIEventAdapter &event)
{
    if (!getEnable())
        return false;
    for (const osg::ref_ptr<osg::Geometry> &copy : m_leftCopies)
        detach(copy.get());
    m_leftCopies.clear();
    if (m_hover) {
        // A transform made only for this copy goes with it.
        osg::ref_ptr<osg::MatrixTransform> transform;
        // Worked out before the copy is detached, since detaching empties its parent list. A
        // transform holding another child is left in place.
        const bool ownTransform = m_faceTransform.lock(transform) && m_hover->getNumParents() == 1
                               && m_hover->getParent(0) == transform.get() && transform->getNumChildren() == 1;
        detach(m_hover.get());
        if (ownTransform) {
            detach(transform.get());
            m_faceTransform = nullptr;
        }
    }
    m_hover = getIntersectionFace(event.getX(), event.getY());
    return true;
}

// Returns a highlighted copy of the nearest face that lies under a Panel, or null without a view
// or such a hit. The raw pointer outlives the local reference because the copy's new parent holds
// it.
osg::Geometry *PickHandler::getIntersectionFace(float x, float y)
{
    osgViewer::View *view = getView();
    if (!view)
        return nullptr;
    osgUtil::LineSegmentIntersector::Intersections hits;
    if (!view->computeIntersections(x, y, hits, ~0u))
        return nullptr;
    for (const auto &hit : hits) {
        auto panelAt = hit.nodePath.rend();
        // Searching up from the drawable finds the innermost Panel on the path.
        for (auto it = hit.nodePath.rbegin(); it != hit.nodePath.rend(); ++it)
            if (dynamic_cast<Panel *>(*it)) {
                panelAt = it;
                break;
            }
        osg::Geometry *geometry = hit.drawable ? hit.drawable->asGeometry() : nullptr;
        if (panelAt == hit.nodePath.rend() || !geometry)
            continue;
        auto *panel = static_cast<Panel *>(*panelAt);
        // DEEP_COPY_NODES makes a new Geometry but does not copy its arrays; isSelectedFace
        // depends on the shared vertex array.
        osg::ref_ptr<osg::Geometry> copy =
            static_cast<osg::Geometry *>(geometry->clone(osg::CopyOp::DEEP_COPY_NODES));
        // base() points one past the panel: for the path root, panel, transform, face it gives
        // transform, face. The matrix thus holds what lies between the panel and the face, which
        // the copy needs to land on it.
        const osg::NodePath below(panelAt.base(), hit.nodePath.end());
        const osg::Matrixd matrix = osg::computeLocalToWorld(below);
        if (matrix.isIdentity()) {
            panel->addChild(copy.get());
        } else {
            osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform(matrix);
            transform->addChild(copy.get());
            panel->addChild(transform.get());
            m_faceTransform = transform;
        }
        highlight(*copy);
        return copy.get();
    }
    return nullptr;
}

bool PickHandler::OnLeftClickUp(osgViewer::View *, const osgGA::GUIEventAdapter &)
{
    if (getIsDrag())
        return false;
    // The pick type is a bit mask, so each kind is tested by its own bit.
    if (m_pickType & POINT)
        pickPoint();
    if (m_pickType & FACE)
        pickFace();
    if (m_pickType & NODE)
        pickNode();
    return true;
}

void PickHandler::pickFace()
{
    // A copy without parents has already left the scene and cannot be picked.
    if (!m_hover || m_hover->getNumParents() == 0)
        return;
    if (isSelectedFace(m_hover.get())) {
        const auto found = std::find_if(m_faces.begin(), m_faces.end(), [&](const osg::ref_ptr<osg::Geometry> &f) {
            return f->getVertexArray() == m_hover->getVertexArray();
        });
        // Held because erasing drops the list's reference while the callback and detach still need
        // the face. The unpick callback already sees m_faces without it.
        osg::ref_ptr<osg::Geometry> face = *found;
        m_faces.erase(found);
        run(m_unpick.get(), face.get());
        clearCurFace();
        detach(face.get());
        return;
    }
    // While the pick callback runs, the face is not yet in m_faces.
    const bool accepted = runPick(m_hover.get());
    if (accepted) {
        m_faces.push_back(m_hover);
        releaseHover(true);
    } else {
        releaseHover(false);
    }
    // With a limit of 2, the second accepted face calls accept and empties the list, so a new
    // round can start with the same callbacks. A refused pick never triggers accept.
    const unsigned count = getPickCount(FACE);
    if (accepted && count != 0 && m_faces.size() >= count) {
        call(m_accept.get());
        clearPicks();
    }
}

void PickHandler::pickNode()
{
    if (!m_hover || m_hover->getNumParents() == 0)
        return;
    osg::ref_ptr<osg::Node> candidate = m_hover->getParent(0);
    const auto found = std::find(m_nodes.begin(), m_nodes.end(), candidate);
    if (found != m_nodes.end()) {
        m_nodes.erase(found);
        run(m_unpick.get(), candidate.get());
        clearCurFace();
        return;
    }
    const bool accepted = runPick(candidate.get());
    if (accepted)
        m_nodes.push_back(candidate);
    // m_nodes keeps the parent, not the copy, so the copy is left for the next mouse move to
    // remove.
    releaseHover(false);
    const unsigned count = getPickCount(NODE);
    if (accepted && count != 0 && m_nodes.size() >= count) {
        call(m_accept.get());
        clearPicks();
    }
}

bool PickHandler::OnButtonDown(osgViewer::View *, const osgGA::GUIEventAdapter &event)
{
    switch (event.getKey()) {
    case osgGA::GUIEventAdapter::KEY_Return:
    case osgGA::GUIEventAdapter::KEY_Space:
        // The callbacks are dropped but the handler stays enabled, whereas Escape also disables
        // it.
        call(m_accept.get());
        clearPicks();
        clearCallBack();
        return true;
    case osgGA::GUIEventAdapter::KEY_BackSpace:
    case osgGA::GUIEventAdapter::KEY_Escape:
        call(m_cancel.get());
        clearPicks();
        clearCallBack();
        setEnable(false);
        return true;
    default:
        return false;
    }
}

bool PickHandler::OnRightClickUp(osgViewer::View *, const osgGA::GUIEventAdapter &)
{
    if (getIsDrag())
        return false;
    call(m_cancel.get());
    // Disabling clears the picks; unlike Escape, the callbacks stay set.
    setEnable(false);
    return true;
}

bool PickHandler::GetFristIntersection(osgViewer::View *view, float x, float y,
                                       osgUtil::LineSegmentIntersector::Intersection &intersection)
{
    if (!view)
        return false;
    osgUtil::LineSegmentIntersector::Intersections hits;
    if (!view->computeIntersections(x, y, hits, ~0u))
        return false;
    // Hits come nearest first. The text may stand anywhere in a name, and one such node anywhere
    // on the path rules the hit out. The output is written only on success.
    for (const auto &hit : hits) {
        const bool hidden = std::any_of(hit.nodePath.begin(), hit.nodePath.end(), [](const osg::Node *node) {
            return node->getName().find("hide_") != std::string::npos;
        });
        if (!hidden) {
            intersection = hit;
            return true;
        }
    }
    return false;
}
