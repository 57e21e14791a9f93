#include "WindowSystemKeys.h"

#include "PageRequestGuard.h"
#include "WindowSystemEvents.h"

#include <QAbstractEventDispatcher>
#include <QApplication>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcKeys, "velmor.station.keys", QtWarningMsg)

namespace {

const QEvent::Type closeAsked = QEvent::Type(QEvent::registerEventType());

// A Return that nothing explains (neither delivered nor judged lost) holds the keys behind it
// back no longer than this, and only once the loop has turned this often meanwhile.
constexpr qint64 unexplainedReturnMs = 8000;
constexpr quint64 unexplainedReturnTurns = 40;

bool isReturn(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The window that holds the keyboard while no window of ours shows (see keepKeyboard()).
QPointer<QWindow> keeper;

using velmor::gui::modalBlocker;
using velmor::gui::windowWithId;

QWindow *parentOf(const QWindow *w)
{
    return w->parent() ? w->parent() : w->transientParent();
}

// Where a key for `window` goes once `window` is hidden (a box that closed while the server
// still gave it the keyboard): the box still open, else the window it stood on.
QWindow *shownTarget(QWindow *window)
{
    if (window == keeper)
        window = nullptr;
    if (window && window->isVisible())
        return window;
    QWindow *modal = QGuiApplication::modalWindow();
    if (modal && modal->isVisible())
        return modal;
    for (QWindow *w = window ? parentOf(window) : nullptr; w; w = parentOf(w)) {
        if (w->isVisible())
            return w;
    }
    // Qt may forget a hidden box's transient parent; the box's widget still knows its parent.
    if (window) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() != window)
                continue;
            for (QWidget *p = top->parentWidget(); p; p = p->window()->parentWidget()) {
                if (p->window()->isVisible() && p->window()->windowHandle())
                    return p->window()->windowHandle();
            }
        }
    }
    QWindow *focus = QGuiApplication::focusWindow();
    if (focus && focus->isVisible() && focus != keeper)
        return focus;
    // A key is never dropped while a window of the station shows: the shown main window.
    QWindow *shown = nullptr;
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        if (w != keeper && w->isVisible() && (w->type() == Qt::Window || (!shown && w->type() == Qt::Dialog)))
            shown = w;
    }
    return shown;
}

// Where Qt would give a key for `window` now: to the box that blocks the shown window, else
// to that window.
QWindow *keyTarget(QWindow *window)
{
    QWindow *target = shownTarget(window);
    if (QWindow *modal = modalBlocker(target))
        target = modal;
    return target;
}

// Gives the server's keyboard to `window` now, in the same stream of requests as what
// follows (a box's unmap): no key falls between a closing box and the next window, however
// long a window manager takes to pick one. One-way, no round trip.
void handKeyboardTo(QWindow *window)
{
    xcb_connection_t *connection = QX11Info::connection();
    if (!connection || !window || !window->isVisible() || !window->handle())
        return;
    qCDebug(lcKeys) << "keyboard to" << window;
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
}

// What the window system does with the keyboard and the windows, for finding where keys go.
void logWindowEvent(const xcb_generic_event_t *generic)
{
    const uint8_t type = generic->response_type & 0x7f;
    switch (type) {
    case XCB_KEY_PRESS: {
        const auto *e = reinterpret_cast<const xcb_key_press_event_t *>(generic);
        qCDebug(lcKeys, "KeyPress %u on %x, Qt focus %p", e->detail, e->event,
                static_cast<void *>(QGuiApplication::focusWindow()));
        break;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
        const auto *e = reinterpret_cast<const xcb_focus_in_event_t *>(generic);
        qCDebug(lcKeys, "%s %x mode %u detail %u", type == XCB_FOCUS_IN ? "FocusIn" : "FocusOut", e->event, e->mode,
                e->detail);
        break;
    }
    case XCB_MAP_NOTIFY:
        qCDebug(lcKeys, "MapNotify %x", reinterpret_cast<const xcb_map_notify_event_t *>(generic)->window);
        break;
    case XCB_UNMAP_NOTIFY:
        qCDebug(lcKeys, "UnmapNotify %x", reinterpret_cast<const xcb_unmap_notify_event_t *>(generic)->window);
        break;
    default:
        break;
    }
}

} // namespace

