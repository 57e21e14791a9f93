#include "DesignHostWindow.h"

#include "SceneViewWidget.h"

#include "model/Cupboard.h"
#include "panel/Panel.h"
#include "view/AutoPickSpaceHandler.h"
#include "view/CreateDimHandler.h"
#include "view/CustomPickSpaceHandler.h"
#include "view/DefualtCanelCall.h"
#include "view/DimensionCreator.h"
#include "view/DimensionEventHandle.h"
#include "view/DimensionUnit.h"
#include "view/DistanceDisplay.h"
#include "view/EditDimension.h"
#include "view/HUDAxis.h"
#include "view/Manipulators.h"
#include "view/ModifyNodeHandler.h"
#include "view/MouseTrackTextHandler.h"
#include "view/PanelDrawBatch.h"
#include "view/PickNodeHandler.h"
#include "view/SceneViewer.h"
#include "view/WireFrameCreater.h"
#include "view/WireFrameEventHandler.h"

#include "QuentaProcess.h"
#include "io/SceneDocument_p.h"
#include "WindowSystemEvents.h"
#include "machining/UnitTVisitor.h"

#include <osg/GL>
#include <osg/PolygonMode>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QActionGroup>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <utility>

namespace {

// Runs a host function, then the callbacks nested behind it.
class HostCallback : public osg::Callback
{
public:
    explicit HostCallback(std::function<void()> function)
        : m_function(std::move(function))
    {
    }
    bool run(osg::Object *object, osg::Object *data) override
    {
        m_function();
        return traverse(object, data);
    }

private:
    std::function<void()> m_function;
};

// Qt draws the view into its framebuffer object, which refuses the capture's choice of a
// window read buffer; the pixels come from the object's colour buffer all the same. The
// refusal is taken here, so the frame does not report it as a fault.
class FramebufferCapture : public osg::Camera::DrawCallback
{
public:
    explicit FramebufferCapture(CaptureCallback *capture)
        : m_capture(capture)
    {
    }
    void operator()(osg::RenderInfo &renderInfo) const override
    {
        (*m_capture)(renderInfo);
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR && error != GL_INVALID_OPERATION)
            qWarning("OpenGL error 0x%x while capturing the view", error);
    }

private:
    osg::ref_ptr<CaptureCallback> m_capture;
};

QString selectionText(const SceneViewer &viewer)
{
    QStringList names;
    for (const osg::ref_ptr<osg::Node> &node : viewer.getSelectedNodeList())
        names << designhost::nodeName(node.get());
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

QString sizeText(double value)
{
    return QString::number(value, 'f', 1);
}

// The longest the window goes without a turn of its event loop while a tool works a large
// design through.
constexpr qint64 kToolTurnMs = 40;

// Below this many shown panels a design's first frame is quick enough to draw whole.
constexpr std::size_t kFirstSlice = 200;

// The panels a frame draws, with their masks.
std::vector<std::pair<Panel *, osg::Node::NodeMask>> shownPanels(osg::Node *design)
{
    UnitTVisitor<Panel> found;
    design->accept(found);
    std::vector<std::pair<Panel *, osg::Node::NodeMask>> shown;
    for (Panel *panel : found.nodes)
        if (panel->getNodeMask() != 0)
            shown.emplace_back(panel, panel->getNodeMask());
    return shown;
}

// What Qt drops for the window while a long action's dialog blocks it: the close that the
// window system asks, and Ctrl+Q typed to the window, to the dialog or to a dialog that has
// just closed. Both ask the window to quit.
class QuitBehindDialog : public QObject, public QAbstractNativeEventFilter
{
public:
    QuitBehindDialog(DesignHostWindow *window, const std::function<bool()> &acting)
        : QObject(window)
        , m_window(window)
        , m_acting(acting)
    {
        velmor::gui::readWindowSystemAtoms();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~QuitBehindDialog() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *generic = static_cast<const xcb_generic_event_t *>(message);
        const uint8_t type = generic->response_type & 0x7f;
        if (type == XCB_MAPPING_NOTIFY)
            velmor::gui::keyMapChanged();
        QWindow *own = m_window->windowHandle();
        if (!own)
            return false;
        if (type == XCB_CLIENT_MESSAGE) {
            if (!m_acting() || velmor::gui::closeRequestedWindow(generic) != own)
                return false;
        } else if (type == XCB_KEY_PRESS) {
            const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(generic);
            QWindow *to = velmor::gui::windowWithId(key->event);
            // A dialog that closed as the key came: Qt would drop it.
            const bool gone = !to || !to->isVisible();
            const bool toWindow = m_acting() ? gone || to == own || to == velmor::gui::modalBlocker(own)
                                             : gone && !QGuiApplication::modalWindow();
            if (!toWindow || !velmor::gui::keyEventOf(key, true)->matches(QKeySequence::Quit))
                return false;
        } else {
            return false;
        }
        // Not from within the filter: the window may be closed by it.
        QMetaObject::invokeMethod(m_window, &DesignHostWindow::askQuit, Qt::QueuedConnection);
        return true;
    }

private:
    DesignHostWindow *m_window;
    std::function<bool()> m_acting;
};

int freeDimensionsIn(osg::Node *design)
{
    UnitTVisitor<dimension::FreeEditDimension> found;
    if (design)
        design->accept(found);
    return int(found.nodes.size());
}

} // namespace

// Marks an open, a save or a first draw while it runs; the outermost one, ending, carries out
// a quit asked meanwhile, from the loop, once the slot that ran it (and its boxes) is over.
class DesignHostWindow::LongAction
{
public:
    explicit LongAction(DesignHostWindow *window)
        : m_window(window)
    {
        ++m_window->m_longActions;
    }
    ~LongAction()
    {
        if (--m_window->m_longActions == 0 && m_window->m_quitAsked)
            QMetaObject::invokeMethod(m_window, &DesignHostWindow::askQuit, Qt::QueuedConnection);
    }
    LongAction(const LongAction &) = delete;
    LongAction &operator=(const LongAction &) = delete;

private:
    DesignHostWindow *m_window;
};

