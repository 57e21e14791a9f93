/*
 * Runs a content widget in a dialog without a system frame, so the title label, the close button
 * and moving by mouse are provided here. A press in the title strip stores the grab point, moves
 * shift the window by it, and the release ends the drag.
 */
#include "QuentaDialog.h"
#include "common/Translucency.h"
#include "ui_QuentaDialog.h"

#include "TransientParent_p.h"

#include <QMouseEvent>
#include <QPointer>

QuentaDialog::QuentaDialog(QWidget *parent)
    : QDialog(parent, Qt::WindowFlags())
    , ui(new Ui::QuentaDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    velmor::setTranslucentBackground(this);
    ui->btn_close->setFocusPolicy(Qt::NoFocus);
    connect(ui->btn_close, &QPushButton::clicked, this, &QWidget::close);
    // Must be connected before the title is set, as showWindow() does after construction, or the
    // label would miss it.
    connect(this, &QWidget::windowTitleChanged, ui->lbl_title, &QLabel::setText);
}

QuentaDialog::~QuentaDialog()
{
    delete ui;
}

int QuentaDialog::showWindow(QString title, QWidget *content, QWidget *parent, double width, double height)
{
    QPointer<QuentaDialog> dialog = new QuentaDialog(parent);
    dialog->setWindowTitle(title);
    if (content) {
        dialog->ui->content->addWidget(content);
        content->setAttribute(Qt::WA_DeleteOnClose);
        // Closing the content deletes it, and its destruction then closes the dialog, which ends
        // exec().
        connect(content, &QObject::destroyed, dialog.data(), &QWidget::close);
    }
    dialog->resize(int(width), int(height));
    const int result = dialog->exec();
    // The parent may have gone while the dialog ran.
    delete dialog.data();
    return result;
}

void QuentaDialog::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->pos();
    // The strip reaches 30 px below the height of the title label: with a label of 40 px, presses
    // at y 1 to 69 start a drag.
    if (m_pressPos.x() > 0 && m_pressPos.x() < width() && m_pressPos.y() > 0
        && m_pressPos.y() < ui->lbl_title->height() + 30)
        m_dragging = true;
}

void QuentaDialog::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

void QuentaDialog::mouseMoveEvent(QMouseEvent *event)
{
    // A grab at (20, 10) with the cursor now at (520, 310) puts the window's corner at (500, 300).
    if (m_dragging)
        velmor::gui::dragWindowTo(this, event->globalPos() - m_pressPos);
}
