#pragma once
// The platform login dialog: account and password, optionally remembered in the
// station's settings file.

#include "velmor_login_export.h"

#include "CustomerInfo.h"

#include <QDialog>
#include <QPoint>
#include <QString>

namespace Ui {
class CustomDialog;
}

class VELMOR_LOGIN_EXPORT CustomDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CustomDialog(QWidget *parent = nullptr);
    ~CustomDialog() override;

    // True once a login through the dialog succeeded.
    bool isLogined() const { return m_isLogined; }
    // The result of the last attempt.
    dbg::CustomerInfo customerInfo() const { return m_customerInfo; }

public slots:
    void onButtonMinClicked();
    void slot_Button_login_Clicked();
    // Does nothing while a login waits for the service, so no close starts inside it.
    void reject() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void loadSettings();
    void rememberLogin();

    Ui::CustomDialog *ui;
    bool m_mousePressed = false;
    QPoint m_lastGlobalPos;
    bool m_isLogined = false;
    dbg::CustomerInfo m_customerInfo;
    QString m_account;
    QString m_password;
    bool m_loginRunning = false;
};