DesignHostWindow::DesignHostWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_view(new SceneViewWidget(this))
    , m_statusLabel(new QLabel(this))
    , m_fileLabel(new QLabel(this))
    , m_root(new osg::Group)
{
    setWindowTitle(QStringLiteral("Velmor design host"));
    setCentralWidget(m_view);
    m_view->installEventFilter(this);
    qApp->installEventFilter(this);
    // A label, not a passing message: hovering the menus would wipe that.
    statusBar()->addWidget(m_statusLabel, 1);
    statusBar()->addPermanentWidget(m_fileLabel);

    osg::ref_ptr<HomeDirTrackballManipulator> manipulator = new HomeDirTrackballManipulator;
    // A front view: looking along +Y with +Z up.
    manipulator->setHomeDir(osg::Vec3f(0.f, 1.f, 0.f));
    viewer()->setCameraManipulator(manipulator.get());
    m_hud = new HUDAxis(viewer()->getCamera());

    installHandlers();
    installViewerCallbacks();
    buildMenus();
    resize(1024, 720);

    m_releaseTimer = new QTimer(this);
    m_releaseTimer->setInterval(0);
    connect(m_releaseTimer, &QTimer::timeout, this, &DesignHostWindow::releaseSome);
    mergeFreedMemoryAtOnce();
    m_hasQuitFilter = QGuiApplication::platformName() == QLatin1String("xcb");
    if (m_hasQuitFilter)
        new QuitBehindDialog(this, [this] { return m_longActions > 0; });
}

void DesignHostWindow::askQuit()
{
    if (m_longActions == 0) {
        close();
        return;
    }
    if (std::exchange(m_quitAsked, true))
        return;
    tell(QStringLiteral("quitting once the running work ends"));
    m_stopRead = true;
}

void DesignHostWindow::readHeldQuit()
{
    // Only behind the dialog: Qt drops the window's input there all the same.
    QWindow *own = windowHandle();
    if (m_hasQuitFilter && own && velmor::gui::modalBlocker(own))
        velmor::gui::readHeldInput(own);
}

void DesignHostWindow::closeEvent(QCloseEvent *event)
{
    if (m_longActions > 0) {
        event->ignore();
        askQuit();
        return;
    }
    m_quitAsked = false;
    m_stopRead = false;
    QMainWindow::closeEvent(event);
}

void DesignHostWindow::mergeFreedMemoryAtOnce()
{
#if defined(__GLIBC__)
    // glibc keeps small freed blocks aside unmerged and merges them all in one go at the
    // next large request or free: after a replaced design of ten thousand panels has been
    // freed a slice a turn, that one merge held the window for more than half a second.
    // Without the fast bins every free merges its own block, and the cost stays spread
    // over the turns that free them.
    static const bool once = [] { return mallopt(M_MXFAST, 0) == 1; }();
    Q_UNUSED(once);
#endif
}

DesignHostWindow::~DesignHostWindow() = default;

SceneViewer *DesignHostWindow::viewer() const
{
    return m_view->viewer();
}

void DesignHostWindow::installHandlers()
{
    SceneViewer *v = viewer();
    // The order is the order of precedence: a handler that uses an event marks it handled,
    // and the pickers behind it leave it alone.
    m_dimensions = new dimension::DimensionEventHandle;
    m_dimensions->setDoubleClickFuncCall([this](dimension::DimensionUnit *unit, std::string &) {
        // This runs inside the viewer's frame, in the middle of painting the view: a modal
        // dialog here would paint the view again from within. The dialog follows the frame
        // and sets the text itself; until then the dimension stays selected for editing.
        if (unit) {
            osg::observer_ptr<dimension::DimensionUnit> watched(unit);
            QMetaObject::invokeMethod(this, [this, watched] { askDimensionText(watched); }, Qt::QueuedConnection);
        }
        return false;
    });
    v->addEventHandler(m_dimensions.get());

    m_modify = new ModifyNodeHandler;
    m_modify->setPasteCupboardCall([this](SceneViewer *, osg::Object *panel) {
        tell(QStringLiteral("paste: %1 against %2 (the host places nothing)")
                 .arg(designhost::nodeName(m_modify->getOperatorNode()),
                      designhost::nodeName(dynamic_cast<osg::Node *>(panel))));
    });
    m_modify->setMoveCupboardCall([this](SceneViewer *, osg::Object *panel) {
        tell(QStringLiteral("move: %1 against %2 (the host places nothing)")
                 .arg(designhost::nodeName(m_modify->getOperatorNode()),
                      designhost::nodeName(dynamic_cast<osg::Node *>(panel))));
    });
    v->addEventHandler(m_modify.get());

    // The two tools wait for their menu entries.
    m_createDim = new CreateDimHandler;
    m_createDim->setEnable(false);
    v->addEventHandler(m_createDim.get());
    m_customSpace = new CustomPickSpaceHandler;
    m_customSpace->setEnable(false);
    v->addEventHandler(m_customSpace.get());

    m_pickNode = new PickNodeHandler;
    v->addEventHandler(m_pickNode.get());
    m_autoSpace = new AutoPickSpaceHandler;
    v->addEventHandler(m_autoSpace.get());
    // Without these a tool's cancel callback would add them switched on.
    osg::ref_ptr<PickHandler> plainPicker = new PickHandler;
    plainPicker->setEnable(false);
    v->addEventHandler(plainPicker.get());
    osg::ref_ptr<MouseTrackTextHandler> trackText = new MouseTrackTextHandler;
    trackText->setEnable(false);
    v->addEventHandler(trackText.get());

    // "w": lines only, "q": lines over the faces.
    m_wireFrame = new WireFrameEventHandler(true, true);
    v->addEventHandler(m_wireFrame.get());
}

