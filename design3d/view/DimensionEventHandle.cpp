/*
 * Turns mouse and key events into work on the dimension units under the cursor. Units are found by
 * one picking call, and the hovered, dragged and edited ones are kept as weak references that
 * carry state from one event to the next. A press picks the unit to drag, drag events shift it,
 * and the release ends the drag or, without one, makes the picked unit the edited one. Keys then
 * change that unit's text until a confirming key hands it to the commit step. A double click is
 * only noted and gets its answer at the next release.
 */
#include "view/DimensionEventHandle.h"

#include "view/DimensionUnit.h"
#include "view/EditDimension.h"

#include <osg/Notify>
#include <osgViewer/View>

#include <cmath>
#include <locale>
#include <sstream>

namespace dimension {

namespace {

// Gives null once the unit has been deleted, so the weak pointers need no clearing when a unit
// goes away. The result is a plain pointer and carries no reference.
template <class T>
T *locked(const osg::observer_ptr<T> &pointer)
{
    osg::ref_ptr<T> held;
    pointer.lock(held);
    return held.get();
}

void detach(osg::Node *node)
{
    // Held here because the last removeChild could otherwise free the node while the loop still
    // reads its parents.
    osg::ref_ptr<osg::Node> keep = node;
    // Counting down keeps the remaining indices valid, as each removeChild shortens the parent
    // list.
    for (unsigned i = node->getNumParents(); i-- > 0;)
        node->getParent(i)->removeChild(node);
}

} // namespace

DimensionEventHandle::DimensionEventHandle() = default;

DimensionEventHandle::DimensionEventHandle(const DimensionEventHandle &other, const osg::CopyOp &op)
    : osg::Object(other, op)
    , osg::Callback(other, op)
    , mainEventHandler(other, op)
    , m_doubleClickPending(other.m_doubleClickPending)
    , m_edited(other.m_edited)
    , m_hovered(other.m_hovered)
    , m_dragged(other.m_dragged)
    , m_lowest(other.m_lowest)
    , m_highest(other.m_highest)
    , m_offsetCall(other.m_offsetCall)
    , m_doubleClickCall(other.m_doubleClickCall)
{
}

DimensionEventHandle::~DimensionEventHandle() = default;

// The double-click callback stays set, while the offset callback has to be given again after a
// reset.
void DimensionEventHandle::reset()
{
    m_edited = nullptr;
    m_hovered = nullptr;
    m_offsetCall = nullptr;
}

DimensionUnit *DimensionEventHandle::tryPickDimensionUnit()
{
    osgViewer::View *view = getView();
    const osgGA::GUIEventAdapter *event = getCurrentEvent();
    if (!view || !event)
        return nullptr;
    osgUtil::LineSegmentIntersector::Intersections hits;
    if (!view->computeIntersections(*event, hits, ~0u))
        return nullptr;
    // Hits come nearest first and each path runs from root to leaf, so walking it backwards gives
    // the innermost unit of the closest hit that belongs to one.
    for (const auto &hit : hits)
        for (auto it = hit.nodePath.rbegin(); it != hit.nodePath.rend(); ++it)
            if (auto *unit = dynamic_cast<DimensionUnit *>(*it))
                return unit;
    return nullptr;
}

bool DimensionEventHandle::OnMouseMove(osgViewer::View *, const osgGA::GUIEventAdapter &)
{
    if (getIsDrag())
        return false;
    DimensionUnit *picked = tryPickDimensionUnit();
    DimensionUnit *hovered = locked(m_hovered);
    // Edited outranks hovering: neither leaving nor entering such a unit changes its mode.
    if (hovered && hovered != picked && hovered->getDisplayMode() != Edited) {
        hovered->setDisplayMode(NormalAfterHover);
        m_hovered = nullptr;
    }
    if (picked && picked->getDisplayMode() != Edited) {
        picked->setDisplayMode(Hovered);
        m_hovered = picked;
    }
    return false;
}

bool DimensionEventHandle::OnLeftClickDown(osgViewer::View *, const osgGA::GUIEventAdapter &event)
{
    // A unit still held from an earlier press is not replaced by a new one.
    if (event.getHandled() || locked(m_dragged))
        return false;
    DimensionUnit *picked = tryPickDimensionUnit();
    if (picked && picked->getIsDrag()) {
        m_dragged = picked;
        return true;
    }
    return false;
}

bool DimensionEventHandle::OnLeftDrag(osgViewer::View *view, const osgGA::GUIEventAdapter &event)
{
    DimensionUnit *dragged = locked(m_dragged);
    if (!dragged || !view)
        return false;
    osg::Camera *camera = view->getCamera();
    // Maps scene coordinates to window pixels. The inverse turns both cursor positions into scene
    // points at window depth 0, the near plane.
    const osg::Matrixd m = camera->getViewMatrix() * camera->getProjectionMatrix()
                         * camera->getViewport()->computeWindowMatrix();
    const osg::Matrixd inverse = osg::Matrixd::inverse(m);
    const osg::Vec3d p0 = osg::Vec3d(m_pressX, m_pressY, 0) * inverse;
    const osg::Vec3d p1 = osg::Vec3d(event.getX(), event.getY(), 0) * inverse;
    // The stored position follows the cursor, so each event adds only its own step. With 100
    // stored and events at 110 and 125, the steps are 10 and 15 pixels.
    m_pressX = event.getX();
    m_pressY = event.getY();
    if (p1 != p0)
        dragged->setShowOffset(dragged->getShowboxOffset() + osg::Vec3f(p1 - p0));
    return true;
}

bool DimensionEventHandle::OnLeftClickUp(osgViewer::View *, const osgGA::GUIEventAdapter &)
{
    m_dragged = nullptr;
    // The release after a double click serves the callback and skips the selection below, which
    // would put the unit into Edited mode.
    if (m_doubleClickPending) {
        m_doubleClickPending = false;
        DimensionUnit *edited = locked(m_edited);
        std::string text;
        if (m_doubleClickCall && m_doubleClickCall(edited, text)) {
            // Looked up again, since the callback is host code that may have deleted the unit or
            // called reset.
            if ((edited = locked(m_edited))) {
                edited->setDisplayStr(text);
                edited->setDisplayMode(Normal);
            }
            m_edited = nullptr;
            return true;
        }
        return false;
    }
    // A release that ends a drag leaves the edited unit as it was.
    if (getIsDrag())
        return false;
    DimensionUnit *picked = tryPickDimensionUnit();
    DimensionUnit *edited = locked(m_edited);
    if (edited && edited != picked) {
        // Typed and not committed: back to the measured value.
        edited->setDisplayStr(edited->valueToDisplayString(edited->getValue()));
        edited->setDisplayMode(Normal);
        m_edited = nullptr;
    }
    if (!picked)
        return false;
    m_edited = picked;
    picked->setDisplayMode(Edited);
    // With everything selected, the first digit typed replaces the old number instead of extending
    // it.
    if (auto *editable = dynamic_cast<EditDimension *>(picked))
        editable->setIsSelectAll(true);
    return true;
}

bool DimensionEventHandle::OnLeftDoubleClick(osgViewer::View *, const osgGA::GUIEventAdapter &event)
{
    if (event.getHandled() || !m_doubleClickCall)
        return false;
    auto *free = dynamic_cast<FreeEditDimension *>(tryPickDimensionUnit());
    if (!free)
        return false;
    // OnLeftClickUp runs the callback once the button is released and clears this flag.
    m_doubleClickPending = true;
    m_edited = free;
    return true;
}

bool DimensionEventHandle::OnButtonDown(osgViewer::View *, const osgGA::GUIEventAdapter &event)
{
    // The reference lasts for the whole method, as detach may drop the last one held by the scene.
    osg::ref_ptr<DimensionUnit> edited;
    if (!m_edited.lock(edited))
        return false;
    std::string text = edited->getDisplayStr();
    auto *editable = dynamic_cast<EditDimension *>(edited.get());
    const int key = event.getKey();
    switch (key) {
    case osgGA::GUIEventAdapter::KEY_Return:
    case osgGA::GUIEventAdapter::KEY_Space:
    case osgGA::GUIEventAdapter::KEY_KP_Enter:
    case osgGA::GUIEventAdapter::KEY_Execute:
        if (!editable)
            return false;
        commit(*edited, text);
        return true;
    case osgGA::GUIEventAdapter::KEY_Delete:
    case osgGA::GUIEventAdapter::KEY_KP_Delete:
        detach(edited.get());
        return false;
    default:
        break;
    }
    if (!editable)
        return false;
    const std::size_t before = text.size();
    // Main-row and keypad keys end up as the same character: keypad 7 gives '0' + 7 = '7'. Other
    // keys except Backspace leave the text unchanged but still drop the selection.
    std::string typed;
    if (key == '.' || key == osgGA::GUIEventAdapter::KEY_KP_Decimal)
        typed = ".";
    else if (key >= '0' && key <= '9')
        typed = std::string(1, char(key));
    else if (key >= osgGA::GUIEventAdapter::KEY_KP_0 && key <= osgGA::GUIEventAdapter::KEY_KP_9)
        typed = std::string(1, char('0' + key - osgGA::GUIEventAdapter::KEY_KP_0));
    // Backspace empties a fully selected text and otherwise drops the last character, so "350"
    // becomes "35".
    if (key == osgGA::GUIEventAdapter::KEY_BackSpace) {
        if (editable->getIsSelectAll())
            text.clear();
        if (!text.empty())
            text.pop_back();
    }
    if (!typed.empty()) {
        if (editable->getIsSelectAll())
            text.clear();
        text += typed;
    }
    if (key == osgGA::GUIEventAdapter::KEY_BackSpace || !typed.empty())
        editable->setDisplayStr(text);
    editable->setIsSelectAll(false);
    return text.size() > before;
}

// Takes the text as a number for a UnitEditDimension and as plain text for other editable units.
// Editing ends in either case, also when the number is refused.
void DimensionEventHandle::commit(DimensionUnit &edited, const std::string &text)
{
    edited.setDisplayMode(Normal);
    if (auto *unit = dynamic_cast<UnitEditDimension *>(&edited)) {
        std::string kept;
        // Blanks and unit letters are dropped, so "12.5 mm" is read as 12.5.
        for (char c : text)
            if ((c >= '0' && c <= '9') || c == '.' || c == '-')
                kept += c;
        double value = m_lowest;
        std::istringstream in(kept);
        // The classic locale reads '.' as the decimal point whatever the global locale is.
        in.imbue(std::locale::classic());
        bool readable = static_cast<bool>(in >> value);
        // A text that holds no number ("." or "-" alone) is refused like an empty one,
        // and so is any value at or beyond either bound.
        if (!readable)
            value = m_lowest;
        if (value <= m_lowest)
            value = m_lowest;
        if (value >= m_highest)
            readable = false;
        // With the default bounds, 3000 fails the upper test, while -3000 and anything below it
        // ends up equal to m_lowest and fails here.
        if (kept.empty() || !readable || std::fabs(value - m_lowest) < 1e-6) {
            osg::notify(osg::NOTICE) << "设置数值错误或超出范围:" << m_lowest << "~" << m_highest << std::endl;
        } else {
            // Set first, so the callback is in place when the value changes.
            unit->setOffsetCall(m_offsetCall);
            unit->setValue(value);
        }
    } else if (auto *editable = dynamic_cast<EditDimension *>(&edited)) {
        editable->setDisplayStr(text);
    }
    m_edited = nullptr;
}

} // namespace dimension
