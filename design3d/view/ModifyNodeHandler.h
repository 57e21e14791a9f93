/*
 * Declares the event handler that holds the state of a panel choice: the mode, the node being
 * placed, the outline and the two host callbacks. Before a click can place anything, the host must
 * set a mode other than PA_NULL, an operator and the callback for that mode; these may be set in
 * any order.
 */
#pragma once

#include "view/CstPosAline.h"
#include "view/MainEventHandler.h"
#include "velmor_design3d_export.h"

#include <functional>
#include <string>

class Cupboard;
class Panel;
class SceneViewer;
class MouseTrackTextHandler;

// Lets the user choose the panel a moved or pasted cabinet is placed against: while armed,
// the panel under the mouse is outlined in yellow and a click hands it to the host.
class VELMOR_DESIGN3D_EXPORT ModifyNodeHandler : public mainEventHandler
{
public:
    using PlaceCall = std::function<void(SceneViewer *, osg::Object *)>;

    ModifyNodeHandler();
    ModifyNodeHandler(const ModifyNodeHandler &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    // Only Copy and Pos_Offset lead to a callback on a click; another armed mode outlines panels,
    // and a click on one just ends it.
    virtual void setCstPA(CstPosAline mode) { m_mode = mode; }
    virtual void setOperatorCupboard(Cupboard *cupboard);
    // Writes the same field as setOperatorCupboard, so the later call of the two wins.
    virtual void setOperatorNode(osg::Node *node) { m_operator = node; }
    virtual void setPasteCupboardCall(PlaceCall call) { m_paste = std::move(call); }
    virtual void setMoveCupboardCall(PlaceCall call) { m_move = std::move(call); }

    bool OnLeftClickUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool OnLeftDoubleClick(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool OnMouseMove(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool OnButtonDown(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    // Drops the operator only. The mode stays, but clicks place nothing until an operator is set
    // again.
    void reset() override { m_operator = nullptr; }

    const CstPosAline &getCstPA() const { return m_mode; }
    osg::Node *getOperatorNode() const { return m_operator.get(); }
    Cupboard *getOperatorCupboard() const;
    const PlaceCall &getPasteCupboardCall() const { return m_paste; }
    const PlaceCall &getMoveCupboardCall() const { return m_move; }

protected:
    // Protected because reference counting owns the handler: create it with new and hold it in an
    // osg::ref_ptr, not on the stack.
    ~ModifyNodeHandler() override;

    void calCstPA(const osgUtil::LineSegmentIntersector::Intersections &hits);
    void getFaceIntersection(const osgGA::GUIEventAdapter &event);
    void showDistance(Panel *panel);
    void showMouseTrackText(std::string text);
    // A string literal passed to showMouseTrackText would pick this overload, since pointer to
    // bool beats the conversion to std::string.
    void showMouseTrackText(bool show);
    void stopCstPA();
    void stopDistance();
    void stopMouseTracingText();

private:
    MouseTrackTextHandler *findTrackText(bool create) const;
    void removeOutline();

    CstPosAline m_mode = CstPosAline::PA_NULL;
    bool m_distance = false;
    osg::ref_ptr<osg::Node> m_outline;
    osg::ref_ptr<osg::Node> m_operator;
    PlaceCall m_paste;
    PlaceCall m_move;
};
