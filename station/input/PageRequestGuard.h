#pragma once
// The station's input routing: this guard, the window-system key filter (WindowSystemKeys)
// and the scan entry's focus rule (ScanEntryFocus).
//
// Why the station needs it: its requests are synchronous. A page action (a scan's Return, a
// button's slot, a dialog's answer) waits for each reply in a local event loop on the GUI
// thread, so every other event is delivered in the middle of the action: a second click, the
// next code of a scanner typing at 10 ms a key, a timer's box. Left alone, they would enter
// the page while its slot still runs, and a scanner's keys would be lost or cut. The three
// layers keep input out of a page until its action has ended, and every code whole and in
// order:
// - WindowSystemKeys (xcb, before Qt sees an event) decides where the server's keys go at
//   all: keys for a window a box blocks, for a box that has just closed, or read while a
//   Return may still open a box are taken and delivered from one list in the order read;
//   between a dialog's close and the next window's map (the login, then the main window) a
//   window of ours holds the keyboard. A close asked of a blocked window waits likewise.
// - PageRequestGuard (every Qt input event) decides when input may enter a page: one action
//   at a time; clicks on the windows open when it began are dropped, keys into an entry held
//   and replayed once it has returned; a code typed into a box is held for the entry under
//   it; keys held for an entry that has gone go to the entry that takes the focus next.
// - ScanEntryFocus (one per page) decides which widget of an idle page gets the keys: the
//   scan entry, whatever a click or a closed dialog focused, and Tab ends a code as Return.
//
// The one guard of the station's pages. A page action (a click, a key, a scan's Return, a
// shortcut: whatever one input event sets off) runs from its start until its slot has
// returned, with every request, message box and progress step inside it; requests wait in
// a local event loop on the GUI thread, so every other event goes on meanwhile. While it
// runs, the windows that were open when it began take no other action: clicks, wheel turns
// and key releases are dropped, so a button pressed twice acts once and a page's lists
// cannot change under the slot. Key presses into a text entry (a scanner's code and its
// Return) are held and replayed in order once the action has returned, so a scan is never
// lost and never enters the page inside another action; other keys are dropped like
// clicks. About half a second into an action the cursor shows that the station is busy.
// Windows that the action opens (its message boxes, its dialogs) stay usable, and an input
// event in one of them is an action of its own inside the first.
// A request that waits outside any action (at start-up, from a timer) guards the pages the
// same way for as long as it waits.

#include <QObject>

#include <functional>

class QTimer;

class PageRequestGuard : public QObject
{
    Q_OBJECT
public:
    // Installs the guard over every input event and as the observer of every request's
    // wait; more calls change nothing.
    static void install();
    static PageRequestGuard *instance();

    // A wait starts or ends (they nest).
    void begin();
    void end();
    // An action or a wait runs: nothing timer-driven may start a request or open a box now.
    bool isWaiting() const { return m_depth > 0; }
    bool busySignShown() const { return m_busySign; }

    // Runs `run` once no action or wait runs and the keys held meanwhile have been replayed:
    // now if none runs, else from the event loop after the last one has returned. Dropped if
    // `context` goes first.
    void whenIdle(QObject *context, std::function<void()> run);

    // How long an action runs before the busy sign shows.
    static constexpr int BusySignDelayMs = 500;

    // The guard for a wait that is not a request (a page's own nested loop).
    class Scope
    {
    public:
        Scope() { PageRequestGuard::instance()->begin(); }
        ~Scope() { PageRequestGuard::instance()->end(); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PageRequestGuard();
    ~PageRequestGuard() override;
    void beginLevel(bool action);
    void showBusySign();
    void deliverHeld();
    QWidget *heldTarget(QObject *receiver) const;
    void runIdleCallbacks();
    bool runAction(QObject *watched, QEvent *event);
    bool runForeign(QObject *watched, QEvent *event);
    bool holdCodeInBox(QWidget *box, bool entry, QEvent *event);
    bool guards(QWidget *window) const;
    bool startsAction(QObject *watched, QEvent *event) const;
    void hold(QWidget *widget, QEvent *event);
    void reportReentry(const QString &what) const;

    int m_depth = 0;
    bool m_busySign = false;
    bool m_delivering = false;
    QTimer *m_busyTimer = nullptr;
    QTimer *m_deliverTimer = nullptr;
    QTimer *m_idleTimer = nullptr;
    struct Private;
    Private *d;
    friend struct PageRequestGuardTestAccess;
};
