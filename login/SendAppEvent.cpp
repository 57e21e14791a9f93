#include "SendAppEvent_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

namespace velmor::login {

QVariant sendAppEvent(int type, const QString &title, const QString &message)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return QVariant();
    QVariantList stack = app->property("EventParams").toList();
    stack.append(QVariant(QStringList{title, message}));
    app->setProperty("EventParams", stack);

    QEvent event(static_cast<QEvent::Type>(type));
    QCoreApplication::sendEvent(app, &event);

    stack = app->property("EventParams").toList();
    if (!stack.isEmpty())
        stack.removeLast();
    app->setProperty("EventParams", stack);
    const QVariant answer = app->property("ReturnParams");
    app->setProperty("ReturnParams", 0);
    return answer;
}

} // namespace velmor::login
