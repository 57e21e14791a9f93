#pragma once

#include "velmor_design3d_export.h"

#include <osg/Callback>
#include <osg/observer_ptr>

class AutoPickSpaceHandler;
class MouseTrackTextHandler;
class PickHandler;
class PickNodeHandler;
class SceneViewer;

// The cancel callback of a picking operation: puts the view back to node selection with
// automatic space picking, the plain picker and the tracking text switched off.
class VELMOR_DESIGN3D_EXPORT DefualtCanelCall : public osg::Callback
{
public:
    DefualtCanelCall();
    explicit DefualtCanelCall(SceneViewer *viewer);
    DefualtCanelCall(const DefualtCanelCall &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    // Finds the viewer's four standard handlers, adding those it lacks, and switches node
    // and automatic space picking off while the picking runs.
    void init(SceneViewer *viewer);
    bool run(osg::Object *object, osg::Object *data) override;

protected:
    ~DefualtCanelCall() override;

private:
    osg::observer_ptr<MouseTrackTextHandler> m_trackText;
    osg::observer_ptr<PickHandler> m_picker;
    osg::observer_ptr<PickNodeHandler> m_nodePicker;
    osg::observer_ptr<AutoPickSpaceHandler> m_spacePicker;
    bool m_resetCaller = true;
};
