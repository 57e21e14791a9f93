#pragma once

#include <QPoint>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

// The drawn title bar of a frameless MyDialog: the title and a close button. Moves over
// it reach the dialog, which drags itself while the bar reports a left press.
class TitleWidget : public QWidget
{
    Q_OBJECT
public:
    // The close button closes `dialog` when it is a MyDialog; the dialog is also the parent.
    TitleWidget(const QString &title, QWidget *dialog);

    void setTitleStyle(const QString &styleSheet);
    QString title() const;

    bool isPressed() const;
    QPoint dragPoint() const;
    // Ignores (0, 0); returns whether the point was stored.
    bool setDragPoint(const QPoint &globalPoint);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
    QPoint m_dragPoint;
    QHBoxLayout *m_layout = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_Close = nullptr;
};