void DesignHostWindow::installViewerCallbacks()
{
    SceneViewer *v = viewer();
    v->setChangeCurrCst([this] {
        Cupboard *cabinet = viewer()->getCurrCstNode();
        tell(QStringLiteral("cabinet: %1").arg(cabinet ? designhost::nodeName(cabinet) : QStringLiteral("none")));
    });
    v->setChangeCurrPart([this] { tell(QStringLiteral("part: %1").arg(selectionText(*viewer()))); });
    v->setChangeSelectModel([this](const SelectModel &model) {
        if (m_selectModels) {
            for (QAction *action : m_selectModels->actions())
                action->setChecked(action->data().toInt() == model._to_integral());
        }
        tell(QStringLiteral("select model: %1").arg(QLatin1String(model._to_string())));
    });
    v->setChangeCamera([this] { tell(QStringLiteral("camera: home view")); });
    v->setChangeInnerFrame([this] {
        osg::BoundingBox box;
        if (viewer()->getInnnerBoundingBox(box))
            tell(QStringLiteral("inner frame: %1 x %2 x %3")
                     .arg(sizeText(box.xMax() - box.xMin()), sizeText(box.yMax() - box.yMin()),
                          sizeText(box.zMax() - box.zMin())));
        else
            tell(QStringLiteral("inner frame: none"));
    });
}

void DesignHostWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction *open = file->addAction(QStringLiteral("&Open…"), this, &DesignHostWindow::openFromMenu);
    open->setShortcut(QKeySequence::Open);
    open->setObjectName(QStringLiteral("open"));
    file->addAction(QStringLiteral("Open the &template"), this,
                    [this] { openAndTell(designhost::shippedTemplatePath()); });
    QAction *saveQzt = file->addAction(QStringLiteral("Save as .q&zt…"), this, [this] { saveFromMenu(true); });
    saveQzt->setObjectName(QStringLiteral("saveQzt"));
    QAction *saveXml = file->addAction(QStringLiteral("Save as &XML…"), this, [this] { saveFromMenu(false); });
    saveXml->setObjectName(QStringLiteral("saveXml"));
    file->addSeparator();
    QAction *quit = file->addAction(QStringLiteral("&Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);

    QMenu *select = menuBar()->addMenu(QStringLiteral("&Select"));
    m_selectModels = new QActionGroup(this);
    const std::pair<const char *, int> models[] = {{"&Cabinet", SelectModel::CST},
                                                   {"&Part", SelectModel::PART},
                                                   {"&Hardware", SelectModel::IRONWARE}};
    for (const auto &[label, model] : models) {
        QAction *action = select->addAction(QString::fromLatin1(label));
        action->setCheckable(true);
        action->setData(model);
        action->setChecked(viewer()->getSelectModel()._to_integral() == model);
        action->setObjectName(QStringLiteral("selectModel%1").arg(model));
        m_selectModels->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, model = model] { viewer()->setSelectModel(SelectModel::_from_integral(model)); });
    }

    QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->addAction(QStringLiteral("&Free dimension"), this, &DesignHostWindow::startFreeDimension)
        ->setObjectName(QStringLiteral("freeDimension"));
    m_unitDimensions = tools->addAction(QStringLiteral("&Unit dimensions"));
    m_unitDimensions->setCheckable(true);
    m_unitDimensions->setObjectName(QStringLiteral("unitDimensions"));
    connect(m_unitDimensions, &QAction::toggled, this, &DesignHostWindow::toggleUnitDimensions);
    tools->addAction(QStringLiteral("&Cabinet sizes"), this, [this] {
        showDistances(osgUtilEx::DisplayDepthDistance, QStringLiteral("cabinet sizes"), "柜体标注");
    })->setObjectName(QStringLiteral("cabinetSizes"));
    tools->addAction(QStringLiteral("Pa&rtition distances"), this, [this] {
        showDistances(osgUtilEx::DisplayPartitionDistance, QStringLiteral("partition distances"), "立板标注");
    })->setObjectName(QStringLiteral("partitionDistances"));
    tools->addAction(QStringLiteral("&Shelf distances"), this, [this] {
        showDistances(osgUtilEx::DisplayPlaywoodDistance, QStringLiteral("shelf distances"), "层板标注");
    })->setObjectName(QStringLiteral("shelfDistances"));
    tools->addAction(QStringLiteral("Remove the &distance marks"), this, [this] {
        osgUtilEx::DeletePartitionDistance(viewer());
        tell(QStringLiteral("distance marks removed"));
        m_view->update();
    })->setObjectName(QStringLiteral("removeDistances"));
    tools->addSeparator();
    tools->addAction(QStringLiteral("Custom &space (pick six faces)"), this, &DesignHostWindow::startCustomSpace)
        ->setObjectName(QStringLiteral("customSpace"));
    tools->addSeparator();
    tools->addAction(QStringLiteral("&Paste the cabinet against…"), this, &DesignHostWindow::armPaste)
        ->setObjectName(QStringLiteral("paste"));
    tools->addAction(QStringLiteral("&Move the cabinet against…"), this, &DesignHostWindow::armMove)
        ->setObjectName(QStringLiteral("move"));

    QMenu *viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    viewMenu->addAction(QStringLiteral("&Home"), this, &DesignHostWindow::homeView)->setShortcut(Qt::Key_Home);
}

