/*
 * Builds the geometry of a static measuring mark from two points, a direction and an offset. Each
 * rebuild drops the children and makes them anew: both points are shifted along the direction,
 * lines are drawn through the shifted points, a cone is set at each end of the dimension line, and
 * the distance is written at its middle. The arrowhead depends on its size alone, so one geode can
 * hang under several transforms that place and turn it.
 */
#include "view/DimensionMark.h"

#include "view/DesignFonts.h"
#include "view/SharedGeode_p.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LineWidth>
#include <osg/PolygonMode>
#include <osg/PositionAttitudeTransform>
#include <osg/ShapeDrawable>

#include <cmath>

namespace {

osg::Quat turnZOnto(const osg::Vec3f &direction)
{
    osg::Quat q;
    // A zero direction has no turn; makeRotate would divide by its length.
    if (direction.length2() > 0)
        q.makeRotate(osg::Vec3d(0, 0, 1), osg::Vec3d(direction));
    return q;
}

// Rounds a positive half up: 12.4 gives 12 and 12.5 gives 13. rebuild passes the length of a
// vector, so its input is not negative.
long long roundedLength(double length)
{
    if (std::abs(length) < 1e-6 || (length > -0.5 && length < 1e-6))
        return 0;
    return static_cast<long long>(length > 0 ? std::floor(length + 0.5) : std::floor(length - 0.5));
}

osg::ref_ptr<osg::Geode> makeArrowhead(float a)
{
    osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints;
    hints->setDetailRatio(2.0f);
    // osg::Cone has its centre a quarter of the height above the base, so a centre at -0.75a
    // brings the tip to 0 and the base to -a. With a = 60 the centre lies at -45 and the base
    // radius is 6.
    osg::ref_ptr<osg::ShapeDrawable> cone =
        new osg::ShapeDrawable(new osg::Cone(osg::Vec3f(0, 0, -0.75f * a), a / 10, a), hints.get());
    cone->setColor(osg::Vec4f(1, 1, 1, 0.25f));
    osg::ref_ptr<osg::Geode> coneGeode = new osg::Geode;
    coneGeode->addDrawable(cone.get());
    osg::StateSet *coneState = coneGeode->getOrCreateStateSet();
    coneState->setMode(GL_BLEND, osg::StateAttribute::ON);
    coneState->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
    // Keeps the cone filled below a parent that sets a wireframe mode without override.
    coneState->setAttributeAndModes(new osg::PolygonMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::FILL));
    return coneGeode;
}

} // namespace

DimensionMark::DimensionMark(const osg::Vec3f &p1, const osg::Vec3f &p2, const osg::Vec3f &dir, int offset)
    : m_pt1(p1)
    , m_pt2(p2)
    , m_dir(dir)
    , m_offset(float(offset))
{
    // A unit direction makes the offset and the extension length distances in scene units. A zero
    // direction stays zero, and the extension lines then shrink to points.
    if (m_dir.length() > 0)
        m_dir.normalize();
    rebuild();
}

// Needs no rebuild, because the Group copy already brings the children, shared or cloned as op
// asks.
DimensionMark::DimensionMark(const DimensionMark &other, const osg::CopyOp &op)
    : osg::Group(other, op)
    , m_pt1(other.m_pt1)
    , m_pt2(other.m_pt2)
    , m_dir(other.m_dir)
    , m_offset(other.m_offset)
    , m_labelSize(other.m_labelSize)
    , m_extensionLength(other.m_extensionLength)
{
}

