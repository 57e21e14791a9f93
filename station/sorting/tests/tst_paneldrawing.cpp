// The panel drawing: geometry as tables without a widget, then pictures of the widget
// measured pixel by pixel, bad input, and pan, zoom and reset.

#include "PanelAnnotations.h"
#include "PanelDrawing.h"
#include "QtPanel2DDrawWidget.h"

#include "Machining.h"
#include "Panel.h"

#include "WidgetEvents.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGridLayout>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <QRegularExpression>

#include <cmath>
#include <limits>

using namespace paneldraw;
using PRODENTITY::CEdge;
using PRODENTITY::CLine;
using PRODENTITY::CMachining;
using PRODENTITY::CPanel;

namespace {

using MachiningPtr = QSharedPointer<CMachining>;

// Values pass through unchecked, so badInput_data can build panels of NaN, zero or negative size
// with it. The default thickness of 18 matches the depth of 18 used for the outline millings
// below.
QSharedPointer<CPanel> makePanel(double length, double width, double thickness = 18)
{
    auto panel = QSharedPointer<CPanel>::create();
    panel->set_Length(length);
    panel->set_Width(width);
    panel->set_Thickness(thickness);
    return panel;
}

// Shared by every test in the process, so IDs are unique within a run but depend on which tests
// ran before. No expectation should name a particular ID.
int nextId = 1;

// Type and face are strings, as the machining stores them, which lets the bad-input rows pass "x"
// or "y". The point (x, y) is the machining's own position; further points come from addLine.
MachiningPtr machining(const QString &type, const QString &face, double x, double y, double diameter, double depth,
                       double width = 0)
{
    auto m = MachiningPtr::create();
    m->set_ID(QString::number(nextId++).rightJustified(4, QLatin1Char('0')));
    m->set_Type(type);
    m->set_Face(face);
    m->set_X(x);
    m->set_Y(y);
    m->set_Diameter(diameter);
    m->set_Depth(depth);
    m->set_Width(width);
    return m;
}

// The LineID is the number of lines already present plus one, so the first line is 1 and the order
// of calls fixes the shape. Each call gives only an end point, and an angle of 0 means a straight
// line. addEdge refers to these 1-based numbers.
void addLine(CMachining &m, double x, double y, double angle = 0)
{
    auto line = QSharedPointer<CLine>::create();
    line->set_LineID(m.get_Lines().size() + 1);
    line->set_EndX(x);
    line->set_EndY(y);
    line->set_Angle(angle);
    m.AddLines(line);
}

// Type "2" with no width and no lines: the diameter alone gives the size.
MachiningPtr hole(double x, double y, double diameter, double depth, const QString &face = QStringLiteral("5"))
{
    return machining(QStringLiteral("2"), face, x, y, diameter, depth);
}

// The start is the machining's own position and the single line gives the end. The width above 0
// is what sets it apart from outlineMilling, which uses the same type and face with width 0.
MachiningPtr slot(double x1, double y1, double x2, double y2, double width, double depth)
{
    auto m = machining(QStringLiteral("3"), QStringLiteral("5"), x1, y1, 0, depth, width);
    addLine(*m, x2, y2);
    return m;
}

// A rounded-corner outline: three straight sides and a 90° arc.
MachiningPtr outlineMilling(double length, double width)
{
    // Width 0 and a depth of 18, equal to makePanel's default thickness, distinguish this from the
    // slots and pockets, which have a width or a smaller depth.
    auto m = machining(QStringLiteral("3"), QStringLiteral("5"), 0, 0, 0, 18, 0);
    m->set_GrooveType(0);
    addLine(*m, length - 100, 0);
    // The arc runs counter-clockwise from (length - 100, 0) to (length, 100), so its centre is
    // (length - 100, 100) and its radius 100. For a length of 800 the point (790, 10) is about 127
    // from that centre and therefore outside the panel, which pictures() checks.
    addLine(*m, length, 100, 90);
    addLine(*m, length, width);
    addLine(*m, 0, width);
    // The last line returns to the start, so the outline is closed by its own data.
    addLine(*m, 0, 0);
    return m;
}

// The line id pairs the band with the line that addLine numbered the same. Sides without a call
// here have no band at all.
void addEdge(CPanel &panel, int lineId, const QString &type)
{
    auto edge = QSharedPointer<CEdge>::create();
    edge->set_LindID(lineId);
    edge->set_EdgeType(type);
    panel.AddEdges(edge);
}

// The texts come back in drawing order, which the chain tests compare directly. The frame has to
// be given because the same number can appear in more than one frame.
QStringList texts(const PanelPicture &picture, Primitive::Frame frame)
{
    QStringList found;
    for (const Primitive &item : picture.items) {
        if (item.shape == Primitive::Text && item.frame == frame)
            found << item.text;
    }
    return found;
}

// Returns the first match in drawing order, or null when there is none, so callers check it or
// establish beforehand that the text exists. The pointer refers into picture.items and is valid
// only while that picture lives unchanged.
const Primitive *textItem(const PanelPicture &picture, const QString &text)
{
    for (const Primitive &item : picture.items) {
        if (item.shape == Primitive::Text && item.text == text)
            return &item;
    }
    return nullptr;
}

int countShapes(const PanelPicture &picture, Primitive::Shape shape)
{
    int n = 0;
    for (const Primitive &item : picture.items)
        n += item.shape == shape ? 1 : 0;
    return n;
}

// Compares channel by channel and ignores alpha. The tolerance is inclusive: with 10, a channel
// value of 187 matches 177 to 197.
bool near(const QColor &a, const QColor &b, int tolerance = 10)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Columns (or rows) in which a colour occurs along one line of the image.
QVector<int> runOf(const QImage &image, const QColor &colour, int fixed, bool alongX, int tolerance = 10)
{
    // Hits need not be contiguous. Callers use the first and last as the extent of a fill, so a
    // hole, line or text lying across it leaves gaps without changing the measurement.
    QVector<int> hits;
    const int n = alongX ? image.width() : image.height();
    for (int i = 0; i < n; ++i) {
        const QColor c = alongX ? image.pixelColor(i, fixed) : image.pixelColor(fixed, i);
        if (near(c, colour, tolerance))
            hits << i;
    }
    return hits;
}

bool anyPixel(const QImage &image, const QRect &area, const std::function<bool(const QColor &)> &test)
{
    // Clipping keeps the scan inside the image. An area wholly outside gives an empty rectangle,
    // the loops do not run and the result is false, so a negative check on such an area would pass
    // without testing anything.
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (test(image.pixelColor(x, y)))
                return true;
    return false;
}

bool isRed(const QColor &c)
{
    // Thin lines are antialiased against the grey background: reddish is enough.
    return c.red() - c.green() > 60 && c.red() - c.blue() > 60;
}

bool isBlue(const QColor &c)
{
    // Both comparisons are needed. The panel fill (187, 229, 253) has 66 more blue than red but
    // only 24 more blue than green, so the green test keeps the fill from counting as blue.
    return c.blue() - c.red() > 60 && c.blue() - c.green() > 60;
}

// The fill colour expected for the panel. Checks on it use a tolerance of 3, tight enough that
// white, grey and the bands do not match.
const QColor LightBlue(187, 229, 253);

} // namespace

