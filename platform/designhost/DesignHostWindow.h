#pragma once

#include "DesignFiles.h"

#include "view/CstPosAline.h"

#include <QElapsedTimer>
#include <QMainWindow>

#include <osg/Group>
#include <osg/observer_ptr>
#include <osg/ref_ptr>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QTimer;
class AutoPickSpaceHandler;
class CreateDimHandler;
class CustomPickSpaceHandler;
class HUDAxis;
class ModifyNodeHandler;
class Panel;
class PanelDrawBatch;
class PickNodeHandler;
class SceneViewWidget;
class SceneViewer;
class WireFrameEventHandler;
namespace dimension {
class DimensionEventHandle;
class DimensionUnit;
} // namespace dimension

// The design host's window: one design in the 3D view with the library's handlers
// installed, its tools in the menu and every callback of the viewer and the placement
// handler told in the status bar. It answers the callbacks and places nothing itself.
class DesignHostWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit DesignHostWindow(QWidget *parent = nullptr);
    ~DesignHostWindow() override;

    // Replaces the shown design; on failure the old one stays and error says why.
    bool openDesign(const QString &path, QString *error = nullptr);
    bool openTemplate(QString *error = nullptr);
    // As the program starts: shows the window, then opens the design (the template when
    // empty) once the event loop runs, so the window is on screen while it is read; a
    // failure is told in a box.
    void openOnStart(const QString &path);
    bool saveDesign(const QString &path, QString *error = nullptr);

    SceneViewWidget *view() const { return m_view; }
    SceneViewer *viewer() const;
    osg::Node *design() const { return m_design.get(); }
    const QString &designPath() const { return m_path; }
    designhost::UnitCounts counts() const { return m_counts; }
    // The last callback or tool message of the status bar.
    QString statusText() const;

    // Draws the given number of frames and keeps the last one as the capture callback
    // read it; null image when the view has no GL context.
    QImage captureFrames(int frames);

    PickNodeHandler *pickNodeHandler() const { return m_pickNode.get(); }
    dimension::DimensionEventHandle *dimensionHandler() const { return m_dimensions.get(); }
    CreateDimHandler *createDimHandler() const { return m_createDim.get(); }
    ModifyNodeHandler *modifyNodeHandler() const { return m_modify.get(); }
    AutoPickSpaceHandler *autoSpaceHandler() const { return m_autoSpace.get(); }
    CustomPickSpaceHandler *customSpaceHandler() const { return m_customSpace.get(); }
    WireFrameEventHandler *wireFrameHandler() const { return m_wireFrame.get(); }
    // How long an open may take before the progress dialog shows.
    void setProgressDelay(int ms) { m_progressDelayMs = ms; }

    // Closes the window, which quits the host. Asked while an open, a save or a first draw
    // runs (Ctrl+Q or the close button behind its progress dialog, the window system's
    // close, SIGTERM), it is kept: an open stops where it is and the window closes then; a
    // save ends first, and one that failed keeps the window open with its design.
    void askQuit();

