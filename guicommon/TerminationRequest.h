#pragma once
// The process asked to end (SIGTERM, SIGINT, SIGHUP), told on the GUI thread from the event loop,
// so that a program ends as it would on its own quit, not in the middle of its work.

#include "velmor_gui_common_export.h"

#include <functional>

namespace velmor::gui {

// Installs the signal handlers and calls `handler` from the event loop at each request;
// false when it could not be installed (the signals keep their default action). Once per
// process: later calls change nothing.
VELMOR_GUI_COMMON_EXPORT bool onTerminationRequest(std::function<void()> handler);

} // namespace velmor::gui
