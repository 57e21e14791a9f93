/*
 * Embeds an OSG viewer in a Qt OpenGL widget, feeding it input and letting Qt decide when it
 * draws. Each mouse, wheel or key handler first stores the modifiers in the embedded window's
 * event queue, then adds its translated event and asks for a repaint. The next paint runs one
 * viewer frame, which takes the queued events, updates the scene and draws it. Qt calls the GL
 * methods with its context current; code that touches GL from elsewhere must make it current
 * first.
 */
#include "SceneViewWidget.h"

#include "view/SceneViewer.h"

#include <osgUtil/GLObjectsVisitor>
#include <osgViewer/GraphicsWindow>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

using osgGA::GUIEventAdapter;

namespace {

// The event queue numbers buttons as X does: 1 left, 2 middle, 3 right.
unsigned osgButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    // Other buttons become 0; unlike a key of 0, such a press or release is still queued.
    default:
        return 0;
    }
}

// OSG's key symbol for a Qt key; printable keys go by the character they type.
int osgKey(const QKeyEvent &event)
{
    // Qt uses one key code for a digit on the main row and on the keypad, so only this modifier
    // tells them apart. Keypad 7 gives KEY_KP_0 + 7. A keypad key with no case here, such as Home,
    // goes on to the table below.
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    const int key = event.key();
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return GUIEventAdapter::KEY_KP_0 + (key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Period:
            return GUIEventAdapter::KEY_KP_Decimal;
        case Qt::Key_Enter:
            return GUIEventAdapter::KEY_KP_Enter;
        case Qt::Key_Plus:
            return GUIEventAdapter::KEY_KP_Add;
        case Qt::Key_Minus:
            return GUIEventAdapter::KEY_KP_Subtract;
        case Qt::Key_Asterisk:
            return GUIEventAdapter::KEY_KP_Multiply;
        case Qt::Key_Slash:
            return GUIEventAdapter::KEY_KP_Divide;
        default:
            break;
        }
    }
    static const QHash<int, int> special = {
        {Qt::Key_Return, GUIEventAdapter::KEY_Return},     {Qt::Key_Enter, GUIEventAdapter::KEY_Return},
        {Qt::Key_Escape, GUIEventAdapter::KEY_Escape},     {Qt::Key_Backspace, GUIEventAdapter::KEY_BackSpace},
        {Qt::Key_Delete, GUIEventAdapter::KEY_Delete},     {Qt::Key_Space, GUIEventAdapter::KEY_Space},
        {Qt::Key_Tab, GUIEventAdapter::KEY_Tab},           {Qt::Key_Left, GUIEventAdapter::KEY_Left},
        {Qt::Key_Right, GUIEventAdapter::KEY_Right},       {Qt::Key_Up, GUIEventAdapter::KEY_Up},
        {Qt::Key_Down, GUIEventAdapter::KEY_Down},         {Qt::Key_Home, GUIEventAdapter::KEY_Home},
        {Qt::Key_End, GUIEventAdapter::KEY_End},           {Qt::Key_PageUp, GUIEventAdapter::KEY_Page_Up},
        {Qt::Key_PageDown, GUIEventAdapter::KEY_Page_Down}, {Qt::Key_Insert, GUIEventAdapter::KEY_Insert},
        {Qt::Key_Shift, GUIEventAdapter::KEY_Shift_L},     {Qt::Key_Control, GUIEventAdapter::KEY_Control_L},
        {Qt::Key_Alt, GUIEventAdapter::KEY_Alt_L},         {Qt::Key_F1, GUIEventAdapter::KEY_F1},
        {Qt::Key_F2, GUIEventAdapter::KEY_F2},             {Qt::Key_F3, GUIEventAdapter::KEY_F3},
        {Qt::Key_F4, GUIEventAdapter::KEY_F4},             {Qt::Key_F5, GUIEventAdapter::KEY_F5}};
    const auto found = special.constFind(key);
    if (found != special.constEnd())
        return found.value();
    // Ctrl+letter types a control character: report the letter itself.
    if ((event.modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return (event.modifiers() & Qt::ShiftModifier ? 'A' : 'a') + (key - Qt::Key_A);
    // The text already carries Shift and the keyboard layout, so a typed '!' is reported as '!'
    // and not as the key it sits on. Only single printable ASCII characters pass.
    const QString text = event.text();
    if (text.size() == 1 && text.at(0).unicode() >= 0x20 && text.at(0).unicode() < 0x7f)
        return text.at(0).unicode();
    // Reached when the text is no use, for instance empty. Qt's letter codes are the capitals
    // whatever Shift does, so the case is chosen here: Key_C without Shift gives 'a' + 2, which is
    // 'c'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return (event.modifiers() & Qt::ShiftModifier ? 'A' : 'a') + (key - Qt::Key_A);
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return key;
    // Zero means no OSG key; the key handlers then queue no key event.
    return 0;
}

} // namespace

