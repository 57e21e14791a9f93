#pragma once
// The window system's events (xcb) that Qt drops for a window a modal box blocks, read
// before Qt sees them: keys and the close that the window system asks (WM_DELETE_WINDOW).
// Each program decides what such an event means while its box is up.

#include "velmor_gui_common_export.h"

#include <QtGlobal>

#include <memory>

class QKeyEvent;
class QWindow;

namespace velmor::gui {

// Reads the atoms the close request is told by; called once where the filter is installed,
// so that the event handlers make no round trip to the server. Only on the xcb platform.
VELMOR_GUI_COMMON_EXPORT void readWindowSystemAtoms();

// The top-level window of this process with that native id, or null.
VELMOR_GUI_COMMON_EXPORT QWindow *windowWithId(quint32 id);

// The modal window that blocks `window`, as Qt judges it for the topmost one; null when none does.
VELMOR_GUI_COMMON_EXPORT QWindow *modalBlocker(QWindow *window);

// The window of ours that an xcb event (a native filter's "xcb_generic_event_t") asks to
// close with WM_DELETE_WINDOW; null for every other event.
VELMOR_GUI_COMMON_EXPORT QWindow *closeRequestedWindow(const void *xcbEvent);

// An xcb key press or release as Qt makes it, for the keys a scanner or an operator types
// (Latin-1 characters, Return, Enter, Tab, Backspace, Escape; Shift, Control and Alt).
VELMOR_GUI_COMMON_EXPORT std::unique_ptr<QKeyEvent> keyEventOf(const void *xcbKeyEvent, bool press);

// The server's keyboard mapping changed: the key symbols are read again.
VELMOR_GUI_COMMON_EXPORT void keyMapChanged();

// A loop turned without user input (QEventLoop::ExcludeUserInputEvents) holds the window
// system's input back unread, and a native filter sees it only once a later full turn of the
// loop reads it, which the held input alone does not start. This reads what is held now (a
// round trip to the server and at most 200 ms of the loop): native filters see all of it,
// Qt's windows none (it is dropped). For a window of ours that a modal box blocks, whose
// input Qt would drop all the same.
VELMOR_GUI_COMMON_EXPORT void readHeldInput(QWindow *window);

} // namespace velmor::gui
