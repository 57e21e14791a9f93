// The design host under Xvfb: the program's smoke run on the shipped template and on a
// design of the earlier layout (its report and the picture it writes), and the window
// driven in this process as a user would: clicks, keys, the menu's tools, saving.

#include "DesignHostWindow.h"
#include "ViewTestSupport.h"

#include "design3d/tests/DesignFixture.h"
#include "machining/UnitTVisitor.h"
#include "model/UnitGroup.h"
#include "view/AutoPickSpaceHandler.h"
#include "view/CreateDimHandler.h"
#include "view/CustomPickSpaceHandler.h"
#include "view/DimensionCreator.h"
#include "view/DimensionMark.h"
#include "view/EditDimension.h"
#include "view/PanelDrawBatch.h"
#include "view/PickNodeHandler.h"
#include "view/WireFrameCreater.h"
#include "view/WireFrameEventHandler.h"

#include "WidgetEvents.h"
#include "common/AtomicFile.h"

#include <osg/PolygonMode>

#include <QAction>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPointer>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTest>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <set>

using namespace viewtest;

namespace {

// Three panels of a cabinet as the earlier design program saved it: GB2312 text,
// "Construction", sizes and positions as "Parameter"s, no version.
const char *const kOldLayout = R"(<?xml version="1.0" encoding="GB2312"?>
<Construction Name="旧柜" Condition="1">
  <Parameter Name="PW" Value="600"/><Parameter Name="PD" Value="400"/><Parameter Name="Height" Value="720"/>
  <Panel Name="左侧板"><Parameter Name="PW" Value="18"/><Parameter Name="PD" Value="400"/><Parameter Name="Height" Value="720"/><Parameter Name="direction" Value="X"/><Parameter Name="position" Value="0 0 0"/></Panel>
  <Panel Name="右侧板"><Parameter Name="PW" Value="18"/><Parameter Name="PD" Value="400"/><Parameter Name="Height" Value="720"/><Parameter Name="direction" Value="X"/><Parameter Name="position" Value="582 0 0"/></Panel>
  <Panel Name="底板"><Parameter Name="PW" Value="564"/><Parameter Name="PD" Value="400"/><Parameter Name="Height" Value="18"/><Parameter Name="direction" Value="Z"/><Parameter Name="position" Value="18 0 0"/></Panel>
</Construction>
)";

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    if (!velmor::writeFileAtomically(path, bytes))
        qWarning("%s was not written", qPrintable(path));
    return path;
}

struct Colours
{
    int red = 0, green = 0, blue = 0;
};

Colours colours(const QImage &image, const QRect &area)
{
    Colours c;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            c.red += qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90;
            c.green += qGreen(p) > 150 && qRed(p) < 90 && qBlue(p) < 90;
            c.blue += qBlue(p) > 150 && qRed(p) < 90 && qGreen(p) < 90;
        }
    return c;
}

QRect drawnArea(const QImage &image, const QRect &area, QRgb background)
{
    QRect drawn;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!nearColour(image.pixel(x, y), background, 20))
                drawn |= QRect(x, y, 1, 1);
    return drawn;
}

// The panels of the window's design, and those of them a mask hides.
struct ShownPanels
{
    explicit ShownPanels(const DesignHostWindow &window)
    {
        UnitTVisitor<Panel> panels;
        window.design()->accept(panels);
        all = int(panels.nodes.size());
        for (Panel *panel : panels.nodes)
            hidden += panel->getNodeMask() == 0;
    }
    int all = 0;
    int hidden = 0;
};

// Turns of the event loop (a zero timer fires once a turn) and the open's progress
// dialog, counted while the window lives through an open.
class LoopWatch : public QObject
{
public:
    LoopWatch()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            ++turns;
            const QWidgetList widgets = QApplication::topLevelWidgets();
            const bool visible = std::any_of(widgets.begin(), widgets.end(), [](QWidget *widget) {
                return qobject_cast<QProgressDialog *>(widget) && widget->isVisible();
            });
            if (visible)
                dialogSeen(true);
            turnsWithDialog += visible ? 1 : 0;
        });
        m_timer.start(0);
        qApp->installEventFilter(this);
    }
    ~LoopWatch() override { qApp->removeEventFilter(this); }
    void watch(QWidget *window)
    {
        m_window = window;
        turns = turnsWithDialog = dialogsClosed = 0;
        turnsBeforeDialog = -1;
        windowUpAtDialog = false;
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!qobject_cast<QProgressDialog *>(watched))
            return false;
        if (event->type() == QEvent::Show)
            dialogSeen(true);
        else if (event->type() == QEvent::Hide)
            dialogSeen(false);
        return false;
    }
    void dialogSeen(bool up)
    {
        if (up && !dialogUp && turnsBeforeDialog < 0) {
            turnsBeforeDialog = turns;
            windowUpAtDialog = m_window && m_window->isVisible();
        }
        dialogsClosed += dialogUp && !up ? 1 : 0;
        dialogUp = up;
    }

    int turns = 0;
    int turnsWithDialog = 0;
    int turnsBeforeDialog = -1;
    int dialogsClosed = 0;
    bool dialogUp = false;
    bool windowUpAtDialog = false;

private:
    QTimer m_timer;
    QPointer<QWidget> m_window;
};

// The freed small blocks the allocator holds unmerged (glibc's fast bins); 0 elsewhere.
int blocksKeptAside()
{
#if defined(__GLIBC__)
    return int(mallinfo2().smblks);
#else
    return 0;
#endif
}

