#pragma once

#include "view/MainEventHandler.h"
#include "velmor_design3d_export.h"

#include <osg/Vec3f>
#include <osg/observer_ptr>

#include <functional>
#include <string>

namespace dimension {

class DimensionUnit;

// Mouse and keys for dimensions in the view: hovering highlights, a press drags a
// draggable one, a click selects one for editing, digits and Return change its value,
// Delete removes it, a double click on a free one asks the host for its text.
class VELMOR_DESIGN3D_EXPORT DimensionEventHandle : public mainEventHandler
{
public:
    using OffsetCall = std::function<void(osg::Node *, osg::Vec3f)>;
    using DoubleClickCall = std::function<bool(DimensionUnit *, std::string &)>;

    DimensionEventHandle();
    DimensionEventHandle(const DimensionEventHandle &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    bool OnLeftClickDown(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool OnLeftClickUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool OnLeftDoubleClick(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool OnLeftDrag(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool OnMouseMove(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    bool OnButtonDown(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    void reset() override;
    virtual void setOffsetCall(OffsetCall call) { m_offsetCall = std::move(call); }
    virtual void setDoubleClickFuncCall(DoubleClickCall call) { m_doubleClickCall = std::move(call); }

    const OffsetCall &getOffsetCall() const { return m_offsetCall; }
    const DoubleClickCall &getDoubleClickFuncCall() const { return m_doubleClickCall; }

    DimensionUnit *tryPickDimensionUnit();

protected:
    ~DimensionEventHandle() override;

private:
    void commit(DimensionUnit &edited, const std::string &text);

    bool m_doubleClickPending = false;
    osg::observer_ptr<DimensionUnit> m_edited;
    osg::observer_ptr<DimensionUnit> m_hovered;
    osg::observer_ptr<DimensionUnit> m_dragged;
    double m_lowest = -3000.0;
    double m_highest = 3000.0;
    OffsetCall m_offsetCall;
    DoubleClickCall m_doubleClickCall;
};

} // namespace dimension