bool DesignHostWindow::openDesign(const QString &path, QString *error)
{
    const LongAction action(this);
    QString why;
    Loaded loaded = loadWithProgress(path, &why);
    // A quit came during the read: the design is not shown, whatever of it was read.
    if (m_quitAsked && loaded.design) {
        loaded = Loaded();
        why = QStringLiteral("%1: %2").arg(path, QString::fromLatin1(velmor::design3d::kReadStopped));
    }
    // A design whose every panel was refused would open as an empty view.
    if (loaded.design && loaded.counts.panels == 0) {
        why = QStringLiteral("%1: the design holds no panel that could be built; nothing to show").arg(path);
        loaded.design = nullptr;
    }
    if (!loaded.design) {
        progressStep(100);
        if (error)
            *error = why;
        return false;
    }
    showDesign(std::move(loaded), path);
    progressStep(100);
    return true;
}

void DesignHostWindow::progressStep(int value)
{
    if (m_progressTitle.isEmpty())
        return;
    QuentaProcess::GetInstance()->showProcess(value, QString(), m_progressTitle, 0, 100);
    if (value >= 100)
        m_progressTitle.clear();
}

void DesignHostWindow::drawInSlices(const ShownPanels &shown)
{
    // The first frame of a design compiles every panel it draws: for ten thousand panels
    // that is seconds in one frame, the window frozen. The panels are drawn a slice at a
    // time first, each slice alone and unculled, so each frame compiles only its slice and
    // the window repaints between; the full design then draws what is compiled already.
    // Hidden panels (a mask of 0) stay as they are; the masks are the design's own again
    // before anything else can touch them.
    // From the home view, as the design will be seen: what a frame pays the first time a
    // panel is seen on screen, not only drawn, is paid in its slice too.
    goHome();
    for (const auto &[panel, mask] : shown)
        panel->setNodeMask(0);
    osg::Camera *camera = viewer()->getCamera();
    const osg::CullSettings::CullingMode culling = camera->getCullingMode();
    camera->setCullingMode(osg::CullSettings::NO_CULLING);
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    // The slices first, then the whole design: half the progress each.
    const auto betweenFrames = [this, &sinceProgress, &shown](std::size_t done) {
        keepLive(sinceProgress, 50 + int(49 * done / (2 * shown.size())));
    };
    std::size_t slice = kFirstSlice;
    // A quit asked stops the slices; the masks are the design's own again below.
    for (std::size_t next = 0; next < shown.size() && !m_quitAsked;) {
        const std::size_t begin = next;
        const std::size_t end = std::min(shown.size(), next + slice);
        for (; next < end; ++next)
            shown[next].first->setNodeMask(shown[next].second);
        QElapsedTimer frame;
        frame.start();
        m_view->drawFrameNow();
        for (std::size_t i = begin; i < end; ++i)
            shown[i].first->setNodeMask(0);
        // Slices near 60 ms a frame, whatever the machine.
        const qint64 took = std::max<qint64>(frame.elapsed(), 1);
        slice = std::clamp<std::size_t>(std::size_t(double(slice) * 60.0 / double(took)), 16, 4096);
        betweenFrames(next);
    }
    drawGrowing(
        shown.size(),
        [&shown](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i)
                shown[i].first->setNodeMask(shown[i].second);
        },
        [&betweenFrames, &shown](std::size_t grown) { betweenFrames(shown.size() + grown); });
    for (const auto &[panel, mask] : shown)
        panel->setNodeMask(mask);
    camera->setCullingMode(culling);
    // The first whole frame is an ordinary repaint, once the progress dialog has gone: a
    // frame of the whole design takes as long as any later one, and the dialog stays live
    // to its end.
    m_view->update();
}

