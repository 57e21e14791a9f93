#include "PageRequestGuard.h"

#include "HttpUtil.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

struct PageRequestGuard::Private
{
    // The windows that were open when the outermost wait began.
    QList<QPointer<QWidget>> guarded;
    // Key presses and input-method text, in arrival order, with their receivers.
    QList<QPair<QPointer<QObject>, std::shared_ptr<QEvent>>> held;
};

PageRequestGuard::PageRequestGuard()
    : m_busyTimer(new QTimer(this))
    , m_deliverTimer(new QTimer(this))
    , d(new Private)
{
    m_deliverTimer->setSingleShot(true);
    connect(m_deliverTimer, &QTimer::timeout, this, &PageRequestGuard::deliverHeld);
    m_busyTimer->setSingleShot(true);
    m_busyTimer->setInterval(BusySignDelayMs);
    connect(m_busyTimer, &QTimer::timeout, this, &PageRequestGuard::showBusySign);
}

PageRequestGuard::~PageRequestGuard()
{
    delete d;
}

PageRequestGuard *PageRequestGuard::instance()
{
    // Owned by the application object, so it goes before QApplication does.
    static QPointer<PageRequestGuard> guard;
    if (!guard) {
        guard = new PageRequestGuard;
        guard->setParent(QCoreApplication::instance());
    }
    return guard;
}

void PageRequestGuard::install()
{
    PageRequestGuard *guard = instance();
    dbg::HttpUtil::setGuiWaitObserver([guard = QPointer<PageRequestGuard>(guard)](bool waiting) {
        if (!guard)
            return;
        if (waiting)
            guard->begin();
        else
            guard->end();
    });
}

void PageRequestGuard::begin()
{
    if (m_depth++ > 0)
        return;
    d->guarded.clear();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            d->guarded.append(w);
    }
    qApp->installEventFilter(this);
    m_busyTimer->start();
}

void PageRequestGuard::end()
{
    if (m_depth == 0 || --m_depth > 0)
        return;
    qApp->removeEventFilter(this);
    m_busyTimer->stop();
    if (m_busySign) {
        QApplication::restoreOverrideCursor();
        m_busySign = false;
    }
    d->guarded.clear();
    if (!d->held.isEmpty())
        m_deliverTimer->start(0);
}

void PageRequestGuard::showBusySign()
{
    if (m_depth == 0 || m_busySign)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_busySign = true;
}

void PageRequestGuard::deliverHeld()
{
    // From the event loop, not from end(): the slot that waited finishes first, then the held
    // keys arrive as if typed after the reply. Not while a box of that slot is open, not while
    // another wait is out, and one at a time, so a held Return that starts a request of its
    // own keeps the keys behind it behind it.
    if (m_delivering)
        return;
    m_delivering = true;
    while (!d->held.isEmpty() && m_depth == 0) {
        QWidget *modal = QApplication::activeModalWidget();
        const auto next = d->held.first();
        auto *target = qobject_cast<QWidget *>(next.first.data());
        if (target && modal && target->window() != modal) {
            m_deliverTimer->start(50);
            break;
        }
        d->held.removeFirst();
        if (target)
            QCoreApplication::sendEvent(target, next.second.get());
    }
    m_delivering = false;
}

bool PageRequestGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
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
        break;
    default:
        return false;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false; // the window-system objects pass it on to a widget, which is judged then
    QWidget *window = widget->window();
    bool guarded = false;
    for (const QPointer<QWidget> &w : qAsConst(d->guarded))
        guarded = guarded || w == window;
    if (!guarded)
        return false;

    // Only text entries hold their keys (a scan); a key for a button is dropped like a click.
    const bool entry = widget->testAttribute(Qt::WA_InputMethodEnabled);
    if (event->type() == QEvent::KeyPress && entry) {
        const auto *k = static_cast<QKeyEvent *>(event);
        d->held.append({widget, std::make_shared<QKeyEvent>(k->type(), k->key(), k->modifiers(), k->nativeScanCode(),
                                                            k->nativeVirtualKey(), k->nativeModifiers(), k->text(),
                                                            k->isAutoRepeat(), ushort(k->count()))});
    } else if (event->type() == QEvent::InputMethod && entry) {
        d->held.append({widget, std::make_shared<QInputMethodEvent>(*static_cast<QInputMethodEvent *>(event))});
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Taken as the widget's own key, so no shortcut fires; the key press is held then.
        event->accept();
    }
    return true;
}
