#include "panel/PanelBoundingBoxVisitor.h"

#include "model/ModelUnits.h"
#include "model/VProduce.h"

PanelBoundingBoxVisitor::PanelBoundingBoxVisitor()
    : osg::ComputeBoundsVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN)
{
}

void PanelBoundingBoxVisitor::apply(osg::Transform &transform)
{
    // Hardware and machining units stick out of the board; they do not size it.
    if (dynamic_cast<Ironware *>(&transform) || dynamic_cast<VProduce *>(&transform))
        return;
    osg::ComputeBoundsVisitor::apply(transform);
}
