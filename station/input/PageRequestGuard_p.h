#pragma once
// Test builds only: the guard's re-entry check.

#include <QString>

#include <functional>

namespace pageguard {

// Called with a description whenever a timer's event, inside a running action or wait,
// starts a request or opens a modal window: what the guard exists to keep out. Every
// station test turns it on; null turns it off. Returns the check it replaces.
std::function<void(const QString &what)> setReentryCheck(std::function<void(const QString &what)> onReentry);

} // namespace pageguard
