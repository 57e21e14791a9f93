// Writes the axes model of the view's corner display: three unlit arrows, x red, y green,
// z blue, each 3 units long from the origin.
#include <osg/Geode>
#include <osg/Group>
#include <osg/Shape>
#include <osg/ShapeDrawable>
#include <osgDB/FileUtils>
#include <osgDB/FileNameUtils>
#include <osgDB/Registry>
#include <osgDB/WriteFile>

#include <iostream>

namespace {

osg::ref_ptr<osg::Geode> arrow(const osg::Vec3 &dir, const osg::Vec4 &colour)
{
    const float shaft = 2.2f, head = 0.8f;
    osg::Quat turn;
    turn.makeRotate(osg::Vec3(0, 0, 1), dir);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    osg::ref_ptr<osg::Cylinder> cylinder = new osg::Cylinder(dir * (shaft * 0.5f), 0.12f, shaft);
    cylinder->setRotation(turn);
    // The cone's origin sits a quarter of its height above its base.
    osg::ref_ptr<osg::Cone> cone = new osg::Cone(dir * (shaft + head * 0.25f), 0.3f, head);
    cone->setRotation(turn);
    for (osg::Shape *shape : {static_cast<osg::Shape *>(cylinder.get()), static_cast<osg::Shape *>(cone.get())}) {
        osg::ref_ptr<osg::ShapeDrawable> drawable = new osg::ShapeDrawable(shape);
        drawable->setColor(colour);
        geode->addDrawable(drawable);
    }
    return geode;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <output.IVE>\n";
        return 2;
    }
    osg::ref_ptr<osg::Group> axes = new osg::Group;
    axes->setName("axes");
    axes->addChild(arrow(osg::Vec3(1, 0, 0), osg::Vec4(1, 0, 0, 1)));
    axes->addChild(arrow(osg::Vec3(0, 1, 0), osg::Vec4(0, 1, 0, 1)));
    axes->addChild(arrow(osg::Vec3(0, 0, 1), osg::Vec4(0, 0, 1, 1)));
    axes->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    const std::string out = argv[1];
    osgDB::makeDirectoryForFile(out);
    // The reader picks the plugin by the lower-case extension.
    osgDB::Registry::instance()->addFileExtensionAlias("IVE", "ive");
    if (!osgDB::writeNodeFile(*axes, out)) {
        std::cerr << "cannot write " << out << "\n";
        return 1;
    }
    return 0;
}
