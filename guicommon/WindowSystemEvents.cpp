/*
 * Translates raw xcb events into Qt terms and fetches input the event loop has left unread.
 * closeRequestedWindow and keyEventOf each take an event from a native filter and turn it into a
 * window or a key event; modalBlocker tells whether a modal window stands in the way. The atoms
 * and the key table are read from the server once and shared through function statics, so later
 * events need no round trip. The key table is read again after keyMapChanged.
 */
#include "WindowSystemEvents.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QVector>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>

namespace velmor::gui {

namespace {

uint32_t internAtom(xcb_connection_t *connection, const char *name)
{
    // The 0 asks the server to create the atom when it does not exist yet. A failed request gives
    // 0, which the callers treat as unknown.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr),
                                                                     &free);
    return reply ? reply->atom : 0;
}

struct Atoms
{
    bool read = false;
    uint32_t wmProtocols = 0;
    uint32_t wmDeleteWindow = 0;
    uint32_t wake = 0;
};

Atoms &atoms()
{
    static Atoms known;
    return known;
}

// The server's key symbols of each key code, read once and again after a mapping change.
struct KeyMap
{
    // Flat table: `perCode` symbols for each key code, starting with the code `first`.
    xcb_keycode_t first = 0;
    int perCode = 0;
    QVector<xcb_keysym_t> syms;
    bool read = false;

    void load()
    {
        // Set before the attempt, so a failure is not repeated at every key; the table then stays
        // empty and symbol() answers 0 until keyMapChanged.
        read = true;
        syms.clear();
        xcb_connection_t *connection = QX11Info::connection();
        if (!connection)
            return;
        const xcb_setup_t *setup = xcb_get_setup(connection);
        first = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const xcb_get_keyboard_mapping_cookie_t cookie = xcb_get_keyboard_mapping(connection, first, uint8_t(count));
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&free)> reply(
            xcb_get_keyboard_mapping_reply(connection, cookie, nullptr), &free);
        if (!reply)
            return;
        perCode = reply->keysyms_per_keycode;
        const xcb_keysym_t *all = xcb_get_keyboard_mapping_keysyms(reply.get());
        syms = QVector<xcb_keysym_t>(all, all + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
    }

    // Picks between the first two symbols of a key, the plain and the shifted one; 0 when the
    // table has none for the code.
    xcb_keysym_t symbol(xcb_keycode_t code, uint16_t state)
    {
        if (!read)
            load();
        // With first = 8 and 7 symbols per code, code 38 starts at (38 - 8) * 7 = 210, and its
        // shifted symbol is at 211.
        const int row = (int(code) - first) * perCode;
        if (code < first || perCode == 0 || row + perCode > syms.size())
            return 0;
        const xcb_keysym_t plain = syms.at(row);
        // A key without a second symbol gives the plain one under Shift as well.
        const xcb_keysym_t shifted = perCode > 1 && syms.at(row + 1) ? syms.at(row + 1) : plain;
        // Lower-case Latin-1 letters; 0xf7 lies in their range but is the division sign. Caps Lock
        // acts on these alone, so it leaves the digit row unchanged.
        const bool letter = (plain >= 'a' && plain <= 'z') || (plain >= 0xe0 && plain <= 0xfe && plain != 0xf7);
        bool shift = state & XCB_MOD_MASK_SHIFT;
        // Inverts rather than sets, so Shift together with Caps Lock gives the small letter again.
        if (letter && (state & XCB_MOD_MASK_LOCK))
            shift = !shift;
        // The number pad's digits with Num Lock (on most servers Mod2).
        if (shifted >= 0xffb0 && shifted <= 0xffb9 && (state & XCB_MOD_MASK_2))
            shift = !shift;
        return shift ? shifted : plain;
    }
};

KeyMap &keyMap()
{
    static KeyMap map;
    return map;
}

// Drops the input of the window system that reaches Qt's windows; what Qt and the program
// send themselves passes.
class InputDropper : public QObject
{
protected:
    // Installed on the application object, it sees an event before the receiver does; true ends
    // the delivery there.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!event->spontaneous())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }
};

// The parent comes first, the transient parent only where there is none, so a chain also runs from
// a dialog to the window it stands on.
QWindow *parentOf(const QWindow *w)
{
    return w->parent() ? w->parent() : w->transientParent();
}

} // namespace

void readWindowSystemAtoms()
{
    Atoms &known = atoms();
    xcb_connection_t *connection = QX11Info::connection();
    // Without a connection `read` stays false, so a later call tries again.
    if (known.read || !connection)
        return;
    known.read = true;
    known.wmProtocols = internAtom(connection, "WM_PROTOCOLS");
    known.wmDeleteWindow = internAtom(connection, "WM_DELETE_WINDOW");
    known.wake = internAtom(connection, "_VELMOR_WAKE");
}

QWindow *windowWithId(quint32 id)
{
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        // The handle is tested first because winId() would create the native window of a QWindow
        // that has none yet.
        if (w->handle() && w->winId() == id)
            return w;
    }
    return nullptr;
}

// An application-modal window blocks everything but itself and the windows standing on it. A
// window-modal one blocks where the two parent chains meet: with a box and a tool window both on
// the main window, the tool window is blocked too.
QWindow *modalBlocker(QWindow *window)
{
    QWindow *modal = QGuiApplication::modalWindow();
    if (!window || !modal || window == modal || modal->isAncestorOf(window, QWindow::IncludeTransients))
        return nullptr;
    if (modal->modality() == Qt::ApplicationModal)
        return modal;
    for (QWindow *w = window; w; w = parentOf(w)) {
        for (QWindow *m = modal; m; m = parentOf(m)) {
            if (m == w)
                return modal;
        }
    }
    return nullptr;
}

