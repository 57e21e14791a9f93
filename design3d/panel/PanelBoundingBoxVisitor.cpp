#include "panel/PanelBoundingBoxVisitor.h"

PanelBoundingBoxVisitor::PanelBoundingBoxVisitor()
    : osg::ComputeBoundsVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN)
{
}

void PanelBoundingBoxVisitor::apply(osg::Transform &transform)
{
    osg::ComputeBoundsVisitor::apply(transform);
}
