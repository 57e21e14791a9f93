#pragma once

#include "velmor_design3d_export.h"

#include <osg/NodeVisitor>

#include <functional>

namespace osg {
class Geometry;
}

namespace braskod {

// Reports the face drawables ("panelface…") of the panels it walks through.
class VELMOR_DESIGN3D_EXPORT PanelFaceVisitor : public osg::NodeVisitor
{
public:
    using Callback = std::function<void(osg::Geometry *)>;

    PanelFaceVisitor() = default;
    explicit PanelFaceVisitor(Callback callback);

    void setCallback(Callback callback) { m_callback = std::move(callback); }

    using osg::NodeVisitor::apply;
    void apply(osg::Drawable &drawable) override;

private:
    Callback m_callback;
};

} // namespace braskod
