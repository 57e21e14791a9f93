#pragma once
// Mouse moves for widget tests. QTest's own mouseMove moves the cursor and carries no
// buttons, so a drag handler would never see it; this sends the move to the widget itself.
// Header-only: only suites that link Qt Widgets include it.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace velmor::test {

inline void moveMouse(QWidget *widget, const QPoint &pos, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace velmor::test