void WindowSystemKeys::install()
{
    static WindowSystemKeys *filter = nullptr;
    if (filter || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    filter = new WindowSystemKeys;
    filter->setParent(QCoreApplication::instance());
    // Made before the first dialog shows, so that Qt counts it among the windows a modal
    // dialog blocks and tells it when the dialog closes, before the dialog is unmapped. Not
    // while the application object is still being built (no window can be made then).
    const auto makeKeeper = [] {
        keeper = new QWindow;
        keeper->QObject::setParent(filter);
        keeper->setFlags(Qt::Window | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint);
        keeper->setGeometry(-16, -16, 1, 1);
        keeper->create();
    };
    if (QCoreApplication::startingUp())
        QTimer::singleShot(0, filter, makeKeeper);
    else
        makeKeeper();
    velmor::gui::readWindowSystemAtoms();
    // Each full turn of the loop hands out what Qt's window-system queue holds; one that
    // leaves out user input never blocks (it waits for nothing), so it is not counted.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, filter, [] {
        ++filter->m_turns;
        if (!filter->m_returnsInQt.isEmpty())
            filter->settleReturns();
    });
    QCoreApplication::instance()->installNativeEventFilter(filter);
    QCoreApplication::instance()->installEventFilter(filter);
}

bool WindowSystemKeys::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && qobject_cast<QWindow *>(watched)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (type == QEvent::KeyPress && event->spontaneous() && isReturn(key->key()))
            returnDelivered(key->timestamp());
        auto *window = static_cast<QWindow *>(watched);
        if (!event->spontaneous() || window->isVisible())
            return false;
        // Read while the box was shown and queued in Qt behind the click that closed it: Qt
        // would hand it to the hidden box. Every taken key came after it, so it goes first.
        QWindow *target = keyTarget(window);
        qCDebug(lcKeys) << "late" << key->text() << "for" << window << "to" << target;
        auto copy = std::make_shared<QKeyEvent>(type, key->key(), key->modifiers(), key->nativeScanCode(),
                                                key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                                                key->isAutoRepeat(), ushort(key->count()));
        copy->setTimestamp(key->timestamp());
        if (target)
            QCoreApplication::sendEvent(target, copy.get());
        else
            m_taken.prepend({window, copy}); // no window of ours shows yet: it waits for one
        return true;
    }
    if (!m_returnsInQt.isEmpty()) {
        // What may keep a Return from its window: a box that blocks the window, a shortcut.
        if (type == QEvent::WindowBlocked) {
            for (ReturnInQt &r : m_returnsInQt) {
                r.sourceBlocked = r.sourceBlocked || r.source == watched;
                r.focusBlocked = r.focusBlocked || r.focus == watched;
            }
        } else if (type == QEvent::ShortcutOverride && isReturn(static_cast<QKeyEvent *>(event)->key())) {
            const ulong time = static_cast<QKeyEvent *>(event)->timestamp();
            for (ReturnInQt &r : m_returnsInQt)
                r.shortcutAsked = r.shortcutAsked || r.time == time;
        }
    }
    if (!m_taken.isEmpty() && (type == QEvent::Expose || type == QEvent::FocusIn) && qobject_cast<QWindow *>(watched))
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    if (watched == keeper) {
        if (type == QEvent::WindowUnblocked)
            keepKeyboard();
        return false;
    }
    if (keeper && keeper->isVisible() && (type == QEvent::Expose || type == QEvent::FocusIn)
        && qobject_cast<QWindow *>(watched))
        releaseKeyboard(static_cast<QWindow *>(watched));
    QWindow *next = nullptr;
    if (type == QEvent::WindowUnblocked && qobject_cast<QWindow *>(watched)
        && m_closes.contains(static_cast<QWindow *>(watched)))
        QCoreApplication::postEvent(this, new QEvent(closeAsked));
    if (type == QEvent::WindowUnblocked && qobject_cast<QWindow *>(watched)) {
        // A box closes, before it is unmapped: the window that takes the keys once it is gone
        // has the keyboard already.
        next = static_cast<QWindow *>(watched);
        QWindow *focus = QGuiApplication::focusWindow();
        if (focus && next->isVisible())
            handKeyboardTo(shownTarget(focus));
        if (next->parent() || next->transientParent() || modalBlocker(next))
            return false;
    } else if (type == QEvent::Hide && watched->isWidgetType()) {
        auto *box = static_cast<QWidget *>(watched);
        if (!box->isWindow() || !box->isModal() || !box->windowHandle())
            return false;
        // The next box up, else the window the box stood on.
        next = QGuiApplication::modalWindow();
        if (!next) {
            next = box->windowHandle()->transientParent();
            while (next && parentOf(next))
                next = parentOf(next);
        }
        if (next == box->windowHandle())
            return false;
    }
    if (next && next->isVisible())
        next->requestActivate();
    return false;
}