// The turns in which watched nodes were freed.
class FreedTurns : public osg::Observer
{
public:
    explicit FreedTurns(const int &turns)
        : m_turns(turns)
    {
    }
    void objectDeleted(void *) override
    {
        ++freed;
        turns.insert(m_turns);
    }
    int freed = 0;
    std::set<int> turns;

private:
    const int &m_turns;
};

// The host's window showing the shipped template from its home view.
struct Host
{
    DesignHostWindow window;
    SceneViewWidget &view = *window.view();
    SceneViewer &viewer = *window.viewer();
    bool ready = false;

    Host()
    {
        QString error;
        if (!window.openTemplate(&error)) {
            qWarning("%s", qPrintable(error));
            return;
        }
        view.setFixedSize(400, 300);
        window.show();
        ready = QTest::qWaitForWindowExposed(&window);
        window.homeView();
        frame();
    }
    QImage frame() { return view.grabFramebuffer(); }
    QString status() const { return window.statusText(); }
    QPoint at(const osg::Vec3d &world) { return pixelOf(viewer, world, view.height()); }
    void move(const QPoint &pos)
    {
        velmor::test::moveMouse(&view, pos, Qt::NoButton);
        frame();
    }
    void click(const QPoint &pos)
    {
        move(pos);
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, pos);
        frame();
    }
    void click(const osg::Vec3d &world) { click(at(world)); }
    void doubleClick(const QPoint &pos)
    {
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, pos);
        frame();
    }
    void key(Qt::Key key)
    {
        QTest::keyClick(&view, key);
        frame();
    }
    void trigger(const char *action)
    {
        QAction *found = window.findChild<QAction *>(QLatin1String(action));
        QVERIFY2(found, action);
        found->trigger();
        frame();
    }
};

// Points of the template seen from the front (800 x 560 x 720, y from -560 at the open
// front to 0 at the back, one shelf at 351 set back 20).
const osg::Vec3d kLeftSide(9, -560, 500);
const osg::Vec3d kShelf(400, -540, 360);
const osg::Vec3d kBackLow(200, -18, 100);
const osg::Vec3d kBackLowRight(600, -18, 100);

} // namespace

class TestDesignHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void smokeRun_data();
    void smokeRun();
    void refusedFiles_data();
    void refusedFiles();
    void captureBeyondFileSizeLimit();
    void clicksAndCallbacks();
    void freeDimensionText();
    void spaceWireFrameAndDistances();
    void distancesAmongOtherDisplays();
    void roomGroupedDesign();
    void unplacedUnitsTold_data();
    void unplacedUnitsTold();
    void slowOpenShowsProgress();
    void largeOpenDrawsInSlices();
    void largeOpenInterrupted_data();
    void largeOpenInterrupted();
    void largeOpenKeepsWindowLive_data();
    void largeOpenKeepsWindowLive();
    void largeOpenRehearsesWireFrame_data();
    void largeOpenRehearsesWireFrame();
    void savedDesignReopensEqual_data();
    void savedDesignReopensEqual();

private:
    // fileBlocks: the file size limit in blocks of 1 KiB (ulimit -f), none when 0.
    QProcess *runHost(const QStringList &arguments, int fileBlocks = 0);
    // A room of `cabinets` large cabinets side by side, saved as `name` in the test folder.
    QString saveLargeRoom(int cabinets, const QString &name);
    QTemporaryDir m_dir;
    QString m_oldLayout;
};

void TestDesignHost::initTestCase()
{
    QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
    QVERIFY(m_dir.isValid());
    QTextCodec *gb = QTextCodec::codecForName("GB18030");
    QVERIFY(gb);
    m_oldLayout = writeFile(m_dir, QStringLiteral("旧柜.xml"), gb->fromUnicode(QString::fromUtf8(kOldLayout)));
}

QProcess *TestDesignHost::runHost(const QStringList &arguments, int fileBlocks)
{
    auto *process = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process->setProcessEnvironment(env);
    const QString host = QCoreApplication::applicationDirPath() + QStringLiteral("/VelmorDesignHost");
    if (fileBlocks > 0)
        process->start(QStringLiteral("/bin/sh"),
                       QStringList{QStringLiteral("-c"), QStringLiteral("ulimit -f %1; exec \"$0\" \"$@\"").arg(fileBlocks),
                                   host} + arguments);
    else
        process->start(host, arguments);
    if (!process->waitForFinished(60000))
        process->kill();
    return process;
}

void TestDesignHost::smokeRun_data()
{
    QTest::addColumn<bool>("oldLayout");
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("panels");
    // The template beside the program: the test's own base folder holds none.
    QTest::newRow("shipped template") << false << 7 << 6;
    QTest::newRow("earlier layout, GB2312") << true << 4 << 3;
}

void TestDesignHost::smokeRun()
{
    QFETCH(bool, oldLayout);
    QFETCH(int, units);
    QFETCH(int, panels);
    const QString picture = m_dir.filePath(QStringLiteral("%1.png").arg(QTest::currentDataTag()));
    QStringList arguments{QStringLiteral("--smoke"), QStringLiteral("--capture"), picture};
    if (oldLayout)
        arguments << m_oldLayout;
    QProcess *host = runHost(arguments);
    const QString out = QString::fromUtf8(host->readAllStandardOutput());
    QVERIFY2(host->exitStatus() == QProcess::NormalExit && host->exitCode() == 0,
             qPrintable(out + host->readAllStandardError()));
    QVERIFY2(out.contains(QStringLiteral("units: %1\npanels: %2\n").arg(units).arg(panels)), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("picture: %1 640x480").arg(picture)), qPrintable(out));
    if (oldLayout) { // the user's file stays as it was
        QFile original(m_oldLayout);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QVERIFY(original.readAll().contains("Construction"));
    }

    QImage image(picture);
    QCOMPARE(image.size(), QSize(640, 480));
    const QRgb background = image.pixel(2, 2);
    // The cabinet stands in the middle at a good size; the axes are in the lower right
    // corner, which the cabinet leaves free.
    const QRect drawn = drawnArea(image, QRect(0, 0, 520, 480), background);
    const QString where = QStringLiteral("%1,%2 %3x%4").arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height());
    QVERIFY2(drawn.width() > 150 && drawn.height() > 150 && (drawn.center() - QPoint(320, 240)).manhattanLength() < 60,
             qPrintable(where));
    const Colours corner = colours(image, QRect(540, 360, 100, 120));
    QVERIFY2(corner.red > 20 && corner.green > 0 && corner.blue > 20,
             qPrintable(QStringLiteral("%1 %2 %3").arg(corner.red).arg(corner.green).arg(corner.blue)));
}

