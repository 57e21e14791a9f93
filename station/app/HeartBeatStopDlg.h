#pragma once

#include "MyDialog.h"

class QBoxLayout;
class QFrame;
class QLabel;
class QPushButton;

// The forced-offline notice: the reason, and the choice of logging in again or quitting.
// exec() is accepted after a successful new login, rejected when the operator quits.
class HeartBeatStopDlg : public MyDialog
{
    Q_OBJECT
public:
    HeartBeatStopDlg(QWidget *parent, const QString &text);

    // The user name of the new login; empty until one succeeded.
    QString loggedInUserName() const { return m_userName; }

private slots:
    void on_btnReLogin_clicked();
    void on_btnQuit_clicked();

private:
    QFrame *m_frameBg = nullptr;
    QBoxLayout *m_titleLayout = nullptr;
    QLabel *m_labelMsg = nullptr;
    QPushButton *m_btnReLogin = nullptr;
    QPushButton *m_btnQuit = nullptr;
    QString m_userName;
};