QWindow *closeRequestedWindow(const void *xcbEvent)
{
    const auto *generic = static_cast<const xcb_generic_event_t *>(xcbEvent);
    // The top bit marks events sent by another client, as a window manager's messages are: 161 &
    // 0x7f = 33, the client message.
    if ((generic->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return nullptr;
    readWindowSystemAtoms();
    const Atoms &known = atoms();
    const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(generic);
    // The test for a zero atom keeps a failed lookup from matching a message. Only format 32 makes
    // data32 the valid view of the data.
    if (message->format != 32 || !known.wmProtocols || message->type != known.wmProtocols
        || message->data.data32[0] != known.wmDeleteWindow)
        return nullptr;
    return windowWithId(message->window);
}

// Press and release share one layout in xcb, so the one cast serves both. A symbol outside the
// handled ranges gives key 0 and an empty text.
std::unique_ptr<QKeyEvent> keyEventOf(const void *xcbKeyEvent, bool press)
{
    const auto *native = static_cast<const xcb_key_press_event_t *>(xcbKeyEvent);
    const xcb_keysym_t sym = keyMap().symbol(native->detail, native->state);
    QString text;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    if ((sym >= 0x20 && sym <= 0x7e) || (sym >= 0xa0 && sym <= 0xff)) {
        text = QChar(ushort(sym));
        // Qt names letter keys by their capital: for 'a' the text stays "a" and the key becomes
        // 0x41, Qt::Key_A.
        key = text.at(0).toUpper().unicode();
    } else if (sym >= 0xffb0 && sym <= 0xffb9) {
        // 0xffb5 gives '0' + 5, the text "5".
        text = QChar(ushort('0' + (sym - 0xffb0)));
        key = text.at(0).unicode();
        modifiers |= Qt::KeypadModifier;
    } else {
        switch (sym) {
        case 0xff0d: key = Qt::Key_Return; text = QStringLiteral("\r"); break;
        case 0xff8d: key = Qt::Key_Enter; text = QStringLiteral("\r"); modifiers |= Qt::KeypadModifier; break;
        case 0xff09: key = Qt::Key_Tab; text = QStringLiteral("\t"); break;
        case 0xff08: key = Qt::Key_Backspace; text = QStringLiteral("\b"); break;
        case 0xff1b: key = Qt::Key_Escape; text = QStringLiteral("\x1b"); break;
        default: break;
        }
    }
    if (native->state & XCB_MOD_MASK_SHIFT)
        modifiers |= Qt::ShiftModifier;
    if (native->state & XCB_MOD_MASK_CONTROL)
        modifiers |= Qt::ControlModifier;
    if (native->state & XCB_MOD_MASK_1)
        modifiers |= Qt::AltModifier;
    auto event = std::make_unique<QKeyEvent>(press ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers,
                                             native->detail, sym, native->state, text);
    event->setTimestamp(native->time);
    return event;
}

// Only marks the table as stale; the next key looked up loads it.
void keyMapChanged()
{
    keyMap().read = false;
}

// Runs a nested event loop, so timers and posted events may be handled before it returns.
void readHeldInput(QWindow *window)
{
    xcb_connection_t *connection = QX11Info::connection();
    readWindowSystemAtoms();
    const uint32_t wake = atoms().wake;
    if (!connection || !wake || !window || !window->handle())
        return;
    const auto id = xcb_window_t(window->winId());
    // The loop reads the window system's events in a full turn only once one that is not
    // input comes: an empty append to a property of our own window brings one (Qt ignores
    // its name). Its arrival ends the read; what was held comes before it.
    struct WakeSeen : QAbstractNativeEventFilter
    {
        xcb_window_t id = 0;
        uint32_t atom = 0;
        QEventLoop loop;
        bool seen = false;
        bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
        {
            if (eventType != "xcb_generic_event_t")
                return false;
            const auto *generic = static_cast<const xcb_generic_event_t *>(message);
            if ((generic->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(generic);
            if (notify->window != id || notify->atom != atom)
                return false;
            seen = true;
            loop.quit();
            return true;
        }
    } wakeSeen;
    wakeSeen.id = id;
    wakeSeen.atom = wake;
    InputDropper dropper;
    // Both filters must be in place before the property changes: the first to notice the wake
    // event, the second to drop the input read before it.
    QCoreApplication::instance()->installNativeEventFilter(&wakeSeen);
    QCoreApplication::instance()->installEventFilter(&dropper);
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, wake, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection);
    // A round trip: the server has sent the event when it answers.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    // Bounds the wait if the wake event never comes. The timer is tied to the loop and cannot fire
    // on it once it is destroyed.
    QTimer::singleShot(200, &wakeSeen.loop, &QEventLoop::quit);
    // A quit() before exec() has no effect, so a wake event already seen must keep the loop from
    // starting.
    if (!wakeSeen.seen)
        wakeSeen.loop.exec();
    // From here on input reaches the windows again.
    QCoreApplication::instance()->removeEventFilter(&dropper);
    QCoreApplication::instance()->removeNativeEventFilter(&wakeSeen);
}

} // namespace velmor::gui
