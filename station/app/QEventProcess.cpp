#include "QEventProcess.h"

#include "VelmorMessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QMetaType>
#include <QProgressDialog>

namespace {

const char paramsProperty[] = "EventParams";
const char returnProperty[] = "ReturnParams";

// Registered by name, so every library that registers "QStack<QVariantList>" shares the type.
int stackTypeId()
{
    static const int id = qRegisterMetaType<EventParamStack>("QStack<QVariantList>");
    return id;
}

QObject *orApplication(QObject *object)
{
    return object ? object : QCoreApplication::instance();
}

bool isSkippedWindow(const QWidget *widget)
{
    return qobject_cast<const QProgressDialog *>(widget) || widget->property("IsTip").toBool();
}

// The widgets inside a progress dialog or a tip are skipped with it: a box parented to
// its label would still sit on the window that is to be avoided.
bool isSkipped(const QWidget *widget)
{
    return isSkippedWindow(widget) || isSkippedWindow(widget->window());
}

} // namespace

EventParamStack readEventParamStack(const char *name, QObject *object)
{
    object = orApplication(object);
    if (!object)
        return {};
    const QVariant value = object->property(name);
    if (!value.isValid() || value.userType() != stackTypeId())
        return {};
    return value.value<EventParamStack>();
}

void writeEventParamStack(const char *name, const EventParamStack &stack, QObject *object)
{
    object = orApplication(object);
    if (!object)
        return;
    stackTypeId();
    object->setProperty(name, QVariant::fromValue(stack));
}

void pushEventParams(const QVariantList &params, QObject *object)
{
    EventParamStack stack = readEventParamStack(paramsProperty, object);
    stack.push(params);
    writeEventParamStack(paramsProperty, stack, object);
}

QVariantList popEventParams(QObject *object)
{
    EventParamStack stack = readEventParamStack(paramsProperty, object);
    if (stack.isEmpty())
        return {};
    const QVariantList top = stack.pop();
    writeEventParamStack(paramsProperty, stack, object);
    return top;
}

QVariant sendAppEvent(int eventType, const QString &title, const QString &text)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return {};
    pushEventParams(QVariantList{title, text}, app);
    QEvent event(static_cast<QEvent::Type>(eventType));
    QCoreApplication::sendEvent(app, &event);
    popEventParams(app);
    const QVariant reply = app->property(returnProperty);
    app->setProperty(returnProperty, 0);
    return reply;
}

QWidget *findMessageParent()
{
    // The walk order of the application's widgets is not defined, so a visible dialog wins
    // over a main window whichever comes first; the dialog that is modal on top wins over others.
    QWidget *first = nullptr;
    QWidget *mainWindow = nullptr;
    QWidget *dialog = nullptr;
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        if (isSkipped(widget))
            continue;
        if (!first)
            first = widget;
        if (qobject_cast<QMainWindow *>(widget))
            mainWindow = widget;
        else if (qobject_cast<QDialog *>(widget) && widget->isVisible())
            dialog = widget;
    }
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && qobject_cast<QDialog *>(modal) && !isSkipped(modal))
        return modal;
    if (dialog)
        return dialog;
    if (mainWindow)
        return mainWindow;
    return first;
}

QEventProcess::QEventProcess(QObject *parent)
    : QObject(parent)
{
    stackTypeId();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

QEventProcess::~QEventProcess()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool QEventProcess::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != QCoreApplication::instance() || event->type() != MessageEvent)
        return false;
    const EventParamStack stack = readEventParamStack(paramsProperty);
    const QVariantList params = stack.isEmpty() ? QVariantList() : stack.top();
    const QString title = params.value(0).toString();
    const QString text = params.value(1).toString();
    showMessageBox(findMessageParent(), title, text, 0x400, 0, false);
    event->accept();
    return true;
}
