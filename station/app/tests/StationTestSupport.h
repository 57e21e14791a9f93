#pragma once
// What the station's widget tests share: children by name, table columns and toasts,
// mouse events with chosen global positions, and driving modal message boxes from inside
// their own event loop.

#include "ToastTipWidget.h"
#include "VelmorMessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStringList>
#include <QTableView>
#include <QTimer>

#include <functional>

namespace stationtest {

// Children by name, table columns and toasts, in their own namespace so that suites with
// helpers of these names of their own keep them.
namespace widgets {

template <typename T>
T *child(QWidget *w, const char *name)
{
    T *found = w->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// The progress box on screen, with its 取消 when it has one (null when none shows).
inline QProgressDialog *shownProgress(QPushButton **cancel = nullptr)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QProgressDialog *>(w);
        if (!dialog || !dialog->isVisible())
            continue;
        if (cancel) {
            QPushButton *button = dialog->findChild<QPushButton *>();
            *cancel = button && button->isVisible() ? button : nullptr;
        }
        return dialog;
    }
    return nullptr;
}

inline QStandardItemModel *model(QWidget *page, const char *view)
{
    return qobject_cast<QStandardItemModel *>(child<QTableView>(page, view)->model());
}

// The texts of one column of a page's table, top to bottom.
inline QStringList column(QWidget *page, const char *view, int c)
{
    QStringList texts;
    QStandardItemModel *m = model(page, view);
    for (int row = 0; m && row < m->rowCount(); ++row)
        texts << m->index(row, c).data().toString();
    return texts;
}

// Texts of the toasts now alive over `parent` (a toast lives about two seconds).
inline QStringList toastTexts(QWidget *parent)
{
    QStringList texts;
    for (ToastTipWidget *tip : parent->findChildren<ToastTipWidget *>())
        texts << tip->findChild<QLabel *>(QStringLiteral("label"))->text();
    return texts;
}

inline void dropToasts(QWidget *parent)
{
    qDeleteAll(parent->findChildren<ToastTipWidget *>());
}

} // namespace widgets

// A mouse event at a global position, sent straight to `target` (offscreen has no real pointer).
inline void sendMouseAt(QWidget *target, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
                        Qt::MouseButtons buttons)
{
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A double-click as a mouse delivers it: press, release, double-click, release, within the
// double-click time.
inline void doubleClickAt(QWidget *target, const QPoint &pos)
{
    static ulong clock = 1000000;
    clock += 10 * ulong(QApplication::doubleClickInterval());
    const QPoint global = target->mapToGlobal(pos);
    const QEvent::Type types[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease};
    for (const QEvent::Type type : types) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, global, Qt::LeftButton, held, Qt::NoModifier);
        event.setTimestamp(clock += 50);
        QApplication::sendEvent(target, &event);
        QApplication::processEvents();
    }
}

struct SeenBox
{
    QString windowTitle;
    QString title;
    QString text;
    bool cancelVisible = false;
    QWidget *parent = nullptr;
    bool progressUnder = false; // a progress dialog still shown while the box is up
};

inline SeenBox describe(VelmorMessageBox *box)
{
    SeenBox seen;
    seen.windowTitle = box->windowTitle();
    seen.title = box->findChild<QLabel *>(QStringLiteral("lbl_Title"))->text();
    seen.text = box->findChild<QLabel *>(QStringLiteral("lbl_Msg"))->text();
    seen.cancelVisible = box->findChild<QPushButton *>(QStringLiteral("btn_Cancel"))->isVisible();
    seen.parent = box->parentWidget();
    seen.progressUnder = widgets::shownProgress() != nullptr;
    return seen;
}

// Waits (from the event loop) for a visible modal widget of class T other than `except` to
// show, then runs `act` on it. Returns the watching timer, which deletes itself once it acted.
template <typename T>
QTimer *whenModalShows(std::function<void(T *)> act, QWidget *except = nullptr)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, except] {
        auto *found = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!found || found == except || !found->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(found);
    });
    timer->start();
    return timer;
}

// The same for the station's message box.
inline QTimer *whenBoxShows(std::function<void(VelmorMessageBox *)> act, VelmorMessageBox *except = nullptr)
{
    return whenModalShows<VelmorMessageBox>(std::move(act), except);
}

inline void clickButton(VelmorMessageBox *box, const char *name)
{
    box->findChild<QPushButton *>(QLatin1String(name))->click();
}

// Answers every message box that shows while it lives (OK, or as `accept` says) and keeps
// what it showed.
class BoxCollector
{
public:
    BoxCollector()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<VelmorMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            seen.append(describe(box));
            const bool ok = !accept || !seen.last().cancelVisible || accept(seen.last());
            box->findChild<QPushButton *>(ok ? QStringLiteral("btn_OK") : QStringLiteral("btn_Cancel"))->click();
        });
        m_timer.start();
    }
    QStringList texts() const
    {
        QStringList out;
        for (const SeenBox &b : seen)
            out << b.title + QLatin1Char('|') + b.text;
        return out;
    }
    QList<SeenBox> seen;
    // Answers a question with OK when it returns true, else with Cancel; unset: always OK.
    std::function<bool(const SeenBox &)> accept;

private:
    QTimer m_timer;
};

} // namespace stationtest