void TestDesignHost::refusedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("said");
    QTest::newRow("missing") << QStringLiteral("none.xml") << QByteArray() << QStringLiteral("no such file");
    QTest::newRow("cut XML") << QStringLiteral("cut.xml") << QByteArray(kOldLayout).left(300)
                             << QStringLiteral("cut.xml");
    // The cause loadqzt found.
    QTest::newRow("not enciphered") << QStringLiteral("plain.qzt") << QByteArray(kOldLayout)
                                    << QStringLiteral("not hexadecimal cipher text ('<' at offset 0)");
    QTest::newRow("no panel")
        << QStringLiteral("nopanel.xml")
        << QByteArray(R"(<?xml version="1.0"?><Group Name="g"><Model Name="m"><Property/></Model></Group><VersionInfo version="1"/>)")
        << QStringLiteral("the design holds no panel that could be built");
}

void TestDesignHost::refusedFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString path = bytes.isEmpty() ? dir.filePath(name) : writeFile(dir, name, bytes);
    const QString picture = dir.filePath(QStringLiteral("never.png"));
    QProcess *host = runHost({QStringLiteral("--smoke"), path, QStringLiteral("--capture"), picture});
    const QString err = QString::fromUtf8(host->readAllStandardError());
    QCOMPARE(host->exitCode(), 1);
    QVERIFY2(err.contains(said), qPrintable(err));
    QVERIFY(!QFile::exists(picture));
}

// A write past the file size limit fails with its cause; the signal does not end the
// program (and a user's design with it).
void TestDesignHost::captureBeyondFileSizeLimit()
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("large.png"));
    QProcess *host = runHost({QStringLiteral("--smoke"), QStringLiteral("--capture"), picture}, 2);
    const QString err = QString::fromUtf8(host->readAllStandardError());
    QCOMPARE(host->exitStatus(), QProcess::NormalExit);
    QCOMPARE(host->exitCode(), 4);
    QVERIFY2(err.contains(QStringLiteral("File too large")), qPrintable(err));
    QVERIFY(!QFile::exists(picture));
}

void TestDesignHost::clicksAndCallbacks()
{
    Host h;
    QVERIFY(h.ready);
    QVERIFY(h.status().isEmpty() || h.status() == QStringLiteral("camera: home view"));

    // A click on the left side selects it (the select model starts at parts).
    h.click(kLeftSide);
    QCOMPARE(h.status(), QStringLiteral("part: 左侧板"));
    h.click(kShelf);
    QCOMPARE(h.status(), QStringLiteral("part: 层板"));

    h.trigger("selectModel0");
    QCOMPARE(h.status(), QStringLiteral("select model: CST"));
    h.click(kLeftSide);
    QCOMPARE(h.status(), QStringLiteral("cabinet: 标准柜"));

    // Pasting the selected cabinet: the panel under the mouse goes to the paste callback.
    h.trigger("paste");
    QVERIFY2(h.status().startsWith(QStringLiteral("paste 标准柜")), qPrintable(h.status()));
    h.click(kShelf);
    QCOMPARE(h.status(), QStringLiteral("paste: 标准柜 against 层板 (the host places nothing)"));
    // Disarmed after one placement: the next click selects again.
    h.click(kLeftSide);
    QCOMPARE(h.status(), QStringLiteral("cabinet: 标准柜"));

    // Nothing selected, nothing to move.
    h.click(QPoint(3, 3));
    h.trigger("move");
    QCOMPARE(h.status(), QStringLiteral("select a cabinet first"));

    h.trigger("unitDimensions");
    const osg::Group *marks = dimension::DimensionCreator::getDimensionGroup(*static_cast<Cupboard *>(h.window.design()));
    QVERIFY(marks);
    // Made hidden a few cabinets a turn, shown once all are made.
    QCOMPARE(marks->getNodeMask(), ~0u);
    QVERIFY(marks->getNumChildren() > 0);
    h.trigger("unitDimensions");
    QVERIFY(!dimension::DimensionCreator::getDimensionGroup(*static_cast<Cupboard *>(h.window.design())));
}

