#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The station's modal message box: informs (OK only) or asks (OK and Cancel).
// Results are the standard buttons' values: OK 0x4000, Cancel 0x10000, the close button 0.
class VelmorMessageBox : public QDialog
{
    Q_OBJECT
public:
    enum ResultCode {
        OkCode = 0x4000,
        CancelCode = 0x10000,
        CloseCode = 0,
    };

    VelmorMessageBox(const QString &title, const QString &text, QWidget *parent = nullptr);
    ~VelmorMessageBox() override;

    void showInformation();
    int showQuestion();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void closeWith(int code);

    int m_resultCode = CloseCode;
    int m_pressX = 0;
    int m_pressY = 0;
    bool m_dragging = false;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_close = nullptr;
};

// Shows a box and returns 0 for an information, the closing button's code for a question.
// `buttons` and `defaultButton` are the standard-button flags callers pass; the box always
// offers OK, and Cancel only when asking.
int showMessageBox(QWidget *parent, const QString &title, const QString &text, int buttons = 0x400,
                   int defaultButton = 0, bool question = false);