// Lets addColumn and QFETCH carry this pointer type through QVariant. It specialises a Qt
// template, so it has to stay outside the anonymous namespace and before the first use.
Q_DECLARE_METATYPE(QSharedPointer<CPanel>)

class TestPanelDrawing : public QObject
{
    Q_OBJECT

private:
    QImage grabPicture(CPanel *panel, const QString &row, QtPanel2DDrawWidget **keep = nullptr);

private slots:
    void fit_data();
    void fit();
    void wheel_data();
    void wheel();
    void arcByLengthQuarter();
    void arcByLengthBounded_data();
    void arcByLengthBounded();
    void bulge_data();
    void bulge();
    void machiningArc();
    void sideMarks_data();
    void sideMarks();
    void slotDrawnNarrower();
    void outlineWithoutLines();
    void outlineEdgeBands();
    void labelGroups();
    void forcedLabel();
    void chains();
    void wideChainText();
    void emptyPanel();
    void panel600x400Hole();
    void pictures_data();
    void pictures();
    void badInput_data();
    void badInput();
    void panZoomReset();
    void parentWithLayoutKeepsIt();
};

// Renders without showing the widget, because grab() paints into a pixmap by itself. The three
// true arguments switch on all of setPanel's options. The row text doubles as the file name if
// pictures are saved.
QImage TestPanelDrawing::grabPicture(CPanel *panel, const QString &row, QtPanel2DDrawWidget **keep)
{
    auto *widget = new QtPanel2DDrawWidget(nullptr);
    widget->setPanel(panel, true, true, true);
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Pictures are written only when this variable names a folder; otherwise the run leaves no
    // files. The result of the save is not checked, so an unwritable folder does not fail a test.
    const QString folder = qEnvironmentVariable("VELMOR_TEST_PICTURES");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(row + QStringLiteral(".png")));
    }
    // With keep set, the widget has no parent and passes to the caller, who must delete it.
    // Without it the widget is gone on return and only the image survives.
    if (keep)
        *keep = widget;
    else
        delete widget;
    return image;
}

void TestPanelDrawing::fit_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("offsetX");
    QTest::addColumn<double>("offsetY");
    // The width limits: 494 / 600 = 0.823, which becomes 0.82. The panel then measures 492 x 328,
    // leaving (494 - 492) / 2 = 1 and -(346 - 328) / 2 = -9. The vertical offset is negative
    // because it moves the panel up from the bottom edge of the area.
    QTest::newRow("600x400") << 600.0 << 400.0 << 0.82 << 1.0 << -9.0;
    // The area would allow a scale of 4.94, but the fit stops at 1.45, so the panel is 145 x 72.5
    // and sits centred.
    QTest::newRow("100x50 capped") << 100.0 << 50.0 << 1.45 << (494 - 145) / 2.0 << -(346 - 72.5) / 2;
    // 494 / 2400 = 0.2058 gives 0.21, so the scale is rounded to two decimals and not cut.
    // Rounding up makes the panel 504 wide in an area of 494, hence a horizontal offset of -5.
    QTest::newRow("2400x1200") << 2400.0 << 1200.0 << 0.21 << (494 - 504) / 2.0 << -(346 - 252) / 2.0;
    QTest::newRow("empty") << 0.0 << 0.0 << 1.45 << 247.0 << -173.0;
    // A length that is not a number yields the capped scale and a horizontal offset of 0, unlike
    // the 247 of an empty panel. The width still counts: 400 * 1.45 = 580 gives a vertical offset
    // of 117.
    QTest::newRow("NaN like empty") << qQNaN() << 400.0 << 1.45 << 0.0 << -(346 - 580) / 2.0;
}

void TestPanelDrawing::fit()
{
    QFETCH(double, length);
    QFETCH(double, width);
    QFETCH(double, scale);
    QFETCH(double, offsetX);
    QFETCH(double, offsetY);
    const FitResult fit = fitPanel(length, width, 494, 346);
    QCOMPARE(fit.scale, scale);
    // The offsets are compared with an absolute tolerance because QCOMPARE on doubles is relative,
    // and a relative comparison is useless against an expected 0, as in the NaN row.
    QVERIFY2(std::fabs(fit.offsetX - offsetX) < 1e-9, qPrintable(QString::number(fit.offsetX)));
    QVERIFY2(std::fabs(fit.offsetY - offsetY) < 1e-9, qPrintable(QString::number(fit.offsetY)));
}

void TestPanelDrawing::wheel_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("expected");
    // One notch changes the scale by 0.2, whatever the current scale: 1.45 + 6 * 0.2 = 2.65.
    QTest::newRow("1.45 six forward") << 1.45 << 120 << 6 << 2.65;
    QTest::newRow("4.85 forward") << 4.85 << 120 << 1 << 5.05;
    // Together with the row above this pins the upper end: one notch takes 4.85 to 5.05, and a
    // second leaves it there. The two rows from 0.25 do the same at the lower end with 0.05.
    QTest::newRow("4.85 forward twice stops") << 4.85 << 120 << 2 << 5.05;
    QTest::newRow("0.25 backward") << 0.25 << -120 << 1 << 0.05;
    QTest::newRow("0.25 backward twice stops") << 0.25 << -120 << 2 << 0.05;
    // Only a delta above 0 enlarges; 0 goes the same way as a negative one, from 1.0 to 0.8.
    QTest::newRow("delta 0 shrinks") << 1.0 << 0 << 1 << 0.8;
}

void TestPanelDrawing::wheel()
{
    QFETCH(double, start);
    QFETCH(int, delta);
    QFETCH(int, steps);
    QFETCH(double, expected);
    double scale = start;
    // Each result is the next input, so rounding errors add up over the steps. That is why the
    // check below allows 1e-9 instead of asking for equality.
    for (int i = 0; i < steps; ++i)
        scale = wheelScale(scale, delta);
    QVERIFY2(std::fabs(scale - expected) < 1e-9, qPrintable(QString::number(scale, 'g', 17)));
}

