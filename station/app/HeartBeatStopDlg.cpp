/*
 * Builds the forced-offline dialog in code and turns its two buttons into the result of exec().
 * The login button opens the login window and accepts the dialog once that succeeds, keeping the
 * new user name for the caller; the quit button rejects it.
 */
#include "HeartBeatStopDlg.h"

#include "LoginAPI.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>

HeartBeatStopDlg::HeartBeatStopDlg(QWidget *parent, const QString &text) : MyDialog(parent)
{
    setObjectName(QStringLiteral("HeartBeatStopDlg"));
    resize(533, 248);
    setWindowTitle(tr("下线通知"));

    auto *outer = new QVBoxLayout(this);
    m_frameBg = new QFrame(this);
    m_frameBg->setObjectName(QStringLiteral("frameBg"));
    m_frameBg->setFrameShape(QFrame::StyledPanel);
    m_frameBg->setFrameShadow(QFrame::Raised);
    outer->addWidget(m_frameBg);

    auto *frameLayout = new QVBoxLayout(m_frameBg);
    m_titleLayout = new QVBoxLayout();
    m_titleLayout->setObjectName(QStringLiteral("m_titleLayout"));
    frameLayout->addLayout(m_titleLayout);

    m_labelMsg = new QLabel(m_frameBg);
    m_labelMsg->setObjectName(QStringLiteral("label_msg"));
    // The text is rendered as markup, so the caller has to escape whatever it inserts from
    // outside.
    m_labelMsg->setTextFormat(Qt::RichText);
    m_labelMsg->setWordWrap(true);
    m_labelMsg->setText(text);
    frameLayout->addWidget(m_labelMsg, 1);

    auto *row = new QHBoxLayout();
    row->addStretch(1);
    m_btnReLogin = new QPushButton(tr("重新登录"), m_frameBg);
    m_btnReLogin->setObjectName(QStringLiteral("btnReLogin"));
    m_btnReLogin->setProperty("mainButton", true);
    m_btnQuit = new QPushButton(tr("退出系统"), m_frameBg);
    m_btnQuit->setObjectName(QStringLiteral("btnQuit"));
    row->addWidget(m_btnReLogin);
    row->addWidget(m_btnQuit);
    frameLayout->addLayout(row);

    initTitleBar(m_titleLayout, m_frameBg, false);
    setDefaultButton(m_btnReLogin);
    // Connects on_btnReLogin_clicked and on_btnQuit_clicked through the object names set above; it
    // has to run after the buttons exist, and renaming a button disconnects its slot.
    QMetaObject::connectSlotsByName(this);
}

void HeartBeatStopDlg::on_btnReLogin_clicked()
{
    QString userId;
    QString userName;
    // A login that does not succeed leaves this dialog open, so the operator can try again or
    // quit.
    if (LoginAPI_ShowLogin(userId, userName)) {
        m_userName = userName;
        accept();
    }
}

void HeartBeatStopDlg::on_btnQuit_clicked()
{
    reject();
}
