// The station on the display's screen, as an operator logs in: the login dialog, then each
// page of the main window. For each it prints "<window>: ok", or one line per fault: two
// visible sibling controls that overlap, a control cut by its parent or given less than the
// size its content needs, a window partly off the screen.

#include "PageRequestGuard.h"
#include "StationStartUp.h"

#include "AddConfigName.h"
#include "DlgCheckImportInfo.h"
#include "DlgReport.h"
#include "GlobalSettingDlg.h"
#include "HeartBeatStopDlg.h"
#include "InputLabelName.h"
#include "OrderOperateLogDlg.h"
#include "OrderSystemIOMsgDlg.h"
#include "SelectArea.h"
#include "StoreSettingDlg.h"
#include "VelmorMessageBox.h"
#include "VoiceSettingDlg.h"
#include "diyPkgCntSetDlg.h"
#include "common/ScreenFit.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitterHandle>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

bool startWindowManager(QProcess &openbox);
// Both entry points call this at the end even when wm is false, so it has to accept a process that
// was never started.
void stopWindowManager(QProcess &openbox);
void wheelThroughServer(const QPoint &global, int notches);

namespace {

// Searches the layout tree depth first. A widget or spacer item has no nested layout, so
// item->layout() is null there and the loop condition ends that branch. Layouts that belong to
// child widgets are not entered, so a hit means the widget is placed by this parent's own layout.
bool inLayout(const QLayout *layout, const QWidget *widget)
{
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget || inLayout(item->layout(), widget))
            return true;
    }
    return false;
}

// The least a layout gives the widget when it has room (Qt's own rule).
QSize neededSize(const QWidget *w)
{
    const QSizePolicy policy = w->sizePolicy();
    const QSize hint = w->sizeHint();
    const QSize minHint = w->minimumSizeHint();
    QSize s(0, 0);
    // A policy with the shrink flag lets the layout go down to the minimum hint; without it the
    // size hint is the floor. With a hint of 80 and a minimum hint of 60, a Preferred button needs
    // 60 and a Fixed one 80. An Ignored direction needs 0.
    if (policy.horizontalPolicy() != QSizePolicy::Ignored)
        s.setWidth(policy.horizontalPolicy() & QSizePolicy::ShrinkFlag ? minHint.width() : qMax(hint.width(), minHint.width()));
    if (policy.verticalPolicy() != QSizePolicy::Ignored)
        s.setHeight(policy.verticalPolicy() & QSizePolicy::ShrinkFlag ? minHint.height() : qMax(hint.height(), minHint.height()));
    s = s.boundedTo(w->maximumSize());
    // An explicit minimum replaces the value worked out above, in either direction, and is applied
    // after the maximum so that it wins over it. A floor of 60 with setMinimumWidth(40) becomes
    // 40.
    if (w->minimumWidth() > 0)
        s.setWidth(w->minimumWidth());
    if (w->minimumHeight() > 0)
        s.setHeight(w->minimumHeight());
    // A widget with no content or layout may give a hint of -1, which is raised to 0 so it counts
    // as needing nothing.
    return s.expandedTo(QSize(0, 0));
}

