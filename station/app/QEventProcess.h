#pragma once
// The host-event bridge: libraries loaded into the station ask the operator something by
// pushing [title, text] onto the application's "EventParams" stack and sending event 1007
// to the application object; QEventProcess answers with the station's message box.

#include "common/EventParams.h"

#include <QObject>
#include <QVariant>
#include <QVariantList>

class QWidget;

using velmor::popEventParams;
using velmor::pushEventParams;
using velmor::readEventParamStack;
using velmor::writeEventParamStack;

// Sends one request synchronously and returns "ReturnParams" as it was (then resets it to 0).
// Nothing writes a reply today, so senders must not take one from it.
QVariant sendAppEvent(int eventType, const QString &title, const QString &text);

// The parent for the bridge's message box: a visible dialog before a main window, never a
// progress dialog or a widget marked "IsTip"; null when no widget qualifies.
QWidget *findMessageParent();

class QEventProcess : public QObject
{
    Q_OBJECT
public:
    // Installs itself as an event filter on the application object.
    explicit QEventProcess(QObject *parent = nullptr);
    ~QEventProcess() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    static constexpr int MessageEvent = 1007;
};
