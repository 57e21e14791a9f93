#pragma once

#include <QDialog>
#include <QRect>

class QBoxLayout;
class QPushButton;
class TitleWidget;

// Edge hit test of a frameless window: one axis gives 1 within 10 pixels of the start,
// 3 within 10 pixels of the end, otherwise 2.
int resizeRegion(int pos, int size);
// 10 * y-region + x-region: 11 top-left ... 22 inside ... 33 bottom-right.
int resizeRegionCode(const QPoint &pos, const QSize &size);
Qt::CursorShape cursorShapeForRegion(int regionCode);
// The geometry after dragging the edge or corner of `regionCode` by (dx, dy).
QRect applyResizeDelta(int regionCode, const QRect &geometry, int dx, int dy);

// Base of the station's own dialogs: frameless and translucent, with a drawn title bar
// that drags the dialog, and resizable from every edge and corner (never below 200 x 300).
class MyDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MyDialog(QWidget *parent = nullptr);
    ~MyDialog() override;

    // Subclasses call this in their constructor once their widgets stand: the title bar
    // (with the current window title) goes on top of `layout`; a shadow widget gets a
    // drop shadow and the combo boxes list views.
    void initTitleBar(QBoxLayout *layout, QWidget *shadowWidget, bool titleStyle);
    void setDefaultButton(QPushButton *button);
    TitleWidget *titleBar() const;

public slots:
    void slotClose();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int m_regionCode = 0;
    bool m_resizing = false;
    QRect m_pressGeometry;
    int m_pressX = 0;
    int m_pressY = 0;
    TitleWidget *m_titleBar = nullptr;
};
