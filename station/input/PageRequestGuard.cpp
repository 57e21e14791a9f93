#include "PageRequestGuard.h"
#include "PageRequestGuard_p.h"

#include "HttpUtil.h"
#include "WindowSystemKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <utility>

namespace {

std::function<void(const QString &)> reentryCheck;

enum class Input { None, Start, Override };

Input inputKind(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return Input::Start;
    case QEvent::ShortcutOverride:
        return Input::Override;
    default:
        return Input::None;
    }
}

// What identifies the event that started an action on its way up to the parents: Qt
// copies a mouse event for each parent, keeping its time stamp and position.
struct Origin
{
    const QEvent *event = nullptr;
    QEvent::Type type = QEvent::None;
    ulong timestamp = 0;
    QPoint globalPos;
    QWidget *window = nullptr;

    static Origin of(QObject *watched, QEvent *event)
    {
        Origin o;
        o.event = event;
        o.type = event->type();
        if (auto *input = dynamic_cast<QInputEvent *>(event))
            o.timestamp = input->timestamp();
        if (auto *mouse = dynamic_cast<QMouseEvent *>(event))
            o.globalPos = mouse->globalPos();
        else if (auto *wheel = dynamic_cast<QWheelEvent *>(event))
            o.globalPos = wheel->globalPosition().toPoint();
        else if (auto *menu = dynamic_cast<QContextMenuEvent *>(event))
            o.globalPos = menu->globalPos();
        if (auto *w = qobject_cast<QWidget *>(watched))
            o.window = w->window();
        return o;
    }

    bool carries(QObject *watched, QEvent *e) const
    {
        if (e == event)
            return true;
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            break;
        default:
            return false;
        }
        auto *w = qobject_cast<QWidget *>(watched);
        if (e->type() != type || !w || w->window() != window)
            return false;
        const Origin copy = Origin::of(watched, e);
        return copy.timestamp == timestamp && copy.globalPos == globalPos;
    }
};

} // namespace

struct PageRequestGuard::Private
{
    struct Level
    {
        // The windows that were open when the action or wait began.
        QList<QPointer<QWidget>> windows;
        Origin origin;
        bool action = false;
    };
    int actions = 0;
    QList<Level> levels;
    // Key presses and input-method text, in arrival order, with their receivers.
    QList<QPair<QPointer<QObject>, std::shared_ptr<QEvent>>> held;
    const QEvent *replaying = nullptr;
    // Test builds: whether the innermost delivery is a timer's (true) or an action's.
    QList<bool> timerDelivery;
    const QEvent *timerEvent = nullptr;
    bool busyDue = false;
    QList<QPair<QPointer<QObject>, std::function<void()>>> idleCallbacks;
    // A code is being typed, wherever its keys landed (the entry, a box, the progress box):
    // the Return that ends it belongs to the code, not to a box it lands in. Text typed by
    // hand and left with a click or a Space on a button (a password, then 登录) is no code:
    // the Return pressed next answers the box.
    bool codeOpen = false;
    bool codeWasOpen = false;
    // The list that a key's shortcut override went to, and the key with its time stamp.
    QPointer<QWidget> popup;
    int popupKey = 0;
    ulong popupKeyTime = 0;
};

std::function<void(const QString &)> pageguard::setReentryCheck(std::function<void(const QString &)> onReentry)
{
    return std::exchange(reentryCheck, std::move(onReentry));
}

PageRequestGuard::PageRequestGuard()
    : m_busyTimer(new QTimer(this))
    , m_deliverTimer(new QTimer(this))
    , m_idleTimer(new QTimer(this))
    , d(new Private)
{
    m_deliverTimer->setSingleShot(true);
    connect(m_deliverTimer, &QTimer::timeout, this, &PageRequestGuard::deliverHeld);
    m_busyTimer->setSingleShot(true);
    m_busyTimer->setInterval(BusySignDelayMs);
    connect(m_busyTimer, &QTimer::timeout, this, [this] {
        d->busyDue = true;
        showBusySign();
    });
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &PageRequestGuard::runIdleCallbacks);
}

PageRequestGuard::~PageRequestGuard()
{
    if (m_busySign)
        QApplication::restoreOverrideCursor();
    delete d;
}

PageRequestGuard *PageRequestGuard::instance()
{
    // Owned by the application object, so it goes before QApplication does.
    static QPointer<PageRequestGuard> guard;
    if (!guard) {
        guard = new PageRequestGuard;
        guard->setParent(QCoreApplication::instance());
        qApp->installEventFilter(guard);
    }
    return guard;
}