void TestPanelDrawing::arcByLengthQuarter()
{
    // A chord of 100 under 90° has its centre at (50, 50) and a radius of 100 / √2 ≈ 70.71. The
    // last argument is the spacing of the points along the arc.
    const QVector<QPointF> points = arcByLength(QPointF(0, 0), QPointF(100, 0), 90, 3);
    QCOMPARE(points.first(), QPointF(0, 0));
    QCOMPARE(points.last(), QPointF(100, 0));
    const double r = 100 / std::sqrt(2.0);
    // Arc length r·π/2 ≈ 111.07: points at 1, 4, …, 109 of arc length.
    QCOMPARE(points.size(), 2 + 37);
    for (int i = 1; i + 1 < points.size(); ++i) {
        const QPointF d = points.at(i) - QPointF(50, 50);
        QVERIFY(std::fabs(std::hypot(d.x(), d.y()) - r) < 1e-3);
        QVERIFY(points.at(i).y() < 0); // counter-clockwise from (0, 0) to (100, 0) bows below
    }
    // Starts at 2 because the gap from the start to the first inner point is 1, not 3. The gap to
    // the end point, 111.07 - 109 ≈ 2.07, is left out as well. Between the others the chord is
    // only about 0.0002 shorter than the arc of 3, well within the tolerance.
    for (int i = 2; i + 1 < points.size(); ++i) {
        const QPointF d = points.at(i) - points.at(i - 1);
        const double chord = std::hypot(d.x(), d.y());
        QVERIFY2(std::fabs(chord - 3) < 0.01, qPrintable(QString::number(chord)));
    }
    // First inner point one unit of arc from the start.
    const QPointF first = points.at(1);
    QVERIFY(std::fabs(std::hypot(first.x(), first.y()) - 1) < 1e-3);
}

void TestPanelDrawing::arcByLengthBounded_data()
{
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<double>("angle");
    // The radius is half the chord divided by the sine of half the angle, here about 5.7e13. At a
    // spacing of 3 the arc would need some 1e14 points, so without a limit the call would neither
    // finish nor fit in memory.
    QTest::newRow("near-full circle, huge radius") << QPointF(0, 0) << QPointF(1e5, 0) << 359.9999999;
    QTest::newRow("360 degrees, open chord") << QPointF(0, 0) << QPointF(100, 0) << 360.0;
    QTest::newRow("360 degrees, closed") << QPointF(10, 10) << QPointF(10, 10) << 360.0;
    // A nearly straight arc: the radius is about 5.7e12 although the chord is only 100, so the
    // centre lies far away and the points are small differences of huge numbers.
    QTest::newRow("1e-9 degrees") << QPointF(0, 0) << QPointF(100, 0) << 1e-9;
    // An angle of 180° on a chord of 2e5 gives a radius of 1e5 and an arc length of about 314159,
    // or roughly 104720 steps of 3. Here the sheer length is the burden, not a degenerate angle.
    QTest::newRow("full circle of radius 1e5") << QPointF(0, 0) << QPointF(2e5, 0) << 180.0;
    QTest::newRow("NaN angle") << QPointF(0, 0) << QPointF(100, 0) << qQNaN();
}

void TestPanelDrawing::arcByLengthBounded()
{
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    QFETCH(double, angle);
    QElapsedTimer timer;
    timer.start();
    const QVector<QPointF> points = arcByLength(start, end, angle, 3);
    QVERIFY(timer.elapsed() < 2000);
    // The start and end points come on top of the inner ones, so the limit needs a little room
    // above MaxArcPoints.
    QVERIFY(points.size() <= MaxArcPoints + 3);
    // The ends must be the given points exactly, even for a NaN angle, so that neighbouring sides
    // of an outline still meet. This also demands a non-empty result.
    QCOMPARE(points.first(), start);
    QCOMPARE(points.last(), end);
    for (const QPointF &p : points) {
        QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
        // No point strays far beyond the arc's own circle.
        QVERIFY(std::fabs(p.x()) < 1e6 && std::fabs(p.y()) < 1e6);
    }
}

void TestPanelDrawing::bulge_data()
{
    QTest::addColumn<QPointF>("p1");
    QTest::addColumn<QPointF>("p2");
    QTest::addColumn<double>("bulge");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("radius");
    // A bulge is the tangent of a quarter of the arc's angle, so 1 is a half circle whose centre
    // is the midpoint of the two points. The expected radius is the full hypot(10, 1) / 2 ≈
    // 5.0249, not a value rounded to two decimals.
    QTest::newRow("bulge 1: midpoint, unrounded") << QPointF(0, 0) << QPointF(10, 1) << 1.0 << true
                                                  << QPointF(5, 0.5) << std::hypot(10.0, 1.0) / 2;
    QTest::newRow("bulge -1: exactly 180") << QPointF(0, 0) << QPointF(100, 0) << -1.0 << true << QPointF(50, 0)
                                           << 50.0;
    // tan(π / 8) stands for 90°. The exact radius is 70.7107, but the result is expected to be
    // 70.71 within 1e-9, so outside the half-circle case the radius is rounded to two decimals
    // while the centre still comes out at (50, 50).
    QTest::newRow("quarter ccw") << QPointF(0, 0) << QPointF(100, 0) << std::tan(M_PI / 8) << true << QPointF(50, 50)
                                 << 70.71;
    QTest::newRow("quarter cw") << QPointF(0, 0) << QPointF(100, 0) << -std::tan(M_PI / 8) << true
                                << QPointF(50, -50) << 70.71;
    // Beyond 180° the centre changes sides: a positive bulge has it left of the direction p1 to p2
    // at 90°, but right of it at 270°. The result is the same centre as for the clockwise quarter,
    // so the sign of the bulge alone does not tell the side.
    QTest::newRow("three quarters ccw") << QPointF(0, 0) << QPointF(100, 0) << std::tan(3 * M_PI / 8) << true
                                        << QPointF(50, -50) << 70.71;
    QTest::newRow("bulge 0 fails") << QPointF(0, 0) << QPointF(100, 0) << 0.0 << false << QPointF() << 0.0;
    QTest::newRow("tiny angle fails") << QPointF(0, 0) << QPointF(100, 0) << 1e-8 << false << QPointF() << 0.0;
    QTest::newRow("same points fail") << QPointF(3, 3) << QPointF(3, 3) << 0.5 << false << QPointF() << 0.0;
}

void TestPanelDrawing::bulge()
{
    QFETCH(QPointF, p1);
    QFETCH(QPointF, p2);
    QFETCH(double, bulge);
    QFETCH(bool, ok);
    QFETCH(QPointF, centre);
    QFETCH(double, radius);
    QPointF c;
    double r = 0;
    // A false return ends the test here, so nothing is promised about the centre and radius after
    // a failure.
    QCOMPARE(bulgeCentre(p1, p2, bulge, &c, &r), ok);
    if (!ok)
        return;
    QVERIFY2(std::fabs(c.x() - centre.x()) < 1e-9 && std::fabs(c.y() - centre.y()) < 1e-9,
             qPrintable(QStringLiteral("%1, %2").arg(c.x()).arg(c.y())));
    QVERIFY2(std::fabs(r - radius) < 1e-9, qPrintable(QString::number(r, 'g', 17)));
}