// A modal dialog closes and no other window of ours shows (the login, before the main
// window is built): without a window of ours the server would give the keys typed meanwhile
// to none, and they would be lost before any filter. The keeper, a window of one pixel off
// the screen that no window manager handles, is mapped and given the keyboard before the
// dialog is unmapped; the keys it takes wait here for the next window.
void WindowSystemKeys::keepKeyboard()
{
    if (!keeper || keeper->isVisible())
        return;
    // The dialog that closes is hidden already, though not unmapped yet.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && !top->isHidden() && top->windowType() != Qt::ToolTip) {
            qCDebug(lcKeys) << "keyboard not kept:" << top << "shows";
            return;
        }
    }
    qCDebug(lcKeys) << "keyboard kept";
    keeper->show();
    handKeyboardTo(keeper);
}

// The next window shows: it takes the keyboard from the keeper, and the keys kept go to it.
void WindowSystemKeys::releaseKeyboard(QWindow *window)
{
    if (window == keeper || !window->isVisible() || !window->isExposed() || window->type() == Qt::ToolTip
        || window->type() == Qt::Popup)
        return;
    qCDebug(lcKeys) << "keyboard released to" << window;
    handKeyboardTo(window);
    keeper->hide();
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
}

bool WindowSystemKeys::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *generic = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t type = generic->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        velmor::gui::keyMapChanged();
        return false;
    }
    if (lcKeys().isDebugEnabled())
        logWindowEvent(generic);
    if (type == XCB_CLIENT_MESSAGE) {
        // Qt drops it for a blocked window: kept until the window can ask its question.
        QWindow *window = velmor::gui::closeRequestedWindow(generic);
        if (!window || !modalBlocker(window))
            return false;
        qCDebug(lcKeys) << "close kept for" << window;
        if (!m_closes.contains(window))
            m_closes.append(window);
        QCoreApplication::postEvent(this, new QEvent(closeAsked));
        return true;
    }
    if (type == XCB_FOCUS_IN) {
        // A window manager late with a box that has closed meanwhile gives it the keyboard:
        // it goes on to where the box's keys go.
        const auto *focusIn = reinterpret_cast<const xcb_focus_in_event_t *>(generic);
        QWindow *window = windowWithId(focusIn->event);
        if (window && !window->isVisible() && focusIn->mode == XCB_NOTIFY_MODE_NORMAL
            && focusIn->detail != XCB_NOTIFY_DETAIL_POINTER) {
            QWindow *target = shownTarget(window);
            if (target != window)
                handKeyboardTo(target);
        }
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *native = reinterpret_cast<const xcb_key_press_event_t *>(generic);
    // The server sends this connection keys for its own windows only: a window it no longer
    // knows is a box already destroyed, and Qt would drop the key.
    QWindow *source = windowWithId(native->event);
    std::unique_ptr<QKeyEvent> key = velmor::gui::keyEventOf(native, type == XCB_KEY_PRESS);
    // Keys read behind a Return that Qt has not delivered yet are taken too: if the Return
    // opens a box, Qt drops them. Keys behind a taken one follow it, so none overtakes another.
    // A hidden window is a box that just closed: Qt would drop the key there.
    QWindow *focus = QGuiApplication::focusWindow();
    const bool hidden = !source || !source->isVisible() || (focus && !focus->isVisible());
    if (m_taken.isEmpty() && m_returnsInQt.isEmpty() && !modalBlocker(source) && !hidden && source != keeper) {
        if (type == XCB_KEY_PRESS && isReturn(key->key())) {
            ReturnInQt r{native->time, source, focus, false, false, false, m_turns, {}};
            r.since.start();
            m_returnsInQt.append(r);
        }
        return false;
    }
    qCDebug(lcKeys) << "taken" << key->text() << "for" << source;
    m_taken.append({source, std::shared_ptr<QKeyEvent>(key.release())});
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    return true;
}