void PageRequestGuard::install()
{
    PageRequestGuard *guard = instance();
    WindowSystemKeys::install();
    dbg::HttpUtil::setGuiWaitObserver([guard = QPointer<PageRequestGuard>(guard)](bool waiting, bool held) {
        if (!guard)
            return;
        if (waiting && !guard->d->timerDelivery.isEmpty() && guard->d->timerDelivery.last())
            guard->reportReentry(QStringLiteral("a timer started a request inside a page action"));
        if (!held)
            return;
        if (waiting)
            guard->begin();
        else
            guard->end();
    });
}

void PageRequestGuard::begin()
{
    beginLevel(false);
}

void PageRequestGuard::beginLevel(bool action)
{
    Private::Level level;
    // A wait inside an action, or inside a wait of a page's own (a first search at start-up),
    // guards what that one guards: the windows it opened (its progress dialog with its 取消)
    // stay usable while its requests wait.
    if (action || d->levels.isEmpty()) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                level.windows.append(w);
        }
    }
    level.action = action;
    d->actions += action ? 1 : 0;
    d->levels.append(level);
    if (m_depth++ > 0)
        return;
    d->busyDue = false;
    m_busyTimer->start();
}

void PageRequestGuard::end()
{
    if (m_depth == 0)
        return;
    d->actions -= d->levels.takeLast().action ? 1 : 0;
    if (--m_depth > 0) {
        showBusySign();
        return;
    }
    m_busyTimer->stop();
    d->busyDue = false;
    showBusySign();
    if (!d->held.isEmpty())
        m_deliverTimer->start(0);
    m_idleTimer->start(0);
}

bool PageRequestGuard::guards(QWidget *window) const
{
    for (const Private::Level &level : qAsConst(d->levels)) {
        for (const QPointer<QWidget> &w : level.windows) {
            if (w == window)
                return true;
        }
    }
    return false;
}

void PageRequestGuard::showBusySign()
{
    // Not while a window of the action itself is open: it waits for the operator then.
    bool wanted = m_depth > 0 && d->busyDue;
    if (wanted) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowType() != Qt::ToolTip && !w->testAttribute(Qt::WA_ShowWithoutActivating)
                && !guards(w)) {
                wanted = false;
                break;
            }
        }
    }
    if (wanted == m_busySign)
        return;
    m_busySign = wanted;
    if (wanted)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void PageRequestGuard::whenIdle(QObject *context, std::function<void()> run)
{
    if (m_depth == 0 && d->held.isEmpty()) {
        run();
        return;
    }
    d->idleCallbacks.append({context, std::move(run)});
}

void PageRequestGuard::runIdleCallbacks()
{
    while (m_depth == 0 && d->held.isEmpty() && !d->idleCallbacks.isEmpty()) {
        const auto next = d->idleCallbacks.takeFirst();
        if (next.first)
            next.second();
    }
}

void PageRequestGuard::deliverHeld()
{
    // After the action has returned, not inside it; not while a window that another slot
    // left open holds the input, not while another action or wait runs; one at a time, and
    // each as an action of its own, so keys held meanwhile queue behind the rest.
    if (m_delivering)
        return;
    m_delivering = true;
    while (!d->held.isEmpty() && m_depth == 0) {
        QWidget *modal = QApplication::activeModalWidget();
        const auto next = d->held.first();
        QWidget *target = heldTarget(next.first.data());
        if ((target && modal && target->window() != modal) || (!target && modal)) {
            m_deliverTimer->start(50);
            break;
        }
        // No window of ours has the keyboard (the login closed, the main window not shown
        // yet): they wait for the next one to take the focus. A window with no entry to
        // take them leaves them nowhere to go.
        QWidget *active = QApplication::activeWindow();
        if (!target && (!active || !active->isVisible()))
            break;
        d->held.removeFirst();
        if (!target)
            continue;
        d->replaying = next.second.get();
        QCoreApplication::sendEvent(target, next.second.get());
        d->replaying = nullptr;
    }
    m_delivering = false;
    if (d->held.isEmpty() && m_depth == 0 && !d->idleCallbacks.isEmpty())
        m_idleTimer->start(0);
}

// Where a held key goes: the entry it was typed into, while it shows. An entry that has gone
// with its window (the login dialog, closed by the action that held the keys) hands them to
// the entry that has the focus now, as a scanner's next code would go there: a code typed
// as a window closes reaches the window that follows it, whole.
QWidget *PageRequestGuard::heldTarget(QObject *receiver) const
{
    auto *widget = qobject_cast<QWidget *>(receiver);
    if (widget && widget->isVisible())
        return widget;
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->isVisible() && focus->testAttribute(Qt::WA_InputMethodEnabled))
        return focus;
    return nullptr;
}