QString nameOf(const QWidget *w)
{
    QString text;
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    // All four texts go in through one arg() call, so a percent sign followed by a digit in a
    // button's text is not taken for a placeholder.
    return QStringLiteral("%1(%2%3%4)")
        .arg(QLatin1String(w->metaObject()->className()), w->objectName(),
             text.isEmpty() ? QString() : QStringLiteral(" "), text);
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Checks the direct children of one parent, then calls itself for each of them, so a fault is
// reported at the level where it occurs. Geometry is relative to the parent, which is why siblings
// can be compared directly.
void collectFaults(const QWidget *parent, QStringList &faults)
{
    // A table's insides (header, its check boxes, editors) are its own affair, and a scroll
    // area's viewport, bars and corner are placed by the area itself.
    if (qobject_cast<const QAbstractItemView *>(parent))
        return;
    const auto *area = qobject_cast<const QAbstractScrollArea *>(parent);
    QList<const QWidget *> shown;
    for (const QObject *child : parent->children()) {
        const auto *w = qobject_cast<const QWidget *>(child);
        // Child dialogs and popups are windows placed on the screen rather than inside this
        // parent. Hidden or empty controls take up no room.
        if (!w || w->isWindow() || !w->isVisible() || w->size().isEmpty())
            continue;
        // The viewport is the one child kept, so the recursion still reaches the page inside a
        // scroll area.
        if (area && w != area->viewport())
            continue;
        shown << w;
    }
    // True when parent is itself the viewport of a scroll area. That lifts the check for being
    // cut; the checks for size and overlap still apply to its children.
    const bool scrolled = parent->parentWidget() && qobject_cast<const QAbstractScrollArea *>(parent->parentWidget())
        && static_cast<const QAbstractScrollArea *>(parent->parentWidget())->viewport() == parent;
    for (int i = 0; i < shown.size(); ++i) {
        const QWidget *w = shown.at(i);
        // What a scroll area's viewport holds may be larger than the viewport: it scrolls.
        if (!scrolled && !parent->rect().contains(w->geometry()))
            faults << QStringLiteral("%1 at %2 is cut by %3 (%4)")
                          .arg(nameOf(w), rectText(w->geometry()), nameOf(parent), rectText(parent->rect()));
        const QSize needed = neededSize(w);
        // Controls placed by hand, or by a splitter, are in no layout of this parent, so their
        // hints are not held against them.
        if (inLayout(parent->layout(), w) && (w->width() < needed.width() || w->height() < needed.height()))
            faults << QStringLiteral("%1 is %2x%3, needs %4x%5")
                          .arg(nameOf(w))
                          .arg(w->width())
                          .arg(w->height())
                          .arg(needed.width())
                          .arg(needed.height());
        // Starting at i + 1 reports each pair once. Controls that merely touch do not intersect:
        // one at x 0 with width 10 ends at pixel 9, and its neighbour may start at 10.
        for (int j = i + 1; j < shown.size(); ++j) {
            if (w->geometry().intersects(shown.at(j)->geometry()))
                faults << QStringLiteral("%1 at %2 overlaps %3 at %4")
                              .arg(nameOf(w), rectText(w->geometry()), nameOf(shown.at(j)), rectText(shown.at(j)->geometry()));
        }
        collectFaults(w, faults);
    }
}

void entryFaults(QWidget *window, QStringList &faults);
void wheelFaults(QWidget *window, QStringList &faults);

// Gathers the faults of one window and prints them. With page set, the checks made for the main
// window run too: entries, wheel and title buttons. The wheel check comes first and leaves the
// page scrolled to its top, so the geometry checks and the picture see that position.
void report(const QString &what, QWidget *window, bool page = false)
{
    QStringList faults;
    if (page) {
        // The settings' own fields hold short values.
        if (what != QStringLiteral("设置"))
            entryFaults(window, faults);
        wheelFaults(window, faults);
    }
    // The available area leaves out panels and docks, and frameGeometry includes the border and
    // title bar drawn by the window manager, so a title bar pushed off the screen is a fault as
    // well.
    const QRect screen = window->screen()->availableGeometry();
    if (!screen.contains(window->frameGeometry()))
        faults << QStringLiteral("the window at %1 is off the screen %2").arg(rectText(window->frameGeometry()), rectText(screen));
    // The window's own buttons stay in view, whatever of the title bar scrolls.
    for (const char *name : {"btn_min", "btn_close"}) {
        auto *button = page ? window->findChild<QWidget *>(QLatin1String(name)) : nullptr;
        // isVisibleTo skips a button that is deliberately hidden; one that is merely scrolled out
        // still counts as visible and is checked below.
        if (!button || !button->isVisibleTo(window))
            continue;
        // The button's rectangle in window coordinates is cut down by each ancestor in turn. A
        // button 30 wide at x 190 inside an ancestor covering 0 to 199 keeps 10 of its width, so
        // its size no longer matches and it is out of view.
        QRect shown(button->mapTo(window, QPoint(0, 0)), button->size());
        for (QWidget *p = button->parentWidget(); p && p != window; p = p->parentWidget())
            shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        if (shown.size() != button->size() || !screen.contains(QRect(window->mapToGlobal(shown.topLeft()), shown.size())))
            faults << QStringLiteral("%1 is out of view").arg(QLatin1String(name));
    }
    collectFaults(window, faults);
    // For a look at the run: what the screen shows, one picture a window.
    const QString shots = qEnvironmentVariable("VELMOR_SCREEN_FIT_SHOTS");
    if (!shots.isEmpty())
        window->screen()->grabWindow(0).save(shots + QLatin1Char('/') + what + QStringLiteral(".png"));
    if (faults.isEmpty())
        std::printf("%s: ok\n", qPrintable(what));
    for (const QString &fault : faults)
        std::printf("%s: %s\n", qPrintable(what), qPrintable(fault));
    // Output to a pipe is buffered, so flushing keeps the lines already printed if the run is
    // ended later.
    std::fflush(stdout);
}

// A scan or search entry narrower than this many characters of its font cuts a code.
constexpr int CodeCharacters = 16;

// Every scan or search entry of the window shows a whole code.
void entryFaults(QWidget *window, QStringList &faults)
{
    auto *area = window->findChild<QAbstractScrollArea *>(QStringLiteral("scrollArea_pages"));
    if (!area)
        return;
    // The search goes through all levels below the scroll area, so entries that are not showing at
    // the moment are found too and have to be dropped by isVisible. Password fields are dropped by
    // their echo mode.
    for (QLineEdit *entry : area->findChildren<QLineEdit *>()) {
        if (!entry->isVisible() || entry->isReadOnly() || entry->echoMode() != QLineEdit::Normal)
            continue;
        // Table editors and a spin box's text are not entries of their own.
        if (entry->parentWidget() && !entry->parentWidget()->inherits("QAbstractSpinBox")
            && !entry->parentWidget()->inherits("QComboBox") && !entry->parentWidget()->inherits("QAbstractItemView")
            && !entry->parentWidget()->parentWidget()->inherits("QAbstractItemView")) {
            // The digit 0 stands for an average code character. If it is 8 pixels wide in the
            // entry's font, the entry must be at least 8 * 16 = 128 wide.
            const int needed = entry->fontMetrics().horizontalAdvance(QLatin1Char('0')) * CodeCharacters;
            if (entry->width() < needed)
                faults << QStringLiteral("%1 is %2 wide, a code needs %3").arg(nameOf(entry)).arg(entry->width()).arg(needed);
        }
    }
}

// A place in the page's scroll area where no control of its own takes the wheel.
QPoint plainPlace(QAbstractScrollArea *area)
{
    QWidget *viewport = area->viewport();
    // Tries points on an 8 pixel grid, row by row, from a quarter of the way down the viewport.
    for (int y = viewport->height() / 4; y < viewport->height(); y += 8) {
        for (int x = 8; x < viewport->width(); x += 8) {
            const QPoint global = viewport->mapToGlobal(QPoint(x, y));
            QWidget *w = QApplication::widgetAt(global);
            // widgetAt gives the topmost widget of this application at the point, or null.
            // Anything lying over the page from outside the viewport rules the point out.
            bool plain = w != nullptr && viewport->isAncestorOf(w);
            // Climbs from the widget to the viewport, because a plain label may sit inside a list,
            // slider or combo box that would take the wheel before the page does.
            for (; plain && w != viewport; w = w->parentWidget()) {
                if (qobject_cast<QAbstractScrollArea *>(w) || w->inherits("QAbstractSlider")
                    || w->inherits("QAbstractSpinBox") || w->inherits("QComboBox") || w->inherits("QTabBar"))
                    plain = false;
            }
            if (plain)
                return global;
        }
    }
    // A null point tells the caller that no place was found.
    return {};
}

// The wheel turned over the page, where no control of its own takes it, scrolls the page.
void wheelFaults(QWidget *window, QStringList &faults)
{
    auto *area = window->findChild<QAbstractScrollArea *>(QStringLiteral("scrollArea_pages"));
    // A maximum of 0 means the whole page fits, so there is nothing to scroll.
    if (!area || area->verticalScrollBar()->maximum() == 0)
        return;
    QScrollBar *bar = area->verticalScrollBar();
    // Starting from 0 makes any other value proof that the wheel arrived. It has to come before
    // plainPlace, which looks at what lies under each point at the current scroll position.
    bar->setValue(0);
    const QPoint place = plainPlace(area);
    if (place.isNull()) {
        faults << QStringLiteral("no place on the page for the wheel");
        return;
    }
    wheelThroughServer(place, 3);
    QElapsedTimer clock;
    clock.start();
    // The wheel event reaches the application through its event loop, so short loops of 10 ms run
    // until the bar moves or 10 seconds have passed. A plain sleep would keep the event from being
    // delivered.
    while (bar->value() == 0 && clock.elapsed() < 10000) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (bar->value() == 0)
        faults << QStringLiteral("the wheel at %1,%2 over %3 does not scroll the page")
                      .arg(place.x())
                      .arg(place.y())
                      .arg(nameOf(QApplication::widgetAt(place)));
    // Back to the top for the checks and the picture that follow in report.
    bar->setValue(0);
}

// The name is printed and also names the picture file. The slot is the bare method name, without
// parentheses, as QMetaObject::invokeMethod expects it.
struct Page {
    const char *name;
    const char *slot;
};

// The order here is the order of the visit: step 1 opens the first entry. report compares the name
// of the settings page with its own literal, so renaming it here alone would switch the entry
// check on for that page.
const Page pages[] = {
    {"订单管理", "on_btn_orderManager_clicked"}, {"包装扫描", "on_btn_pkgScaned_clicked"},
    {"入库扫描", "on_btn_inStorageScaned_clicked"}, {"出库扫描", "on_btn_outStorageScaned_clicked"},
    {"设置", "on_btn_sysSetting_clicked"},
};

} // namespace

