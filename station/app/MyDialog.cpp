/*
 * Gives a frameless dialog the moving and resizing that a native window frame would supply. A left
 * press near an edge fixes a region code, the starting geometry and the global cursor position,
 * and later moves compute a target rectangle from those until the release ends the resize. While
 * the title bar is pressed, moves take another path and shift the whole dialog. The region
 * functions keep no state of their own.
 */
#include "MyDialog.h"
#include "common/Translucency.h"

#include "PageUtil.h"
#include "TitleWidget.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPushButton>

namespace {

constexpr int edgeBand = 10;
constexpr int floorWidth = 200;
constexpr int floorHeight = 300;

} // namespace

int resizeRegion(int pos, int size)
{
    if (pos <= edgeBand - 1)
        return 1;
    // The start band is tested first, so it wins where the two overlap. For size 300, positions up
    // to 9 give 1, 10 to 290 give 2, and 291 onward give 3.
    if (pos > size - edgeBand)
        return 3;
    return 2;
}

int resizeRegionCode(const QPoint &pos, const QSize &size)
{
    return 10 * resizeRegion(pos.y(), size.height()) + resizeRegion(pos.x(), size.width());
}

Qt::CursorShape cursorShapeForRegion(int regionCode)
{
    switch (regionCode) {
    case 11:
    case 33:
        return Qt::SizeFDiagCursor;
    case 13:
    case 31:
        return Qt::SizeBDiagCursor;
    case 12:
    case 32:
        return Qt::SizeVerCursor;
    case 21:
    case 23:
        return Qt::SizeHorCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// Moves only the named edges, so the opposite ones stay put: code 21 with left 100, width 400 and
// dx 30 gives left 130, width 370. No minimum size is applied here; mouseMoveEvent checks it.
QRect applyResizeDelta(int regionCode, const QRect &geometry, int dx, int dy)
{
    QRect r = geometry;
    switch (regionCode) {
    case 11:
        r.setTopLeft(r.topLeft() + QPoint(dx, dy));
        break;
    case 12:
        r.setTop(r.top() + dy);
        break;
    case 13:
        r.setTopRight(r.topRight() + QPoint(dx, dy));
        break;
    case 21:
        r.setLeft(r.left() + dx);
        break;
    case 23:
        r.setRight(r.right() + dx);
        break;
    case 31:
        r.setBottomLeft(r.bottomLeft() + QPoint(dx, dy));
        break;
    case 32:
        r.setBottom(r.bottom() + dy);
        break;
    case 33:
        r.setBottomRight(r.bottomRight() + QPoint(dx, dy));
        break;
    default:
        break;
    }
    return r;
}

MyDialog::MyDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    velmor::setTranslucentBackground(this);
}

MyDialog::~MyDialog() = default;

void MyDialog::initTitleBar(QBoxLayout *layout, QWidget *shadowWidget, bool titleStyle)
{
    // The title is read once here, so a subclass must set its window title before this call.
    m_titleBar = new TitleWidget(windowTitle(), this);
    if (layout)
        layout->insertWidget(0, m_titleBar);
    if (titleStyle) {
        m_titleBar->setTitleStyle(QStringLiteral("font-family: NotoSansCJKsc-Regular;font - size: 12px;"
                                                 "color: #252B31;text - align: center;line - height: 12px; "));
    }
    if (shadowWidget) {
        auto *shadow = new QGraphicsDropShadowEffect(shadowWidget);
        shadow->setOffset(2.0, 2.0);
        shadow->setColor(QColor(160, 160, 164));
        shadow->setBlurRadius(13.0);
        shadowWidget->setGraphicsEffect(shadow);
        setComboBoxesListView(this);
    }
}

void MyDialog::setDefaultButton(QPushButton *button)
{
    if (button)
        button->setDefault(true);
}

TitleWidget *MyDialog::titleBar() const
{
    return m_titleBar;
}

void MyDialog::slotClose()
{
    setResult(0);
    close();
}

void MyDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !(windowState() & Qt::WindowMaximized)) {
        m_regionCode = resizeRegionCode(event->pos(), size());
        // One override cursor per resize: a second press before the release pushes no other.
        if (m_regionCode != 22 && !m_resizing) {
            m_resizing = true;
            QApplication::setOverrideCursor(QCursor(cursorShapeForRegion(m_regionCode)));
        }
    }
    // Global coordinates are kept because the dialog's own origin shifts when its top or left edge
    // is dragged.
    m_pressGeometry = geometry();
    m_pressX = event->globalX();
    m_pressY = event->globalY();
}

void MyDialog::mouseReleaseEvent(QMouseEvent *)
{
    // Only the cursor this dialog pushed: another one may belong to a page's long task.
    if (m_resizing)
        QApplication::restoreOverrideCursor();
    m_resizing = false;
}

void MyDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (m_titleBar && m_titleBar->isPressed() && (event->buttons() & Qt::LeftButton)) {
        move(pos() + (event->globalPos() - m_titleBar->dragPoint()));
        // The drag point advances with each move, so the next offset covers only the new distance;
        // resizing instead measures from the original press.
        m_titleBar->setDragPoint(event->globalPos());
        return;
    }
    QRect target = m_pressGeometry;
    if (m_resizing) {
        const QPoint cursor = QCursor::pos();
        target = applyResizeDelta(m_regionCode, m_pressGeometry, cursor.x() - m_pressX, cursor.y() - m_pressY);
    }
    // A target too small in either direction is dropped whole, leaving the last accepted geometry:
    // 199 x 500 changes nothing, not even the height.
    if (target.width() >= floorWidth && target.height() >= floorHeight)
        setGeometry(target);
}

void MyDialog::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    QDialog::showEvent(event);
}
