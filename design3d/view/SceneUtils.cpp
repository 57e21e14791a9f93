#include "SceneUtils.h"

#include <osg/ComputeBoundsVisitor>

namespace osgUtilEx {

void getModelSize(osg::Node *node, double &x, double &y, double &z)
{
    x = y = z = 0.0;
    if (!node)
        return;
    osg::ComputeBoundsVisitor cbv(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    node->accept(cbv);
    const osg::BoundingBox &box = cbv.getBoundingBox();
    x = box.xMax() - box.xMin();
    y = box.yMax() - box.yMin();
    z = box.zMax() - box.zMin();
}

} // namespace osgUtilEx
