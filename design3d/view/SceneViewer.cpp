/*
 * Keeps the view's selection and its inner frame and reports changes to the host through
 * callbacks. The two displace each other: selecting a node removes the frame, and creating a frame
 * clears the selection. The current cabinet is not stored but worked out on demand from the
 * selection or, failing that, from the frame's parent. The unit dimensions are added and removed
 * per cabinet, over a list gathered from the whole scene.
 */
#include "view/SceneViewer.h"

#include "model/BaseCupboard.h"
#include "model/Cupboard.h"
#include "view/DimensionCreator.h"
#include "view/DimensionObserver.h"
#include "view/InnnerBoundingFrame.h"
#include "view/WireFrameCreater.h"

#include <osg/NodeVisitor>

#include <algorithm>

namespace {

// Gathers cabinets at any depth. It goes on into a cabinet's children, so a nested cabinet is
// listed too, after the one around it.
class CupboardCollector : public osg::NodeVisitor
{
public:
    CupboardCollector()
        : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN)
    {
        setTraversalMask(~0u);
        // The override is combined with each node's own mask, so nodes hidden by a zero mask are
        // visited as well.
        setNodeMaskOverride(~0u);
    }

    void apply(osg::Node &node) override
    {
        if (auto *cupboard = dynamic_cast<Cupboard *>(&node))
            found.push_back(cupboard);
        traverse(node);
    }

    std::vector<Cupboard *> found;
};

void detachFromParents(osg::Node *node)
{
    // The last parent may hold the last reference; this one keeps the node alive until the loop is
    // done.
    osg::ref_ptr<osg::Node> keep = node;
    // Each removeChild takes an entry out of the node's parent list, so counting down keeps the
    // remaining indices valid.
    for (unsigned i = node->getNumParents(); i-- > 0;)
        node->getParent(i)->removeChild(node);
}

} // namespace

SceneViewer::SceneViewer() = default;

// osg::Object is a virtual base, so this class must pass it the source itself. The copy shares the
// selected nodes, frame and wire-frame creator with the source rather than cloning them, and calls
// the same host callbacks.
SceneViewer::SceneViewer(const SceneViewer &other, const osg::CopyOp &op)
    : osg::Object(other, op)
    , osgViewer::Viewer(other, op)
    , m_id(other.m_id)
    , m_hMark(other.m_hMark)
    , m_innerFrame(other.m_innerFrame)
    , m_wireFrameCreater(other.m_wireFrameCreater)
    , m_selected(other.m_selected)
    , m_hidden(other.m_hidden)
    , m_selectModel(other.m_selectModel)
    , m_distanceState(other.m_distanceState)
    , m_changeCurrCst(other.m_changeCurrCst)
    , m_changeCurrPart(other.m_changeCurrPart)
    , m_changeSelectModel(other.m_changeSelectModel)
    , m_changeCamera(other.m_changeCamera)
    , m_changeInnerFrame(other.m_changeInnerFrame)
{
}

SceneViewer::~SceneViewer() = default;

void SceneViewer::call(const Callback &callback) const
{
    // Calling an empty std::function throws, and the host need not set every callback.
    if (callback)
        callback();
}

void SceneViewer::setCurrNode(osg::Node *node, bool append)
{
    if (!append)
        clearSelectedNodeList();
    // Matters when appending: a node already in the list is neither selected twice nor reported
    // again.
    if (node && isSelectedNode(node))
        return;
    if (auto *unit = dynamic_cast<BaseUnit *>(node))
        unit->select();
    if (node) {
        m_selected.emplace_back(node);
        removeInnerBoundingFrame();
    }
    // Also reached with a null node, so setCurrNode(nullptr, false) clears the selection and still
    // tells the host.
    if (m_selectModel == +SelectModel::CST)
        call(m_changeCurrCst);
    else if (m_selectModel == +SelectModel::PART)
        call(m_changeCurrPart);
}

bool SceneViewer::removeSelectedNode(osg::Node *node)
{
    const auto found = std::find(m_selected.begin(), m_selected.end(), node);
    if (found == m_selected.end())
        return false;
    // The list may hold the last reference, and unSelect is called after the entry is erased.
    osg::ref_ptr<osg::Node> keep = *found;
    m_selected.erase(found);
    if (auto *unit = dynamic_cast<BaseUnit *>(keep.get()))
        unit->unSelect();
    return true;
}

bool SceneViewer::isSelectedNode(osg::Node *node) const
{
    return std::find(m_selected.begin(), m_selected.end(), node) != m_selected.end();
}

void SceneViewer::clearSelectedNodeList()
{
    // A selected node that is no unit is a marker owned by the selection.
    const NodeList nodes = m_selected;
    // Runs over the copy, so the nodes stay alive and the loop stays valid even if a call made
    // from it changes m_selected. Entries are non-null because setCurrNode stores no null.
    for (const osg::ref_ptr<osg::Node> &node : nodes) {
        dimension::DimensionObserver::Uninstall(node.get());
        if (auto *unit = dynamic_cast<BaseUnit *>(node.get()))
            unit->unSelect();
        else if (node->getNumParents() > 0)
            node->getParent(node->getNumParents() - 1)->removeChild(node.get());
    }
    m_selected.clear();
}