// The station's dialogs, each shown on its own as the station shows it.
int dialogFit(bool wm)
{
    QProcess openbox;
    if (wm && !startWindowManager(openbox))
        return 2;
    velmor::ScreenFit::install();
    // These are functions rather than ready dialogs, so each dialog is built when its turn comes,
    // after the one before it has closed.
    const std::vector<std::pair<const char *, std::function<QDialog *()>>> dialogs{
        {"SelectArea", [] { return new SelectArea(nullptr, QString()); }},
        {"GlobalSettingDlg", [] { return new GlobalSettingDlg(nullptr); }},
        {"StoreSettingDlg", [] { return new StoreSettingDlg(nullptr); }},
        {"VoiceSettingDlg", [] { return new VoiceSettingDlg(nullptr); }},
        {"DlgReport", [] { return new DlgReport(nullptr); }},
        {"InputLabelName", [] { return new InputLabelName(nullptr); }},
        {"AddConfigName", [] { return new AddConfigName(nullptr, QString()); }},
        {"DlgCheckImportInfo", [] { return new DlgCheckImportInfo(QList<QStringList>{QStringList{"a", "b"}}, QStringList{"a", "b"}, QStringList{"a"}, nullptr); }},
        {"OrderOperateLogDlg", [] { return new OrderOperateLogDlg(QMap<QString, QString>(), 0, nullptr); }},
        {"OrderSystemIOMsgDlg", [] { return new OrderSystemIOMsgDlg(nullptr, QString(), QString()); }},
        {"diyPkgCntSetDlg", [] { return new diyPkgCntSetDlg(nullptr, QMap<QString, int>()); }},
        {"HeartBeatStopDlg", [] { return new HeartBeatStopDlg(nullptr, QStringLiteral("原因")); }},
        {"VelmorMessageBox", [] { return new VelmorMessageBox(QStringLiteral("提示"), QStringLiteral("文字"), nullptr); }},
    };
    for (const auto &entry : dialogs) {
        QDialog *dialog = entry.second();
        // The dialog is deleted once it closes, so the pointer must not be used after exec
        // returns.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Set up before exec, which blocks; the timer then fires inside the dialog's own event
        // loop. Closing the dialog makes exec return and lets the next one start. With the dialog
        // as context, the call is dropped if the dialog is gone first.
        QTimer::singleShot(800, dialog, [dialog, name = entry.first] {
            report(QString::fromLatin1(name), dialog);
            dialog->close();
        });
        dialog->exec();
    }
    std::printf("done\n");
    std::fflush(stdout);
    stopWindowManager(openbox);
    return 0;
}

