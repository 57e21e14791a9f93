/*
 * Shows a small message without blocking the caller. information() creates and places the tip, a
 * timer started in the constructor closes it, and the delete-on-close attribute then frees it.
 */
#include "QuentaSuccessTip.h"
#include "common/Translucency.h"
#include "ui_QuentaSuccessTip.h"

#include "TransientParent_p.h"

#include <QGuiApplication>
#include <QScreen>

QuentaSuccessTip::QuentaSuccessTip(QWidget *parent)
    : QWidget(parent, Qt::WindowFlags())
    , ui(new Ui::QuentaSuccessTip)
{
    ui->setupUi(this);
    startTimer(1000, Qt::CoarseTimer);
    m_startTime = QDateTime::currentDateTime();
    velmor::setTranslucentBackground(this);
}

QuentaSuccessTip::~QuentaSuccessTip()
{
    delete ui;
}

void QuentaSuccessTip::information(QString text)
{
    QWidget *parent = velmor::gui::transientParent();
    auto *tip = new QuentaSuccessTip(parent);
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->setWindowTitle(QStringLiteral("操作成功"));
    tip->ui->lbl_content->setText(text);

    QSize area;
    if (parent)
        area = parent->size();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry().size();
    // The tip is 302 by 64, centred across at two fifths of the height: an area of 1000 by 500
    // gives (349, 168).
    tip->setGeometry(area.width() / 2 - 151, 2 * area.height() / 5 - 32, 302, 64);
    tip->show();
}

void QuentaSuccessTip::timerEvent(QTimerEvent *)
{
    // Checked about once a second, so the tip may stay up for nearly 4 s.
    if (QDateTime::currentDateTime() >= m_startTime.addSecs(3))
        close();
}