void TestPanelDrawing::machiningArc()
{
    // A pocket whose second side is a 90° arc: inner points every 2°, the ends not repeated.
    auto m = machining(QStringLiteral("3"), QStringLiteral("5"), 0, 0, 0, 5);
    // The first line ends on the machining's own position. The path holds that point once, and the
    // 47 points are the start, 45 for the 90° arc at 2° each, and the end.
    addLine(*m, 0, 0);
    addLine(*m, 100, 0, 90);
    const QVector<QPointF> path = machiningPath(*m);
    QCOMPARE(path.size(), 1 + 45 + 1);
    QCOMPARE(path.first(), QPointF(0, 0));
    QCOMPARE(path.last(), QPointF(100, 0));
    for (int i = 1; i <= 45; ++i) {
        const QPointF d = path.at(i) - QPointF(50, 50);
        QVERIFY(std::fabs(std::hypot(d.x(), d.y()) - 70.71) < 0.01);
    }
    // Starting at 225° and turning counter-clockwise: the first point lies below and left.
    QVERIFY(path.at(1).y() < 0 && path.at(1).x() > 0);
    // Without lines the path is empty; the machining's own position does not count as a point.
    QCOMPARE(machiningPath(*machining(QStringLiteral("3"), QStringLiteral("5"), 0, 0, 0, 5)).size(), 0);
}

void TestPanelDrawing::sideMarks_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("face");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<bool>("face6Shown");
    QTest::addColumn<QList<double>>("left");
    QTest::addColumn<QList<double>>("right");
    QTest::addColumn<QList<double>>("bottom");
    QTest::addColumn<QList<double>>("top");
    using L = QList<double>;
    // For type 1 the face decides the side and the coordinate: 1 is x on top, 2 is x on the
    // bottom, 3 is y on the right and 4 is y on the left. Any other face in these rows, numeric or
    // not, leaves no mark.
    QTest::newRow("type 1 face 1: x on top") << "1" << "1" << QPointF(100, 0) << true << L{} << L{} << L{} << L{100};
    QTest::newRow("type 1 face 2: x on bottom") << "1" << "2" << QPointF(120, 400) << true << L{} << L{} << L{120}
                                                << L{};
    QTest::newRow("type 1 face 3: y on right") << "1" << "3" << QPointF(600, 32) << true << L{} << L{32} << L{} << L{};
    QTest::newRow("type 1 face 4: y on left") << "1" << "4" << QPointF(0, 64) << true << L{64} << L{} << L{} << L{};
    QTest::newRow("type 1 face 7: nothing") << "1" << "7" << QPointF(0, 64) << true << L{} << L{} << L{} << L{};
    QTest::newRow("type 1 face x: nothing") << "1" << "x" << QPointF(0, 64) << true << L{} << L{} << L{} << L{};
    // For type 2 the position decides, and two marks are made. On the 600 x 400 panel, x = 100
    // lies in the left half, so y goes to the left side; y = 300 lies in the upper half, so x goes
    // to the top.
    QTest::newRow("type 2 (100, 300): left and top") << "2" << "5" << QPointF(100, 300) << true << L{300} << L{} << L{}
                                                     << L{100};
    // x = 300 is exactly half of 600 and counts as the right half.
    QTest::newRow("type 2 at half the length: right") << "2" << "5" << QPointF(300, 100) << true << L{} << L{100}
                                                      << L{300} << L{};
    QTest::newRow("type 2 face 6 shown") << "2" << "6" << QPointF(500, 50) << true << L{} << L{50} << L{500} << L{};
    QTest::newRow("type 2 face 6 hidden") << "2" << "6" << QPointF(500, 50) << false << L{} << L{} << L{} << L{};
    QTest::newRow("non-numeric type") << "a" << "5" << QPointF(500, 50) << true << L{} << L{} << L{} << L{};
}

void TestPanelDrawing::sideMarks()
{
    QFETCH(QString, type);
    QFETCH(QString, face);
    QFETCH(QPointF, position);
    QFETCH(bool, face6Shown);
    QFETCH(QList<double>, left);
    QFETCH(QList<double>, right);
    QFETCH(QList<double>, bottom);
    QFETCH(QList<double>, top);
    auto panel = makePanel(600, 400);
    panel->AddMachines(machining(type, face, position.x(), position.y(), 8, 12));
    PanelPicture picture;
    // addMachinings is called directly here, so the size that the halves are worked out from has
    // to be put into the picture by hand.
    picture.length = 600;
    picture.width = 400;
    DrawFlags flags;
    flags.face6 = face6Shown;
    addMachinings(picture, *panel, flags);
    // The marks are sets, so they come out ascending and equal positions appear once, whatever the
    // order of the machinings.
    auto list = [](const std::set<double> &s) { return QList<double>(s.begin(), s.end()); };
    QCOMPARE(list(picture.marks.left), left);
    QCOMPARE(list(picture.marks.right), right);
    QCOMPARE(list(picture.marks.bottom), bottom);
    QCOMPARE(list(picture.marks.top), top);
}

void TestPanelDrawing::slotDrawnNarrower()
{
    auto panel = makePanel(600, 400);
    panel->AddMachines(slot(100, 50, 100, 350, 5, 8));  // along y: pushed apart in x
    panel->AddMachines(slot(50, 200, 550, 200, 7, 8));  // along x: pushed apart in y
    panel->AddMachines(slot(50, 20, 250, 20, 0.9, 8));  // width truncates to 0: nothing
    PanelPicture picture;
    picture.length = 600;
    picture.width = 400;
    addMachinings(picture, *panel, DrawFlags());
    QCOMPARE(countShapes(picture, Primitive::Rect), 2);
    // Half the width is cut to a whole number on each side: 5 / 2 becomes 2, so the slot covers x
    // 98 to 102. The picture's y runs downwards, so panel y 50 to 350 becomes a top of -350 with a
    // height of 300.
    QCOMPARE(picture.items.at(0).rect, QRectF(98, -350, 4, 300));
    // 7 / 2 becomes 3 on each side of y = 200, which gives -203 and a height of 6.
    QCOMPARE(picture.items.at(1).rect, QRectF(50, -203, 500, 6));
    // The label still says 5.
    const PanelPicture full = buildPanelPicture(*panel, DrawFlags(), 40, nullptr);
    // A label reads count-size*depth, and its size is the stored width, not the narrower drawn
    // one.
    QVERIFY(textItem(full, QStringLiteral("1-5*8")));
}