void TestDesignHost::freeDimensionText()
{
    Host h;
    QVERIFY(h.ready);
    auto *cabinet = dynamic_cast<Cupboard *>(h.window.design());
    QVERIFY(cabinet);

    h.trigger("freeDimension");
    QVERIFY(h.status().startsWith(QStringLiteral("free dimension:")));
    h.click(kBackLow);
    h.click(kBackLowRight);
    QCOMPARE(h.status(), QStringLiteral("free dimension added"));
    // One dimension per start: the tool rests and selection is back.
    QTRY_VERIFY(h.window.pickNodeHandler()->getEnable());
    QVERIFY(!h.window.createDimHandler()->getEnable());
    dimension::FreeEditDimension *made = nullptr;
    for (unsigned i = 0; i < cabinet->getNumChildren(); ++i)
        if (auto *d = dynamic_cast<dimension::FreeEditDimension *>(cabinet->getChild(i)))
            made = d;
    QVERIFY(made);
    // Along x between the two points, as near as a pixel picks.
    QVERIFY2(std::fabs(made->getValue() - 400.0f) < 10.0f, qPrintable(QString::number(made->getValue())));
    QCOMPARE(made->getP2().y(), made->getP1().y());
    const QString shown = QString::fromStdString(made->getDisplayStr());

    // A double click on its text asks for a new one once the frame is drawn.
    QTimer answer;
    QString asked;
    connect(&answer, &QTimer::timeout, this, [&] {
        if (auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
            asked = dialog->textValue();
            dialog->setTextValue(QStringLiteral("门洞宽"));
            dialog->accept();
        }
    });
    answer.start(20);
    osgText::TextBase *text = made->getTextNode();
    const osg::Vec3d world = osg::Vec3d(text->getPosition()) * text->getWorldMatrices().front();
    h.doubleClick(h.at(world));
    QTRY_COMPARE(QString::fromStdString(made->getDisplayStr()), QStringLiteral("门洞宽"));
    QCOMPARE(asked, shown);
    QCOMPARE(int(made->getDisplayMode()), int(dimension::Normal));
    QCOMPARE(h.status(), QStringLiteral("dimension text: 门洞宽"));
    // The double click made no dimension of its own.
    int dimensions = 0;
    for (unsigned i = 0; i < cabinet->getNumChildren(); ++i)
        dimensions += dynamic_cast<dimension::FreeEditDimension *>(cabinet->getChild(i)) ? 1 : 0;
    QCOMPARE(dimensions, 1);
}

void TestDesignHost::spaceWireFrameAndDistances()
{
    Host h;
    QVERIFY(h.ready);
    auto *cabinet = dynamic_cast<Cupboard *>(h.window.design());
    QVERIFY(cabinet);
    const QRgb background = clearColour(h.viewer);

    // A double click into the lower bay marks its space: between the sides, from the
    // shelf's front edge (set back 20) to the back panel, from the bottom to the shelf.
    h.doubleClick(h.at(kBackLow));
    QVERIFY(h.viewer.getInnnerBoundingFrame());
    QCOMPARE(h.status(), QStringLiteral("inner frame: 764.0 x 522.0 x 333.0"));
    h.click(QPoint(3, 3));
    QVERIFY(!h.viewer.getInnnerBoundingFrame());

    // "w" leaves only the panels' outlines: the back panel's face is gone; again, it is back.
    const QPoint back = h.at(osg::Vec3d(400, -18, 200));
    QVERIFY(!nearColour(h.frame().pixel(back), background));
    h.key(Qt::Key_W);
    QVERIFY(h.window.wireFrameHandler()->getIsWireFrame());
    QVERIFY(nearColour(h.frame().pixel(back), background));
    h.key(Qt::Key_W);
    QVERIFY(!h.window.wireFrameHandler()->getIsWireFrame());
    const QRgb plain = h.frame().pixel(back);
    QVERIFY(!nearColour(plain, background));

    // The cabinet's size marks, replaced by a second call, removed with the others; the
    // depth mark measures the template's body.
    const auto marks = [cabinet](const char *name) {
        int groups = 0;
        for (unsigned i = 0; i < cabinet->getNumChildren(); ++i)
            groups += cabinet->getChild(i)->getName() == name ? 1 : 0;
        return groups;
    };
    h.trigger("cabinetSizes");
    h.trigger("cabinetSizes");
    QCOMPARE(marks("柜体标注"), 1);
    QStringList lengths;
    for (unsigned i = 0; i < cabinet->getNumChildren(); ++i)
        if (cabinet->getChild(i)->getName() == "柜体标注")
            for (unsigned j = 0; j < cabinet->getChild(i)->asGroup()->getNumChildren(); ++j)
                if (auto *mark = dynamic_cast<DimensionMark *>(cabinet->getChild(i)->asGroup()->getChild(j)))
                    lengths << QString::number((mark->getPt2() - mark->getPt1()).length());
    QCOMPARE(lengths, QStringList({"560", "720", "800"}));
    QCOMPARE(h.status(), QStringLiteral("cabinet sizes shown"));
    h.trigger("removeDistances");
    QCOMPARE(marks("柜体标注"), 0);

    // The custom space tool rests selection and space picking until it is cancelled.
    h.trigger("customSpace");
    QVERIFY(h.window.customSpaceHandler()->getEnable());
    QVERIFY(!h.window.pickNodeHandler()->getEnable());
    QVERIFY(!h.window.autoSpaceHandler()->getEnable());
    h.key(Qt::Key_Escape);
    QVERIFY(!h.window.customSpaceHandler()->getEnable());
    QVERIFY(h.window.pickNodeHandler()->getEnable());
    QVERIFY(h.window.autoSpaceHandler()->getEnable());
    h.click(kLeftSide);
    QCOMPARE(h.status(), QStringLiteral("part: 左侧板"));

    // A design opened over the wire frame shows as any design opened: faces, textures.
    h.key(Qt::Key_W);
    QString error;
    QVERIFY2(h.window.openTemplate(&error), qPrintable(error));
    QVERIFY(!h.window.wireFrameHandler()->getIsWireFrame());
    QCOMPARE(h.frame().pixel(back), plain);
}