void DimensionMark::rebuild()
{
    // Emptying first lets rebuild run repeatedly without stacking old geometry.
    removeChildren(0, getNumChildren());

    const osg::Vec3f &d = m_dir;
    const float o = m_offset;
    const float L = m_extensionLength;
    // With an offset of 100 and an extension length of 60, the extension lines run from 100 to 160
    // along d and the dimension line EF lies at 130.
    const osg::Vec3f A = m_pt1 + d * o;
    const osg::Vec3f B = m_pt1 + d * (o + L);
    const osg::Vec3f C = m_pt2 + d * o;
    const osg::Vec3f D = m_pt2 + d * (o + L);
    const osg::Vec3f E = m_pt1 + d * (o + L / 2);
    const osg::Vec3f F = m_pt2 + d * (o + L / 2);

    osg::ref_ptr<osg::Geometry> lines = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    // GL_LINES takes vertices in pairs, so this order yields AB, CD and EF.
    for (const osg::Vec3f &v : {A, B, C, D, E, F})
        vertices->push_back(v);
    lines->setVertexArray(vertices.get());
    lines->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, 6));
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    colours->push_back(osg::Vec4f(1, 1, 1, 0.5f));
    lines->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Geode> lineGeode = new osg::Geode;
    lineGeode->addDrawable(lines.get());
    lineGeode->getOrCreateStateSet()->setAttributeAndModes(new osg::LineWidth(2));
    addChild(lineGeode.get());

    const osg::Vec3f q1 = E;
    const osg::Vec3f q2 = F;
    const float span = (q1 - q2).length();
    osg::Vec3f n = q1 - q2;
    if (span > 0)
        n /= span;
    // Short marks get smaller arrowheads.
    const float a = span < 500 ? L * span / 500 : L;
    // A span of 250 gives a = 60 * 250 / 500 = 30, and the two cases meet at 500. The same geode
    // goes under both transforms, so a change to it would show at both ends.
    const osg::ref_ptr<osg::Geode> coneGeode =
        velmor::design3d::sharedGeode(velmor::design3d::SharedGeodeKind::Arrowhead, a, makeArrowhead);
    // The cone's tip sits at its frame's origin and the cone runs back along -Z.
    osg::ref_ptr<osg::PositionAttitudeTransform> head1 = new osg::PositionAttitudeTransform;
    // n points from q2 to q1, so each tip touches its own end and the cone bodies lie inside the
    // span.
    head1->setAttitude(turnZOnto(n));
    head1->setPosition(osg::Vec3d(q1));
    head1->addChild(coneGeode.get());
    osg::ref_ptr<osg::PositionAttitudeTransform> head2 = new osg::PositionAttitudeTransform;
    head2->setAttitude(turnZOnto(-n));
    head2->setPosition(osg::Vec3d(q2));
    head2->addChild(coneGeode.get());
    addChild(head1.get());
    addChild(head2.get());

    osg::Vec3f label = (q1 + q2) * 0.5f;
    // Both ends were shifted by the same vector, so this is also the distance between m_pt1 and
    // m_pt2.
    const long long r = roundedLength((q2 - q1).length());
    // Lifted so that a short mark's label clears its arrowheads.
    if (r < 40)
        label.z() += 10;
    osg::ref_ptr<osg::Geode> labelGeode = new osg::Geode;
    labelGeode->addDrawable(createLabel(label, m_labelSize, std::to_string(r)).get());
    addChild(labelGeode.get());

    // Without lighting the colours appear as set; the lines carry no normals.
    getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
}

osg::ref_ptr<osgText::Text> DimensionMark::createLabel(const osg::Vec3f &position, float size, const std::string &text)
{
    osg::ref_ptr<osgText::Text> label = new osgText::Text;
    // If no font is found, the label keeps osgText's default font.
    if (osg::ref_ptr<osgText::Font> font = velmor::design3d::resolveDesignFont("fonts/calibri.ttf"))
        label->setFont(font.get());
    label->setPosition(position);
    label->setFontResolution(32, 32);
    label->setCharacterSize(size);
    label->setAlignment(osgText::TextBase::CENTER_BOTTOM);
    label->setAutoRotateToScreen(true);
    // The letters are sized in scene units until they would exceed the font height on screen, and
    // are held there.
    label->setCharacterSizeMode(osgText::TextBase::OBJECT_COORDS_WITH_MAXIMUM_SCREEN_SIZE_CAPPED_BY_FONT_HEIGHT);
    label->setText(text);
    label->setColor(osg::Vec4f(0, 0, 1, 1));
    osg::StateSet *state = label->getOrCreateStateSet();
    state->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    state->setBinNumber(100);
    return label;
}