void WindowSystemKeys::customEvent(QEvent *event)
{
    if (event->type() == QEvent::User)
        deliverTaken();
    else if (event->type() == closeAsked)
        deliverCloses();
}

void WindowSystemKeys::deliverCloses()
{
    // Not inside a page action: its slot would go on under a window that is gone.
    PageRequestGuard *guard = PageRequestGuard::instance();
    if (guard->isWaiting()) {
        if (!std::exchange(m_closeWaitsForIdle, true)) {
            guard->whenIdle(this, [this] {
                m_closeWaitsForIdle = false;
                deliverCloses();
            });
        }
        return;
    }
    for (int i = 0; i < m_closes.size();) {
        const QPointer<QWindow> window = m_closes.at(i);
        // A box that no action opened (a timer's notice) still blocks it: once it has gone.
        if (window && modalBlocker(window)) {
            ++i;
            continue;
        }
        m_closes.removeAt(i);
        if (!window || !window->isVisible())
            continue;
        QWidget *widget = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == window)
                widget = top;
        }
        if (widget)
            widget->close();
        else
            window->close();
        // Its question may have opened a box meanwhile: the rest wait for the next turn.
        QCoreApplication::postEvent(this, new QEvent(closeAsked));
        return;
    }
}

void WindowSystemKeys::deliverTaken()
{
    while (!m_taken.isEmpty()) {
        // Not before the Return in front of them, however long Qt holds it.
        if (!m_returnsInQt.isEmpty()) {
            if (!m_waitTimer.isActive())
                m_waitTimer.start(100, this);
            return;
        }
        QWindow *target = keyTarget(m_taken.first().first);
        // Between the login's close and the main window's first map no window of ours takes
        // keys: they wait for it (a shown window or its focus brings them on).
        if (!target)
            return;
        const auto next = m_taken.takeFirst();
        qCDebug(lcKeys) << "deliver" << next.second->text() << "to" << target;
        QCoreApplication::sendEvent(target, next.second.get());
    }
}

void WindowSystemKeys::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_waitTimer.timerId())
        return;
    m_waitTimer.stop();
    settleReturns();
    deliverTaken();
}

// Qt hands out its queued keys in the order read: the Returns read before this one have
// been judged too.
void WindowSystemKeys::returnDelivered(ulong time)
{
    if (m_returnsInQt.isEmpty())
        return;
    int last = 0;
    while (last < m_returnsInQt.size() && m_returnsInQt.at(last).time != time)
        ++last;
    if (last == m_returnsInQt.size())
        last = 0;
    m_returnsInQt.erase(m_returnsInQt.begin(), m_returnsInQt.begin() + last + 1);
    if (m_returnsInQt.isEmpty() && !m_taken.isEmpty())
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
}

// Gives up the Returns that Qt has dropped: Qt drops a key only for a window that is gone or
// that a box blocks when the key's turn comes (or when a shortcut takes it), and it hands
// out its queue in every full turn of the loop. A Return whose windows are alive and not
// blocked will be delivered, however late: it is waited for.
void WindowSystemKeys::settleReturns()
{
    const int before = m_returnsInQt.size();
    for (int i = 0; i < m_returnsInQt.size();) {
        ReturnInQt &r = m_returnsInQt[i];
        r.sourceBlocked = r.sourceBlocked || (r.source && modalBlocker(r.source));
        r.focusBlocked = r.focusBlocked || (r.focus && modalBlocker(r.focus));
        const bool gone = !r.source && !r.focus;
        const bool barred = (!r.source || r.sourceBlocked) && (!r.focus || r.focusBlocked);
        const quint64 turns = m_turns - r.turn;
        if (gone || ((barred || r.shortcutAsked) && turns >= 2)) {
            qCDebug(lcKeys) << "Return of" << r.time << "dropped by Qt";
        } else if (r.since.elapsed() >= unexplainedReturnMs && turns >= unexplainedReturnTurns) {
            qCWarning(lcKeys) << "a Return passed on" << r.since.elapsed() << "ms ago never arrived; the keys"
                              << "behind it go on";
        } else {
            ++i;
            continue;
        }
        m_returnsInQt.removeAt(i);
    }
    if (m_returnsInQt.size() != before && m_returnsInQt.isEmpty() && !m_taken.isEmpty())
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
}