// Lengths of the marks in the cabinet's group of that name.
static QStringList markLengths(osg::Group *cabinet, const char *name)
{
    QStringList lengths;
    for (unsigned i = 0; i < cabinet->getNumChildren(); ++i)
        if (cabinet->getChild(i)->getName() == name)
            for (unsigned j = 0; j < cabinet->getChild(i)->asGroup()->getNumChildren(); ++j)
                if (auto *mark = dynamic_cast<DimensionMark *>(cabinet->getChild(i)->asGroup()->getChild(j)))
                    lengths << QString::number((mark->getPt2() - mark->getPt1()).length());
    return lengths;
}

// The shelf distances of the template, with the unit dimensions and an inner frame on:
// the two bays of 333 beside the shelf of 18, nothing else that the line crosses.
void TestDesignHost::distancesAmongOtherDisplays()
{
    Host h;
    QVERIFY(h.ready);
    auto *cabinet = dynamic_cast<Cupboard *>(h.window.design());
    QVERIFY(cabinet);
    h.doubleClick(h.at(kBackLow));
    QVERIFY(h.viewer.getInnnerBoundingFrame());
    h.trigger("unitDimensions");
    QVERIFY(dimension::DimensionCreator::getDimensionGroup(*cabinet));
    h.trigger("shelfDistances");
    QCOMPARE(h.status(), QStringLiteral("shelf distances shown"));
    QCOMPARE(markLengths(cabinet, "层板标注"), QStringList({"333", "333"}));
    h.trigger("cabinetSizes");
    QCOMPARE(markLengths(cabinet, "柜体标注"), QStringList({"560", "720", "800"}));
}

// Designs keep their cabinets under a room group: the displays find them there.
void TestDesignHost::roomGroupedDesign()
{
    osg::ref_ptr<osg::Node> cabinet = designhost::loadDesignFile(designhost::shippedTemplatePath());
    QVERIFY(cabinet);
    osg::ref_ptr<osg::Group> room = new osg::Group;
    room->setName("客厅");
    room->addChild(cabinet.get());
    const QString path = m_dir.filePath(QStringLiteral("room.qzt"));
    QVERIFY(designhost::saveDesignFile(room.get(), path));

    Host h;
    QVERIFY(h.ready);
    QVERIFY(h.window.openDesign(path));
    osg::Group *opened = h.window.design()->asGroup();
    QVERIFY(opened && opened->getNumChildren() == 1);
    auto *inRoom = dynamic_cast<Cupboard *>(opened->getChild(0));
    QVERIFY(inRoom);
    h.trigger("cabinetSizes");
    QCOMPARE(h.status(), QStringLiteral("cabinet sizes shown"));
    QCOMPARE(markLengths(inRoom, "柜体标注"), QStringList({"560", "720", "800"}));
    h.trigger("shelfDistances");
    QCOMPARE(markLengths(inRoom, "层板标注"), QStringList({"333", "333"}));
    // The template has no partitions: nothing is drawn, and the status says so.
    h.trigger("partitionDistances");
    QVERIFY(markLengths(inRoom, "立板标注").isEmpty());
    QCOMPARE(h.status(), QStringLiteral("no partition distances to show: no cabinet has what they measure"));

    // Without a cabinet the status says so.
    opened->removeChildren(0, 1);
    h.trigger("partitionDistances");
    QCOMPARE(h.status(), QStringLiteral("no cabinet in the design: no partition distances to show"));
}

void TestDesignHost::unplacedUnitsTold_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("panels"); // of the template's 6 in each cabinet
    QTest::newRow("cabinet at the top, NaN") << "外柜" << "nan" << "外柜: 位置错误（x nan，" << 6;
    QTest::newRow("cabinet at the top, -inf") << "外柜" << "-1/0" << "外柜: 位置错误（x -inf，" << 6;
    QTest::newRow("group at the top, sqrt(-1)") << "组A" << "sqrt(-1)" << "组A: 位置不是实数（x sqrt(-1)）" << 6;
    QTest::newRow("cabinet in the group, 0/0") << "内柜" << "0/0" << "组A_内柜: 位置错误（x nan，" << 6;
}

// A design that places a cabinet or a group nowhere opens with the rest, and a box names
// what is not shown; none of its panels is in the view.
void TestDesignHost::unplacedUnitsTold()
{
    QFETCH(QString, unit);
    QFETCH(QString, value);
    QFETCH(QString, told);
    QFETCH(int, panels);
    const auto cabinet = [](const std::string &name) {
        osg::ref_ptr<osg::Node> read = designhost::loadDesignFile(designhost::shippedTemplatePath());
        auto *c = dynamic_cast<Cupboard *>(read.get());
        if (c)
            c->getParamData()->setName(name);
        return osg::ref_ptr<Cupboard>(c);
    };
    osg::ref_ptr<osg::Group> room = new osg::Group;
    room->setName("设计");
    osg::ref_ptr<Cupboard> outer = cabinet("外柜");
    osg::ref_ptr<Cupboard> inner = cabinet("内柜");
    QVERIFY(outer && inner);
    osg::ref_ptr<UnitGroup> group = new UnitGroup;
    ExpressionData *data = group->getorCreateParamData();
    data->setName("组A");
    data->setProperty("pos_x", std::string("1000"));
    for (const char *size : {"width", "depth", "height"})
        data->setProperty(size, std::string("800"));
    group->addChild(inner.get());
    room->addChild(outer.get());
    room->addChild(group.get());
    std::map<QString, BaseUnit *> units{{"外柜", outer.get()}, {"内柜", inner.get()}, {"组A", group.get()}};
    units.at(unit)->getParamData()->setProperty("pos_x", value.toStdString());
    const QString path = m_dir.filePath(QStringLiteral("unplaced.xml"));
    QVERIFY(designhost::saveDesignFile(room.get(), path));

    DesignHostWindow window;
    window.view()->setFixedSize(400, 300);
    QString box;
    QTimer answer;
    connect(&answer, &QTimer::timeout, &window, [&box] {
        if (auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            box = shown->text();
            shown->accept();
        }
    });
    answer.start(20);
    window.openOnStart(path);
    QTRY_VERIFY_WITH_TIMEOUT(!box.isEmpty(), 60000);
    QVERIFY2(box.contains(told), qPrintable(box));
    QCOMPARE(window.counts().unshown.size(), 1);
    QCOMPARE(window.counts().panels, panels);
    UnitTVisitor<Panel> shown;
    window.design()->accept(shown);
    QCOMPARE(int(shown.nodes.size()), panels);
}