void TestPanelDrawing::outlineWithoutLines()
{
    auto panel = makePanel(600, 400);
    auto outline = machining(QStringLiteral("3"), QStringLiteral("5"), 0, 0, 0, 18, 0);
    panel->AddMachines(outline);
    panel->AddMachines(hole(100, 100, 10, 10));
    // A milling with the values of an outline suppresses the plain rectangle even though it has no
    // lines to draw. The hole and the two overall dimensions must not depend on that.
    const PanelPicture picture = buildPanelPicture(*panel, DrawFlags(), 40, nullptr);
    QCOMPARE(countShapes(picture, Primitive::Polygon), 0); // neither outline nor rectangle
    QCOMPARE(countShapes(picture, Primitive::Ellipse), 1);
    QVERIFY(textItem(picture, QStringLiteral("400.0")));
    QVERIFY(textItem(picture, QStringLiteral("600.0")));
}

void TestPanelDrawing::outlineEdgeBands()
{
    auto panel = makePanel(600, 400);
    panel->AddMachines(outlineMilling(600, 400));
    // Stored out of order: the drawing sorts them by LindID.
    addEdge(*panel, 3, QStringLiteral("B"));
    addEdge(*panel, 1, QStringLiteral("H"));
    addEdge(*panel, 2, QStringLiteral("H"));
    const QVector<OutlineVertex> vertices = outlineVertices(*panel);
    QCOMPARE(vertices.size(), 5);
    QCOMPARE(vertices.at(0).edgeType, QStringLiteral("H"));
    QCOMPARE(vertices.at(1).edgeType, QStringLiteral("H"));
    QCOMPARE(vertices.at(1).arcAngle, 90.0);
    QCOMPARE(vertices.at(2).edgeType, QStringLiteral("B"));
    QCOMPARE(vertices.at(3).edgeType, QString());
    // Expanding replaces the arc by short straight pieces, after which no vertex may have an angle
    // left. Each piece keeps the band of the arc it came from.
    const QVector<OutlineVertex> expanded = expandOutline(vertices);
    for (const OutlineVertex &v : expanded)
        QCOMPARE(v.arcAngle, 0.0);
    QVERIFY(expanded.size() > 5 + 30);
    PanelPicture picture;
    addOutline(picture, *panel);
    // One filled polygon, then one item of lines per band type: yellow for "B", orange for "H".
    // Sides 4 and 5 have no band and add no line.
    QCOMPARE(picture.items.size(), 3);
    QCOMPARE(picture.items.at(0).shape, Primitive::Polygon);
    QCOMPARE(picture.items.at(1).pen.color(), QColor(Qt::yellow));
    QCOMPARE(picture.items.at(1).lines.size(), 1);
    QCOMPARE(picture.items.at(2).pen.color(), QColor(255, 128, 0));
    QCOMPARE(picture.items.at(2).pen.widthF(), 4.0);
    // The first side and every piece of the arc carry the "H" band.
    QCOMPARE(picture.items.at(2).lines.size(), 1 + expanded.size() - 5 + 1);
}

void TestPanelDrawing::labelGroups()
{
    // The two equal holes form one group, while the type 1 machining with the same diameter and
    // depth gets its own because the kind differs.
    auto panel = makePanel(600, 400);
    panel->AddMachines(hole(100, 100, 5, 12));
    panel->AddMachines(hole(500, 300, 5, 12));
    panel->AddMachines(machining(QStringLiteral("1"), QStringLiteral("1"), 300, 0, 5, 12));
    panel->AddMachines(slot(50, 200, 250, 200, 6, 8));
    panel->AddMachines(machining(QStringLiteral("4"), QStringLiteral("5"), 300, 300, 5, 12)); // not labelled
    QVector<QRectF> taken;
    const QMap<LabelGroupKey, LabelGroup> groups = paneldraw::labelGroups(*panel, taken);
    QCOMPARE(groups.size(), 3);
    // A QMap iterates in key order, so the groups come out by kind and not in the order in which
    // the machinings were added. The labels below follow the same order.
    auto it = groups.cbegin();
    QCOMPARE(it.key().kind, 1.0);
    QCOMPARE(it->count, 1);
    ++it;
    QCOMPARE(it.key().kind, 2.0);
    QCOMPARE(it->count, 2);
    ++it;
    QCOMPARE(it.key().kind, 200.0);
    QCOMPARE(it.key().size, 6.0);
    // Only the slot's drawn rectangle is recorded: a width of 6 gives 3 on each side of y = 200.
    // The holes add nothing.
    QCOMPARE(taken.size(), 1);
    QCOMPARE(taken.first(), QRectF(50, -203, 200, 6));

    const PanelPicture picture = buildPanelPicture(*panel, DrawFlags(), 40, nullptr);
    QStringList labels;
    // The asterisk separates these labels from the dimension texts, which are plain numbers.
    for (const Primitive &item : picture.items)
        if (item.shape == Primitive::Text && item.text.contains(QLatin1Char('*')))
            labels << item.text;
    QCOMPARE(labels, (QStringList{QStringLiteral("1-5*12"), QStringLiteral("2-5*12"), QStringLiteral("1-6*8")}));
    // The 2-5*12 label sits at the first hole (lower half, left): leader to the right, upwards.
    const Primitive *label = textItem(picture, QStringLiteral("2-5*12"));
    // The pointer cannot be null here, since the comparison above has found the text. In the
    // picture the hole is at (100, -100), so a bottom below -100 means the label lies above it.
    QVERIFY(label->rect.left() > 100);
    QVERIFY(label->rect.bottom() < -100);
}

void TestPanelDrawing::forcedLabel()
{
    // Every member of the second group collides with the first label: it is forced at its first member.
    auto panel = makePanel(600, 400);
    // The same position, diameter and depth as the next hole but another type makes a second
    // group. Its lower kind comes first and takes the place beside (100, 100). The other hole is
    // only 1 away, so moving the label there would not free it.
    panel->AddMachines(machining(QStringLiteral("1"), QStringLiteral("5"), 100, 100, 8, 10));
    panel->AddMachines(hole(100, 100, 8, 10));
    panel->AddMachines(hole(101, 101, 8, 10));
    const PanelPicture picture = buildPanelPicture(*panel, DrawFlags(), 40, nullptr);
    const Primitive *first = textItem(picture, QStringLiteral("1-8*10"));
    const Primitive *forced = textItem(picture, QStringLiteral("2-8*10"));
    QVERIFY(first && forced);
    // The overlap is the expected result: a group that finds no free place is still labelled and
    // not dropped.
    QVERIFY(first->rect.intersects(forced->rect));
    // Both hang from (100, 100): their texts differ only in the count's width.
    QVERIFY(std::fabs(forced->rect.left() - first->rect.left()) < 2);
    QVERIFY(std::fabs(forced->rect.top() - first->rect.top()) < 2);
}

