/*
 * Draws a dialog's title bar and keeps the state a drag needs: whether the left button is down and
 * where on the screen it went down. The constructor lays out the label and the close button and
 * ties the button to the owning dialog. The mouse handlers only record; moving the window is left
 * to the dialog, which can read the state and put a new drag point back.
 */
#include "TitleWidget.h"

#include "MyDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>

TitleWidget::TitleWidget(const QString &title, QWidget *dialog)
    : QWidget(dialog)
{
    setObjectName(QStringLiteral("TitleWidget"));
    resize(462, 30);
    setMinimumHeight(28);
    setMaximumHeight(30);
    setStyleSheet(QStringLiteral("QLabel\n{ \n\tbackground: transparent;  \n} "));
    setWindowTitle(QStringLiteral("TitleWidget"));

    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("m_title"));
    m_title->setMinimumHeight(10);
    m_title->setMaximumHeight(14);
    m_title->setStyleSheet(QStringLiteral("background: #F6F6F6;"));
    m_title->setText(QStringLiteral("对话框标题"));
    m_layout->addWidget(m_title);
    // Equal expanding spacers on both sides centre the title in the space left of the close
    // button.
    m_layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    m_Close = new QPushButton(this);
    m_Close->setObjectName(QStringLiteral("m_Close"));
    m_Close->setMinimumSize(8, 8);
    m_Close->setMaximumSize(10, 10);
    m_Close->setCursor(Qt::PointingHandCursor);
    m_Close->setIconSize(QSize(16, 16));
    m_Close->setText(QString());
    m_layout->addWidget(m_Close);

    m_title->setText(title);
    if (auto *owner = qobject_cast<MyDialog *>(dialog))
        connect(m_Close, &QPushButton::clicked, owner, &MyDialog::slotClose);
}

void TitleWidget::setTitleStyle(const QString &styleSheet)
{
    // Replaces the label's whole sheet, so the #F6F6F6 background set in the constructor goes too
    // unless the new sheet names one.
    m_title->setStyleSheet(styleSheet);
}

QString TitleWidget::title() const
{
    return m_title->text();
}

bool TitleWidget::isPressed() const
{
    return m_pressed;
}

QPoint TitleWidget::dragPoint() const
{
    return m_dragPoint;
}

bool TitleWidget::setDragPoint(const QPoint &globalPoint)
{
    if (globalPoint.isNull())
        return false;
    m_dragPoint = globalPoint;
    return true;
}

void TitleWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        // Screen coordinates, because the window itself moves during a drag and would shift
        // widget-relative ones.
        m_dragPoint = event->globalPos();
    }
}

void TitleWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
}
