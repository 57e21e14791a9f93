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

// Steps 1 to 8 of a JSON request: true with the reply object when it says "success";
// otherwise requestError holds the reason. `url` receives the full address.
bool post(const QString &path, const QJsonObject &body, const QString &errorKey, QJsonObject &reply,
          QString *url = nullptr);

} // namespace dbg::orderplatform
