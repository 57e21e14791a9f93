/*
 * Makes the box frames, filled boxes and selection triangles that are drawn around units and
 * machining nodes. The box shapes rest on one corner numbering from corners(), in which each bit
 * of the index picks minimum or maximum on one axis; the edge loop and the face table both depend
 * on it. The create functions return objects without a reference, so the caller must take them
 * into a ref_ptr or a parent node. The filled polygon mode is different: it is one shared object
 * kept alive here.
 */
#include "UnitMarkers.h"

#include "SharedState_p.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LineWidth>
#include <osg/PolygonMode>

#include <algorithm>
#include <cmath>

namespace {

osg::Vec4Array *oneColour(const osg::Vec4 &colour)
{
    osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
    c->push_back(colour);
    // release() gives up the reference without deleting the array, so the receiver has to take it
    // over.
    return c.release();
}

osg::Vec3Array *oneNormal(const osg::Vec3 &normal)
{
    osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
    n->push_back(normal);
    return n.release();
}

// Corner i takes max x for bit 0, max y for bit 1, max z for bit 2.
osg::Vec3Array *corners(const osg::Vec3 &min, const osg::Vec3 &max)
{
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    // Corner 5, binary 101, gets max x, min y and max z.
    for (int i = 0; i < 8; ++i)
        v->push_back(osg::Vec3((i & 1) ? max.x() : min.x(), (i & 2) ? max.y() : min.y(),
                               (i & 4) ? max.z() : min.z()));
    return v.release();
}

} // namespace

osg::Geode *createBoundingFrame(const osg::BoundingBox &box)
{
    // A box that is flat on some axis still counts as valid and gets a frame; only an inverted
    // one, such as a default box, is refused.
    if (!box.valid())
        return nullptr;
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("BoundingFrame");
    geode->addDrawable(createWireBoxGeometry(osg::Vec4(0, 1, 0, 1), box._min, box._max));
    osg::StateSet *state = geode->getOrCreateStateSet();
    // With no depth test and a very late render bin, the frame is drawn over the unit and stays
    // visible through whatever stands in front.
    state->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setRenderBinDetails(9999, "RenderBin", osg::StateSet::USE_RENDERBIN_DETAILS);
    state->setAttributeAndModes(new osg::LineWidth(1.3f), osg::StateAttribute::ON);
    return geode.release();
}

osg::Geometry *createWireBoxGeometry(const osg::Vec4 &colour, const osg::Vec3 &min,
                                     const osg::Vec3 &max)
{
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(corners(min, max));
    osg::ref_ptr<osg::DrawElementsUShort> edges = new osg::DrawElementsUShort(GL_LINES);
    for (unsigned short i = 0; i < 8; ++i) {
        for (unsigned short bit = 1; bit < 8; bit <<= 1) {
            // Joins a corner to the neighbour that differs in one bit, and only from the side
            // where the bit is clear, so no edge comes twice. Corner 0 gives 0-1, 0-2 and 0-4,
            // corner 7 gives none, and three axes with four edges each make twelve.
            if (!(i & bit)) {
                edges->push_back(i);
                edges->push_back(i | bit);
            }
        }
    }
    geometry->addPrimitiveSet(edges.get());
    geometry->setColorArray(oneColour(colour), osg::Array::BIND_OVERALL);
    geometry->setNormalArray(oneNormal(osg::Vec3(0, 0, 1)), osg::Array::BIND_OVERALL);
    return geometry.release();
}

osg::Geometry *createSelectMarkGeometry(const osg::Vec4 &colour, const osg::BoundingBox &box,
                                        float limit)
{
    // The mark is capped by the limit and by 90% of the box height. With limit 50, a box 100 high
    // gives 50 and a box 20 high gives 18; the triangle is then 2s wide and s high, centred on the
    // box in x and z.
    const float s = std::min(limit, 0.9f * (box.zMax() - box.zMin()));
    if (std::fabs(s) <= 1e-6f)
        return nullptr;
    const float cx = (box.xMin() + box.xMax()) / 2;
    const float cz = (box.zMin() + box.zMax()) / 2;
    // Slightly in front of the min y face, so the two do not fight for the same depth.
    const float y = box.yMin() - 0.1f;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    v->push_back(osg::Vec3(cx - s, y, cz - s / 2));
    v->push_back(osg::Vec3(cx + s, y, cz - s / 2));
    v->push_back(osg::Vec3(cx, y, cz + s / 2));
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(v.get());
    osg::ref_ptr<osg::DrawElementsUByte> triangle = new osg::DrawElementsUByte(GL_TRIANGLES);
    triangle->push_back(0);
    triangle->push_back(1);
    triangle->push_back(2);
    geometry->addPrimitiveSet(triangle.get());
    geometry->setColorArray(oneColour(colour), osg::Array::BIND_OVERALL);
    geometry->setNormalArray(oneNormal(osg::Vec3(0, 0, 1)), osg::Array::BIND_OVERALL);
    return geometry.release();
}

osg::Geode *createBoxGeode(const osg::Vec4 &colour, const osg::BoundingBox &box)
{
    struct Face
    {
        unsigned char i[4];
        osg::Vec3 normal;
    };
    // Neighbouring corners in each row differ in a single bit, so the outline follows the box
    // edges; another order could make the polygon cross itself.
    static const Face faces[] = {
        {{0, 1, 3, 2}, osg::Vec3(0, 0, -1)}, {{0, 1, 5, 4}, osg::Vec3(0, -1, 0)},
        {{0, 4, 6, 2}, osg::Vec3(-1, 0, 0)}, {{4, 5, 7, 6}, osg::Vec3(0, 0, 1)},
        {{1, 3, 7, 5}, osg::Vec3(1, 0, 0)},  {{2, 3, 7, 6}, osg::Vec3(0, 1, 0)},
    };
    // The six geometries share one vertex and one colour array, so a change to either shows on all
    // faces. They are separate geometries because each binds a single normal overall.
    osg::ref_ptr<osg::Vec3Array> shared = corners(box._min, box._max);
    osg::ref_ptr<osg::Vec4Array> sharedColour = oneColour(colour);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    for (const Face &face : faces) {
        osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
        geometry->setVertexArray(shared.get());
        geometry->addPrimitiveSet(new osg::DrawElementsUByte(GL_POLYGON, 4, face.i));
        geometry->setNormalArray(oneNormal(face.normal), osg::Array::BIND_OVERALL);
        geometry->setColorArray(sharedColour.get(), osg::Array::BIND_OVERALL);
        geode->addDrawable(geometry.get());
    }
    return geode.release();
}

osg::PolygonMode *filledPolygonMode()
{
    // Callers receive the same object, so changing its mode would change it in every state set
    // that uses it.
    static osg::ref_ptr<osg::PolygonMode> mode =
        new osg::PolygonMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::FILL);
    return mode.get();
}