// Opening past the delay shows the progress dialog, and it is gone afterwards.
void TestDesignHost::slowOpenShowsProgress()
{
    struct ShownDialogs : QObject
    {
        int count = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<QProgressDialog *>(watched))
                ++count;
            return false;
        }
    } shown;
    qApp->installEventFilter(&shown);
    DesignHostWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setProgressDelay(0);
    QString error;
    QVERIFY2(window.openTemplate(&error), qPrintable(error));
    qApp->removeEventFilter(&shown);
    QVERIFY(shown.count >= 1);
    QCOMPARE(window.counts().panels, 6);
    QTRY_VERIFY(window.findChildren<QProgressDialog *>().isEmpty() && !QApplication::activeModalWidget());
    QVERIFY(window.view()->updatesEnabled());
}

QString TestDesignHost::saveLargeRoom(int cabinets, const QString &name)
{
    const QString path = m_dir.filePath(name);
    return viewtest::saveLargeRoom(cabinets, path) ? path : QString();
}

// A large design is drawn the first time a slice of panels per frame, within the open's
// progress, so the window repaints; afterwards every panel shows as the design says.
// A small window on screen, its progress box shown at once, as a large open wants it.
static bool shownForLargeOpen(DesignHostWindow &window)
{
    window.view()->setFixedSize(400, 300);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.setProgressDelay(0);
    return true;
}

void TestDesignHost::largeOpenDrawsInSlices()
{
    const QString path = saveLargeRoom(3, QStringLiteral("large.qzt"));
    QVERIFY(!path.isEmpty());

    DesignHostWindow window;
    QVERIFY(shownForLargeOpen(window));
    const unsigned before = window.viewer()->getFrameStamp()->getFrameNumber();
    QString error;
    QVERIFY2(window.openDesign(path, &error), qPrintable(error));
    const unsigned frames = window.viewer()->getFrameStamp()->getFrameNumber() - before;
    QVERIFY(window.counts().panels > 300);
    // More frames than one whole one: the first slice is 200 panels.
    QVERIFY2(frames >= 3, qPrintable(QString::number(frames)));
    const ShownPanels shown(window);
    QCOMPARE(shown.hidden, 0);
    QCOMPARE(shown.all, window.counts().panels);
    QTRY_VERIFY(window.findChildren<QProgressDialog *>().isEmpty() && !QApplication::activeModalWidget());
    // Drawn whole, every panel's faces are drawn merged.
    QVERIFY(!window.captureFrames(1).isNull());
    const PanelDrawBatch *batch = nullptr;
    const osg::Group *root = window.viewer()->getSceneData()->asGroup();
    for (unsigned i = 0; root && i < root->getNumChildren(); ++i)
        if (const auto *found = dynamic_cast<const PanelDrawBatch *>(root->getChild(i)))
            batch = found;
    QVERIFY(batch);
    QCOMPARE(int(batch->drawnLastFrame()), window.counts().panels);
}

// What may reach the window while a large design is opened (a close from the window
// manager, a timer's repaint) or right after it (the same design opened again): a close
// stops the open, in its read or its first draw, and the window closes once the open is
// over; every panel of a design shown is shown as the design says and the dialog is gone.
enum class CloseAt { Never, Read, FirstDraw };
Q_DECLARE_METATYPE(CloseAt)

void TestDesignHost::largeOpenInterrupted_data()
{
    QTest::addColumn<CloseAt>("closeAt");
    QTest::addColumn<bool>("openTwice");
    QTest::newRow("window closed during the read") << CloseAt::Read << false;
    QTest::newRow("window closed during the first draw") << CloseAt::FirstDraw << false;
    QTest::newRow("opened twice") << CloseAt::Never << true;
    QTest::newRow("closed during the first of two opens") << CloseAt::Read << true;
}

void TestDesignHost::largeOpenInterrupted()
{
    QFETCH(CloseAt, closeAt);
    QFETCH(bool, openTwice);
    const QString path = saveLargeRoom(2, QStringLiteral("interrupted.qzt"));
    QVERIFY(!path.isEmpty());

    DesignHostWindow window;
    QVERIFY(shownForLargeOpen(window));
    // The read's first turn of the loop, or the first turn once the design is shown.
    QTimer closer;
    closer.setInterval(0);
    connect(&closer, &QTimer::timeout, &window, [&] {
        if (closeAt == CloseAt::Read || window.designPath() == path) {
            closer.stop();
            window.close();
        }
    });
    if (closeAt != CloseAt::Never)
        closer.start();
    QString error;
    QCOMPARE(window.openDesign(path, &error), closeAt != CloseAt::Read);
    if (closeAt == CloseAt::Read)
        QCOMPARE(error, path + QStringLiteral(": the read was stopped"));
    QVERIFY(window.isVisible()); // until the open is over
    if (closeAt != CloseAt::Never)
        QTRY_VERIFY(!window.isVisible());
    if (openTwice) {
        window.show();
        QVERIFY2(window.openDesign(path, &error), qPrintable(error));
    }
    QCOMPARE(!window.design(), closeAt == CloseAt::Read && !openTwice);
    if (window.design()) {
        const ShownPanels shown(window);
        QVERIFY(shown.all > 200);
        QCOMPARE(shown.all, window.counts().panels);
        QCOMPARE(shown.hidden, 0);
    }
    QTRY_VERIFY(window.findChildren<QProgressDialog *>().isEmpty() && !QApplication::activeModalWidget());
    QVERIFY(window.view()->updatesEnabled());
}

