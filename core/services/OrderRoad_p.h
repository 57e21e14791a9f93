#pragma once
// The order platform client's process-wide state and its request road.

#include "ServiceReply_p.h"

#include <QJsonObject>
#include <QString>

namespace dbg::orderplatform {

// Empty while not logged in; sent as "Hexaloom-Token".
extern QString loginToken;
// The start of every request address; empty until a login sets it.
extern QString baseAddress;
// Cleared by every login and request, set by their failures.
extern QString requestError;

// Posts `body` to baseAddress + `path` with the login token: true with the reply object
// when it says "success"; otherwise requestError holds the reason (not logged in, the
// transport, or the reply's text under `errorKey`). `url` receives the full address.
bool post(const QString &path, const QJsonObject &body, const QString &errorKey, QJsonObject &reply,
          QString *url = nullptr);

} // namespace dbg::orderplatform
