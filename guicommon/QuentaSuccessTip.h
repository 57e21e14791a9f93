#pragma once
// A small tip that reports a successful operation and closes itself after 3 s.

#include "velmor_gui_common_export.h"

#include <QDateTime>
#include <QWidget>

namespace Ui {
class QuentaSuccessTip;
}

class VELMOR_GUI_COMMON_EXPORT QuentaSuccessTip : public QWidget
{
    Q_OBJECT
public:
    explicit QuentaSuccessTip(QWidget *parent = nullptr);
    ~QuentaSuccessTip() override;

    // Shows a tip with `text` over the active window (or the screen) and deletes it once closed.
    static void information(QString text);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    Ui::QuentaSuccessTip *ui;
    QDateTime m_startTime;
};
