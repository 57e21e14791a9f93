#pragma once
// The login library's entry points: the interactive and the silent platform login,
// the logout and the about box.

#include "velmor_login_export.h"

#include <QString>

class QWidget;

// Runs the login dialog modally. Passes out the user id and name of the last attempt
// (empty when none was made); true when a login succeeded.
VELMOR_LOGIN_EXPORT bool LoginAPI_ShowLogin(QString &userId, QString &userName);

// Logs in without a window: an empty password logs in by the platform's bound user id,
// otherwise by account and password. A failure asks the host to show an error.
VELMOR_LOGIN_EXPORT bool LoginAPI_ShowLogin(const QString &account, const QString &password, QString &userName);

// A new about dialog under `parent`, not shown; the caller shows and disposes of it.
VELMOR_LOGIN_EXPORT QWidget *LoginAPI_ShowAbout(QWidget *parent);

// Ends the platform login.
VELMOR_LOGIN_EXPORT void LoginAPI_Logout();
