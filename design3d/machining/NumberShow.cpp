/*
 * Draws a number label as OSG text on one or both sides of a unit. setDisplay() and
 * setDoubleSided() only store values, and initPosition() places the node and computes the two
 * label offsets. rebuild() creates the text from all of these, so it must come last and be
 * repeated after a change.
 */
#include "NumberShow.h"

#include "model/BaseCupboard.h"
#include "view/DesignFonts.h"

#include <osg/CullFace>
#include <osg/PolygonOffset>
#include <osgText/Font>
#include <osgText/Text>

namespace braskod {

NumberShow::NumberShow()
{
    setName("NumberShow");
}

NumberShow::NumberShow(const NumberShow &other, const osg::CopyOp &op)
    : osg::PositionAttitudeTransform(other, op)
    , m_doubleSided(other.m_doubleSided)
    , m_display(other.m_display)
    , m_positions{other.m_positions[0], other.m_positions[1]}
{
}

NumberShow::~NumberShow() = default;

void NumberShow::setDisplay(unsigned number)
{
    m_display = std::to_string(number);
}

void NumberShow::setDisplay(unsigned first, unsigned last)
{
    if (first == last)
        setDisplay(first);
    else
        m_display = std::to_string(first) + "~" + std::to_string(last);
}

void NumberShow::initPosition(BaseUnit *unit)
{
    osg::BoundingBox box;
    if (unit)
        unit->getBoundingBox(box, nullptr);
    m_positions[0] = m_positions[1] = osg::Vec3f();
    osg::Quat attitude;
    float a = box.zMin();
    float b = box.zMax();
    if (dynamic_cast<BaseCupboard *>(unit)) {
        attitude.makeRotate(osg::Vec3d(0, 0, 1), osg::Vec3d(0, -1, 0));
        a = box.yMin();
        b = box.yMax();
    }
    // The offsets are half the thickness either way along local z. For a cupboard, local z is
    // turned to -y: a box with y from 0 to 600 gives +300 and -300, putting the front label at y =
    // 0 and the back one at 600.
    const float c = (a + b) * 0.5f;
    m_positions[0].z() = b - c;
    m_positions[1].z() = a - c;
    setAttitude(attitude);
    setPosition(osg::Vec3d((box._min + box._max) * 0.5f));
}

void NumberShow::rebuild()
{
    // Dropping the old labels first keeps repeated calls from stacking text.
    removeChildren(0, getNumChildren());
    osg::ref_ptr<osgText::Text> prototype = new osgText::Text;
    if (osg::ref_ptr<osgText::Font> font = velmor::design3d::resolveDesignFont("fonts/calibri.ttf"))
        prototype->setFont(font.get());
    prototype->setCharacterSize(128);
    prototype->setFontResolution(32, 32);
    prototype->setBackdropType(osgText::Text::OUTLINE);
    prototype->setBackdropOffset(0.03f);
    prototype->setAlignment(osgText::TextBase::CENTER_CENTER);
    prototype->setColor(osg::Vec4(1, 1, 1, 1));

    osg::ref_ptr<osgText::Text> front = new osgText::Text(*prototype, osg::CopyOp::DEEP_COPY_ALL);
    front->setPosition(m_positions[0]);
    front->setText(m_display, osgText::String::ENCODING_UTF8);
    addChild(front.get());
    if (m_doubleSided) {
        osg::ref_ptr<osgText::Text> back = new osgText::Text(*prototype, osg::CopyOp::DEEP_COPY_ALL);
        back->setPosition(m_positions[1]);
        back->setText(m_display, osgText::String::ENCODING_UTF8);
        // The half turn makes the back label readable from behind; with back faces culled, neither
        // label shows mirrored through the other side.
        back->setRotation(osg::Quat(osg::PI, osg::Vec3d(0, 1, 0)));
        addChild(back.get());
    }

    osg::StateSet *state = getOrCreateStateSet();
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setAttributeAndModes(new osg::PolygonOffset(0.2f, 0.0f), osg::StateAttribute::ON);
    state->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK), osg::StateAttribute::ON);
    // Bin 2 is drawn after the default opaque bin 0.
    state->setRenderBinDetails(2, "RenderBin");
}

} // namespace braskod