// Runs the real station and steers it from a timer. Step 0 is the login dialog, steps 1 to 5 are
// the pages, and step 6 ends the run. Returns 2 when the window manager does not start, otherwise
// the status of runStation.
int screenFit(bool wm)
{
    QProcess openbox;
    if (wm && !startWindowManager(openbox))
        return 2;
    QTimer driver;
    driver.setInterval(50);
    QElapsedTimer clock;
    clock.start();
    // Measures how long the current window has been ready. Invalid means the wait has not begun;
    // each step invalidates it so the next window gets a full wait of its own.
    QElapsedTimer settled;
    int step = 0;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // The limit of two minutes covers the whole run, not a single step.
        if (clock.elapsed() > 120000) {
            std::printf("timed out at step %d\n", step);
            std::fflush(stdout);
            driver.stop();
            QCoreApplication::exit(3);
            return;
        }
        QWidget *login = nullptr;
        QMainWindow *window = nullptr;
        // Looked up afresh on each tick, because the login dialog goes away and the main window
        // appears while the timer runs.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->inherits("CustomDialog") && w->isVisible())
                login = w;
            if (auto *m = qobject_cast<QMainWindow *>(w); m && m->isVisible())
                window = m;
        }
        // A window is looked at once the window system has placed it and nothing is running.
        auto ready = [&](QWidget *w) {
            // The login dialog may itself be the active modal widget, so only a different modal
            // one holds the check back.
            QWidget *modal = QApplication::activeModalWidget();
            if (!w || PageRequestGuard::instance()->isWaiting() || (modal && modal != w))
                return false;
            if (!settled.isValid())
                settled.start();
            return settled.elapsed() > 800;
        };
        if (step == 0) {
            if (!ready(login))
                return;
            report(QStringLiteral("登录"), login);
            auto *account = login->findChild<QLineEdit *>(QStringLiteral("lineEdit_Account"));
            auto *password = login->findChild<QLineEdit *>(QStringLiteral("lineEdit_Password"));
            account->setText(QStringLiteral("demo"));
            password->setText(QStringLiteral("demo"));
            // The step moves on before the click is queued; otherwise a later tick could find the
            // dialog still open, report it again and log in twice.
            step = 1;
            settled.invalidate();
            // From the event loop: the log-in waits in a loop of its own.
            QTimer::singleShot(0, login->findChild<QPushButton *>(QStringLiteral("Button_login")), &QPushButton::click);
            return;
        }
        const int page = step - 1;
        if (page < int(std::size(pages))) {
            // The pages wait until the main window is up and the login dialog is no longer
            // visible.
            if (!window || login)
                return;
            // The property on the window records which page was last opened. isValid is needed for
            // page 0, since a property not yet set also reads as 0. A new main window lacks the
            // property, so the page is opened again on it.
            if (!window->property("screenFitPage").isValid() || window->property("screenFitPage").toInt() != page) {
                if (PageRequestGuard::instance()->isWaiting() || QApplication::activeModalWidget())
                    return;
                // Recorded before the slot is called, so that a slot running an event loop of its
                // own does not lead to a second call for the same page.
                window->setProperty("screenFitPage", page);
                settled.invalidate();
                QMetaObject::invokeMethod(window, pages[page].slot);
                // Looking at the page is left to later ticks, once its requests have finished and
                // it has been ready for 800 ms.
                return;
            }
            if (!ready(window))
                return;
            report(QString::fromUtf8(pages[page].name), window, true);
            settled.invalidate();
            ++step;
            return;
        }
        driver.stop();
        std::printf("done\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    // Started before runStation, which blocks; the ticks come from the event loop that runs inside
    // it. The handler uses locals of this function by reference, and they stay alive until that
    // call returns.
    driver.start();
    // Arguments in the form main receives them: a writable array for the program name and a
    // closing null that the count of 1 leaves out.
    char program[] = "station";
    char *arguments[] = {program, nullptr};
    const int status = station::runStation(1, arguments);
    stopWindowManager(openbox);
    return status;
}