void PageRequestGuard::hold(QWidget *widget, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        d->held.append({widget, std::make_shared<QKeyEvent>(k->type(), k->key(), k->modifiers(), k->nativeScanCode(),
                                                            k->nativeVirtualKey(), k->nativeModifiers(), k->text(),
                                                            k->isAutoRepeat(), ushort(k->count()))});
    } else if (event->type() == QEvent::InputMethod) {
        d->held.append({widget, std::make_shared<QInputMethodEvent>(*static_cast<QInputMethodEvent *>(event))});
    }
}

bool PageRequestGuard::runAction(QObject *watched, QEvent *event)
{
    beginLevel(true);
    d->levels.last().origin = Origin::of(watched, event);
    d->timerDelivery.append(false);
    QCoreApplication::sendEvent(watched, event);
    d->timerDelivery.removeLast();
    end();
    // The event went up to the parents inside; it goes no further out here. Held keys
    // follow from the event loop (end() started that), once this delivery is all over.
    // Except a wheel: Qt passes a wheel it was sent (not the window system's) to no parent,
    // so one the receiver left goes on up from here, each parent's turn an action of its own.
    if (event->type() != QEvent::Wheel)
        event->accept();
    return true;
}

bool PageRequestGuard::runForeign(QObject *watched, QEvent *event)
{
    const QEvent *outer = d->timerEvent;
    d->timerEvent = event;
    d->timerDelivery.append(true);
    QCoreApplication::sendEvent(watched, event);
    d->timerDelivery.removeLast();
    d->timerEvent = outer;
    return true;
}

void PageRequestGuard::reportReentry(const QString &what) const
{
    if (reentryCheck)
        reentryCheck(what);
}

namespace {

bool isKeyInput(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::InputMethod
        || type == QEvent::ShortcutOverride;
}

// A key that types part of a code (not Space, which may press a box's button).
bool isCodeKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return !key->text().isEmpty() && key->text().at(0).isPrint() && !key->text().at(0).isSpace()
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// Space, which presses the button that has the focus.
bool isButtonPress(const QEvent *event)
{
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->key() == Qt::Key_Space && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool isReturnKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease
        && event->type() != QEvent::ShortcutOverride)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The text entry that had the focus under a box, if any: a box may stand on another box
// of the same action, whose button has the focus, with the page's entry further down.
QWidget *entryUnderBox(QWidget *box)
{
    for (QWidget *w = box->parentWidget(); w; w = w->parentWidget()) {
        w = w->window();
        QWidget *entry = w->focusWidget();
        if (entry && entry->testAttribute(Qt::WA_InputMethodEnabled))
            return entry;
    }
    return nullptr;
}

} // namespace

// A box of buttons (a question, an error) has no use for a code: a scanner's characters,
// and the Return that ends them, are held for the entry under the box (dropped with none),
// so the scan neither answers the box nor is lost. Return, Space or Escape pressed alone
// answer it.
bool PageRequestGuard::holdCodeInBox(QWidget *box, bool entry, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!box->isModal() || entry || !isKeyInput(type))
        return false;
    const bool code = isCodeKey(event) || (type == QEvent::KeyRelease && d->codeOpen && !isReturnKey(event));
    const bool codeEnd = d->codeWasOpen && isReturnKey(event) && type != QEvent::KeyRelease;
    if (!code && !codeEnd)
        return false;
    if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (QWidget *entryBelow = entryUnderBox(box))
        hold(entryBelow, event);
    return true;
}