void DesignHostWindow::keepLive(QElapsedTimer &sinceProgress, int progress)
{
    // Between the frames of a first draw: the progress box said a step on, a quit asked read,
    // a few times a second; else the window's own events only.
    if (sinceProgress.elapsed() >= 300 && !m_progressTitle.isEmpty()) {
        progressStep(progress);
        readHeldQuit();
        sinceProgress.restart();
    } else {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void DesignHostWindow::drawGrowing(std::size_t count, const std::function<void(std::size_t, std::size_t)> &show,
                                   const std::function<void(std::size_t)> &betweenFrames)
{
    // The first frame that draws far more than any before grows the renderer's memory by
    // as much: tens of thousands of panels or marks shown at once held the window for a
    // tenth of a second or more on that alone. Shown a step a frame, the growth is paid
    // over the steps; the last step is left to the next ordinary frame.
    constexpr std::size_t kSteps = 8;
    const std::size_t step = std::max<std::size_t>(1, (count + kSteps - 1) / kSteps);
    std::size_t shown = 0;
    while (shown + step < count && !m_quitAsked) {
        show(shown, shown + step);
        shown += step;
        m_view->drawFrameNow();
        betweenFrames(shown);
    }
    show(shown, count);
}

bool DesignHostWindow::drawUndrawn(bool ownProgress)
{
    if (!m_undrawn || m_reading || !m_view->isVisible() || !m_view->isValid())
        return false;
    const LongAction action(this);
    const osg::ref_ptr<osg::Node> design = m_undrawn;
    m_undrawn = nullptr;
    m_root->insertChild(0, design.get());
    if (m_batch)
        m_root->insertChild(1, m_batch.get());
    ownProgress = ownProgress && m_progressTitle.isEmpty();
    if (ownProgress) {
        m_progressTitle = QStringLiteral("Opening %1").arg(QFileInfo(m_path).fileName());
        QuentaProcess::GetInstance()->showProcess(50, m_progressTitle, m_progressTitle, 0, 100);
    }
    const ShownPanels shown = std::exchange(m_undrawnPanels, {});
    drawInSlices(shown);
    warmWireFrame(shown);
    if (ownProgress)
        progressStep(100);
    return true;
}

void DesignHostWindow::drawUndrawnLater()
{
    if (m_undrawn)
        QTimer::singleShot(0, this, [this] { drawUndrawn(true); });
}

void DesignHostWindow::warmWireFrame(const ShownPanels &shown)
{
    // The first wire frame of a session took twice as long as later ones: its overlays,
    // their merged copy and the GL driver's buffers for them take memory the process had
    // never touched, and every first touch of a page is slow. Drawn here once, hidden, in
    // steps that keep the window answering, that memory is the process's own (freed, not
    // given back) when the wire frame is asked for. With the wire frame on already, its
    // overlays are the user's: nothing to rehearse, and nothing of theirs to take away.
    if (shown.empty() || m_quitAsked || m_wireFrame->getIsWireFrame())
        return;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    const auto turn = [this, &sinceProgress] { keepLive(sinceProgress, 99); };
    // Hidden while the event loop runs: a repaint between the steps shows the design as it is.
    static const std::string overlayName = WireFrameCreater::GetFrameNodeName();
    const auto overlayOf = [](Panel &panel) -> osg::Node * {
        for (unsigned i = panel.getNumChildren(); i-- > 0;)
            if (panel.getChild(i)->getName() == overlayName)
                return panel.getChild(i);
        return nullptr;
    };
    // A creator of its own: the view's creator keeps a record of what it makes.
    WireFrameCreater creater;
    std::size_t built = 0;
    for (; built < shown.size() && !m_quitAsked;) {
        QElapsedTimer slice;
        slice.start();
        for (; built < shown.size() && slice.elapsed() < kToolTurnMs; ++built) {
            shown[built].first->accept(creater);
            if (osg::Node *overlay = overlayOf(*shown[built].first))
                overlay->setNodeMask(0);
        }
        turn();
    }

    // The wire look as the key gives it, on the camera for each hidden frame only: what a
    // repaint between the steps draws is the design as it is.
    osg::StateSet *look = viewer()->getCamera()->getOrCreateStateSet();
    const osg::ref_ptr<osg::PolygonMode> points =
        new osg::PolygonMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::POINT);
    const auto drawWired = [this, look, &points] {
        const osg::StateSet::RefAttributePair *fill = look->getAttributePair(osg::StateAttribute::POLYGONMODE);
        const osg::StateSet::RefAttributePair savedFill = fill ? *fill : osg::StateSet::RefAttributePair();
        const osg::StateAttribute::GLModeValue savedTexture = look->getTextureMode(0, GL_TEXTURE_2D);
        if (m_wireFrame->getIsTurnFill())
            look->setAttribute(points.get(), osg::StateAttribute::ON);
        if (m_wireFrame->getIsTurnTextrue())
            look->setTextureMode(0, GL_TEXTURE_2D, osg::StateAttribute::OVERRIDE | osg::StateAttribute::OFF);
        m_view->drawFrameNow();
        if (savedFill.first)
            look->setAttribute(savedFill.first.get(), savedFill.second);
        else
            look->removeAttribute(osg::StateAttribute::POLYGONMODE);
        if (savedTexture == osg::StateAttribute::INHERIT)
            look->removeTextureMode(0, GL_TEXTURE_2D);
        else
            look->setTextureMode(0, GL_TEXTURE_2D, savedTexture);
    };
    // A growing part of the design a step: what the driver takes the first time is paid
    // over the steps, and no step costs more than a later wire frame of the whole design.
    constexpr std::size_t kSteps = 4;
    for (std::size_t step = 1; step <= kSteps && !m_quitAsked; ++step) {
        const std::size_t end = built * step / kSteps;
        for (std::size_t i = 0; i < end; ++i)
            if (osg::Node *overlay = overlayOf(*shown[i].first))
                overlay->setNodeMask(~0u);
        for (std::size_t i = end; i < shown.size(); ++i)
            shown[i].first->setNodeMask(0);
        drawWired();
        for (std::size_t i = end; i < shown.size(); ++i)
            shown[i].first->setNodeMask(shown[i].second);
        for (std::size_t i = 0; i < end; ++i)
            if (osg::Node *overlay = overlayOf(*shown[i].first))
                overlay->setNodeMask(0);
        turn();
    }
    // The view holds the last of them: the design is drawn again before the window shows it.
    m_view->update();

    for (std::size_t done = 0; done < built;) {
        QElapsedTimer slice;
        slice.start();
        for (; done < built && (slice.elapsed() < kToolTurnMs || m_quitAsked); ++done)
            WireFrameCreater::ClearWireFrameNode(*shown[done].first, overlayName);
        if (done < built)
            turn();
    }
}

void DesignHostWindow::releaseLater(osg::ref_ptr<osg::Node> &old)
{
    // Taken over whole: a reference left with the caller would keep the design from being
    // taken apart.
    if (!old)
        return;
    m_releasing.emplace_back();
    m_releasing.back().swap(old);
    m_releaseTimer->start();
}

void DesignHostWindow::releaseSome()
{
    // Freeing ten thousand panels at once holds the window for a second: a slice of nodes
    // a turn. Only a node that nobody else holds is taken apart; one held elsewhere too
    // (a marker that designs share) just loses this reference.
    if (m_reading)
        return;
    constexpr int kNodesPerTurn = 500;
    constexpr qint64 kTurnMs = 20;
    QElapsedTimer turn;
    turn.start();
    for (int n = 0; n < kNodesPerTurn && !m_releasing.empty() && turn.elapsed() < kTurnMs; ++n) {
        const osg::ref_ptr<osg::Node> node = std::move(m_releasing.back());
        m_releasing.pop_back();
        osg::Group *group = node->asGroup();
        if (group && node->referenceCount() == 1) {
            for (unsigned i = 0; i < group->getNumChildren(); ++i)
                m_releasing.emplace_back(group->getChild(i));
            group->removeChildren(0, group->getNumChildren());
        }
    }
    if (m_releasing.empty())
        m_releaseTimer->stop();
}

DesignHostWindow::Loaded DesignHostWindow::loadWithProgress(const QString &path, QString *error)
{
    // The new scene is nobody else's until it is shown. Reading takes the first half of
    // the progress; drawing the design the first time the rest.
    Loaded loaded;
    QString why;
    const std::atomic<bool> *stop = &m_stopRead;
    runAside(QStringLiteral("Opening %1").arg(QFileInfo(path).fileName()), 50, [&loaded, &why, &path, stop] {
        try {
            loaded.design = designhost::loadDesignFile(path, &why, stop);
            if (loaded.design) {
                loaded.counts = designhost::countUnits(loaded.design.get());
                loaded.shown = shownPanels(loaded.design.get());
                // One draw per panel face would cost a whole frame of a large design a second.
                loaded.batch = new PanelDrawBatch(loaded.design.get());
            }
        } catch (const std::exception &e) {
            loaded = Loaded();
            why = QStringLiteral("%1: %2").arg(path, QString::fromStdString(e.what()));
        }
    });
    if (error)
        *error = why;
    return loaded;
}

void DesignHostWindow::runAside(const QString &title, int lastStep, const std::function<void()> &work)
{
    // Large designs take many seconds to read or write: the work runs on a thread of its
    // own, and past the delay the progress dialog keeps the window painted and says that
    // something is happening.
    std::promise<void> promise;
    std::future<void> result = promise.get_future();
    std::thread worker([&promise, &work] {
        work();
        promise.set_value();
    });
    const auto ready = [&result](int ms) {
        return result.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    };
    // The scene is not drawn while the library builds or writes it, and nothing of it is
    // freed; the window repaints and the loop turns all the same, the operator's input
    // queued until the work is over.
    const bool wasReading = std::exchange(m_reading, true);
    m_releaseTimer->stop();
    const bool updates = m_view->updatesEnabled();
    m_view->setUpdatesEnabled(false);
    QuentaProcess *progress = QuentaProcess::GetInstance();
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer sinceStep;
    int step = 0;
    while (!ready(0)) {
        if (step == 0 && !m_quitAsked && waited.elapsed() >= m_progressDelayMs) {
            m_progressTitle = title;
            progress->showProcess(step = 1, m_progressTitle, m_progressTitle, 0, 100);
            sinceStep.start();
        } else if (step > 0 && sinceStep.elapsed() >= 100) {
            progress->showProcess(step < lastStep - 1 ? ++step : step, QString(), m_progressTitle, 0, 100);
            readHeldQuit();
            sinceStep.restart();
        } else if (!ready(10)) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        }
    }
    if (step > 0)
        progress->showProcess(lastStep, QString(), m_progressTitle, 0, 100);
    m_view->setUpdatesEnabled(updates);
    m_reading = wasReading;
    if (!m_reading) {
        if (!m_releasing.empty())
            m_releaseTimer->start();
        // A show that came during the work.
        drawUndrawnLater();
    }
    worker.join();
}