public slots:
    void startFreeDimension();
    void startCustomSpace();
    void armPaste() { armPlacement(CstPosAline::Copy); }
    void armMove() { armPlacement(CstPosAline::Pos_Offset); }
    void homeView();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    class LongAction;
    void buildMenus();
    void installHandlers();
    void installViewerCallbacks();
    // The panels a frame draws, with their masks.
    using ShownPanels = std::vector<std::pair<Panel *, osg::Node::NodeMask>>;
    // A design read, with what the window needs of it, all made on the reading thread: a
    // walk over ten thousand panels holds the window for a tenth of a second each.
    struct Loaded
    {
        osg::ref_ptr<osg::Node> design;
        // Draws the design's panel faces.
        osg::ref_ptr<PanelDrawBatch> batch;
        designhost::UnitCounts counts;
        ShownPanels shown;
    };
    Loaded loadWithProgress(const QString &path, QString *error);
    // Runs work on a thread of its own while the loop turns; past the delay a progress
    // dialog titled title counts up to lastStep and stays up for the caller to close.
    void runAside(const QString &title, int lastStep, const std::function<void()> &work);
    void showDesign(Loaded loaded, const QString &path);
    // Draws a large design the first time a slice at a time; its whole first frame is the
    // next repaint, from the home view.
    void drawInSlices(const ShownPanels &shown);
    // Shows count hidden things (show(from, to)) in a few growing steps, a frame drawn
    // after each but the last.
    void drawGrowing(std::size_t count, const std::function<void(std::size_t, std::size_t)> &show,
                     const std::function<void(std::size_t)> &betweenFrames);
    // Puts the design that waits for its first draw into the view and draws it in slices;
    // false while the view has no GL context (or a read runs): it waits for the next show.
    // Without an open's progress dialog up, it shows its own when asked to.
    bool drawUndrawn(bool ownProgress);
    void drawUndrawnLater();
    // Draws the wire frame of the design just drawn once, hidden, over a few turns.
    void warmWireFrame(const ShownPanels &shown);
    // Frees a replaced design a few nodes per turn of the event loop.
    void releaseLater(osg::ref_ptr<osg::Node> &old);
    void releaseSome();
    // Freed memory merged as it is freed, not in one go at a later turn.
    static void mergeFreedMemoryAtOnce();
    // The home view without asking for a frame.
    void goHome();
    void progressStep(int value);
    // Reads what the loop holds back for the window behind the progress dialog (its turns
    // take no input), so that a quit asked there is seen while the work runs.
    void readHeldQuit();
    void keepLive(QElapsedTimer &sinceProgress, int progress);
    void endFreeDimension();
    void armPlacement(CstPosAline mode);
    void askDimensionText(osg::observer_ptr<dimension::DimensionUnit> unit);
    void tell(const QString &text);
    void openFromMenu();
    // Opens a design and tells a failure in a box, unless a quit stopped the open.
    void openAndTell(const QString &path);
    void saveFromMenu(bool enciphered);
    void toggleUnitDimensions(bool on);
    void showDistances(bool (*display)(SceneViewer *), const QString &what, const char *group);

    SceneViewWidget *m_view = nullptr;
    QLabel *m_statusLabel = nullptr;
    QLabel *m_fileLabel = nullptr;
    QActionGroup *m_selectModels = nullptr;
    QAction *m_unitDimensions = nullptr;
    osg::ref_ptr<osg::Group> m_root;
    osg::ref_ptr<osg::Node> m_design;
    osg::ref_ptr<HUDAxis> m_hud;
    osg::ref_ptr<PickNodeHandler> m_pickNode;
    osg::ref_ptr<dimension::DimensionEventHandle> m_dimensions;
    osg::ref_ptr<CreateDimHandler> m_createDim;
    osg::ref_ptr<ModifyNodeHandler> m_modify;
    osg::ref_ptr<CustomPickSpaceHandler> m_customSpace;
    osg::ref_ptr<AutoPickSpaceHandler> m_autoSpace;
    osg::ref_ptr<WireFrameEventHandler> m_wireFrame;
    // A large design not drawn yet: it joins the view once the view can draw it in slices.
    osg::ref_ptr<osg::Node> m_undrawn;
    ShownPanels m_undrawnPanels;
    // Draws the faces of the shown design's panels; right after the design in the root.
    osg::ref_ptr<PanelDrawBatch> m_batch;
    // Nodes of replaced designs, freed a few per turn.
    std::vector<osg::ref_ptr<osg::Node>> m_releasing;
    QTimer *m_releaseTimer = nullptr;
    // A read runs on its own thread: shared nodes (markers) gain parents there, so none
    // lose theirs here meanwhile, and nothing is drawn.
    bool m_reading = false;
    QString m_path;
    designhost::UnitCounts m_counts;
    bool m_homePending = true;
    int m_progressDelayMs = 1000;
    // The open's progress dialog, up from the read until the design is drawn.
    QString m_progressTitle;
    // Opens, saves and first draws running, nested; a quit asked meanwhile waits for the
    // outermost to end, and a read stops for it.
    int m_longActions = 0;
    bool m_quitAsked = false;
    bool m_hasQuitFilter = false;
    std::atomic<bool> m_stopRead{false};
};
