/*
 * Lets the user drag registered windows by a band at their top and toggle maximised with a double
 * click there. A press in the band marks the window and stores the grip point, moves then shift
 * the window, and a release ends the drag. This state sits in dynamic properties of each window,
 * so the one shared filter can serve many windows.
 */
#include "WindowDragManager.h"

#include "TransientParent_p.h"

#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace {

bool inTitleBand(const QWidget *window, const QPoint &pos)
{
    // An unset property reads as 0, so the band is 40 px; a value of 60 gives 60, a value of 20
    // still 40.
    const int band = std::max(window->property("titleHeight").toInt(), 40);
    return pos.x() > 0 && pos.x() < window->width() && pos.y() > 0 && pos.y() < band;
}

} // namespace

WindowDragManager::WindowDragManager() = default;

WindowDragManager::~WindowDragManager() = default;

WindowDragManager *WindowDragManager::getInstance()
{
    // Created at the first call and owned by the process: callers must not delete it.
    static WindowDragManager instance;
    return &instance;
}

void WindowDragManager::Register(QWidget *window)
{
    if (window)
        window->installEventFilter(this);
}

bool WindowDragManager::eventFilter(QObject *watched, QEvent *event)
{
    auto *window = qobject_cast<QWidget *>(watched);
    if (!window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (inTitleBand(window, mouse->pos())) {
            window->setProperty("isMousePressed", true);
            window->setProperty("mousePosition", mouse->pos());
            window->setCursor(Qt::PointingHandCursor);
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        window->setProperty("isMousePressed", false);
        window->setCursor(Qt::ArrowCursor);
        break;
    case QEvent::MouseMove:
        if (window->property("isMousePressed").toBool()) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (window->isMaximized())
                window->showNormal();
            // Keeps the grip point under the pointer: pressed at (30, 10), a pointer at (530, 310)
            // on screen puts the corner at (500, 300).
            velmor::gui::dragWindowTo(window, mouse->globalPos() - window->property("mousePosition").toPoint());
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (inTitleBand(window, static_cast<QMouseEvent *>(event)->pos())) {
            if (window->isMaximized())
                window->showNormal();
            else
                window->showMaximized();
        }
        break;
    default:
        break;
    }
    // Nothing is consumed, so the window still handles each of these events itself.
    return false;
}
