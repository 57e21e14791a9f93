#pragma once

#include <QWidget>

class QLabel;

// A small notice with a level icon that fades in, stays about 1.5 s and fades out by itself.
// It takes no focus and blocks no window: a scanner keeps typing into the focused entry.
class ToastTipWidget : public QWidget
{
    Q_OBJECT
public:
    enum ToastIcon {
        Animation = 0,
        Information = 1,
        Warning = 2,
        Error = 3,
        Success = 4,
    };
    Q_ENUM(ToastIcon)

    explicit ToastTipWidget(QWidget *parent = nullptr);
    ~ToastTipWidget() override;

    // Creates and shows one toast that deletes itself; a level outside 0..4 shows nothing.
    static void showTip(const QString &text, int level, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
};

// Picks the level from the title ("错误", "Animation", "警告", "成功", else by the text) and
// shows a toast; the title itself is not shown.
void showToast(QWidget *parent, const QString &title, const QString &text);
