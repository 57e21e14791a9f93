#include "QEventProcess.h"

#include "VelmorMessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QProgressDialog>

namespace {

const char paramsProperty[] = "EventParams";
const char returnProperty[] = "ReturnParams";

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
    velmor::eventParamStackTypeId();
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
