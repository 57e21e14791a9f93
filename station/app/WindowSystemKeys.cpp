/*
 * Turns raw X key events into Qt key events ahead of Qt's own handling and offers them to the page
 * guard. The native filter lets everything pass except key presses and releases whose X window
 * belongs to a top-level widget. Those are translated, and the guard's answer decides whether Qt
 * still sees the event.
 */
#include "WindowSystemKeys.h"

#include "PageRequestGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QX11Info>

#include <xcb/xcb.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// Xlib's names clash with Qt's event types.
constexpr int xKeyPress = KeyPress;
// Both values must be read before the #undef lines, which free the names for QEvent::KeyPress and
// QEvent::KeyRelease below.
constexpr int xKeyRelease = KeyRelease;
#undef KeyPress
#undef KeyRelease

// The key as Qt would make it: scanners type Latin-1 characters and Return; other keys
// get no key code (Qt delivers those itself where it can).
QKeyEvent translate(const xcb_key_press_event_t *native, bool press)
{
    XKeyEvent x = {};
    x.type = press ? xKeyPress : xKeyRelease;
    x.display = QX11Info::display();
    x.window = native->event;
    x.root = native->root;
    x.time = native->time;
    x.state = native->state;
    x.keycode = native->detail;
    x.same_screen = True;
    char buffer[8] = {};
    KeySym sym = NoSymbol;
    const int length = x.display ? XLookupString(&x, buffer, sizeof buffer - 1, &sym, nullptr) : 0;
    const QString text = QString::fromLatin1(buffer, qMax(length, 0));

    int key = 0;
    switch (sym) {
    case XK_Return: key = Qt::Key_Return; break;
    case XK_KP_Enter: key = Qt::Key_Enter; break;
    case XK_Tab: key = Qt::Key_Tab; break;
    case XK_BackSpace: key = Qt::Key_Backspace; break;
    case XK_Escape: key = Qt::Key_Escape; break;
    default:
        // The letter a gives key 0x41 (Qt::Key_A) and keeps the text "a"; Ctrl+A gives the
        // unprintable 0x01, so key stays 0 and the text is dropped below.
        if (text.size() == 1 && text.at(0).isPrint())
            key = text.at(0).toUpper().unicode();
    }
    Qt::KeyboardModifiers modifiers;
    if (native->state & ShiftMask)
        modifiers |= Qt::ShiftModifier;
    if (native->state & ControlMask)
        modifiers |= Qt::ControlModifier;
    if (native->state & Mod1Mask)
        modifiers |= Qt::AltModifier;
    if (sym == XK_KP_Enter)
        modifiers |= Qt::KeypadModifier;
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, native->detail, quint32(sym),
                    native->state, key ? text : QString());
    event.setTimestamp(native->time);
    return event;
}

QWidget *stationWindow(xcb_window_t id)
{
    // internalWinId() only reads the id; winId() would create a native window for a widget that
    // has none yet.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->internalWinId() == id)
            return top;
    }
    return nullptr;
}

} // namespace

void WindowSystemKeys::install()
{
    static WindowSystemKeys *filter = nullptr;
    // Needs the QApplication to exist already, since the platform name and qApp come from it.
    if (filter || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    filter = new WindowSystemKeys;
    qApp->installNativeEventFilter(filter);
}

bool WindowSystemKeys::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *generic = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client through SendEvent: 0x82 still counts as key
    // press 2.
    const uint8_t type = generic->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *native = reinterpret_cast<const xcb_key_press_event_t *>(generic);
    QWidget *window = stationWindow(native->event);
    if (!window)
        return false;
    // True stops Qt from handling the event. The translated event is a temporary, gone once this
    // statement ends.
    return PageRequestGuard::instance()->takeWindowSystemKey(window, translate(native, type == XCB_KEY_PRESS));
}