void TestPanelDrawing::chains()
{
    auto panel = makePanel(600, 400);
    panel->AddMachines(hole(100, 0, 8, 10));   // y 0 on the left: pair (0, 0)
    panel->AddMachines(hole(100, 32, 8, 10));
    // The left chain shows the distances between neighbouring positions: 0 to 0, 0 to 32, and 32
    // to 400, which is 368. The "400.0" is the overall width. The pattern drops hole labels such
    // as "2-8*10".
    const PanelPicture picture = buildPanelPicture(*panel, DrawFlags(), 40, nullptr);
    QCOMPARE(texts(picture, Primitive::PanelFrame).filter(QRegularExpression(QStringLiteral("^[0-9.]+$"))),
             (QStringList{QStringLiteral("0"), QStringLiteral("32"), QStringLiteral("368"), QStringLiteral("400.0")}));
    // Bottom chain only (both holes in the lower half); no right or top chain.
    QCOMPARE(texts(picture, Primitive::BottomFrame), (QStringList{QStringLiteral("100"), QStringLiteral("500")}));
    QCOMPARE(texts(picture, Primitive::TopFrame), QStringList{QStringLiteral("600.0")});
    // The left chain's ticks: the axis and one tick per position, 0 twice.
    const Primitive *leftLines = nullptr;
    // Other red lines may share the frame, so the chain is recognised by its first line, the axis
    // at x = -20 running the full width of the panel.
    for (const Primitive &item : picture.items)
        if (item.shape == Primitive::Lines && item.frame == Primitive::PanelFrame && item.pen.color() == Qt::red
            && !item.lines.isEmpty() && item.lines.first() == QLineF(-20, 0, -20, -400))
            leftLines = &item;
    QVERIFY(leftLines);
    QCOMPARE(leftLines->lines.size(), 1 + 4);
    // Index 0 is the axis and 1 and 2 are the two ticks at 0, so 3 is the tick at 32. It reaches 5
    // to each side of the axis.
    QCOMPARE(leftLines->lines.at(3), QLineF(-25, -32, -15, -32));
    // A narrow text is centred on the chain.
    const Primitive *t32 = textItem(picture, QStringLiteral("32"));
    QCOMPARE(t32->rect.center().x(), -20.0);
}

void TestPanelDrawing::wideChainText()
{
    QFont font = annotationFont();
    const QFontMetrics metrics(font);
    // Find a distance whose text is wider than the margin.
    double distance = 123.456;
    QString text = QString::number(distance, 'g', 6);
    // Text widths depend on the font of the machine, so the distance is searched for and not
    // fixed: "123.456", then "1234.66" and so on, until the text is wider than 40. The check after
    // the loop fails the test if ten tries are not enough.
    for (int i = 0; metrics.horizontalAdvance(text) <= 40 && i < 10; ++i) {
        distance = distance * 10 + 0.1;
        text = QString::number(distance, 'g', 6);
    }
    const int tw = metrics.horizontalAdvance(text);
    QVERIFY(tw > 40);
    // The extra 1000 puts the hole clearly in the left and lower half and makes the remaining
    // distance, distance + 1000, a different text. Only the first entry of each chain can match.
    auto panel = makePanel(2 * distance + 1000, 2 * distance + 1000);
    panel->AddMachines(hole(distance, distance, 8, 10)); // left and bottom chains begin with it
    const PanelPicture picture = buildPanelPicture(*panel, DrawFlags(), 40, nullptr);
    const Primitive *left = nullptr;
    const Primitive *bottom = nullptr;
    // The same text stands in both the left and the bottom chain, so textItem would return just
    // one of them. Here the frame tells them apart.
    for (const Primitive &item : picture.items) {
        if (item.shape == Primitive::Text && item.text == text)
            (item.frame == Primitive::PanelFrame ? left : bottom) = &item;
    }
    QVERIFY(left && bottom);
    // Centred on the axis at -20, a text wider than 40 would run past 0 into the panel. It
    // therefore ends exactly at the panel's edge.
    QCOMPARE(left->rect.right(), 0.0);
    QCOMPARE(bottom->rect.left() + bottom->rect.width(), 20.0);
}

void TestPanelDrawing::emptyPanel()
{
    CPanel empty;
    const PanelPicture picture = buildPanelPicture(empty, DrawFlags(), 40, nullptr);
    // Only the two overall dimensions remain. A chain would add further numbers to these lists.
    QCOMPARE(texts(picture, Primitive::PanelFrame) + texts(picture, Primitive::TopFrame),
             (QStringList{QStringLiteral("0.0"), QStringLiteral("0.0")}));
    QCOMPARE(countShapes(picture, Primitive::Polygon), 1); // the degenerate rectangle

    QtPanel2DDrawWidget *widget = nullptr;
    const QImage image = grabPicture(&empty, QStringLiteral("empty-panel"), &widget);
    // grabPicture has handed the widget over through its last argument, so it must be released
    // here, also when a check below returns early.
    QScopedPointer<QtPanel2DDrawWidget> owner(widget);
    QCOMPARE(widget->currentScale(), 1.45);
    // Blue marks only near the centre of the drawing area (40 + 247, 40 + 173).
    bool blueFar = false;
    bool blueNear = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!isBlue(image.pixelColor(x, y)))
                continue;
            // A panel of size 0 shrinks to the point (287, 213), so its dimension lines and texts
            // must gather around it. Blue farther away would mean lines drawn to a wrong position.
            const bool nearCentre = std::abs(x - 287) < 90 && std::abs(y - 213) < 90;
            (nearCentre ? blueNear : blueFar) = true;
        }
    }
    QVERIFY(blueNear);
    QVERIFY(!blueFar);
}

