#pragma once
// Keys that the X server gives to a window a modal box blocks. While a box is mapped (the
// first progress box of a run takes a while), the server still delivers the keys typed
// meanwhile to the window that had the keyboard, and Qt drops every key for a window that a
// modal one blocks before any event filter sees it. These keys are taken here, in the
// order they came, and given to the box as Qt would once the box has the keyboard: the
// page guard then holds a code typed into a box for the entry under it. Keys read behind a
// Return that Qt has not delivered yet are taken the same way, since the Return may open a
// box before Qt delivers them. They wait for that Return however long Qt takes (a busy
// handler may turn the loop without user input meanwhile): it is given up only once Qt
// must have judged it and it cannot have reached a window (its window gone, or blocked, or
// a shortcut took it). Between a dialog's close and the next window's map (the
// login, then the main window) a window of ours holds the keyboard, and the keys it takes
// wait here for the next window. The keys are those a scanner types (Latin-1, Return).
// When a box that has the keyboard closes, the server would give the keys typed next to no
// window of the station (none without a window manager; with one, until it has picked the
// next window): the window under the box takes the keyboard before the box is unmapped.
// A close that the window system asks of a window a box blocks (WM_DELETE_WINDOW) is
// dropped by Qt the same way; it is kept here and handed to the window once no page action
// runs and no box blocks it, so the window asks its question then.

#include <QAbstractNativeEventFilter>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

#include <memory>

class QKeyEvent;
class QWindow;

class WindowSystemKeys : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // On the xcb platform only; more calls change nothing.
    static void install();

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    WindowSystemKeys() = default;
    void deliverTaken();
    void keepKeyboard();
    void releaseKeyboard(QWindow *window);
    void deliverCloses();
    void settleReturns();
    void returnDelivered(ulong time);

    // Taken keys in arrival order, with the window the server gave them to.
    QList<QPair<QPointer<QWindow>, std::shared_ptr<QKeyEvent>>> m_taken;
    // A Return press passed on to Qt and not delivered yet.
    struct ReturnInQt
    {
        ulong time;
        // The windows Qt may give it to: the one the server gave it to, and Qt's focus.
        QPointer<QWindow> source;
        QPointer<QWindow> focus;
        bool sourceBlocked;
        bool focusBlocked;
        bool shortcutAsked;
        quint64 turn; // of the event loop when it was read
        QElapsedTimer since;
    };
    QList<ReturnInQt> m_returnsInQt;
    // Full turns of the event loop (each one hands Qt's queued window-system events out).
    quint64 m_turns = 0;
    QBasicTimer m_waitTimer;
    // Windows asked to close while a box blocked them.
    QList<QPointer<QWindow>> m_closes;
    bool m_closeWaitsForIdle = false;
};
