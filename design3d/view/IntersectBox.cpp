#include "IntersectBox.h"

#include <osg/ColorMask>
#include <osg/Depth>
#include <osg/Geode>
#include <osg/ShapeDrawable>

namespace osgUtilEx {

osg::Geode *CreateIntersectBox(const osg::BoundingBox &box)
{
    osg::ref_ptr<osg::ShapeDrawable> drawable = new osg::ShapeDrawable(
        new osg::Box(box.center(), box.xMax() - box.xMin(), box.yMax() - box.yMin(), box.zMax() - box.zMin()));
    drawable->setColor(osg::Vec4(1.0f, 1.0f, 1.0f, 0.0f));
    osg::StateSet *state = drawable->getOrCreateStateSet();
    state->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
    // Alpha 0 alone hides nothing without blending, and the box's depth would hide the
    // translucent inner frame drawn inside it: it writes neither colour nor depth.
    state->setAttribute(new osg::ColorMask(false, false, false, false));
    state->setAttribute(new osg::Depth(osg::Depth::LESS, 0.0, 1.0, false));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("hide_box");
    geode->addDrawable(drawable.get());
    return geode.release();
}

} // namespace osgUtilEx
