#pragma once
// The 2D drawing of one panel with its edge bands, machining and dimensions; pan with the
// left button, zoom with the wheel, a double click fits it again.

#include <QWidget>

namespace PRODENTITY {
class CPanel;
}

class QtPanel2DDrawWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QtPanel2DDrawWidget(QWidget *parent = nullptr);
    ~QtPanel2DDrawWidget() override;

    // The panel is not owned: the caller keeps it alive while it is shown. Null blanks the view.
    void setPanel(PRODENTITY::CPanel *panel, bool showAnnotations, bool showFace5, bool showFace6);
    void updateScale();

    double currentScale() const { return scale; }
    double currentOffsetX() const { return offsetX; }
    double currentOffsetY() const { return offsetY; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    PRODENTITY::CPanel *panel = nullptr;
    int margin = 40;
    int drawWidth = 0;
    int drawHeight = 0;
    double scale = 1.0;
    double offsetX = 0;
    double offsetY = 0;
    bool dragging = false;
    QPoint lastGlobalPos;
    bool showAnnotations = true;
    bool showFace5 = true;
    bool showFace6 = true;
};
