#include "TransientParent_p.h"
#include "GuiCommonLog_p.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPoint>
#include <QWidget>
#include <QWindow>

Q_LOGGING_CATEGORY(lcGuiCommon, "velmor.gui.common")

namespace velmor::gui {

QWidget *transientParent()
{
    // A box that has just closed stays the active window until the window system's focus
    // change arrives: a window put on it would block nothing on screen and take the keyboard
    // with it when it closes. The window the box stood on takes its place.
    for (QWidget *w = QApplication::activeWindow(); w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (w->isVisible())
            return w;
    }
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible())
        return modal;
    QWidget *hiddenMain = nullptr;
    const QWidgetList all = QApplication::allWidgets();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (!qobject_cast<QMainWindow *>(*it))
            continue;
        if ((*it)->isVisible())
            return *it;
        if (!hiddenMain)
            hiddenMain = *it;
    }
    // No window has the keyboard (between a box's close and the window system's answer):
    // a parentless window-modal box would block nothing.
    if (!hiddenMain) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = top->windowType();
            if (top->isVisible() && (type == Qt::Window || type == Qt::Dialog))
                return top;
        }
    }
    return hiddenMain;
}

void dragWindowTo(QWidget *window, const QPoint &topLeft)
{
    if (!window)
        return;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        if (QWindow *handle = window->windowHandle())
            handle->startSystemMove();
        return;
    }
    window->move(topLeft);
}

} // namespace velmor::gui