bool DesignHostWindow::openTemplate(QString *error)
{
    return openDesign(designhost::shippedTemplatePath(), error);
}

void DesignHostWindow::openOnStart(const QString &path)
{
    show();
    QTimer::singleShot(0, this, [this, path] { openAndTell(path.isEmpty() ? designhost::shippedTemplatePath() : path); });
}

void DesignHostWindow::openAndTell(const QString &path)
{
    // The box is part of the action: a quit asked meanwhile waits for it.
    const LongAction action(this);
    QString error;
    if (!openDesign(path, &error)) {
        if (!m_quitAsked)
            QMessageBox::warning(this, windowTitle(), error);
        return;
    }
    if (m_counts.unshown.isEmpty() || m_quitAsked)
        return;
    // A long list is cut: the box is to say that parts are missing and which, not to
    // outgrow the screen.
    constexpr int kLines = 20;
    QStringList lines = m_counts.unshown.mid(0, kLines);
    if (m_counts.unshown.size() > kLines)
        lines << QStringLiteral("… and %1 more").arg(m_counts.unshown.size() - kLines);
    tell(QStringLiteral("%1 units not shown").arg(m_counts.unshown.size()));
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("%1: what these units describe could not be built and is not shown:\n%2")
                             .arg(QFileInfo(path).fileName(), lines.join(QLatin1Char('\n'))));
}

bool DesignHostWindow::saveDesign(const QString &path, QString *error)
{
    const LongAction action(this);
    QString why;
    bool saved = false;
    // Written off the GUI thread: a large design takes seconds to write. The design is
    // taken here, whatever the window shows meanwhile.
    const osg::ref_ptr<osg::Node> design = m_design;
    runAside(QStringLiteral("Saving %1").arg(QFileInfo(path).fileName()), 99,
             [&design, &saved, &why, &path] {
                 try {
                     saved = designhost::saveDesignFile(design.get(), path, &why);
                 } catch (const std::exception &e) {
                     saved = false;
                     why = QStringLiteral("%1: %2").arg(path, QString::fromStdString(e.what()));
                 }
             });
    progressStep(100);
    if (!saved) {
        if (error)
            *error = why;
        tell(why);
        // The design is in this window only: a quit asked during the save is dropped.
        m_quitAsked = false;
        m_stopRead = false;
        return false;
    }
    tell(QStringLiteral("saved %1").arg(path));
    return true;
}

