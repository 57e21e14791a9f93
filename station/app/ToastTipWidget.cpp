/*
 * Shows a short notice that fades in, waits and fades out without the caller holding on to it.
 * showToast() turns title and text into a level; showTip() finds the level's icon, builds the
 * widget on the heap, places it and starts the first fade. A timer then starts the second fade,
 * whose end closes and deletes the widget. These later steps run from the event loop of the
 * calling thread.
 */
#include "ToastTipWidget.h"
#include "common/Translucency.h"
#include "ToastTipWidget_p.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int fadeMs = 1000;
// Counted from the moment the toast is shown, so it includes the fade-in: fully opaque from 1000
// to 1500 ms, gone at about 2500 ms. Keep it above fadeMs, or both fades would drive the opacity
// at once.
constexpr int holdMs = 1500;

} // namespace

namespace toast {

// A known title beats the text: "错误" with a text holding "成功" is still an Error. Only an unknown
// title lets the text decide between Success and Information. Titles other than "Animation" are
// compared in translated form, so callers must pass them translated as well.
int levelFor(const QString &title, const QString &text)
{
    const QString success = ToastTipWidget::tr("成功");
    if (title == ToastTipWidget::tr("错误"))
        return ToastTipWidget::Error;
    if (title == QLatin1String("Animation"))
        return ToastTipWidget::Animation;
    if (title == ToastTipWidget::tr("警告"))
        return ToastTipWidget::Warning;
    if (title == success)
        return ToastTipWidget::Success;
    return text.contains(success, Qt::CaseSensitive) ? ToastTipWidget::Success : ToastTipWidget::Information;
}

QString iconFor(int level)
{
    switch (level) {
    case ToastTipWidget::Animation:
        return QStringLiteral(":/MainWidget/Resources/tosat_anlimaton_32.gif");
    case ToastTipWidget::Information:
        return QStringLiteral(":/MainWidget/Resources/icon_toast_information.png");
    case ToastTipWidget::Warning:
        return QStringLiteral(":/MainWidget/Resources/icon_toast_warning.png");
    case ToastTipWidget::Error:
        return QStringLiteral(":/MainWidget/Resources/icon_toast_error.png");
    case ToastTipWidget::Success:
        return QStringLiteral(":/MainWidget/Resources/icon_toast_success.png");
    default:
        return QString();
    }
}

} // namespace toast

ToastTipWidget::ToastTipWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ToastTipWidget"));
    resize(279, 41);
    setWindowTitle(QStringLiteral("ToastTipWidget"));

    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("groupboxToast"));
    box->setMinimumSize(278, 40);
    box->setStyleSheet(QString());
    grid->addWidget(box, 0, 0);

    auto *row = new QHBoxLayout(box);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    int left = 0, top = 0, right = 0, bottom = 0;
    row->getContentsMargins(&left, &top, &right, &bottom);
    row->setContentsMargins(left, top, 1, bottom);

    m_icon = new QLabel(box);
    m_icon->setObjectName(QStringLiteral("label_Icon"));
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setText(QStringLiteral("icon"));
    row->addWidget(m_icon, 1);

    m_text = new QLabel(box);
    m_text->setObjectName(QStringLiteral("label"));
    m_text->setTextFormat(Qt::PlainText); // toasts quote outside text too
    m_text->setText(QStringLiteral("TextLabel"));
    row->addWidget(m_text, 5);

    // Not modal and never activated: scanner input typed while a toast shows must still
    // reach the entry that has the focus. A tool window is activated when shown on some
    // platforms; a tooltip-type window never is.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    velmor::setTranslucentBackground(this);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

ToastTipWidget::~ToastTipWidget() = default;

void ToastTipWidget::showTip(const QString &text, int level, QWidget *parent)
{
    const QString icon = toast::iconFor(level);
    if (icon.isEmpty())
        return;

    auto *tip = new ToastTipWidget(parent);
    tip->setWindowFlags(tip->windowFlags() | Qt::WindowStaysOnTopHint);
    if (level == Animation) {
        auto *movie = new QMovie(icon, QByteArray(), tip);
        tip->m_icon->setMovie(movie);
        movie->start();
    } else {
        tip->m_icon->setPixmap(QPixmap(icon));
    }
    tip->m_text->setText(text);
    // Must come after the icon and text and before the move, which needs the final width. A toast
    // 279 wide on a 1920 x 1080 screen lands at ((1920 - 558) / 2, 1080 / 3) = (681, 360).
    tip->adjustSize();

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        tip->move(toast::topLeft(screen->size(), tip->width()));

    auto *fadeIn = new QPropertyAnimation(tip, "windowOpacity", tip);
    fadeIn->setDuration(fadeMs);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    // Started before show() so that the window first appears at opacity 0 instead of flashing up
    // opaque.
    fadeIn->start();
    tip->show();

    // With the toast as context, the timer's call is dropped if the parent destroys the toast
    // first.
    QTimer::singleShot(holdMs, tip, [tip] {
        auto *fadeOut = new QPropertyAnimation(tip, "windowOpacity", tip);
        fadeOut->setDuration(fadeMs);
        fadeOut->setStartValue(1.0);
        fadeOut->setEndValue(0.0);
        QObject::connect(fadeOut, &QPropertyAnimation::finished, tip, [tip] {
            tip->close();
            // Deferred, since the animation now emitting finished is a child of the toast and
            // would be destroyed inside its own signal.
            tip->deleteLater();
        });
        fadeOut->start();
    });
}

void ToastTipWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Alpha 0 and no pen: the fill adds no visible colour, and what shows is the group box and its
    // labels.
    painter.setBrush(QColor(255, 255, 255, 0));
    painter.drawRect(rect());
}

void showToast(QWidget *parent, const QString &title, const QString &text)
{
    ToastTipWidget::showTip(text, toast::levelFor(title, text), parent);
}
