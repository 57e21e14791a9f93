/*
 * Draws a text that follows the mouse pointer, through a camera of its own placed under the view's
 * camera. The text node is built at the first mouse move, so text set earlier waits in m_text and
 * is applied then. setEnable attaches or detaches the camera, while setText hides or shows the
 * node inside it, so the text is visible only when both agree. If no view is there yet,
 * m_attachPending makes the next move try again.
 */
#include "view/MouseTrackTextHandler.h"

#include "view/DesignFonts.h"

#include <osg/Geode>
#include <osgText/Text>
#include <osgViewer/View>

#include <locale>
#include <sstream>

MouseTrackTextHandler::MouseTrackTextHandler() = default;

// The text node and the camera are held by reference and not cloned, so a copy made after they
// exist moves and changes the same overlay.
MouseTrackTextHandler::MouseTrackTextHandler(const MouseTrackTextHandler &other, const osg::CopyOp &op)
    : osg::Object(other, op)
    , osg::Callback(other, op)
    , mainEventHandler(other, op)
    , m_text(other.m_text)
    , m_characterSize(other.m_characterSize)
    , m_textNode(other.m_textNode)
    , m_screenCamera(other.m_screenCamera)
    , m_attachPending(other.m_attachPending)
{
}

MouseTrackTextHandler::~MouseTrackTextHandler() = default;

void MouseTrackTextHandler::setText(int value)
{
    setText(std::to_string(value));
}

void MouseTrackTextHandler::setText(float value)
{
    std::ostringstream out;
    // The classic locale fixes the decimal separator as a point, which the search for ".00" below
    // relies on.
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(2);
    out << value;
    std::string text = out.str();
    // With two fixed decimals, ".00" can stand only at the end. 12.004 becomes "12.00" and then
    // "12", while 0.5 stays "0.50".
    const auto zeros = text.find(".00");
    if (zeros != std::string::npos)
        text.erase(zeros, 3);
    setText(text);
}

void MouseTrackTextHandler::setText(std::string text)
{
    // Stored before the node is checked, so that the first mouse move can apply it.
    m_text = std::move(text);
    if (!m_textNode)
        return;
    // osgText reads the UTF-8 itself (OSG's UTF-16 conversion answers empty off Windows).
    osgText::String converted(m_text, osgText::String::ENCODING_UTF8);
    if (!m_text.empty() && !converted.empty()) {
        m_textNode->setText(converted);
        m_textNode->setNodeMask(~0u);
    } else {
        // The mask hides the text and its box together; the camera stays attached, and the next
        // text that is not empty shows again.
        m_textNode->setNodeMask(0);
    }
}

void MouseTrackTextHandler::reset()
{
    setEnable(true);
    setText(std::string());
}

void MouseTrackTextHandler::reset(const std::string &text)
{
    setEnable(true);
    setText(text);
}

// Before the first mouse move there is no text node, so only the base class learns the new state.
void MouseTrackTextHandler::setEnable(bool enable)
{
    mainEventHandler::setEnable(enable);
    if (m_textNode)
        setupTextNode(enable);
}

osgText::TextBase *MouseTrackTextHandler::createDefaultTextNode()
{
    osg::ref_ptr<osgText::Text> text = new osgText::Text;
    // If no font is found, the text keeps osgText's default one.
    if (osg::ref_ptr<osgText::Font> font = velmor::design3d::resolveDesignFont("fonts/simhei.ttf"))
        text->setFont(font.get());
    text->setCharacterSize(m_characterSize);
    text->setFontResolution(32, 32);
    text->setBoundingBoxColor(osg::Vec4(0.9f, 0.9f, 0.4f, 0.5f));
    text->setDrawMode(osgText::TextBase::TEXT | osgText::TextBase::BOUNDINGBOX | osgText::TextBase::FILLEDBOUNDINGBOX);
    text->setBackdropType(osgText::Text::OUTLINE);
    text->setAlignment(osgText::TextBase::LEFT_TOP);
    osg::StateSet *state = text->getOrCreateStateSet();
    state->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    state->setMode(GL_BLEND, osg::StateAttribute::ON);
    // Returned with no reference held, so the caller must put it into a ref_ptr at once, as
    // setDisplayTextNode does.
    return text.release();
}

void MouseTrackTextHandler::setupTextNode(bool show)
{
    if (!m_textNode)
        return;
    if (!m_screenCamera) {
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(m_textNode.get());
        m_screenCamera = new osg::Camera;
        // An absolute frame with an identity view keeps the scene camera's movement out of the
        // text's position. Only depth is cleared, so the picture already drawn stays.
        m_screenCamera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
        m_screenCamera->setViewMatrix(osg::Matrixd::identity());
        m_screenCamera->setClearMask(GL_DEPTH_BUFFER_BIT);
        m_screenCamera->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
        m_screenCamera->addChild(geode.get());
    }
    if (show) {
        osgViewer::View *view = getView();
        if (view && view->getCamera()) {
            // Enabling twice must not add the camera a second time, or the text would be drawn
            // twice.
            if (!view->getCamera()->containsNode(m_screenCamera.get()))
                view->getCamera()->addChild(m_screenCamera.get());
            m_attachPending = false;
        } else {
            m_attachPending = true;
        }
    } else if (m_screenCamera->getNumParents() > 0) {
        osg::ref_ptr<osg::Camera> keep = m_screenCamera;
        for (unsigned i = keep->getNumParents(); i-- > 0;)
            keep->getParent(i)->removeChild(keep.get());
        m_attachPending = false;
    }
}

bool MouseTrackTextHandler::OnMouseMove(osgViewer::View *, const osgGA::GUIEventAdapter &event)
{
    if (!m_textNode) {
        setDisplayTextNode(createDefaultTextNode());
        setText(m_text);
    }
    // A handler enabled from the start shows its overlay at the first move as well.
    if (m_attachPending || !m_screenCamera)
        setupTextNode(true);
    if (m_screenCamera)
        m_screenCamera->setProjectionMatrixAsOrtho2D(0, event.getWindowWidth(), 0, event.getWindowHeight());
    // The projection set above maps one unit to one pixel with y growing upwards, and the text is
    // aligned left and top. With the pointer at (200, 300), its upper left corner is at (210,
    // 290), to the right of and below the pointer.
    m_textNode->setPosition(osg::Vec3(event.getX() + 10, event.getY() - 10, 0));
    return true;
}
