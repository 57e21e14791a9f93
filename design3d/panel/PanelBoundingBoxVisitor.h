#pragma once

#include "velmor_design3d_export.h"

#include <osg/ComputeBoundsVisitor>

// Measures a panel's own geometry: hardware and machining units below it do not count.
class VELMOR_DESIGN3D_EXPORT PanelBoundingBoxVisitor : public osg::ComputeBoundsVisitor
{
public:
    PanelBoundingBoxVisitor();

    const char *className() const override { return "PanelBoundingBoxVisitor"; }

    using osg::ComputeBoundsVisitor::apply;
    void apply(osg::Transform &transform) override;
};