SceneViewWidget::SceneViewWidget(QWidget *parent)
    : SceneViewWidget(new SceneViewer, parent)
{
}

SceneViewWidget::SceneViewWidget(SceneViewer *viewer, QWidget *parent)
    : QOpenGLWidget(parent)
    , m_viewer(viewer)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and handlers that follow the
    // hovering mouse would get nothing.
    setMouseTracking(true);
    // Culling and drawing must stay in the thread that calls frame(), as that is where Qt's
    // context is current.
    m_viewer->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
    // The widget paints when Qt asks: the viewer must not quit on Escape or run its own loop.
    m_viewer->setKeyEventSetsDone(0);
    m_viewer->setQuitEventSetsDone(false);
    // Qt measures in logical pixels, GL in device pixels: 320 x 240 at a ratio of 1.5 makes a 480
    // x 360 window. resizeGL repeats this for later sizes.
    const qreal ratio = devicePixelRatioF();
    m_window = m_viewer->setUpViewerAsEmbeddedInWindow(0, 0, int(width() * ratio), int(height() * ratio));
}

SceneViewWidget::~SceneViewWidget()
{
    // The viewer's GL objects belong to this widget's context.
    if (isValid()) {
        // The context stays current until both the viewer and the window have let go of their GL
        // objects.
        makeCurrent();
        m_viewer->releaseGLObjects();
        m_window->close();
        doneCurrent();
    } else {
        // Never shown: no GL context and nothing made in one. A full close would flush GL
        // objects through the embedded window's pretended current context.
        m_window->close(false);
    }
}

void SceneViewWidget::initializeGL()
{
    // QOpenGLWidget draws into its own framebuffer object, so OSG must bind that one where it
    // would otherwise bind 0.
    m_window->setDefaultFboId(defaultFramebufferObject());
    // Realizing restarts the viewer's clock: input queued before would carry times of the
    // old clock and wait that long behind the frames. It is handed on at time 0.
    if (!m_viewer->isRealized()) {
        osgGA::EventQueue::Events early;
        m_window->getEventQueue()->takeEvents(early);
        m_viewer->realize();
        for (const osg::ref_ptr<osgGA::Event> &event : early)
            event->setTime(0.0);
        m_window->getEventQueue()->appendEvents(early);
    }
}

void SceneViewWidget::resizeGL(int width, int height)
{
    const qreal ratio = devicePixelRatioF();
    const int w = int(width * ratio);
    const int h = int(height * ratio);
    // The queued event tells the event handlers of the new size, while resized() adapts the
    // viewports of the cameras on this window.
    m_window->getEventQueue()->windowResize(0, 0, w, h);
    m_window->resized(0, 0, w, h);
}

void SceneViewWidget::paintGL()
{
    // Qt may give the widget a new framebuffer on resize.
    m_window->setDefaultFboId(defaultFramebufferObject());
    m_viewer->frame();
}

bool SceneViewWidget::drawFrameNow()
{
    if (!isValid())
        return false;
    // Qt prepares the context only for the paints it starts itself, so this direct call to paintGL
    // has to do it.
    makeCurrent();
    paintGL();
    doneCurrent();
    return true;
}