void TestPanelDrawing::panel600x400Hole()
{
    auto panel = makePanel(600, 400);
    panel->AddMachines(hole(100, 300, 20, 10));
    const QImage image = grabPicture(panel.data(), QStringLiteral("panel-600x400-hole"));
    // The drawing area of 494 x 346 plus a margin of 40 on each side.
    QCOMPARE(image.size(), QSize(574, 426));
    // Light-blue fill spans x 41-533 and y 49-377.
    const QVector<int> row = runOf(image, LightBlue, 250, true, 3);
    QVERIFY(!row.isEmpty());
    QVERIFY2(std::abs(row.first() - 41) <= 2 && std::abs(row.last() - 533) <= 2,
             qPrintable(QStringLiteral("%1-%2").arg(row.first()).arg(row.last())));
    const QVector<int> column = runOf(image, LightBlue, 300, false, 3);
    QVERIFY2(std::abs(column.first() - 49) <= 2 && std::abs(column.last() - 377) <= 2,
             qPrintable(QStringLiteral("%1-%2").arg(column.first()).arg(column.last())));
    // A white disc about 16 px wide (its outline included) centred at (123, 131).
    QVERIFY(near(image.pixelColor(119, 129), Qt::white, 3)); // the leader starts at the centre
    QVector<int> inside;
    // Along the row through the centre, anything that is not the fill belongs to the hole. The
    // centre is x = 41 + 82 = 123, y = 377 - 246 = 131, and the diameter 20 * 0.82 ≈ 16.
    for (int x = 100; x < 150; ++x)
        if (!near(image.pixelColor(x, 131), LightBlue, 3))
            inside << x;
    QVERIFY(!inside.isEmpty());
    QVERIFY2(std::abs((inside.first() + inside.last()) / 2 - 123) <= 2, qPrintable(QString::number(inside.first())));
    QVERIFY2(std::abs(inside.size() - 16) <= 2, qPrintable(QString::number(inside.size())));
    // Red chain lines at x ≈ 24 (left) and y ≈ 33 (top); blue overall lines at x ≈ 8, y ≈ 16.
    QVERIFY(anyPixel(image, QRect(22, 200, 5, 1), isRed));
    QVERIFY(anyPixel(image, QRect(200, 31, 1, 5), isRed)); // away from the "600.0" over it
    QVERIFY(anyPixel(image, QRect(6, 200, 5, 1), isBlue));
    QVERIFY(anyPixel(image, QRect(200, 14, 1, 5), isBlue));
    // No right chain, no bottom chain.
    QVERIFY(!anyPixel(image, QRect(540, 200, 30, 1), isRed));
    QVERIFY(!anyPixel(image, QRect(300, 380, 1, 40), isRed));
    // The label 1-20*10: red text right of and below the hole (upper half: leader downwards).
    QVERIFY(anyPixel(image, QRect(130, 135, 80, 30), isRed));
    const PanelPicture drawn = buildPanelPicture(*panel, DrawFlags(), 40, nullptr);
    QVERIFY(textItem(drawn, QStringLiteral("1-20*10")));
}

void TestPanelDrawing::pictures_data()
{
    QTest::addColumn<QSharedPointer<CPanel>>("panel");
    // Selects the branch of checks in pictures(); a word other than "bands" or "grey" falls into
    // the last branch.
    QTest::addColumn<QString>("feature");

    auto outline = makePanel(800, 500);
    outline->AddMachines(outlineMilling(800, 500));
    addEdge(*outline, 1, QStringLiteral("H"));
    addEdge(*outline, 2, QStringLiteral("B"));
    addEdge(*outline, 3, QStringLiteral("B"));
    QTest::newRow("outline-arc-edges") << outline << "bands";

    auto face6 = makePanel(600, 400);
    face6->AddMachines(hole(150, 150, 35, 12, QStringLiteral("6")));
    face6->AddMachines(hole(450, 250, 35, 12, QStringLiteral("6")));
    QTest::newRow("face6-holes") << face6 << "grey";

    auto machined = makePanel(1000, 600);
    machined->AddMachines(slot(100, 100, 100, 500, 8, 10));
    // The same type and face as a slot, but with width 0, several lines and a groove type of 1;
    // its depth of 5 does not go through the panel.
    auto pocket = machining(QStringLiteral("3"), QStringLiteral("5"), 0, 0, 0, 5);
    pocket->set_GrooveType(1);
    addLine(*pocket, 300, 300);
    addLine(*pocket, 500, 300);
    addLine(*pocket, 500, 450, 90);
    addLine(*pocket, 300, 450);
    machined->AddMachines(pocket);
    auto groove = machining(QStringLiteral("5"), QStringLiteral("1"), 600, 50, 0, 10, 6);
    addLine(*groove, 900, 50);
    machined->AddMachines(groove);
    auto path = machining(QStringLiteral("5"), QStringLiteral("5"), 0, 0, 0, 3, 0);
    addLine(*path, 700, 300);
    addLine(*path, 900, 300);
    // The one negative line angle in these tests, an arc turning the opposite way.
    addLine(*path, 900, 500, -60);
    machined->AddMachines(path);
    QTest::newRow("slot-pocket-groove-path") << machined << "shapes";
}

