#include "IntersectBox.h"

#include <osg/Geode>
#include <osg/ShapeDrawable>

namespace osgUtilEx {

osg::Geode *CreateIntersectBox(const osg::BoundingBox &box)
{
    osg::ref_ptr<osg::ShapeDrawable> drawable = new osg::ShapeDrawable(
        new osg::Box(box.center(), box.xMax() - box.xMin(), box.yMax() - box.yMin(), box.zMax() - box.zMin()));
    drawable->setColor(osg::Vec4(1.0f, 1.0f, 1.0f, 0.0f));
    drawable->getOrCreateStateSet()->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("hide_box");
    geode->addDrawable(drawable.get());
    return geode.release();
}

} // namespace osgUtilEx