bool PageRequestGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const Input input = inputKind(type);
    if (input == Input::None) {
        // Keys held for an entry that has gone wait for the next one to take the focus.
        if (type == QEvent::FocusIn && m_depth == 0 && !d->held.isEmpty() && !m_deliverTimer->isActive())
            m_deliverTimer->start(0);
        if (m_depth == 0)
            return false;
        if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()) {
            auto *window = static_cast<QWidget *>(watched);
            if (type == QEvent::Show && window->isModal() && !d->timerDelivery.isEmpty() && d->timerDelivery.last())
                reportReentry(QStringLiteral("a timer opened a box inside a page action: ") + window->metaObject()->className());
            QTimer::singleShot(0, this, [this] { showBusySign(); });
        }
        // Test builds mark what a timer does inside an action, to find what it starts.
        if (reentryCheck && type == QEvent::Timer && event != d->timerEvent)
            return runForeign(watched, event);
        return false;
    }

    // The event that started the innermost action, on its way up to the parents.
    if (!d->levels.isEmpty() && d->levels.last().origin.carries(watched, event))
        return false;
    if (event == d->replaying)
        return input == Input::Start ? runAction(watched, event) : false;

    auto *widget = qobject_cast<QWidget *>(watched);
    // A list that pops up (a filter's choices) takes Return as a shortcut's override and
    // closes with it; Qt hands the key press on to the widget that has the focus then (a
    // scan entry), which would take an empty scan. It belongs to the list. The press may
    // reach that widget through another window (the window-system filter gives a key for
    // the closed list to the window under it), offered as a shortcut again on its way, and
    // only after a box that the choice opened has been answered: the time stamp, kept on
    // every copy, tells it from the presses in between.
    if (widget && type == QEvent::ShortcutOverride) {
        if (widget->window()->windowType() == Qt::Popup) {
            d->popup = widget->window();
            d->popupKey = static_cast<QKeyEvent *>(event)->key();
            d->popupKeyTime = static_cast<QKeyEvent *>(event)->timestamp();
        }
    } else if (widget && type == QEvent::KeyPress && d->popupKey
               && d->popupKey == static_cast<QKeyEvent *>(event)->key()
               && d->popupKeyTime == static_cast<QKeyEvent *>(event)->timestamp()) {
        const QPointer<QWidget> popup = std::exchange(d->popup, nullptr);
        d->popupKey = 0;
        if (popup != widget->window() && !(popup && popup->isVisible()))
            return true;
    }
    // Each key typed, once, as it reaches a widget.
    d->codeWasOpen = d->codeOpen;
    if (widget && type == QEvent::KeyPress) {
        if (isCodeKey(event))
            d->codeOpen = true;
        else if (isReturnKey(event) || (isButtonPress(event) && qobject_cast<QAbstractButton *>(widget)))
            d->codeOpen = false;
    } else if (widget && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        d->codeOpen = false;
    }
    if (!widget) {
        // A shortcut goes to its QShortcut or QAction: an action when none runs. The
        // window-system objects pass other input on to a widget, which is judged then.
        if (type == QEvent::Shortcut && m_depth == 0)
            return runAction(watched, event);
        // Except a press: Qt hands the pressed widget the focus before the widget's event
        // is judged, so a dropped click on a button would still take the keys of the next
        // scan away from the entry. It is dropped where it enters the window.
        if (m_depth > 0 && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
                            || type == QEvent::Wheel)) {
            if (auto *window = qobject_cast<QWindow *>(watched)) {
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    if (top->windowHandle() == window)
                        return guards(top);
                }
            }
        }
        return false;
    }
    const bool entry = widget->testAttribute(Qt::WA_InputMethodEnabled);
    if (m_depth == 0) {
        // Keys typed while held ones wait for their turn queue behind them.
        if (!d->held.isEmpty() && entry && (type == QEvent::KeyPress || type == QEvent::InputMethod)) {
            hold(widget, event);
            return true;
        }
        // A box that a timer opened (the forced-offline notice, a question) takes a code
        // the same way as one an action opened; it reaches the entry once the box is gone.
        if (holdCodeInBox(widget->window(), entry, event)) {
            if (!d->held.isEmpty() && !m_deliverTimer->isActive())
                m_deliverTimer->start(0);
            return true;
        }
        return input == Input::Start ? runAction(watched, event) : false;
    }
    if (!guards(widget->window())) {
        // A progress box the action shows takes the focus but has no use for keys: a code
        // scanned meanwhile belongs to the entry of the page under it, and with no entry there
        // it is dropped, so its Return cannot press the box's 取消 (that takes a click).
        QWidget *box = widget->window();
        if (qobject_cast<QProgressDialog *>(box) && isKeyInput(type)) {
            if (type == QEvent::ShortcutOverride)
                event->accept();
            else if (QWidget *entryBelow = entryUnderBox(box))
                hold(entryBelow, event);
            return true;
        }
        if (holdCodeInBox(box, entry, event))
            return true;
        return input == Input::Start ? runAction(watched, event) : false;
    }

    // Only text entries hold their keys (a scan); a key for a button is dropped like a click.
    if (entry)
        hold(widget, event);
    if (type == QEvent::ShortcutOverride) {
        // Taken as the widget's own key, so no shortcut fires; the key press is held then.
        event->accept();
    }
    return true;
}
