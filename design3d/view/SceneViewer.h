#pragma once

#include "model/ModelEnums.h"
#include "velmor_design3d_export.h"

#include <osg/BoundingBox>
#include <osgViewer/Viewer>

#include <functional>
#include <string>
#include <vector>

class BaseCupboard;
class Cupboard;
class InnnerBoundingFrame;
class WireFrameCreater;

// The design's 3D view: a viewer that also keeps the selection, the select model, the
// picked inner space and the wire-frame creator, and tells the host through callbacks.
// It makes no window and no thread of its own.
class VELMOR_DESIGN3D_EXPORT SceneViewer : public osgViewer::Viewer
{
public:
    using Callback = std::function<void()>;
    using SelectModelCallback = std::function<void(const SelectModel &)>;
    using NodeList = std::vector<osg::ref_ptr<osg::Node>>;

    SceneViewer();
    SceneViewer(const SceneViewer &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);
    ~SceneViewer() override;

    const std::string &getID() const { return m_id; }
    virtual void setID(std::string id) { m_id = std::move(id); }
    bool getHMark() const { return m_hMark; }
    void setHMark(bool mark) { m_hMark = mark; }
    bool getDistanceState() const { return m_distanceState; }
    void setDistanceState(bool state) { m_distanceState = state; }

    const NodeList &getSelectedNodeList() const { return m_selected; }
    NodeList &getHidedNodeList() { return m_hidden; }
    const NodeList &getHidedNodeList() const { return m_hidden; }
    void addSelectedNode(osg::Node *node) { setCurrNode(node, true); }
    void setCurrNode(osg::Node *node, bool append);
    bool removeSelectedNode(osg::Node *node);
    bool isSelectedNode(osg::Node *node) const;
    void clearSelectedNodeList();

    BaseCupboard *getCurrBaseCupNode() const;
    Cupboard *getCurrCstNode() const;
    void removeCurrCstNode();

    SelectModel getSelectModel() const { return m_selectModel; }
    void setSelectModel(const SelectModel &model);

    InnnerBoundingFrame *createInnerBoundingFrame(const osg::Vec3f &min, const osg::Vec3f &max,
                                                  BaseCupboard *cupboard);
    InnnerBoundingFrame *createInnerBoundingFrame(const osg::BoundingBox &box, BaseCupboard *cupboard);
    InnnerBoundingFrame *getInnnerBoundingFrame() const;
    bool getInnnerBoundingBox(osg::BoundingBox &box) const;
    void removeInnerBoundingFrame();

    WireFrameCreater *getWireFrameCreater() const;
    WireFrameCreater *getOrCreateWireFrameCreater();
    void setWireFrameCreater(WireFrameCreater *creater);

    // Gaps along x and z between the children of every cabinet of the scene.
    void showUnitDimension();
    // The same for one cabinet, so that a large design can be measured a few cabinets a turn.
    static void showUnitDimension(Cupboard &cupboard);
    // Takes the cabinets' marks out of the scene; handed back, so that a caller can free a
    // large design's marks over several turns (dropped, they are freed at once).
    std::vector<osg::ref_ptr<osg::Group>> removeUnitDimension();
    // Every cabinet of the scene, at any depth (a design keeps its cabinets under a room
    // group), in traversal order: the cabinets that the view's displays measure.
    std::vector<Cupboard *> collectCupboards();

    const Callback &getChangeCurrCst() const { return m_changeCurrCst; }
    void setChangeCurrCst(Callback callback) { m_changeCurrCst = std::move(callback); }
    const Callback &getChangeCurrPart() const { return m_changeCurrPart; }
    void setChangeCurrPart(Callback callback) { m_changeCurrPart = std::move(callback); }
    const SelectModelCallback &getChangeSelectModel() const { return m_changeSelectModel; }
    void setChangeSelectModel(SelectModelCallback callback) { m_changeSelectModel = std::move(callback); }
    const Callback &getChangeCamera() const { return m_changeCamera; }
    void setChangeCamera(Callback callback) { m_changeCamera = std::move(callback); }
    const Callback &getChangeInnerFrame() const { return m_changeInnerFrame; }
    void setChangeInnerFrame(Callback callback) { m_changeInnerFrame = std::move(callback); }

private:
    void call(const Callback &callback) const;

    std::string m_id;
    bool m_hMark = false;
    osg::ref_ptr<osg::Node> m_innerFrame;
    osg::ref_ptr<osg::Referenced> m_wireFrameCreater;
    NodeList m_selected;
    NodeList m_hidden;
    SelectModel m_selectModel = SelectModel::PART;
    bool m_distanceState = false;
    Callback m_changeCurrCst;
    Callback m_changeCurrPart;
    SelectModelCallback m_changeSelectModel;
    Callback m_changeCamera;
    Callback m_changeInnerFrame;
};
