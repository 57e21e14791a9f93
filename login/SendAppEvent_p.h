#pragma once

#include <QString>
#include <QVariant>

namespace velmor::login {

// The host-event bridge: pushes [title, message] onto the application object's
// "EventParams" stack, sends it an event of `type` synchronously, pops the stack and
// returns (then resets to 0) its "ReturnParams".
QVariant sendAppEvent(int type, const QString &title, const QString &message);

} // namespace velmor::login