BaseCupboard *SceneViewer::getCurrBaseCupNode() const
{
    // Newest first: the cabinet selected last wins, even if a part was selected after it.
    for (auto it = m_selected.rbegin(); it != m_selected.rend(); ++it)
        if (auto *cupboard = dynamic_cast<BaseCupboard *>(it->get()))
            return cupboard;
    // No cabinet is selected itself, so the first parents of the newest node are climbed until one
    // is a cabinet: a selected part leads to the cabinet around it.
    if (!m_selected.empty()) {
        osg::Node *node = m_selected.back().get();
        while (node->getNumParents() > 0) {
            osg::Group *parent = node->getParent(0);
            if (parent->getNumParents() == 0)
                break; // the scene root is never a cabinet
            if (auto *cupboard = dynamic_cast<BaseCupboard *>(parent))
                return cupboard;
            node = parent;
        }
    }
    // After a frame is created the selection is empty, and the frame's parent is what still names
    // the current cabinet.
    if (m_innerFrame && m_innerFrame->getNumParents() > 0)
        return dynamic_cast<BaseCupboard *>(m_innerFrame->getParent(0));
    return nullptr;
}

Cupboard *SceneViewer::getCurrCstNode() const
{
    // Null also when the current cabinet is a BaseCupboard but no Cupboard.
    return dynamic_cast<Cupboard *>(getCurrBaseCupNode());
}

void SceneViewer::removeCurrCstNode()
{
    if (Cupboard *cupboard = getCurrCstNode())
        detachFromParents(cupboard);
}

void SceneViewer::setSelectModel(const SelectModel &model)
{
    m_selectModel = model;
    // Called even when the model is the same as before; the selection is left as it is.
    if (m_changeSelectModel)
        m_changeSelectModel(m_selectModel);
}

InnnerBoundingFrame *SceneViewer::createInnerBoundingFrame(const osg::Vec3f &min, const osg::Vec3f &max,
                                                           BaseCupboard *cupboard)
{
    return createInnerBoundingFrame(osg::BoundingBox(min, max), cupboard);
}

InnnerBoundingFrame *SceneViewer::createInnerBoundingFrame(const osg::BoundingBox &box, BaseCupboard *cupboard)
{
    // The old frame goes first, even if the call then returns null for want of a cabinet or a
    // valid box.
    removeInnerBoundingFrame();
    // Must come before the selection is cleared below: with the old frame gone, the selection is
    // the only source for the current cabinet.
    if (!cupboard)
        cupboard = getCurrCstNode();
    if (!cupboard || !box.valid())
        return nullptr;
    osg::ref_ptr<InnnerBoundingFrame> frame = new InnnerBoundingFrame(box, nullptr);
    frame->setCamera(getCamera());
    frame->rebuild();
    cupboard->addChild(frame.get());
    m_innerFrame = frame;
    clearSelectedNodeList();
    // A second report: removeInnerBoundingFrame above has already made one for the removal.
    call(m_changeInnerFrame);
    return frame.get();
}

InnnerBoundingFrame *SceneViewer::getInnnerBoundingFrame() const
{
    return dynamic_cast<InnnerBoundingFrame *>(m_innerFrame.get());
}

bool SceneViewer::getInnnerBoundingBox(osg::BoundingBox &box) const
{
    InnnerBoundingFrame *frame = getInnnerBoundingFrame();
    // On false the caller's box is left untouched.
    if (!frame || !getCurrCstNode())
        return false;
    box = frame->getBoundingBox();
    return true;
}

void SceneViewer::removeInnerBoundingFrame()
{
    if (m_innerFrame)
        detachFromParents(m_innerFrame.get());
    m_innerFrame = nullptr;
    // Called whether or not there was a frame, so each newly selected node causes this report too.
    call(m_changeInnerFrame);
}

WireFrameCreater *SceneViewer::getWireFrameCreater() const
{
    return dynamic_cast<WireFrameCreater *>(m_wireFrameCreater.get());
}

WireFrameCreater *SceneViewer::getOrCreateWireFrameCreater()
{
    if (!m_wireFrameCreater) {
        osg::ref_ptr<WireFrameCreater> creater = new WireFrameCreater;
        creater->setIsDeleteOnly(true);
        m_wireFrameCreater = creater;
    }
    return getWireFrameCreater();
}

void SceneViewer::setWireFrameCreater(WireFrameCreater *creater)
{
    // Replaces the held creator; after a null, getOrCreateWireFrameCreater makes a new one.
    m_wireFrameCreater = creater;
}

std::vector<Cupboard *> SceneViewer::collectCupboards()
{
    CupboardCollector collector;
    if (osg::Node *scene = getSceneData())
        scene->accept(collector);
    // Plain pointers, valid only while the scene holds the cabinets. One reached through two
    // parents is listed twice.
    return collector.found;
}

void SceneViewer::showUnitDimension()
{
    // The list is complete before any dimension group is added, so the scene does not change under
    // the traversal.
    for (Cupboard *cupboard : collectCupboards())
        showUnitDimension(*cupboard);
}

void SceneViewer::showUnitDimension(Cupboard &cupboard)
{
    dimension::DimensionCreator creator;
    creator.setDimensionType(1);
    creator.setEnableDir({osg::Vec3f(1, 0, 0), osg::Vec3f(0, 0, 1)});
    creator.setMinValueDimension(10.0f);
    creator.createInGroupForChildren(cupboard);
}

std::vector<osg::ref_ptr<osg::Group>> SceneViewer::removeUnitDimension()
{
    std::vector<osg::ref_ptr<osg::Group>> removed;
    for (Cupboard *cupboard : collectCupboards()) {
        if (osg::Group *group = dimension::DimensionCreator::getDimensionGroup(*cupboard)) {
            // Referenced before removeChild, which could otherwise free the group.
            removed.emplace_back(group);
            cupboard->removeChild(group);
        }
    }
    return removed;
}
