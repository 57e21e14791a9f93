#pragma once
// A frameless dialog with a title row and a close button around any content widget.

#include "velmor_gui_common_export.h"

#include <QDialog>
#include <QPoint>

namespace Ui {
class QuentaDialog;
}

class VELMOR_GUI_COMMON_EXPORT QuentaDialog : public QDialog
{
    Q_OBJECT
public:
    explicit QuentaDialog(QWidget *parent = nullptr);
    ~QuentaDialog() override;

    // Runs `content` modally under the title; the dialog ends when the content closes
    // itself or the close button is pressed, and is deleted before this returns.
    static int showWindow(QString title, QWidget *content, QWidget *parent, double width, double height);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    Ui::QuentaDialog *ui;
    QPoint m_pressPos;
    bool m_dragging = false;
};
