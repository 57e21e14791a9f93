#pragma once

#include "velmor_design3d_export.h"

#include <osg/Camera>
#include <osg/Image>
#include <osg/observer_ptr>

#include <map>
#include <set>
#include <string>

// Head-up camera that draws the axes model in the lower right corner and turns it with the
// main camera, so it always shows the orientation of the view.
class VELMOR_DESIGN3D_EXPORT HUDAxis : public osg::Camera
{
public:
    HUDAxis();
    explicit HUDAxis(osg::Camera *mainCamera);
    HUDAxis(const HUDAxis &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    osg::Object *cloneType() const override { return new HUDAxis(); }
    osg::Object *clone(const osg::CopyOp &op) const override { return new HUDAxis(*this, op); }
    bool isSameKindAs(const osg::Object *obj) const override { return dynamic_cast<const HUDAxis *>(obj) != nullptr; }
    const char *libraryName() const override { return "osg"; }
    const char *className() const override { return "HUDAxis"; }
    void accept(osg::NodeVisitor &nv) override
    {
        if (nv.validNodeMask(*this)) {
            // The cull takes a camera's matrices as it enters it, before its traverse: set
            // there, the axes would show the frame before's turn.
            if (nv.getVisitorType() == osg::NodeVisitor::CULL_VISITOR)
                follow(nv);
            nv.pushOntoNodePath(this);
            nv.apply(*this);
            nv.popFromNodePath();
        }
    }

    void setMainCamera(osg::Camera *camera) { m_mainCamera = camera; }
    osg::Camera *getMainCamera() const { return m_mainCamera.get(); }

    void traverse(osg::NodeVisitor &nv) override;

    // The axes model delivered with the program: "data/model/axes.IVE" in the working folder,
    // else beside the program.
    static std::string axesModelFile();

protected:
    ~HUDAxis() override;

private:
    // Takes the main camera's turn and the window's proportions.
    void follow(const osg::NodeVisitor &nv);

    osg::observer_ptr<osg::Camera> m_mainCamera;
};

// Draw callback that reads the rendered pixels of chosen cameras into images.
class VELMOR_DESIGN3D_EXPORT CaptureCallback : public osg::Camera::DrawCallback
{
public:
    using ImageMap = std::map<osg::Camera *, osg::ref_ptr<osg::Image>>;

    explicit CaptureCallback(const std::set<osg::Camera *> &cameras = {});
    CaptureCallback(const CaptureCallback &other);

    void operator()(const osg::Camera &) const override {}
    void operator()(osg::RenderInfo &renderInfo) const override;
    virtual void setCameraImageMap(ImageMap map) { m_images = std::move(map); }

    const ImageMap &getCameraImageMap() const { return m_images; }
    void addCammera(osg::Camera *camera);

private:
    ImageMap m_images;
};
