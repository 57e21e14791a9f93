/*
 * Entry points for a host program to log in, log out and obtain the about box. One login runs the
 * modal dialog, the other asks the service directly and reports a refusal as a host event.
 */
#include "LoginAPI.h"

#include "AboutClass.h"
#include "CustomDialog.h"
#include "LoginLog_p.h"
#include "SendAppEvent_p.h"

#include "BraskoServicesManeger.h"

namespace {
constexpr int HostErrorEvent = 1007;
}

bool LoginAPI_ShowLogin(QString &userId, QString &userName)
{
    CustomDialog dialog(nullptr);
    dialog.exec();
    // Both outputs are overwritten even when the user cancels; only the return value tells
    // success.
    const dbg::CustomerInfo info = dialog.customerInfo();
    userId = info.userID;
    userName = info.userName;
    return dialog.isLogined();
}

bool LoginAPI_ShowLogin(const QString &account, const QString &password, QString &userName)
{
    // The platform service decides which accounts these two logins accept.
    const dbg::CustomerInfo info = password.isEmpty() ? dbg::BraskoServicesManeger::Login(account)
                                                      : dbg::BraskoServicesManeger::Login(account, password);
    if (!info.userID.isEmpty()) {
        userName = info.userName;
        return true;
    }
    qCWarning(lcLogin).noquote() << QStringLiteral("登录失败，原因：") + info.message;
    velmor::login::sendAppEvent(HostErrorEvent, QObject::tr("错误"), QObject::tr("鉴权失败，请联系管理员处理！"));
    return false;
}

// Returns the box without showing it; a parent deletes it, otherwise the caller must.
QWidget *LoginAPI_ShowAbout(QWidget *parent)
{
    return new AboutClass(parent);
}

void LoginAPI_Logout()
{
    dbg::BraskoServicesManeger::Logout();
}
