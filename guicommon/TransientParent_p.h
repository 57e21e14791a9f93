#pragma once
// Helpers the widgets of this library share and nobody outside needs.

class QPoint;
class QWidget;

namespace velmor::gui {

// Where transient feedback (progress dialog, success tip) goes: the active window or, when
// it is hidden, the first shown window it stood on; else the shown modal box; else the last
// main window among the application's widgets (a shown one first), else none.
QWidget *transientParent();

// Moves a frameless window by its top-left corner. Under Wayland a client cannot place
// its own window, so the compositor takes over the drag instead.
void dragWindowTo(QWidget *window, const QPoint &topLeft);

} // namespace velmor::gui