// A large design opened from the command line (before the window is up), from the menu
// and over another large one: the window is shown before the progress dialog, the loop
// turns before the dialog shows, while it is up and while the old design is freed; the
// design is drawn in slices however it was opened.
void TestDesignHost::largeOpenKeepsWindowLive_data()
{
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<bool>("overLarge");
    QTest::addColumn<bool>("smallNew");
    QTest::newRow("from the command line") << true << false << false;
    QTest::newRow("from the menu") << false << false << false;
    QTest::newRow("over another large design") << false << true << false;
    QTest::newRow("a small design over a large one") << false << true << true;
}

void TestDesignHost::largeOpenKeepsWindowLive()
{
    QFETCH(bool, commandLine);
    QFETCH(bool, overLarge);
    QFETCH(bool, smallNew);
    const QString path = smallNew ? m_oldLayout : saveLargeRoom(3, QStringLiteral("live.qzt"));
    QVERIFY(!path.isEmpty());

    // Declared first, so they outlive the window and the panels it frees as it goes.
    LoopWatch loop;
    FreedTurns freed(loop.turns);
    DesignHostWindow window;
    window.view()->setFixedSize(400, 300);
    int oldPanels = 0;
    if (!commandLine) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QString error;
        // Another file: the open waited for shows its own path.
        const QString old = overLarge ? saveLargeRoom(3, QStringLiteral("live-old.qzt")) : m_oldLayout;
        QVERIFY2(window.openDesign(old, &error), qPrintable(error));
        UnitTVisitor<Panel> panels;
        window.design()->accept(panels);
        for (Panel *panel : panels.nodes)
            panel->addObserver(&freed);
        oldPanels = int(panels.nodes.size());
        QTRY_VERIFY(window.findChildren<QProgressDialog *>().isEmpty() && !QApplication::activeModalWidget());
    }
    // Past a delay of a turn or two.
    window.setProgressDelay(10);
    loop.watch(&window);
    // Small blocks the allocator keeps aside unmerged, read at every turn: merged in one go
    // later, those of a freed design hold the window.
    const int asideBefore = blocksKeptAside();
    int asideMost = asideBefore;
    QTimer aside;
    connect(&aside, &QTimer::timeout, &aside, [&asideMost] { asideMost = std::max(asideMost, blocksKeptAside()); });
    aside.start(0);
    const unsigned framesBefore = window.viewer()->getFrameStamp()->getFrameNumber();
    if (commandLine)
        window.openOnStart(path);
    else // as the menu's slot does, from the running loop
        QTimer::singleShot(0, &window, [&window, &path] { QVERIFY(window.openDesign(path)); });
    QTRY_VERIFY_WITH_TIMEOUT(window.designPath() == path && window.findChildren<QProgressDialog *>().isEmpty()
                                 && !QApplication::activeModalWidget(),
                             120000);
    QVERIFY(!loop.dialogUp);
    // A read quicker than the delay shows no dialog; one that is not waits turning the loop,
    // with the window up, and the dialog is live while it is up.
    if (loop.turnsBeforeDialog >= 0) {
        QVERIFY2(loop.turnsBeforeDialog > 0, qPrintable(QString::number(loop.turnsBeforeDialog)));
        QVERIFY(loop.windowUpAtDialog);
        QVERIFY2(loop.turnsWithDialog > 0, qPrintable(QString::number(loop.turnsWithDialog)));
        QVERIFY(loop.dialogsClosed > 0);
    }
    // Slices: more frames than the whole one.
    const unsigned frames = window.viewer()->getFrameStamp()->getFrameNumber() - framesBefore;
    if (!smallNew)
        QVERIFY2(frames >= 3, qPrintable(QString::number(frames)));
    const ShownPanels shown(window);
    QCOMPARE(shown.all, window.counts().panels);
    QVERIFY(smallNew || shown.all > 300);
    QCOMPARE(shown.hidden, 0);
    // The old design is freed after the open, over turns of the loop.
    QTRY_COMPARE_WITH_TIMEOUT(freed.freed, oldPanels, 60000);
    if (overLarge)
        QVERIFY2(freed.turns.size() >= 2, qPrintable(QString::number(freed.turns.size())));
    QVERIFY2(asideMost <= asideBefore, qPrintable(QStringLiteral("%1 > %2").arg(asideMost).arg(asideBefore)));
    QVERIFY(window.view()->updatesEnabled());
}

// A large design's open also draws the wire frame once, hidden, so that the first "w" of a
// session costs no more than a later one. At no turn of the open does any of it show (an
// overlay, a panel taken away, the faces as points); a close in its middle stops it; and
// after the open the design, the view's look and its picture are as without it, the key
// still giving the wire frame and taking it away.
void TestDesignHost::largeOpenRehearsesWireFrame_data()
{
    QTest::addColumn<bool>("closeInMiddle");
    QTest::newRow("open") << false;
    QTest::newRow("window closed while the wire frame is drawn") << true;
}

