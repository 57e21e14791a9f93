/*
 * Carries requests from the label module to the host and brings the answers back. The sendAppEvent
 * overloads only arrange their arguments into a list; sendAppEventList does the exchange, using
 * dynamic properties of the application object as the channel. Sending is synchronous, so the
 * answer is there when the call returns.
 */
#include "HostBridge.h"

#include "LabelingLog_p.h"
#include "common/EventParams.h"

#include <QCoreApplication>
#include <QEvent>

Q_LOGGING_CATEGORY(lcLabeling, "velmor.labeling")

namespace velmor::labeling {

namespace {
const char returnProperty[] = "ReturnParams";
}

QString getAppProperty(const QString &name, QObject *object)
{
    if (!object)
        object = QCoreApplication::instance();
    // Still null when no application object exists; the name then reads as empty.
    if (!object)
        return QString();
    const QVariant value = object->property(name.toUtf8().constData());
    if (value.userType() == QMetaType::QString)
        return value.toString();
    if (!value.isValid() || !value.canConvert<QString>())
        return QString();
    return value.toString();
}

void setReturnValue(bool value, QObject *object)
{
    if (!object)
        object = QCoreApplication::instance();
    if (object)
        object->setProperty(returnProperty, value);
}

QVariant sendAppEventList(int type, const QVariantList &params)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return QVariant();
    pushEventParams(params, app);
    // The event can live on the stack because sendEvent returns only after delivery and does not
    // delete it.
    QEvent event(static_cast<QEvent::Type>(type));
    QCoreApplication::sendEvent(app, &event);
    // The answer must be read before the reset. Resetting to 0 keeps this answer from being taken
    // for that of a later event that nobody answers.
    const QVariant answer = app->property(returnProperty);
    popEventParams(app);
    app->setProperty(returnProperty, 0);
    return answer;
}

QVariant sendAppEvent(int type, const QString &title, const QString &text)
{
    return sendAppEventList(type, QVariantList{title, text});
}

QVariant sendAppEvent(int type, void *object, const QJsonArray &items, const QString &help)
{
    return sendAppEventList(type, QVariantList{QVariant::fromValue(object), QVariant(items), help});
}

QVariant sendAppEvent(int type, void *object, const QJsonArray &items, const QString &help, const QString &extra)
{
    return sendAppEventList(type, QVariantList{QVariant::fromValue(object), QVariant(items), help, extra});
}

QVariant sendAppEvent(int type, const QString &title, const QString &text, int a, int b, int c)
{
    return sendAppEventList(type, QVariantList{title, text, a, b, c});
}

QVariant sendAppEvent(int type, const QString &text)
{
    return sendAppEventList(type, QVariantList{text});
}

bool answerAsBool(const QVariant &answer)
{
    if (answer.userType() == QMetaType::Bool)
        return answer.toBool();
    // The reset value 0 converts to false and an integer 2 to true.
    if (!answer.isValid() || !answer.canConvert<bool>())
        return false;
    return answer.toBool();
}

} // namespace velmor::labeling
