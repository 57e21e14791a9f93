/*
 * Shows one panel as a drawing that can be panned and zoomed; the widget keeps the view state
 * while paneldraw does the geometry and the painting. A new panel, a resize or a double click goes
 * through updateScale, which fits the panel into the widget less its margins, and wheel and drag
 * then alter the scale and offsets directly. Such changes only request a repaint; paintEvent
 * builds the picture anew from the panel.
 */
#include "QtPanel2DDrawWidget.h"

#include "PanelDrawing.h"

#include "common/FontSubstitutes.h"

#include "Panel.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

QtPanel2DDrawWidget::QtPanel2DDrawWidget(QWidget *parent)
    : QWidget(parent)
{
    velmor::installFontSubstitutes();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QtPanel2DDrawWidget"));
    resize(574, 426);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    setSizePolicy(policy);
    setStyleSheet(QString());
    setWindowTitle(tr("QtPanel2DDrawWidget"));
    QMetaObject::connectSlotsByName(this);
    if (parent && !parent->layout()) {
        // Fills the placeholder frame of the page's form. A parent with a layout of its own
        // places the widget itself: it would refuse a second one, left then without an owner.
        auto *layout = new QGridLayout(parent);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(this);
    }
    // A panel may be set before the first resize event arrives, so the drawing area needs its size
    // here: 574 - 2 * 40 = 494 wide and 426 - 2 * 40 = 346 high.
    drawWidth = width() - 2 * margin;
    drawHeight = height() - 2 * margin;
}

QtPanel2DDrawWidget::~QtPanel2DDrawWidget() = default;

void QtPanel2DDrawWidget::setPanel(PRODENTITY::CPanel *newPanel, bool annotations, bool face5, bool face6)
{
    panel = newPanel;
    showAnnotations = annotations;
    showFace5 = face5;
    showFace6 = face6;
    updateScale();
}

// Drops any pan and zoom in favour of the fit. Without a panel the offsets become 0 and the scale
// keeps its last value.
void QtPanel2DDrawWidget::updateScale()
{
    offsetX = 0;
    offsetY = 0;
    if (panel) {
        const paneldraw::FitResult fit =
            paneldraw::fitPanel(panel->get_Length(), panel->get_Width(), drawWidth, drawHeight);
        scale = fit.scale;
        offsetX = fit.offsetX;
        offsetY = fit.offsetY;
    }
    update();
}

void QtPanel2DDrawWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paneldraw::setUpPainter(painter, drawWidth, drawHeight, margin, scale, offsetX, offsetY, panel != nullptr);
    if (!panel)
        return;
    paneldraw::DrawFlags flags;
    flags.annotations = showAnnotations;
    flags.face5 = showFace5;
    flags.face6 = showFace6;
    paneldraw::paintPicture(painter, paneldraw::buildPanelPicture(*panel, flags, margin, this));
}

void QtPanel2DDrawWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Must be renewed before updateScale, which fits against these sizes.
    drawWidth = width() - 2 * margin;
    drawHeight = height() - 2 * margin;
    updateScale();
}

void QtPanel2DDrawWidget::wheelEvent(QWheelEvent *event)
{
    scale = paneldraw::wheelScale(scale, event->angleDelta().y());
    update();
}

void QtPanel2DDrawWidget::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->pos();
    if (event->button() == Qt::LeftButton && pos.x() >= 0 && pos.x() <= width() && pos.y() >= 0
        && pos.y() <= height()) {
        lastGlobalPos = event->globalPos();
        dragging = true;
    }
    event->ignore(); // the page sees the click too
}

void QtPanel2DDrawWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging) {
        const QPoint now = event->globalPos();
        offsetX += now.x() - lastGlobalPos.x();
        offsetY += now.y() - lastGlobalPos.y();
        // Each move adds only the step since the previous one; without this line a drag of 5 and
        // then 5 more pixels would shift the drawing by 5 + 10 = 15.
        lastGlobalPos = now;
        update();
    }
    event->ignore();
}

void QtPanel2DDrawWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
    event->ignore();
}

void QtPanel2DDrawWidget::mouseDoubleClickEvent(QMouseEvent *)
{
    updateScale();
}