void DesignHostWindow::showDesign(Loaded loaded, const QString &path)
{
    const osg::ref_ptr<osg::Node> design = loaded.design;
    SceneViewer *v = viewer();
    // What belongs to the old design goes with it.
    v->clearSelectedNodeList();
    v->removeInnerBoundingFrame();
    m_createDim->setEnable(false);
    m_customSpace->setEnable(false);
    m_pickNode->setEnable(true);
    m_autoSpace->reset();
    m_wireFrame->reset();
    m_modify->setCstPA(CstPosAline::PA_NULL);
    m_modify->reset();
    m_dimensions->reset();
    if (m_unitDimensions) {
        const QSignalBlocker quiet(m_unitDimensions);
        m_unitDimensions->setChecked(false);
    }

    osg::ref_ptr<osg::Node> old;
    old.swap(m_design);
    m_design = design;
    m_undrawn = nullptr;
    m_path = path;
    m_counts = loaded.counts;
    // A large design joins the view when the view can draw it in slices: drawn whole, its
    // first frame would compile every panel at once.
    const bool large = loaded.shown.size() > kFirstSlice;
    m_undrawnPanels.clear();
    // A new root: the viewer hands it to the manipulator, which goes home over it.
    const osg::ref_ptr<osg::Group> oldRoot = m_root;
    m_root = new osg::Group;
    m_batch = loaded.batch;
    if (!large) {
        m_root->addChild(design.get());
        if (m_batch)
            m_root->addChild(m_batch.get());
    }
    m_root->addChild(m_hud.get());
    v->setSceneData(m_root.get());
    oldRoot->removeChildren(0, oldRoot->getNumChildren());
    releaseLater(old);
    m_homePending = true;
    if (large) {
        m_undrawn = design;
        m_undrawnPanels = std::move(loaded.shown);
    }
    if (!(large && drawUndrawn(false)) && m_view->isVisible())
        QTimer::singleShot(0, this, &DesignHostWindow::homeView);

    const QString name = QFileInfo(path).fileName();
    setWindowTitle(QStringLiteral("%1 – Velmor design host").arg(name));
    m_fileLabel->setText(QStringLiteral("%1: %2 units, %3 panels").arg(name).arg(m_counts.units).arg(m_counts.panels));
    m_view->update();
}

QImage DesignHostWindow::captureFrames(int frames)
{
    if (!m_view->isValid())
        return QImage();
    drawUndrawn(true);
    osg::Camera *camera = viewer()->getCamera();
    osg::ref_ptr<CaptureCallback> capture = new CaptureCallback({camera});
    osg::ref_ptr<osg::Camera::DrawCallback> previous = camera->getFinalDrawCallback();
    camera->setFinalDrawCallback(new FramebufferCapture(capture.get()));
    for (int i = 0; i < frames; ++i)
        m_view->grabFramebuffer();
    camera->setFinalDrawCallback(previous.get());

    const auto found = capture->getCameraImageMap().find(camera);
    const osg::Image *image = found == capture->getCameraImageMap().end() ? nullptr : found->second.get();
    if (!image || !image->data() || image->s() <= 0 || image->t() <= 0)
        return QImage();
    const QImage::Format format =
        image->getPixelFormat() == GL_RGBA ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    const QImage rows(image->data(), image->s(), image->t(), int(image->getRowStepInBytes()), format);
    // GL rows start at the bottom.
    return rows.mirrored().convertToFormat(QImage::Format_RGB32);
}

void DesignHostWindow::homeView()
{
    goHome();
    m_view->update();
}

void DesignHostWindow::goHome()
{
    m_homePending = false;
    viewer()->home();
    if (const SceneViewer::Callback &changed = viewer()->getChangeCamera())
        changed();
}

bool DesignHostWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Without a window manager nobody gives the keyboard back when a dialog closes: the X
    // focus is left on no window and Ctrl+Q reaches none. The window takes it back once its
    // last dialog is gone.
    if (event->type() == QEvent::Hide && watched != this && qobject_cast<QDialog *>(watched)
        && static_cast<QWidget *>(watched)->isWindow())
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget())
                activateWindow();
        });
    // The home view fits the design to the view's proportions: it is taken once the view
    // has its size, after the widget passed that size to the camera.
    if (watched == m_view && (event->type() == QEvent::Resize || event->type() == QEvent::Show) && m_homePending)
        QTimer::singleShot(0, this, [this] {
            if (m_homePending)
                homeView();
        });
    // A design shown while the view was hidden is drawn once the view has its context,
    // which it makes on this event.
    if (watched == m_view && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        drawUndrawnLater();
    return QMainWindow::eventFilter(watched, event);
}

void DesignHostWindow::startFreeDimension()
{
    m_customSpace->setEnable(false);
    m_createDim->reset();
    const int before = freeDimensionsIn(m_design.get());
    if (osg::Callback *accept = m_createDim->getAcceptCallBack())
        accept->addNestedCallback(new HostCallback([this, before] {
            if (freeDimensionsIn(m_design.get()) == before) {
                tell(QStringLiteral("free dimension: the two points coincide; click two other points"));
                return;
            }
            tell(QStringLiteral("free dimension added"));
            // One dimension per start: the clicks that follow (a double click to edit the
            // new text) select and edit again. The tool is inside its own callback here;
            // it stops taking events now and is put back to rest after the event.
            m_createDim->setEnable(false);
            QMetaObject::invokeMethod(this, [this] { endFreeDimension(); }, Qt::QueuedConnection);
        }));
    // Selection and space picking rest while the tool runs; ending it brings them back.
    m_createDim->setOrAddCancelCallBack(new DefualtCanelCall(viewer()));
    tell(QStringLiteral("free dimension: click two points on a cabinet; a right click takes one back, Esc ends"));
    m_view->setFocus();
}

void DesignHostWindow::endFreeDimension()
{
    // The cancel callback restores selection and space picking and disables the tool.
    osg::ref_ptr<osg::Callback> cancel = m_createDim->getCancelCallBack();
    if (cancel)
        cancel->run(m_createDim.get(), nullptr);
    m_createDim->setEnable(false);
}