void TestPanelDrawing::pictures()
{
    QFETCH(QSharedPointer<CPanel>, panel);
    QFETCH(QString, feature);
    const QImage image = grabPicture(panel.data(), QString::fromLatin1(QTest::currentDataTag()));
    // Counts over the whole image. The limits below are only lower bounds, so they show that a
    // colour is really present without depending on exact positions or antialiasing.
    auto count = [&](const std::function<bool(const QColor &)> &test) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += test(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    if (feature == QLatin1String("bands")) {
        QVERIFY(count([](const QColor &c) { return near(c, QColor(255, 128, 0), 20); }) > 100);
        QVERIFY(count([](const QColor &c) { return near(c, QColor(Qt::yellow), 20); }) > 100);
        // The arc cuts the lower right corner: no fill there.
        const FitResult fit = fitPanel(800, 500, 494, 346);
        // Maps panel coordinates to image pixels: margin, offset and scale in x, and the same in y
        // measured upwards from the bottom of the area at 346 + 40. It depends on the same fit as
        // the widget, so the size given to fitPanel must be that of the panel in the "bands" row.
        auto device = [&](double x, double y) {
            return QPoint(int(40 + fit.offsetX + fit.scale * x), int(346 + 40 + fit.offsetY - fit.scale * y));
        };
        QVERIFY(!near(image.pixelColor(device(790, 10)), LightBlue, 3));
        QVERIFY(near(image.pixelColor(device(700, 250)), LightBlue, 3));
    } else if (feature == QLatin1String("grey")) {
        QVERIFY(count([](const QColor &c) { return near(c, QColor(Qt::gray), 6); }) > 300);
    } else {
        QVERIFY(count([](const QColor &c) { return near(c, QColor(Qt::white), 3); }) > 500);
        QVERIFY(count([](const QColor &c) { return near(c, QColor(Qt::gray), 6); }) > 300);
    }
}

void TestPanelDrawing::badInput_data()
{
    QTest::addColumn<QSharedPointer<CPanel>>("panel");
    const double nan = qQNaN();
    const double inf = std::numeric_limits<double>::infinity();

    QTest::newRow("NaN size") << makePanel(nan, nan);
    QTest::newRow("zero size") << makePanel(0, 0);
    QTest::newRow("negative size") << makePanel(-600, -400);
    auto arc360 = makePanel(600, 400);
    auto m360 = machining(QStringLiteral("3"), QStringLiteral("5"), 0, 0, 0, 18, 0);
    addLine(*m360, 600, 0);
    // The arc closes the outline from (600, 0) back to (0, 0) with a full turn, although its ends
    // are 600 apart. No real circle fits this.
    addLine(*m360, 0, 0, 360);
    arc360->AddMachines(m360);
    QTest::newRow("outline arc 360") << arc360;
    auto arcTiny = makePanel(600, 400);
    auto mTiny = machining(QStringLiteral("3"), QStringLiteral("5"), 0, 0, 0, 18, 0);
    addLine(*mTiny, 600, 0, 1e-9);
    addLine(*mTiny, 600, 400);
    addLine(*mTiny, 0, 400, 359.9999999);
    addLine(*mTiny, 0, 0);
    arcTiny->AddMachines(mTiny);
    QTest::newRow("outline arcs 1e-9 and near 360") << arcTiny;
    auto odd = makePanel(600, 400);
    odd->AddMachines(machining(QStringLiteral("x"), QStringLiteral("5"), 10, 10, 5, 5));
    odd->AddMachines(machining(QStringLiteral("1"), QStringLiteral("y"), 10, 10, 5, 5));
    odd->AddMachines(machining(QStringLiteral("2"), QStringLiteral("5"), nan, 10, 5, 5));
    odd->AddMachines(machining(QStringLiteral("2"), QStringLiteral("5"), 10, inf, 5, 5));
    // Finite but far beyond any integer or pixel range, so a check for NaN and infinity alone does
    // not catch it.
    odd->AddMachines(machining(QStringLiteral("2"), QStringLiteral("5"), 1e300, -1e300, 1e300, 5));
    odd->AddMachines(machining(QStringLiteral("3"), QStringLiteral("5"), 10, 10, 0, 5, 6)); // slot without lines
    // A null entry in the list of machinings; whatever walks the list has to skip it.
    odd->AddMachines(QSharedPointer<CMachining>());
    auto nanArc = machining(QStringLiteral("5"), QStringLiteral("5"), 0, 0, 0, 3, 0);
    addLine(*nanArc, 100, 100);
    addLine(*nanArc, 200, 100, nan);
    odd->AddMachines(nanArc);
    QTest::newRow("non-numeric type and face, NaN, huge") << odd;
    auto noLines = makePanel(600, 400);
    noLines->AddMachines(machining(QStringLiteral("3"), QStringLiteral("5"), 0, 0, 0, 18, 0));
    QTest::newRow("outline milling without lines") << noLines;
    QTest::newRow("null panel") << QSharedPointer<CPanel>();
}

void TestPanelDrawing::badInput()
{
    QFETCH(QSharedPointer<CPanel>, panel);
    QElapsedTimer timer;
    timer.start();
    // The row name becomes part of a file name, so its spaces are replaced by hyphens. data() of
    // the null row is a null pointer, which setPanel must accept.
    const QImage image = grabPicture(panel.data(), QStringLiteral("bad-") + QString::fromLatin1(QTest::currentDataTag())
                                                   .replace(QLatin1Char(' '), QLatin1Char('-')));
    QVERIFY(!image.isNull());
    QVERIFY(timer.elapsed() < 5000);
    // The centre of the drawing must look like a corner that lies in the margin, which means that
    // only the background was painted.
    if (!panel)
        QCOMPARE(image.pixelColor(287, 213), image.pixelColor(5, 5)); // nothing drawn
    // Tied to the row's name: if that row is renamed, this check no longer runs and nothing
    // reports it.
    if (QByteArray(QTest::currentDataTag()).startsWith("non-numeric")) {
        // The panel itself still shows.
        QVERIFY(near(image.pixelColor(287, 213), LightBlue, 3));
    }
}

// The packing page puts the view into a widget that already has a layout: the view adds
// none of its own there (the parent would refuse it and nothing would own it).
void TestPanelDrawing::parentWithLayoutKeepsIt()
{
    QWidget frame;
    auto *box = new QVBoxLayout(&frame);
    auto *widget = new QtPanel2DDrawWidget(&frame);
    box->addWidget(widget);
    QCOMPARE(frame.layout(), box);
    QCOMPARE(widget->parentWidget(), &frame);
    // Counts only layouts directly under the frame, so a second one added by the view would show
    // up even if the frame did not use it.
    QCOMPARE(frame.findChildren<QLayout *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

void TestPanelDrawing::panZoomReset()
{
    auto panel = makePanel(600, 400);
    QWidget frame;
    frame.resize(574, 426);
    auto *widget = new QtPanel2DDrawWidget(&frame);
    QCOMPARE(widget->objectName(), QStringLiteral("QtPanel2DDrawWidget"));
    // The counterpart of parentWithLayoutKeepsIt: a parent without a layout is given a grid by the
    // view, which then fills the frame.
    QVERIFY(qobject_cast<QGridLayout *>(frame.layout()));
    frame.show();
    // The layout gives the view its final size when the frame is shown. Setting the panel before
    // that would fit it to another size, and the values stored below would not be those a reset
    // returns to.
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    widget->setPanel(panel.data(), true, true, true);
    const double fitted = widget->currentScale();
    const double fittedX = widget->currentOffsetX();
    const double fittedY = widget->currentOffsetY();
    const QImage before = widget->grab().toImage();

    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    velmor::test::moveMouse(widget, QPoint(150, 130));
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(150, 130));
    // The drag moves the offsets one to one in pixels: from (100, 100) to (150, 130) is 50 and 30,
    // independent of the scale.
    QCOMPARE(widget->currentOffsetX(), fittedX + 50);
    QCOMPARE(widget->currentOffsetY(), fittedY + 30);
    // A move without a drag does nothing.
    velmor::test::moveMouse(widget, QPoint(200, 200), Qt::NoButton);
    QCOMPARE(widget->currentOffsetX(), fittedX + 50);

    // An angle delta of 120 is one notch forward, so the scale grows by the same 0.2 that the
    // wheel rows expect.
    QWheelEvent wheel(QPointF(100, 100), widget->mapToGlobal(QPoint(100, 100)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    QVERIFY(std::fabs(widget->currentScale() - (fitted + 0.2)) < 1e-9);
    const QImage moved = widget->grab().toImage();
    QVERIFY(moved != before);

    // Undoes both the pan and the zoom. Comparing whole pictures also shows that nothing else of
    // the earlier state remains.
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QCOMPARE(widget->currentScale(), fitted);
    QCOMPARE(widget->currentOffsetX(), fittedX);
    QCOMPARE(widget->grab().toImage(), before);

    // Resizing fits again.
    frame.resize(1000, 800);
    // The new size reaches the view through events, so the check keeps processing them until the
    // scale changes or the time runs out.
    QTRY_VERIFY(widget->currentScale() != fitted);
}

// Creates the application object the widgets need. The include after it brings in the code moc
// generates for a Q_OBJECT class declared in a .cpp file; without it the test would not link.
QTEST_MAIN(TestPanelDrawing)
#include "tst_paneldrawing.moc"