bool SceneViewWidget::compileNow(osg::Node &node)
{
    osg::GraphicsContext *context = m_viewer->getCamera()->getGraphicsContext();
    if (!isValid() || !context || !context->getState())
        return false;
    makeCurrent();
    osgUtil::GLObjectsVisitor compile;
    // GL objects are kept per context, so the visitor needs the state of the one the frames are
    // drawn with. The node need not be in the viewer's scene.
    compile.setState(context->getState());
    compile.getRenderInfo().setView(m_viewer.get());
    node.accept(compile);
    doneCurrent();
    return true;
}

void SceneViewWidget::setModifiers(Qt::KeyboardModifiers modifiers)
{
    // Built from zero each time, so a modifier let go is cleared by the next event. The mask goes
    // into the queue's current state, from which new events are made; hence the handlers call this
    // before queuing.
    int mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= GUIEventAdapter::MODKEY_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= GUIEventAdapter::MODKEY_CTRL;
    if (modifiers & Qt::AltModifier)
        mask |= GUIEventAdapter::MODKEY_ALT;
    if (modifiers & Qt::MetaModifier)
        mask |= GUIEventAdapter::MODKEY_META;
    m_window->getEventQueue()->getCurrentEventState()->setModKeyMask(mask);
}

void SceneViewWidget::queued()
{
    // Qt merges update requests, so several events may be handled by a single frame.
    update();
}

void SceneViewWidget::mousePressEvent(QMouseEvent *event)
{
    const qreal ratio = devicePixelRatioF();
    setModifiers(event->modifiers());
    m_window->getEventQueue()->mouseButtonPress(float(event->x() * ratio), float(event->y() * ratio),
                                                osgButton(event->button()));
    queued();
}

void SceneViewWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const qreal ratio = devicePixelRatioF();
    setModifiers(event->modifiers());
    m_window->getEventQueue()->mouseButtonRelease(float(event->x() * ratio), float(event->y() * ratio),
                                                  osgButton(event->button()));
    queued();
}

void SceneViewWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends this in place of the second press, so a double click arrives as press, release,
    // double press, release.
    const qreal ratio = devicePixelRatioF();
    setModifiers(event->modifiers());
    m_window->getEventQueue()->mouseDoubleButtonPress(float(event->x() * ratio), float(event->y() * ratio),
                                                      osgButton(event->button()));
    queued();
}

void SceneViewWidget::mouseMoveEvent(QMouseEvent *event)
{
    const qreal ratio = devicePixelRatioF();
    setModifiers(event->modifiers());
    // No button is passed: the queue remembers which are down and makes this a drag or a plain
    // move.
    m_window->getEventQueue()->mouseMotion(float(event->x() * ratio), float(event->y() * ratio));
    queued();
}

void SceneViewWidget::wheelEvent(QWheelEvent *event)
{
    setModifiers(event->modifiers());
    const QPoint delta = event->angleDelta();
    GUIEventAdapter::ScrollingMotion motion = GUIEventAdapter::SCROLL_NONE;
    // Vertical movement wins over horizontal, and only the sign counts: deltas of 120 and 240 both
    // give one SCROLL_UP.
    if (delta.y() != 0)
        motion = delta.y() > 0 ? GUIEventAdapter::SCROLL_UP : GUIEventAdapter::SCROLL_DOWN;
    else if (delta.x() != 0)
        motion = delta.x() > 0 ? GUIEventAdapter::SCROLL_LEFT : GUIEventAdapter::SCROLL_RIGHT;
    m_window->getEventQueue()->mouseScroll(motion);
    // An accepted wheel event does not go on to a parent widget, which might scroll as well.
    event->accept();
    queued();
}

void SceneViewWidget::keyPressEvent(QKeyEvent *event)
{
    setModifiers(event->modifiers());
    // The modifiers are stored even when the key has no OSG symbol.
    const int key = osgKey(*event);
    if (key)
        m_window->getEventQueue()->keyPress(key);
    queued();
}

void SceneViewWidget::keyReleaseEvent(QKeyEvent *event)
{
    setModifiers(event->modifiers());
    const int key = osgKey(*event);
    if (key)
        m_window->getEventQueue()->keyRelease(key);
    queued();
}
