#pragma once

#include <QOpenGLWidget>

#include <osg/ref_ptr>

class SceneViewer;
namespace osg {
class Node;
}
namespace osgViewer {
class GraphicsWindowEmbedded;
}

// The host's window for a SceneViewer: the viewer runs single-threaded inside this
// widget's GL context, draws one frame per paint and reads Qt's input as OSG events.
class SceneViewWidget : public QOpenGLWidget
{
    Q_OBJECT
public:
    explicit SceneViewWidget(QWidget *parent = nullptr);
    // Shows the given viewer (a new one by default); the widget keeps a reference.
    explicit SceneViewWidget(SceneViewer *viewer, QWidget *parent = nullptr);
    ~SceneViewWidget() override;

    SceneViewer *viewer() const { return m_viewer.get(); }
    // Draws one frame into the widget's buffer at once, without waiting for Qt to compose
    // the window: a repaint asked for while the last composition is out is put off until
    // the event loop runs again. False before the widget has its GL context.
    bool drawFrameNow();
    // Makes the GL objects of node (buffers, textures, programs) in the widget's context
    // now, so the frame that first shows it only draws it. False without a context.
    bool compileNow(osg::Node &node);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void setModifiers(Qt::KeyboardModifiers modifiers);
    void queued();

    osg::ref_ptr<SceneViewer> m_viewer;
    osg::ref_ptr<osgViewer::GraphicsWindowEmbedded> m_window;
};
