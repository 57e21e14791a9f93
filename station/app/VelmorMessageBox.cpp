/*
 * Builds a frameless dialog in code, runs it modally and reports which button ended it.
 * showMessageBox() makes a new box per call and runs it through showInformation() or
 * showQuestion(). Each button goes through closeWith(), which stores its code before closing, and
 * showQuestion() reads that code once the modal loop ends. The mouse handlers stand in for the
 * missing system title bar: a press in the top band starts a move that lasts until release.
 */
#include "VelmorMessageBox.h"
#include "common/Translucency.h"

#include "PageUtil.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The title band the box is dragged by.
constexpr int dragBandWidth = 760;
constexpr int dragBandHeight = 60;

QPushButton *dialogButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(86, 30);
    button->setCursor(Qt::PointingHandCursor);
    button->setText(text);
    return button;
}

} // namespace

VelmorMessageBox::VelmorMessageBox(const QString &title, const QString &text, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("VelmorMessageBox"));
    resize(527, 379);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWindowTitle(QStringLiteral("VelmorMessageBox"));

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_3"));
    outer->setSpacing(0);
    // The card's shadow is painted into this margin, outside the card but still inside the window.
    outer->setContentsMargins(10, 10, 10, 10);

    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("widget"));
    outer->addWidget(card);

    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setObjectName(QStringLiteral("verticalLayout"));
    cardLayout->setSpacing(20);
    cardLayout->setContentsMargins(20, 20, 20, 20);

    auto *titleRow = new QHBoxLayout();
    titleRow->setObjectName(QStringLiteral("horizontalLayout"));
    titleRow->setSpacing(6);
    m_title = new QLabel(card);
    m_title->setObjectName(QStringLiteral("lbl_Title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setText(tr("提示信息"));
    titleRow->addWidget(m_title);
    titleRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_close = new QPushButton(card);
    m_close->setObjectName(QStringLiteral("btn_Close"));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setText(QString());
    titleRow->addWidget(m_close);
    cardLayout->addLayout(titleRow);

    auto *scroll = new QScrollArea(card);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    // Keeps the content as wide as the viewport, so a long message wraps to the visible width and
    // grows downwards.
    scroll->setWidgetResizable(true);
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("scroll_Content"));
    content->setGeometry(0, 0, 465, 220);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    contentLayout->setSpacing(0);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_message = new QLabel(content);
    m_message->setObjectName(QStringLiteral("lbl_Msg"));
    m_message->setWordWrap(true);
    // Messages carry service replies and file contents: shown as text, never as markup.
    m_message->setTextFormat(Qt::PlainText);
    contentLayout->addWidget(m_message);
    scroll->setWidget(content);
    cardLayout->addWidget(scroll);

    auto *buttonRow = new QHBoxLayout();
    buttonRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    buttonRow->setSpacing(20);
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ok = dialogButton(card, "btn_OK", tr("确定"));
    m_cancel = dialogButton(card, "btn_Cancel", tr("取消"));
    buttonRow->addWidget(m_ok);
    buttonRow->addWidget(m_cancel);
    cardLayout->addLayout(buttonRow);

    appendStyleSheetResource(this, QStringLiteral(":/MainWidget/Resources/BraskoStyle.qss"));

    // Only the window title has a fallback; the label below takes the title as passed, even when
    // it is empty.
    setWindowTitle(title.isEmpty() ? tr("VelmorTorvik扫描信息管理软件") : title);
    setWindowIcon(QIcon(QStringLiteral(":/MainWidget/Resources/logo.ico")));

    m_title->setText(title);
    m_message->setText(text);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    connect(m_ok, &QPushButton::clicked, this, [this] { closeWith(OkCode); });
    connect(m_close, &QPushButton::clicked, this, [this] { closeWith(CloseCode); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { closeWith(CancelCode); });
    m_ok->setDefault(true);

    velmor::setTranslucentBackground(this);
    // Replaces the dialog window type too; exec() still makes the box modal.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);

    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, 51));
    shadow->setBlurRadius(30);
    card->setGraphicsEffect(shadow);
}

VelmorMessageBox::~VelmorMessageBox() = default;

void VelmorMessageBox::showInformation()
{
    // Takes off one override cursor, such as a wait cursor set by the caller, which would
    // otherwise show over the box as well. With none set it does nothing.
    QApplication::restoreOverrideCursor();
    m_cancel->hide();
    exec();
}

int VelmorMessageBox::showQuestion()
{
    QApplication::restoreOverrideCursor();
    exec();
    // The result of exec() cannot tell the buttons apart, because close() ends it as rejected
    // whichever was clicked. Escape does not pass through closeWith(), so a fresh box then still
    // holds CloseCode and 0 is returned.
    return m_resultCode;
}

void VelmorMessageBox::closeWith(int code)
{
    m_resultCode = code;
    close();
}

// Children that ignore presses, such as the title label, pass them up to here with the position
// mapped to the box. The press point is stored every time, but a drag starts only strictly inside
// the band: (100, 20) starts one, (100, 60) does not.
void VelmorMessageBox::mousePressEvent(QMouseEvent *event)
{
    m_pressX = event->x();
    m_pressY = event->y();
    if (m_pressX > 0 && m_pressX < dragBandWidth && m_pressY > 0 && m_pressY < dragBandHeight) {
        m_dragging = true;
        setCursor(Qt::PointingHandCursor);
    }
}

void VelmorMessageBox::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    setCursor(Qt::ArrowCursor);
}

void VelmorMessageBox::mouseMoveEvent(QMouseEvent *event)
{
    // Subtracting the press point keeps the grabbed spot under the pointer: after a press at (100,
    // 20), a pointer at screen position (500, 300) puts the box at (400, 280).
    if (m_dragging)
        move(event->globalPos() - QPoint(m_pressX, m_pressY));
}

int showMessageBox(QWidget *parent, const QString &title, const QString &text, int buttons, int defaultButton,
                   bool question)
{
    Q_UNUSED(buttons)
    Q_UNUSED(defaultButton)
    VelmorMessageBox box(title, text, parent);
    if (!question) {
        box.showInformation();
        return 0;
    }
    return box.showQuestion();
}
