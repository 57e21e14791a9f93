/*
 * Drives the thumbnail code from XML job files, or from panels and boards built in memory, down to
 * the picture files on disk, then checks return codes, file names, image sizes and single pixels.
 * Small helpers build the geometry, the XML text and the lists that a load fills. Output goes
 * below temp/thumbnail of a temporary home folder: some tests share one that lasts for the whole
 * run, others make their own first. Loaded data outlives a call, so the order of the tests
 * matters, and the queued tests have to wait for a worker thread.
 */
#include "Golden.h"
#include "LabelData.h"
#include "TempHome.h"
#include "cDataThread.h"
#include "cDrawUtil.h"
#include "cIntegration.h"

#include <QCryptographicHash>
#include <QImage>
#include <QProcess>
#include <QPainter>
#include <QTest>
#include <QRegularExpression>

#include <tuple>

namespace {

// Corners run from the lower left along the length, then up the width; the first point is not
// repeated, so closing the outline is left to the drawing. Type 30 is the outline in these tests,
// while selectedOutlinePen uses 29 for a path inside it.
sContour rectangle(double l, double w)
{
    sContour c;
    c.type = 30;
    c.points = {{0, 0, 0}, {float(l), 0, 0}, {float(l), float(w), 0}, {0, float(w), 0}};
    return c;
}

// Size and actual size get the same numbers, so an expected picture size does not depend on which
// of the two the drawing reads. A test that needs them to differ has to set them itself.
cPanelView panel(const QString &id, double l, double w, int roll = 0)
{
    cPanelView v;
    v.setStrID(id);
    v.setActualSize(l, w);
    v.setSize(l, w);
    v.setContour(rectangle(l, w));
    v.setRollAngle(roll);
    return v;
}

// The half-way limit tolerates smoothed lines and JPEG noise. Pure red (grey 87) and pure green
// (127) also count as dark, so colours must be compared with pixelColor instead. The point is in
// image pixels, y downwards, and must lie inside the image.
bool isDark(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// Sorted by name so that the result can be compared with a literal list. A missing folder gives an
// empty list too, so an empty result does not prove that the folder exists.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Receives the results of one load. The shared pointers keep the objects alive as long as the
// struct, which is why tests that load twice use two of these.
struct Lists
{
    QList<QSharedPointer<sPackObject>> packs;
    QList<QSharedPointer<cPanel>> panels;
    QList<QSharedPointer<cBoard>> boards;
    QList<QSharedPointer<cPanelView>> views;

    // With queue false the pictures are on disk when the call returns; with queue true a worker
    // writes them later and the caller has to wait. An empty boardId loads the whole job, another
    // value redraws that board from data loaded before.
    int open(const QString &boardFile, const QString &orderFile, bool queue, const QString &boardId = QString())
    {
        return openQuentaFile(&packs, &panels, &boards, &views, boardFile, orderFile, true, queue, boardId);
    }
};

// A cutting job of `count` boards whose panels are named prefix-1, prefix-2, ...
QByteArray boardFile(const QString &prefix, int count)
{
    // The id is the prefix directly followed by a number from 0: "Q" and 4 give Q0 to Q3. A board
    // and its single panel share the id, so the board picture, which is named after the panel, can
    // be told from the same text.
    QByteArray xml = "<Root><BoardList>";
    for (int b = 0; b < count; ++b) {
        xml += "<BoardInfo BoardID=\"" + prefix.toUtf8() + QByteArray::number(b)
            + "\" Length=\"2440\" Width=\"1220\" Thickness=\"18\"><PanelList><PanelOffset PanelID=\""
            + prefix.toUtf8() + QByteArray::number(b) + "\" OffsetX=\"10\" OffsetY=\"10\" CutIndex=\"1\"/>"
            "</PanelList></BoardInfo>";
    }
    return xml + "</BoardList></Root>";
}

// Must be called with the same prefix and count as boardFile, since the panel ids are what joins
// the two files. Each 600 x 400 panel later yields two panel pictures, plain and with its bands.
QByteArray orderFile(const QString &prefix, int count)
{
    QByteArray xml = "<Root><Cabinet Name=\"c\"><Panels>";
    for (int b = 0; b < count; ++b) {
        xml += "<Panel ID=\"" + prefix.toUtf8() + QByteArray::number(b)
            + "\" Name=\"p\" Length=\"600\" Width=\"400\" Thickness=\"18\" ActualLength=\"600\" ActualWidth=\"400\"/>";
    }
    return xml + "</Panels></Cabinet></Root>";
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot ending in _data first
// to fill the table for its namesake. beforeAnyLoad has to stay at the top: entryCodes loads label
// data that remains for the rest of the process.
class TestThumbnails : public QObject
{
    Q_OBJECT
private slots:
    void beforeAnyLoad();
    void entryCodes();
    void goodJobWritesThumbnails();
    void reloadOneBoard();
    void orderXmlOnly();
    void panelImageSizes_data();
    void panelImageSizes();
    void boardImageSizes_data();
    void boardImageSizes();
    void clearKeepsSuppliedImages();
    void composite();
    void datumMarker_data();
    void datumMarker();
    void edgeMarks();
    void selectedOutlinePen();
    void drawUtilFlip();
    void queueDrains();
    void newJobCancelsQueuedJob();
    void foreignVariantIsDefaultBoard();
    void exitWithQueuedBoards();
    void oversizedPicturesSkipped_data();
    void oversizedPicturesSkipped();
    void collidingIdsKeepTheirPictures();
    void numbersThroughTheJob_data();
    void numbersThroughTheJob();

private:
    // Fits tests that work in the shared home. Those with a local TempHome must build the path
    // from that object, because their pictures land there.
    QString thumb(const char *sub) const { return m_home.path() + QStringLiteral("/temp/thumbnail/") + QLatin1String(sub); }
    // Creating a TempHome is what directs the output, as the drawing calls are not given its path.
    // This one lives through the run, so files from one test are still there when the next begins.
    velmor::test::TempHome m_home;
};

void TestThumbnails::beforeAnyLoad()
{
    // Each list starts with an entry, so finding it empty proves that the call cleared it. Lists
    // that began empty would pass even if the call did nothing.
    QStringList a{"x"}, b{"x"}, c{"x"}, d{"x"}, e{"x"}, f{"x"};
    QVERIFY(packageLabelInfoList(a, b, c, d, e, f));
    QVERIFY(a.isEmpty() && b.isEmpty() && c.isEmpty() && d.isEmpty() && e.isEmpty() && f.isEmpty());
    // Without a loaded job the composite call reports failure. orderXmlOnly shows the other case:
    // boards are loaded but cannot be drawn, and the call returns true.
    QVERIFY(!saveBoardComposeThumnail(m_home.path(), QStringLiteral("png"), false));
}

// Pins the codes callers can tell apart: -1 for an empty file name or missing lists, -2 for a file
// that does not exist, -3 for XML whose root holds nothing known, 0 for success.
void TestThumbnails::entryCodes()
{
    Lists l;
    const QString boards = testData("join_boards.xml");
    const QString order = testData("join_order.xml");
    QCOMPARE(l.open(QString(), order, false), -1);
    QCOMPARE(l.open(boards, QString(), false), -1);
    QCOMPARE(openQuentaFile(&l.packs, nullptr, &l.boards, nullptr, boards, order, true, false, QString()), -1);
    QCOMPARE(l.open(m_home.file(QStringLiteral("none.xml")), order, false), -2);
    const QString unknown = m_home.write(QStringLiteral("unknown.xml"), "<Root><Other/></Root>");
    // The board file is good here and the order file is not, so the failure comes from the second
    // input. The panel list must still be empty afterwards: a failed load hands out no half-joined
    // job.
    QCOMPARE(l.open(boards, unknown, false), -3);
    QVERIFY(l.panels.isEmpty());

    QCOMPARE(openXmlFile(QString(), &l.panels, &l.boards, nullptr), -1);
    QCOMPARE(openXmlFile(unknown, &l.panels, &l.boards, nullptr), -3);

    QList<sPackageLabelDesign> p;
    QList<sPackagePanelLabelDesign> pp;
    QList<sPackageMetalLabelDesign> m;
    QList<sPackageSlidingDoorLabelDesign> s;
    QList<sPackageTableExLabelDesign> t;
    QList<sPackageBaseLineLabelDesign> bl;
    QCOMPARE(openPackageXmlFile(QString(), p, pp, m, s, t, bl), -1);
    QCOMPARE(openPackageXmlFile(m_home.file(QStringLiteral("none.xml")), p, pp, m, s, t, bl), -2);
    QCOMPARE(openPackageXmlFile(testData("labledata.xml"), p, pp, m, s, t, bl), 0);
    QStringList a, b, c, d, e, f;
    // The same call as in beforeAnyLoad now returns content, because the package load above left
    // its data behind for later callers.
    QVERIFY(packageLabelInfoList(a, b, c, d, e, f));
    QCOMPARE(b, QStringList{QStringLiteral("颜色")});
}

void TestThumbnails::goodJobWritesThumbnails()
{
    Lists l;
    QCOMPARE(l.open(testData("join_boards.xml"), testData("join_order.xml"), false), 0);
    // Panels are counted per placement, pictures per id. Six placements share four ids, which
    // gives 4 x 2 files in Panel and 4 in Board; a later placement of an id overwrites the picture
    // of an earlier one.
    QCOMPARE(l.panels.size(), 6);
    QCOMPARE(l.boards.size(), 2);
    QCOMPARE(filesIn(thumb("Panel")), QStringList({"1001.png", "1001Edge.png", "1002.png", "1002Edge.png",
                                                    "1003.png", "1003Edge.png", "W1.png", "W1Edge.png"}));
    QCOMPARE(filesIn(thumb("Board")), QStringList({"1001.png", "1002.png", "1003.png", "W1.png"}));

    const QImage panelImage(thumb("Panel") + QStringLiteral("/1001.png"));
    // The panel is 596 x 396 and the plain picture adds a margin of 30 on each side: 596 + 60 =
    // 656 and 396 + 60 = 456.
    QCOMPARE(panelImage.size(), QSize(656, 456));
    QCOMPARE(panelImage.depth(), 1);
    // Outline: left edge at x 30, bottom edge at y 30 + 396; inside stays white.
    QVERIFY(isDark(panelImage, 30, 200));
    QVERIFY(isDark(panelImage, 300, 426));
    QVERIFY(!isDark(panelImage, 300, 250));
    // Turned by 90 on the board: drawn 300 wide and 500 high.
    QCOMPARE(QImage(thumb("Panel") + QStringLiteral("/1002.png")).size(), QSize(360, 560));
    // The picture with bands needs more room for the marks outside the outline: 100 on each side
    // here, so 300 + 200 by 500 + 200.
    QCOMPARE(QImage(thumb("Panel") + QStringLiteral("/1002Edge.png")).size(), QSize(500, 700));
    const QImage boardImage(thumb("Board") + QStringLiteral("/1001.png"));
    QCOMPARE(boardImage.size(), QSize(480, 240));
    // The panel itself is filled: the last board written with 1001 is B2, where it
    // lies at (10, 400) of a 2440 x 1220 board.
    QVERIFY(isDark(boardImage, 2 + int(300 * 475.0 / 2440), 238 - int(600 * 235.0 / 1220)));
    // This point maps to about (2044, 924) on the board, outside panel 1001. Other panels on the
    // board are not filled, so it must stay white.
    QVERIFY(!isDark(boardImage, 400, 60));

    // The label rows name the files that were written.
    sLabelDesign row;
    l.panels.first()->getLabelDesginInfo(row);
    QVERIFY(QFileInfo::exists(row.panelThumbnail_板件缩略图));
    QVERIFY(QFileInfo::exists(row.boardThumbnail_大板缩略图));
    QVERIFY(QFileInfo::exists(row.edgeThumbnail_板件封边缩略图));
}

void TestThumbnails::reloadOneBoard()
{
    Lists l;
    QCOMPARE(l.open(testData("join_boards.xml"), testData("join_order.xml"), false), 0);
    // Removing both pictures makes the redraw visible: whichever file is back afterwards was
    // written by the second load. Panel 1003 lies on B2 and 1002 does not.
    QFile::remove(thumb("Board") + QStringLiteral("/1002.png"));
    QFile::remove(thumb("Board") + QStringLiteral("/1003.png"));
    // The order file is not read again: a missing one does not matter.
    Lists one;
    QCOMPARE(one.open(testData("join_boards.xml"), m_home.file(QStringLiteral("gone.xml")), false, QStringLiteral("B2")),
             0);
    QVERIFY(QFileInfo::exists(thumb("Board") + QStringLiteral("/1003.png")));
    QVERIFY(!QFileInfo::exists(thumb("Board") + QStringLiteral("/1002.png")));
    // The fresh lists still receive the six panels of the whole job although one board was
    // redrawn. They come from the data kept by the first load, so a full load has to precede a
    // reload by board id.
    QCOMPARE(one.panels.size(), 6);
    Lists none;
    // An unknown board id is not an error: the load succeeds.
    QCOMPARE(none.open(testData("join_boards.xml"), testData("join_order.xml"), false, QStringLiteral("nope")), 0);
}

void TestThumbnails::orderXmlOnly()
{
    Lists l;
    // Without a board file the four panels of the order are put on two made-up boards, so that
    // code expecting boards still finds them.
    QCOMPARE(openXmlFile(testData("join_order.xml"), &l.panels, &l.boards, &l.views), 0);
    QCOMPARE(l.boards.size(), 2);
    QCOMPARE(l.panels.size(), 4);
    QVERIFY(QFileInfo::exists(thumb("Panel") + QStringLiteral("/1002Edge.png")));
    // Earlier tests left board pictures in this shared folder, so the check also shows that a load
    // clears old pictures. The label row must then leave the board path empty and not name a file
    // that is gone.
    QVERIFY(filesIn(thumb("Board")).isEmpty());
    sLabelDesign row;
    l.panels.first()->getLabelDesginInfo(row);
    QVERIFY(row.boardThumbnail_大板缩略图.isEmpty());
    // The flag is down again once the load has returned; left set, it would affect the next
    // ordinary job.
    QVERIFY(!cIntegration::getInstance()->m_fromXmlOnly);
    // Synthetic boards have no size: no composite picture can be drawn from them.
    QVERIFY(saveBoardComposeThumnail(m_home.file(QStringLiteral("compose")), QStringLiteral("png"), false));
    QVERIFY(filesIn(m_home.file(QStringLiteral("compose"))).isEmpty());
}

// For a 1000 x 600 panel the plain picture adds 60 to both sides and the banded one 260. A roll of
// 90 swaps the sides first: 600 + 60 by 1000 + 60, and 600 + 260 by 1000 + 260. A roll of 180
// changes no size.
void TestThumbnails::panelImageSizes_data()
{
    QTest::addColumn<int>("roll");
    QTest::addColumn<QSize>("plain");
    QTest::addColumn<QSize>("banded");
    QTest::newRow("roll 90") << 90 << QSize(660, 1060) << QSize(860, 1260);
    QTest::newRow("roll 0") << 0 << QSize(1060, 660) << QSize(1260, 860);
    QTest::newRow("roll 180") << 180 << QSize(1060, 660) << QSize(1260, 860);
}

void TestThumbnails::panelImageSizes()
{
    QFETCH(int, roll);
    QFETCH(QSize, plain);
    QFETCH(QSize, banded);
    velmor::test::TempHome home;
    // A board without dimensions is enough here, since panel pictures take their size from the
    // panel alone.
    cBoard board;
    board.addPanelView(panel(QStringLiteral("P"), 1000, 600, roll));
    board.savePanelsImageFile();
    QCOMPARE(QImage(home.path() + QStringLiteral("/temp/thumbnail/Panel/P.png")).size(), plain);
    QCOMPARE(QImage(home.path() + QStringLiteral("/temp/thumbnail/Panel/PEdge.png")).size(), banded);
    // The turned size is only borrowed for drawing.
    QCOMPARE(board.getPanelViewList().first().getActualLength(), 1000.0);
}

// The picture keeps the proportions of the board, but a longer board does not mean a larger
// picture: 3000 gives 360 pixels and 2440 gives 480. The default QSize in the last row is invalid
// and stands for "no file expected".
void TestThumbnails::boardImageSizes_data()
{
    QTest::addColumn<QSizeF>("board");
    QTest::addColumn<QSize>("image");
    QTest::newRow("3000 x 1500") << QSizeF(3000, 1500) << QSize(360, 180);
    QTest::newRow("1220 x 2440") << QSizeF(1220, 2440) << QSize(360, 720);
    QTest::newRow("2440 x 1220") << QSizeF(2440, 1220) << QSize(480, 240);
    QTest::newRow("zero width is skipped") << QSizeF(2440, 0) << QSize();
}

void TestThumbnails::boardImageSizes()
{
    QFETCH(QSizeF, board);
    QFETCH(QSize, image);
    velmor::test::TempHome home;
    cBoard b(18, float(board.width()), float(board.height()));
    b.addPanelView(panel(QStringLiteral("Q"), 600, 400));
    b.saveBoardThumnailImage();
    const QString path = home.path() + QStringLiteral("/temp/thumbnail/Board/Q.png");
    if (image.isValid())
        QCOMPARE(QImage(path).size(), image);
    else
        QVERIFY(!QFileInfo::exists(path));
    // Dimensions of 9 and 60 are refused before a file is made, although the board itself may be
    // valid.
    b.saveImageFile(9, 60, QStringLiteral("R"));
    QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/temp/thumbnail/Board/R.png")));
}

// A file named with a prefix and a dash before the panel id is a picture supplied from outside.
// Clearing must spare it while removing the generated A1.png and A1Edge.png, because it cannot be
// drawn again.
void TestThumbnails::clearKeepsSuppliedImages()
{
    velmor::test::TempHome home;
    cBoard board;
    const QString folder = home.path() + QStringLiteral("/temp/thumbnail/Panel");
    QImage supplied(50, 40, QImage::Format_RGB32);
    supplied.fill(Qt::red);
    // QImage::save makes no folders, so this also shows that Panel exists before the board has
    // written anything.
    QVERIFY(supplied.save(folder + QStringLiteral("/X-A1.png")));
    home.write(QStringLiteral("temp/thumbnail/Panel/A1.png"), "old");
    home.write(QStringLiteral("temp/thumbnail/Panel/A1Edge.png"), "old");
    board.clearThumnailImageDir(QString());
    QCOMPARE(filesIn(folder), QStringList{QStringLiteral("X-A1.png")});

    board.addPanelView(panel(QStringLiteral("A1"), 600, 400));
    board.saveAllPanelsThumnailImage();
    QCOMPARE(filesIn(folder), QStringList({"A1.png", "A1Edge.png", "X-A1.png"}));
    // The supplied 50 x 40 picture takes the place of the drawn one, which would be 660 x 460. The
    // banded picture is still drawn from the panel: 600 + 200 by 400 + 200.
    QCOMPARE(QImage(folder + QStringLiteral("/A1.png")).size(), QSize(50, 40));
    QCOMPARE(QImage(folder + QStringLiteral("/A1Edge.png")).size(), QSize(800, 600));

    const QString missing = home.path() + QStringLiteral("/elsewhere/deep");
    // Clearing a folder that does not exist creates it, parents included, so a caller can write
    // into it straight away.
    board.clearThumnailImageDir(missing);
    QVERIFY(QFileInfo(missing).isDir());
}

void TestThumbnails::composite()
{
    velmor::test::TempHome home;
    cBoard board(18, 2440, 1220);
    board.setBoardId(QStringLiteral("B:7"));
    cPanelView v = panel(QStringLiteral("C"), 1200, 600);
    v.setMachiningNo(12);
    board.addPanelView(v);
    // An empty folder name is refused. The folder used next does not exist yet, so the successful
    // call has to create it.
    QVERIFY(!board.saveBoardComposeThumnail(QString(), QStringLiteral("jpg"), true));
    const QString folder = home.path() + QStringLiteral("/out");
    QVERIFY(board.saveBoardComposeThumnail(folder, QStringLiteral("jpg"), true));
    // The cleaned id carries a short hash of the id, as "B_7" itself would not.
    const QString stem = QStringLiteral("B_7~")
        + QString::fromLatin1(QCryptographicHash::hash("B:7", QCryptographicHash::Sha1).toHex().left(8));
    const QImage turned(folder + QLatin1Char('/') + stem + QStringLiteral(".jpg"));
    // The last argument turns the picture by a quarter: a 2440 x 1220 board gives 480 x 240 flat,
    // which becomes 240 x 480.
    QCOMPARE(turned.size(), QSize(240, 480));
    QVERIFY(board.saveBoardComposeThumnail(folder, QStringLiteral("png"), false));
    const QImage flat(folder + QLatin1Char('/') + stem + QStringLiteral(".png"));
    QCOMPARE(flat.size(), QSize(480, 240));
    QVERIFY(isDark(flat, 0, 100));  // frame
    // The format ends up as the suffix of the file name, so text that would change the path is
    // refused.
    QVERIFY(!board.saveBoardComposeThumnail(folder, QStringLiteral("../x"), false));
}

// The station text is a corner and an edge joined by a comma; the letters of the corner may come
// in either order, as LB and BL show. The marker runs along the two sides at that corner, 30
// outside the panel. The dark and light points bracket the end of its arms: on 600 x 400 it lies
// between 170 and 200 from the corner. With an empty edge nothing is drawn.
void TestThumbnails::datumMarker_data()
{
    QTest::addColumn<QString>("station");
    QTest::addColumn<QSizeF>("actual");
    QTest::addColumn<QList<QPoint>>("dark");
    QTest::addColumn<QList<QPoint>>("light");
    // Painter points relative to the panel's lower left corner; y grows downwards.
    QTest::newRow("TL,T on 600 x 400") << "TL,T" << QSizeF(600, 400)
        << QList<QPoint>{{50, -430}, {170, -430}, {-30, -300}, {-30, -230}}
        << QList<QPoint>{{200, -430}, {-30, -200}};
    QTest::newRow("LB with empty edge") << "LB," << QSizeF(600, 400) << QList<QPoint>{}
        << QList<QPoint>{{50, 30}, {-30, -50}};
    QTest::newRow("1000 x 150: arm 150") << "LB,B" << QSizeF(1000, 150)
        << QList<QPoint>{{140, 30}, {-30, -140}} << QList<QPoint>{{175, 30}, {-30, -175}};
    QTest::newRow("1000 x 900: arm 450") << "BL,L" << QSizeF(1000, 900)
        << QList<QPoint>{{440, 30}, {-30, -440}} << QList<QPoint>{{490, 30}};
    QTest::newRow("RB,R on 600 x 400") << "RB,R" << QSizeF(600, 400)
        << QList<QPoint>{{630, -170}, {440, 30}} << QList<QPoint>{{630, -200}, {400, 30}};
}

void TestThumbnails::datumMarker()
{
    QFETCH(QString, station);
    QFETCH(QSizeF, actual);
    QFETCH(QList<QPoint>, dark);
    QFETCH(QList<QPoint>, light);
    cPanelView v = panel(QStringLiteral("D"), actual.width(), actual.height());
    v.setAlignmentStation(station);
    QImage image(1400, 1400, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Leaves room around the largest panel: 1000 to the right ends at x 1200, 900 upwards at y
    // 300, and the marker 30 to the left and below still falls inside the image.
    const QPoint origin(200, 1200);
    {
        QPainter painter(&image);
        painter.translate(origin);
        QPen pen(Qt::black, 8);
        v.drawByGear(painter, pen);
        // The pen is passed in and not set on the painter here, so drawByGear has to leave it set
        // at the given width, whatever it used for the marker. Later drawing with this painter
        // relies on that.
        QCOMPARE(painter.pen().width(), 8);
    }
    for (const QPoint &p : dark)
        QVERIFY2(isDark(image, origin.x() + p.x(), origin.y() + p.y()), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    for (const QPoint &p : light)
        QVERIFY2(!isDark(image, origin.x() + p.x(), origin.y() + p.y()), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
}

void TestThumbnails::edgeMarks()
{
    // A banded lower edge gets a triangle pointing into the panel; "N" edges get none.
    cPanelView v = panel(QStringLiteral("E"), 600, 400);
    // The position in the list selects the outline segment: entry 0 is the left edge, entry 1 the
    // lower one. The name decides whether a mark is drawn.
    v.setEdgeStats({{QStringLiteral("N"), 0, 0, 0, 0, 1, 0}, {QStringLiteral("PVC"), 1, 0, 0, 0, 2, 0},
                    {QStringLiteral("N"), 0, 0, 0, 0, 3, 0}, {QStringLiteral("N"), 0, 0, 0, 0, 4, 0}});
    QImage image(800, 700, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.translate(100, 500);
        QPen pen(Qt::black, 8);
        v.drawPanelEdgeContour(painter, pen, 0);
        // The pen is taken by reference and comes back 5 wider than the 8 it had. A caller that
        // goes on using it draws with the wider pen unless it sets the width again.
        QCOMPARE(pen.width(), 13);
    }
    // Segment 1 runs from (0,0) to (600,0): its triangle (size 50) stands below the
    // edge with its tip on it.
    QVERIFY(isDark(image, 100 + 300, 500 + 60));
    QVERIFY(!isDark(image, 100 + 300, 500 + 120));
    // The left edge (segment 0, "N") has no mark.
    QVERIFY(!isDark(image, 100 - 60, 500 - 200));
    // A side without a mark still has its outline, so the white point above is not white merely
    // because nothing was drawn there.
    QVERIFY(isDark(image, 100, 500 - 200));
}

void TestThumbnails::selectedOutlinePen()
{
    cPanelView v = panel(QStringLiteral("S"), 600, 400);
    sContour slot;
    slot.type = 29;
    slot.points = {{100, 100, 0}, {300, 100, 0}, {300, 110, 0}, {100, 110, 0}};
    v.addPath(slot);
    v.setOffset(50, 50);
    v.setSelected(true);
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.translate(0, 550);
        // Three different colours let a pixel tell which pen drew it. The width of 6 keeps the
        // middle of a line in its pure colour, so the exact comparisons below hold.
        QPen pen(Qt::black, 6), selected(Qt::red, 6), text(Qt::green, 1);
        v.draw(painter, pen, selected, text, true);
    }
    // Outline at the offset in the selected pen, the part in the plain one.
    QCOMPARE(image.pixelColor(50, 300), QColor(Qt::red));
    // The slot's lower side is at y 100; the offset of 50 makes it 150, which is image row 550 -
    // 150 = 400. Its x range of 100 to 300 moves to 150 to 350, so 250 is the middle.
    QCOMPARE(image.pixelColor(250, 550 - 150), QColor(Qt::black));
    // This point is inside the outline and off the slot: a selected panel is outlined and not
    // filled.
    QCOMPARE(image.pixelColor(400, 450), QColor(Qt::white));
}

void TestThumbnails::drawUtilFlip()
{
    velmor::test::TempHome home;
    QDir().mkpath(home.path() + QStringLiteral("/temp/thumbnail"));
    sPanelEntity p;
    p.width = 40;
    p.height = 30;
    // Outline points are board coordinates here, which is why they lie beyond the panel's own
    // width of 40. The panel's separate picture takes its size from width and height, without a
    // margin.
    p.outline = {{100, 5}, {120, 5}, {120, 15}, {100, 15}};
    p.name = QStringLiteral("small");
    sBoardEntity b;
    b.width = 400;
    b.height = 1000;
    b.name = QStringLiteral("board");
    b.panels = {p};
    std::vector<sBoardEntity> boards{b};
    cDrawUtil::saveThumnailImage(boards, true);
    const QImage flipped(home.path() + QStringLiteral("/temp/thumbnail/board_small.jpg"));
    QCOMPARE(flipped.size(), QSize(400, 1000));
    // The outline's middle is (110, 10). With the flip on, row 10 of the 1000 rows moves to 990;
    // the second call overwrites the same file without the flip and the panel is back at row 10.
    QVERIFY(isDark(flipped, 110, 990));
    QVERIFY(!isDark(flipped, 110, 10));
    QCOMPARE(QImage(home.path() + QStringLiteral("/temp/thumbnail/small.jpg")).size(), QSize(40, 30));
    cDrawUtil::saveThumnailImage(boards, false);
    const QImage plain(home.path() + QStringLiteral("/temp/thumbnail/board_small.jpg"));
    QVERIFY(isDark(plain, 110, 10));
}

void TestThumbnails::queueDrains()
{
    velmor::test::TempHome home;
    Lists l;
    const QString boards = home.write(QStringLiteral("b.xml"), boardFile(QStringLiteral("Q"), 4));
    const QString order = home.write(QStringLiteral("o.xml"), orderFile(QStringLiteral("Q"), 4));
    QCOMPARE(l.open(boards, order, true), 0);
    const QString last = home.path() + QStringLiteral("/temp/thumbnail/Board/Q3.png");
    // The last board's picture serves as the sign that the earlier ones are finished too, which
    // holds as long as the queue is worked in order and a board's panel pictures come before its
    // board picture. Four panels then give the eight files counted below.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(last), 10000);
    QVariant none;
    // Operation 1 answers -1 when nothing is queued, so this confirms that the queue is really
    // empty and not just past the last picture.
    QCOMPARE(cDataThread::queueOp(1, none), -1);
    QCOMPARE(filesIn(home.path() + QStringLiteral("/temp/thumbnail/Panel")).size(), 8);
}

void TestThumbnails::newJobCancelsQueuedJob()
{
    velmor::test::TempHome home;
    Lists first;
    QCOMPARE(first.open(home.write(QStringLiteral("b1.xml"), boardFile(QStringLiteral("OLD"), 40)),
                        home.write(QStringLiteral("o1.xml"), orderFile(QStringLiteral("OLD"), 40)), true), 0);
    Lists second;
    QCOMPARE(second.open(home.write(QStringLiteral("b2.xml"), boardFile(QStringLiteral("NEW"), 2)),
                         home.write(QStringLiteral("o2.xml"), orderFile(QStringLiteral("NEW"), 2)), false), 0);
    // Gives the worker several cycles in which a leftover old board would show itself. Pictures
    // the first job had already written must be gone as well, since the second load clears the
    // folders. The two new panels leave 2 x 2 panel files and 2 board files.
    QTest::qWait(300);
    const QStringList written = filesIn(home.path() + QStringLiteral("/temp/thumbnail/Panel"))
        + filesIn(home.path() + QStringLiteral("/temp/thumbnail/Board"));
    QVERIFY2(written.filter(QStringLiteral("OLD")).isEmpty(), qPrintable(written.join(QLatin1Char(' '))));
    QCOMPARE(written.filter(QStringLiteral("NEW")).size(), 6);
}

void TestThumbnails::foreignVariantIsDefaultBoard()
{
    velmor::test::TempHome home;
    const QString folder = home.path() + QStringLiteral("/temp/thumbnail/Panel");
    QDir().mkpath(folder);
    // The content is plain text, not a picture, so Z9.png can only appear if the supplied file is
    // copied as it is and not decoded and saved again.
    home.write(QStringLiteral("temp/thumbnail/Panel/S-Z9.png"), "supplied");
    // A variant that holds no board is handled as a board without panels. The worker still gives
    // supplied pictures their plain names, so it must survive such an entry and take it off the
    // queue.
    cDataThread::instance()->addBoard(QVariant(5));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder + QStringLiteral("/Z9.png")), 5000);
    QVariant none;
    QCOMPARE(cDataThread::queueOp(1, none), -1);
    QCOMPARE(filesIn(folder).size(), 2);
}

void TestThumbnails::exitWithQueuedBoards()
{
    velmor::test::TempHome home;
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // Leaving the program while the worker is busy can only be tried in a process of its own. A
    // crash on the way out shows as an exit status other than NormalExit, which is checked first
    // because the exit code means nothing after a crash.
    probe.start(QStringLiteral(LABELDATA_EXIT_PROBE),
                {home.write(QStringLiteral("b.xml"), boardFile(QStringLiteral("X"), 60)),
                 home.write(QStringLiteral("o.xml"), orderFile(QStringLiteral("X"), 60))});
    QVERIFY(probe.waitForFinished(20000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QVERIFY2(probe.exitCode() == 0, probe.readAll().constData());
    // Leaving does not wait for the 60 queued boards (a thread cycle of 30 ms each):
    // not all of their pictures are there.
    QVERIFY(filesIn(home.path() + QStringLiteral("/temp/thumbnail/Board")).size() < 60);
}

namespace {

// One board with placed panels, each (id, length, width) in the order file too.
struct Job
{
    QByteArray boards;
    QByteArray order;
};

// Ids are escaped for XML, so blanks and slashes reach the loader unchanged. Panels are placed 10
// apart and overlap, which is harmless because the tests look at files per panel and not at the
// layout. Sizes are written with six significant digits: 20000 stays exact, a longer number would
// be rounded.
Job job(const QByteArray &boardLength, const QByteArray &boardWidth,
        const QList<std::tuple<QString, double, double>> &panels)
{
    Job j;
    j.boards = "<Root><BoardList><BoardInfo BoardID=\"B\" Length=\"" + boardLength + "\" Width=\"" + boardWidth
        + "\" Thickness=\"18\"><PanelList>";
    j.order = "<Root><Cabinet Name=\"c\"><Panels>";
    int x = 0;
    for (const auto &[id, length, width] : panels) {
        const QByteArray idText = id.toHtmlEscaped().toUtf8();
        j.boards += "<PanelOffset PanelID=\"" + idText + "\" OffsetX=\"" + QByteArray::number(x) + "\" OffsetY=\"0\"/>";
        j.order += "<Panel ID=\"" + idText + "\" Name=\"p\" Length=\"" + QByteArray::number(length) + "\" Width=\""
            + QByteArray::number(width) + "\" Thickness=\"18\" ActualLength=\"" + QByteArray::number(length)
            + "\" ActualWidth=\"" + QByteArray::number(width) + "\"/>";
        x += 10;
    }
    j.boards += "</PanelList></BoardInfo></BoardList></Root>";
    j.order += "</Panels></Cabinet></Root>";
    return j;
}

} // namespace

// In the first row the panel's own pictures are too large, while the board pictures follow the
// board's size and are still written, BIG's included. In the second row the panels are fine, but a
// board of 2440 x 1 is so narrow that keeping its proportions makes the picture too large.
void TestThumbnails::oversizedPicturesSkipped_data()
{
    QTest::addColumn<QByteArray>("boardWidth");
    QTest::addColumn<double>("bigSide");
    QTest::addColumn<QString>("skipped");
    QTest::addColumn<QStringList>("panelFiles");
    QTest::addColumn<QStringList>("boardFiles");
    QTest::newRow("a panel typed 20 m square") << QByteArray("1220") << 20000.0 << "panel BIG"
        << QStringList{"OK.png", "OKEdge.png"} << QStringList{"BIG.png", "OK.png"};
    QTest::newRow("a board 1 mm wide") << QByteArray("1") << 500.0 << "board B"
        << QStringList{"BIG.png", "BIGEdge.png", "OK.png", "OKEdge.png"} << QStringList{};
}

void TestThumbnails::oversizedPicturesSkipped()
{
    QFETCH(QByteArray, boardWidth);
    QFETCH(double, bigSide);
    QFETCH(QString, skipped);
    QFETCH(QStringList, panelFiles);
    QFETCH(QStringList, boardFiles);
    velmor::test::TempHome home;
    const Job j = job("2440", boardWidth, {{QStringLiteral("BIG"), bigSide, bigSide}, {QStringLiteral("OK"), 600, 400}});
    // Has to be set before the load. A message announced this way that does not arrive fails the
    // test, so this checks the warning as well as hiding it. One call accounts for one message,
    // hence the second call for the larger panel.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("picture skipped: %1 would be \\d+ x \\d+ pixels").arg(skipped)));
    if (bigSide > 10000)   // the panel picture and the picture with its bands
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("picture skipped: %1 ").arg(skipped)));
    Lists l;
    // A skipped picture does not fail the job: the load returns 0 and both panels are there.
    QCOMPARE(l.open(home.write(QStringLiteral("b.xml"), j.boards), home.write(QStringLiteral("o.xml"), j.order), false), 0);
    QCOMPARE(l.panels.size(), 2);
    QCOMPARE(filesIn(home.path() + QStringLiteral("/temp/thumbnail/Panel")), panelFiles);
    QCOMPARE(filesIn(home.path() + QStringLiteral("/temp/thumbnail/Board")), boardFiles);
}

void TestThumbnails::collidingIdsKeepTheirPictures()
{
    velmor::test::TempHome home;
    // Each pair cleans to one name; sizes differ so that the pictures do too.
    const Job j = job("2440", "1220", {{QStringLiteral("1001 "), 600, 400}, {QStringLiteral("1001"), 300, 200},
                                       {QStringLiteral("A/1"), 500, 300}, {QStringLiteral("A_1"), 200, 100}});
    Lists l;
    QCOMPARE(l.open(home.write(QStringLiteral("b.xml"), j.boards), home.write(QStringLiteral("o.xml"), j.order), false), 0);
    QCOMPARE(l.panels.size(), 4);
    QCOMPARE(filesIn(home.path() + QStringLiteral("/temp/thumbnail/Panel")).size(), 8);
    QCOMPARE(filesIn(home.path() + QStringLiteral("/temp/thumbnail/Board")).size(), 4);

    // Every label names its own pictures, of its own panel's size.
    QSet<QString> pictures;
    for (const auto &panel : qAsConst(l.panels)) {
        sLabelDesign row;
        panel->getLabelDesginInfo(row);
        const QImage image(row.panelThumbnail_板件缩略图);
        QVERIFY2(!image.isNull(), qPrintable(row.panelThumbnail_板件缩略图));
        // The plain picture is 60 wider than the panel. The four lengths 600, 300, 500 and 200
        // differ, so a label that names another panel's picture is caught by its width.
        QCOMPARE(image.width() - 60, qRound(panel->getActualLength()));
        pictures << row.panelThumbnail_板件缩略图 << row.boardThumbnail_大板缩略图;
    }
    // Two paths for each of four panels. If two labels shared a file, the set would drop the
    // repeat and hold fewer than eight.
    QCOMPARE(pictures.size(), 8);
}

void TestThumbnails::numbersThroughTheJob_data()
{
    QTest::addColumn<QString>("text");
    // The values sit at the limits of the number types: 1e40 fits a double but not a float, 3e38
    // fits a float but not when doubled, and the two long integers are the ends of a 32-bit int.
    // The last two texts are not numbers at all.
    for (const char *text : {"nan", "inf", "-inf", "1e40", "-1e40", "3e38", "2147483647", "-2147483648", "", "abc"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

void TestThumbnails::numbersThroughTheJob()
{
    QFETCH(QString, text);
    velmor::test::TempHome home;
    // The number in every numeric attribute that reaches the drawing: sizes, offsets,
    // angles, machining and line positions, band thicknesses.
    const QString boards = QStringLiteral(
        "<Root><BoardList><BoardInfo BoardID='B' Length='%1' Width='1220' Thickness='%1' PartDistane='%1'><PanelList>"
        "<PanelOffset PanelID='1' OffsetX='%1' OffsetY='%1' LabelX='%1' LabelY='%1' SlopePosX='%1' SlopePosY='%1' "
        "CutIndex='%1' RollAngle='%1' StationAngle='%1' AlignmentStation='LB,B'/>"
        "<PanelOffset PanelID='2' OffsetX='700' OffsetY='0' StationAngle='%1' RollAngle='90'/>"
        "</PanelList></BoardInfo><BoardInfo BoardID='C' Length='2440' Width='%1'><PanelList>"
        "<PanelOffset PanelID='2'/></PanelList></BoardInfo></BoardList></Root>").arg(text);
    const QString order = QStringLiteral(
        "<Root><Cabinet Name='c'><Panels>"
        "<Panel ID='1' Name='p' Length='%1' Width='400' Thickness='%1' ActualLength='%1' ActualWidth='%1' "
        "MachiningPoint='%1'><EdgeGroup><Edge Thickness='%1' Face='1'/><Edge Thickness='%1'/><Edge Thickness='1'/>"
        "<Edge Thickness='%1'/></EdgeGroup><Machines>"
        "<Machining ID='1' Type='1' Face='%1' X='%1' Y='%1' Diameter='%1' Depth='%1'/>"
        "<Machining ID='2' Type='3' Face='5' X='%1' Y='10' Width='%1' Depth='5'><Lines><Line EndX='%1' EndY='%1'/></Lines></Machining>"
        "<Machining ID='3' Type='3' Face='5' Depth='%1'><Lines><Line EndX='%1' EndY='0' Angle='%1'/>"
        "<Line EndX='%1' EndY='%1' Angle='%1'/><Line EndX='0' EndY='%1'/><Line EndX='0' EndY='0' Angle='%1'/></Lines></Machining>"
        "</Machines></Panel>"
        "<Panel ID='2' Name='q' Length='600' Width='400' Thickness='18' ActualLength='600' ActualWidth='400'>"
        "<Machines><Machining ID='4' Type='3' Face='5' Depth='18'><Lines><Line EndX='600' EndY='0'/>"
        "<Line EndX='600' EndY='400' Angle='%1'/><Line EndX='0' EndY='400'/><Line EndX='0' EndY='0'/></Lines>"
        "</Machining></Machines></Panel></Panels></Cabinet></Root>").arg(text);
    Lists l;
    QCOMPARE(l.open(home.write(QStringLiteral("b.xml"), boards.toUtf8()), home.write(QStringLiteral("o.xml"), order.toUtf8()),
                    false),
             0);
    // Counted per placement again: panels 1 and 2 on board B, and panel 2 once more on board C.
    QCOMPARE(l.panels.size(), 3);
    // Panel 2 is an ordinary panel: its pictures are there whatever panel 1 holds.
    QVERIFY(QFileInfo::exists(home.path() + QStringLiteral("/temp/thumbnail/Panel/2.png")));
    QVERIFY(QFileInfo::exists(home.path() + QStringLiteral("/temp/thumbnail/Panel/2Edge.png")));
    for (const auto &board : qAsConst(l.boards)) {
        // The result is ignored because it may depend on the number under test. What counts is
        // that this call and the drawing below return at all.
        board->saveBoardComposeThumnail(home.path() + QStringLiteral("/compose"), QStringLiteral("png"), true);
        for (cPanelView &view : board->getPanelViewList()) {
            // The pixels are not filled first because they are not read. The painter is declared
            // after the image so that it is destroyed before the image it paints on.
            QImage image(400, 400, QImage::Format_ARGB32);
            QPainter painter(&image);
            QPen pen(Qt::black);
            view.drawContour(painter, pen, true, true);
            view.drawPanelContour(painter, pen, 1);
            view.drawPanelEdgeContour(painter, pen, 1);
        }
    }

    // The same numbers as plain geometry records.
    bool ok = false;
    double v = text.toDouble(&ok);
    // Text that does not parse is drawn as zero, so the rows "" and "abc" test panels and boards
    // without extent here.
    if (!ok)
        v = 0;
    QDir().mkpath(home.path() + QStringLiteral("/temp/thumbnail"));
    sPanelEntity odd;
    odd.width = v;
    odd.height = 300;
    odd.outline = {{0, 0}, {v, 0}, {v, v}, {0, v}};
    odd.holes = {{v, v, v}};
    odd.lines = {{v, 0, 0, v, 0}};
    odd.innerContours = {{{1, 1}, {v, 1}}};
    odd.name = QStringLiteral("odd");
    sPanelEntity plain;
    plain.width = 40;
    plain.height = 30;
    plain.outline = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};
    plain.name = QStringLiteral("plain");
    sBoardEntity board;
    board.width = v;
    board.height = 100;
    // The odd panel comes first, so finding plain.jpg at the end shows that the drawing went on
    // past it, and past a board whose own width is the odd number.
    board.panels = {odd, plain};
    board.name = QStringLiteral("entity");
    std::vector<sBoardEntity> boardsList{board};
    cDrawUtil::saveThumnailImage(boardsList, true);
    QVERIFY(QFileInfo::exists(home.path() + QStringLiteral("/temp/thumbnail/plain.jpg")));
}

// Sets up the Qt application object before the tests run; drawing text with QPainter needs it. The
// moc include after it is required because the Q_OBJECT class is defined in a source file and not
// in a header.
QTEST_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