void DesignHostWindow::startCustomSpace()
{
    m_createDim->setEnable(false);
    m_customSpace->reset();
    // Accepted or cancelled, the view returns to selection and space picking.
    osg::ref_ptr<DefualtCanelCall> back = new DefualtCanelCall(viewer());
    m_customSpace->setOrAddCancelCallBack(back.get());
    m_customSpace->setOrAddAcceptCallBack(back.get());
    tell(QStringLiteral("custom space: click up to six panel faces of a cabinet; Return ends, Esc cancels"));
    m_view->setFocus();
}

void DesignHostWindow::showDistances(bool (*display)(SceneViewer *), const QString &what, const char *group)
{
    const std::vector<Cupboard *> cabinets = viewer()->collectCupboards();
    if (cabinets.empty()) {
        tell(QStringLiteral("no cabinet in the design: no %1 to show").arg(what));
        return;
    }
    display(viewer());
    // A cabinet without partitions (or shelves) gets no marks: say so, not "shown".
    int marks = 0;
    for (Cupboard *cabinet : cabinets)
        for (unsigned i = 0; i < cabinet->getNumChildren(); ++i)
            if (const osg::Group *marked = cabinet->getChild(i)->asGroup(); marked && marked->getName() == group)
                marks += int(marked->getNumChildren());
    tell(marks > 0 ? QStringLiteral("%1 shown").arg(what)
                   : QStringLiteral("no %1 to show: no cabinet has what they measure").arg(what));
    m_view->update();
}

void DesignHostWindow::armPlacement(CstPosAline mode)
{
    Cupboard *cabinet = viewer()->getCurrCstNode();
    if (!cabinet) {
        tell(QStringLiteral("select a cabinet first"));
        return;
    }
    m_modify->setOperatorCupboard(cabinet);
    m_modify->setCstPA(mode);
    tell(QStringLiteral("%1 %2: click the panel to place it against, Esc ends")
             .arg(mode == +CstPosAline::Copy ? QStringLiteral("paste") : QStringLiteral("move"),
                  designhost::nodeName(cabinet)));
    m_view->setFocus();
}

void DesignHostWindow::askDimensionText(osg::observer_ptr<dimension::DimensionUnit> watched)
{
    osg::ref_ptr<dimension::DimensionUnit> unit;
    if (!watched.lock(unit))
        return;
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, QStringLiteral("Dimension"), QStringLiteral("Text of the dimension:"),
                              QLineEdit::Normal, QString::fromStdString(unit->getDisplayStr()), &ok);
    // Cancelled, the dimension stays selected for editing, as when the text is refused.
    if (!ok || !watched.lock(unit))
        return;
    unit->setDisplayStr(text.toStdString());
    unit->setDisplayMode(dimension::Normal);
    m_dimensions->reset();
    tell(QStringLiteral("dimension text: %1").arg(text));
    m_view->update();
}

void DesignHostWindow::toggleUnitDimensions(bool on)
{
    if (!on) {
        // Taken apart at once, the marks of ten thousand units hold the window a third of a
        // second: they leave the scene now and are freed over turns, as a replaced design.
        for (const osg::ref_ptr<osg::Group> &group : viewer()->removeUnitDimension()) {
            osg::ref_ptr<osg::Node> marks = group;
            releaseLater(marks);
        }
        m_view->update();
        return;
    }
    // Ten thousand units take half a second to measure and as long again to make their
    // texts' GL objects in the first frame that shows them: both are done a few cabinets a
    // turn, the new marks hidden until all are made, so the window stays live and the frame
    // that shows them only draws.
    std::vector<osg::ref_ptr<Cupboard>> cabinets;
    for (Cupboard *cabinet : viewer()->collectCupboards())
        cabinets.emplace_back(cabinet);
    const osg::ref_ptr<osg::Node> design = m_design;
    std::vector<std::pair<osg::ref_ptr<osg::Group>, osg::Node::NodeMask>> made;
    QElapsedTimer turn;
    turn.start();
    for (const osg::ref_ptr<Cupboard> &cabinet : cabinets) {
        // A design replaced meanwhile took its marks with it.
        if (m_design != design)
            break;
        SceneViewer::showUnitDimension(*cabinet);
        if (osg::Group *group = dimension::DimensionCreator::getDimensionGroup(*cabinet)) {
            m_view->compileNow(*group);
            made.emplace_back(group, group->getNodeMask());
            group->setNodeMask(0);
        }
        if (turn.elapsed() >= kToolTurnMs) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            turn.restart();
        }
    }
    drawGrowing(
        made.size(),
        [&made](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i)
                made[i].first->setNodeMask(made[i].second);
        },
        [](std::size_t) { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    m_view->update();
}

void DesignHostWindow::openFromMenu()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open a design"), QFileInfo(m_path).path(),
                                                      QStringLiteral("Designs (*.qzt *.xml);;All files (*)"));
    if (path.isEmpty())
        return;
    openAndTell(path);
}

void DesignHostWindow::saveFromMenu(bool enciphered)
{
    const QString suffix = enciphered ? QStringLiteral(".qzt") : QStringLiteral(".xml");
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save the design"), QFileInfo(m_path).path(),
                                                enciphered ? QStringLiteral("Enciphered designs (*.qzt)")
                                                           : QStringLiteral("Design XML (*.xml)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    const LongAction action(this);
    QString error;
    if (!saveDesign(path, &error))
        QMessageBox::warning(this, windowTitle(), error);
}

void DesignHostWindow::tell(const QString &text)
{
    m_statusLabel->setText(text);
}

QString DesignHostWindow::statusText() const
{
    return m_statusLabel->text();
}
