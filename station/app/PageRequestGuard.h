#pragma once
// The one guard of the station's pages while a request waits on the GUI thread (its reply
// is awaited in a local event loop, so every other event goes on meanwhile). The windows
// that were open when the wait began take no action: clicks, wheel turns and key releases
// are dropped, so a button pressed twice sends one request and a page's lists cannot change
// under the slot that waits. Key presses into a text entry (a scanner's code and its Return)
// are held and delivered in order once the reply is in, so a scan is never lost and never
// re-enters the page; other keys are dropped like clicks. About half a second into the wait the cursor shows that the station is busy.
// Windows opened during the wait (a message box) stay usable.

#include <QObject>

class QTimer;

class PageRequestGuard : public QObject
{
    Q_OBJECT
public:
    // Installs the guard as the observer of every request's wait; more calls change nothing.
    static void install();
    static PageRequestGuard *instance();

    // A wait starts or ends (they nest).
    void begin();
    void end();
    bool isWaiting() const { return m_depth > 0; }
    bool busySignShown() const { return m_busySign; }

    // How long a wait runs before the busy sign shows.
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
    void showBusySign();
    void deliverHeld();

    int m_depth = 0;
    bool m_busySign = false;
    bool m_delivering = false;
    QTimer *m_busyTimer = nullptr;
    QTimer *m_deliverTimer = nullptr;
    struct Private;
    Private *d;
};
