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
    if (QWidget *active = QApplication::activeWindow())
        return active;
    const QWidgetList all = QApplication::allWidgets();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (qobject_cast<QMainWindow *>(*it))
            return *it;
    }
    return nullptr;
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
