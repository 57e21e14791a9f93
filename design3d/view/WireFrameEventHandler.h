#pragma once

#include "view/MainEventHandler.h"
#include "velmor_design3d_export.h"

#include <osg/PolygonMode>
#include <osg/observer_ptr>

namespace osg {
class StateSet;
}

// Switches the view between the normal display and the wire frame by keys: "w" shows the
// overlays, with textures off and, when asked, the faces drawn as points so that only
// the lines remain; "q" shows the overlays over filled faces. A second press switches back.
class VELMOR_DESIGN3D_EXPORT WireFrameEventHandler : public mainEventHandler
{
public:
    WireFrameEventHandler();
    WireFrameEventHandler(bool turnTexture, bool turnFill);
    WireFrameEventHandler(const WireFrameEventHandler &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);
    WireFrameEventHandler(WireFrameEventHandler &&other);

    osg::Object *cloneType() const override { return new WireFrameEventHandler(); }
    osg::Object *clone(const osg::CopyOp &op) const override { return new WireFrameEventHandler(*this, op); }
    bool isSameKindAs(const osg::Object *obj) const override
    {
        return dynamic_cast<const WireFrameEventHandler *>(obj) != nullptr;
    }
    const char *className() const override { return "WireFrameEventHandler"; }

    bool onButtonUp(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;
    // Back to the normal display: overlays removed, faces filled, textures as they were.
    void reset() override;

    void turnTextrue(osg::StateSet *stateSet);
    void turnFillStyle(osg::StateSet *stateSet, osg::PolygonMode::Mode mode);

    void setIsTurnTextrue(bool turn) { m_turnTexture = turn; }
    bool getIsTurnTextrue() const { return m_turnTexture; }
    void setIsTurnFill(bool turn) { m_turnFill = turn; }
    bool getIsTurnFill() const { return m_turnFill; }
    void setWireFrameKey(unsigned key) { m_wireFrameKey = key; }
    unsigned getWireFrameKey() const { return m_wireFrameKey; }
    void setWireFrameFaceKey(unsigned key) { m_wireFrameFaceKey = key; }
    unsigned getWireFrameFaceKey() const { return m_wireFrameFaceKey; }
    bool getIsWireFrame() const { return m_wireFrame; }

protected:
    ~WireFrameEventHandler() override;

private:
    void showOverlays();

    bool m_wireFrame = false;
    bool m_turnTexture = true;
    bool m_turnFill = false;
    int m_savedTextureMode = -1;
    osg::observer_ptr<osg::PolygonMode> m_polygonMode;
    // The camera's state set the keys changed: a reset outside any event has no view.
    osg::observer_ptr<osg::StateSet> m_turnedLook;
    unsigned m_wireFrameKey = 119;
    unsigned m_wireFrameFaceKey = 113;
};