void TestDesignHost::largeOpenRehearsesWireFrame()
{
    QFETCH(bool, closeInMiddle);
    const QString path = saveLargeRoom(2, QStringLiteral("rehearsal.qzt"));
    QVERIFY(!path.isEmpty());

    DesignHostWindow window;
    QVERIFY(shownForLargeOpen(window));
    osg::StateSet *look = window.viewer()->getCamera()->getOrCreateStateSet();
    const osg::StateAttribute::GLModeValue texture = look->getTextureMode(0, GL_TEXTURE_2D);
    const auto pointMode = [look] {
        const auto *mode = static_cast<const osg::PolygonMode *>(look->getAttribute(osg::StateAttribute::POLYGONMODE));
        return mode && mode->getMode(osg::PolygonMode::FRONT) != osg::PolygonMode::FILL;
    };
    const auto overlays = [&window](bool shownOnly) {
        UnitTVisitor<Panel> panels;
        window.design()->accept(panels);
        int found = 0;
        for (Panel *panel : panels.nodes)
            for (unsigned i = 0; i < panel->getNumChildren(); ++i)
                if (panel->getChild(i)->getName() == WireFrameCreater::GetFrameNodeName())
                    found += !shownOnly || panel->getChild(i)->getNodeMask() != 0;
        return found;
    };
    int turnsWithOverlays = 0;
    QStringList shownInTurns;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, &window, [&] {
        if (window.designPath() != path || !window.design() || overlays(false) == 0)
            return;
        ++turnsWithOverlays;
        if (overlays(true) > 0)
            shownInTurns << QStringLiteral("an overlay");
        if (ShownPanels(window).hidden > 0)
            shownInTurns << QStringLiteral("panels taken away");
        if (pointMode() || look->getTextureMode(0, GL_TEXTURE_2D) != texture)
            shownInTurns << QStringLiteral("the wire look");
        if (closeInMiddle && window.isVisible())
            window.close();
    });
    watch.start();
    QString error;
    QVERIFY2(window.openDesign(path, &error), qPrintable(error));
    watch.stop();
    QVERIFY(turnsWithOverlays > 0);
    QVERIFY2(shownInTurns.isEmpty(), qPrintable(shownInTurns.join(QStringLiteral(", "))));
    if (closeInMiddle)
        QTRY_VERIFY(!window.isVisible());
    QCOMPARE(overlays(false), 0);
    QCOMPARE(ShownPanels(window).hidden, 0);
    QVERIFY(!pointMode());
    QCOMPARE(look->getTextureMode(0, GL_TEXTURE_2D), texture);
    QTRY_VERIFY(window.findChildren<QProgressDialog *>().isEmpty() && !QApplication::activeModalWidget());
    if (closeInMiddle)
        return;

    const QImage opened = window.captureFrames(1);
    QVERIFY(!opened.isNull());
    QTest::keyClick(window.view(), Qt::Key_W);
    QVERIFY(!window.captureFrames(1).isNull());
    QVERIFY(window.wireFrameHandler()->getIsWireFrame());
    QCOMPARE(overlays(true), window.counts().panels);
    QTest::keyClick(window.view(), Qt::Key_W);
    const QImage back = window.captureFrames(1);
    QVERIFY(!window.wireFrameHandler()->getIsWireFrame());
    QCOMPARE(back, opened);
    QCOMPARE(overlays(false), 0);
}

void TestDesignHost::savedDesignReopensEqual_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("starts");
    QTest::addColumn<int>("cabinets"); // 0: the small design of the earlier layout
    QTest::newRow("enciphered") << QStringLiteral(".qzt") << QByteArray() << 0;
    QTest::newRow("XML") << QStringLiteral(".xml") << QByteArray("<?xml") << 0;
    QTest::newRow("large, enciphered") << QStringLiteral(".qzt") << QByteArray() << 5;
}

void TestDesignHost::savedDesignReopensEqual()
{
    QFETCH(QString, suffix);
    QFETCH(QByteArray, starts);
    QFETCH(int, cabinets);
    const QString opened = cabinets ? saveLargeRoom(cabinets, QStringLiteral("save-large.qzt")) : m_oldLayout;
    QVERIFY(!opened.isEmpty());
    DesignHostWindow window;
    QVERIFY(window.openDesign(opened));
    const QStringList before = velmor::test::describeScene(window.design());
    QVERIFY(before.size() > 4);

    // A large design is written while the loop turns.
    LoopWatch loop;
    loop.watch(&window);
    const QString path = m_dir.filePath(QStringLiteral("saved%1").arg(cabinets) + suffix);
    QVERIFY(window.saveDesign(path));
    if (cabinets)
        QVERIFY2(loop.turns > 0, qPrintable(QString::number(loop.turns)));
    QTRY_VERIFY(window.findChildren<QProgressDialog *>().isEmpty() && !QApplication::activeModalWidget());
    QCOMPARE(window.statusText(), QStringLiteral("saved %1").arg(path));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray head = saved.read(5);
    if (starts.isEmpty())
        QVERIFY2(!head.startsWith("<"), head.constData()); // enciphered, no XML text
    else
        QCOMPARE(head, starts);

    DesignHostWindow reopened;
    QVERIFY(reopened.openDesign(path));
    QCOMPARE(velmor::test::describeScene(reopened.design()), before);
    QCOMPARE(reopened.counts().panels, window.counts().panels);

    // A failed save keeps nothing half written and says why.
    QString error;
    QVERIFY(!window.saveDesign(m_oldLayout + QStringLiteral("/x") + suffix, &error));
    QVERIFY(!error.isEmpty());
}

int main(int argc, char **argv)
{
    // Under Xvfb the offscreen platform has no GL: draw into an X window.
    if (qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestDesignHost test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_designhost.moc"
