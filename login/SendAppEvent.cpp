#include "SendAppEvent_p.h"

#include "common/EventParams.h"

#include <QCoreApplication>
#include <QEvent>

namespace velmor::login {

QVariant sendAppEvent(int type, const QString &title, const QString &message)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return QVariant();
    // The station's form of the stack, so its filter reads [title, message] from the top.
    pushEventParams(QVariantList{title, message}, app);

    QEvent event(static_cast<QEvent::Type>(type));
    QCoreApplication::sendEvent(app, &event);

    popEventParams(app);
    const QVariant answer = app->property("ReturnParams");
    app->setProperty("ReturnParams", 0);
    return answer;
}

} // namespace velmor::login
