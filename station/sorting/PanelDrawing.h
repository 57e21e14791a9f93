#pragma once
// The 2D drawing of one panel as a list of primitives, built without a widget: the fit,
// the outline with its arcs and edge bands, the machining shapes and the side marks that
// feed the dimension chains. QtPanel2DDrawWidget paints what these functions give.

#include <QBrush>
#include <QFont>
#include <QLineF>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVector>

#include <set>

class QPainter;
class QPaintDevice;

namespace PRODENTITY {
class CPanel;
class CMachining;
}

namespace paneldraw {

// Arcs give at most this many points, whatever their length.
constexpr int MaxArcPoints = 10000;

struct FitResult
{
    double scale = 1.0;
    double offsetX = 0;
    double offsetY = 0;
};

// Scale capped at 1.45 and offsets that centre a length × width panel in the drawing area.
FitResult fitPanel(double length, double width, int drawWidth, int drawHeight);
// One wheel step (delta > 0 zooms in).
double wheelScale(double scale, int delta);
// Formatted with two fixed decimals (C locale) and parsed back.
double roundTo2(double value);

struct OutlineVertex
{
    double x = 0;
    double y = 0;
    double arcAngle = 0; // degrees of the arc ending here, counter-clockwise positive
    QString edgeType;
};

// Arc from s to e with the included angle (degrees), points `step` units of arc apart;
// begins with s and ends with e.
QVector<QPointF> arcByLength(const QPointF &s, const QPointF &e, double angle, double step);
// Centre and radius of the arc from p1 to p2 with the given bulge; false when degenerate.
bool bulgeCentre(const QPointF &p1, const QPointF &p2, double bulge, QPointF *centre, double *radius);
// The arc's inner points every 2 degrees, ends excluded.
QVector<QPointF> arcByDegree(const QPointF &p1, const QPointF &p2, double angle);

// Outline corners (outline milling or rectangle) with the edge types of the sorted edges.
QVector<OutlineVertex> outlineVertices(PRODENTITY::CPanel &panel);
// Arcs replaced by their points; every vertex then has arc angle 0.
QVector<OutlineVertex> expandOutline(const QVector<OutlineVertex> &vertices);
// A pocket's or milled path's points, arcs included.
QVector<QPointF> machiningPath(PRODENTITY::CMachining &machining);

// Hole positions per side: left/right hold y, bottom/top hold x.
struct SideMarks
{
    std::set<double> left;
    std::set<double> right;
    std::set<double> bottom;
    std::set<double> top;
};

// One drawing call in painter coordinates of the panel frame (panel point (x, y) at (x, -y))
// or of one of the two rotated frames of the bottom and top dimension chains.
struct Primitive
{
    enum Shape { Polygon, Lines, Rect, Ellipse, Text };
    enum Frame { PanelFrame, BottomFrame, TopFrame };
    Shape shape = Lines;
    Frame frame = PanelFrame;
    QPen pen;
    QBrush brush;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    QPolygonF polygon;
    QVector<QLineF> lines;
    QRectF rect;
    QString text;
};

struct PanelPicture
{
    QVector<Primitive> items;
    SideMarks marks;
    QFont font; // of every text item
    double length = 0;
    double width = 0;
    QTransform frameTransform(Primitive::Frame frame) const;
};

struct DrawFlags
{
    bool annotations = true;
    bool face5 = true;
    bool face6 = true;
};

// Everything of one paint. `device` gives the font metrics (null: the screen's).
PanelPicture buildPanelPicture(PRODENTITY::CPanel &panel, const DrawFlags &flags, int margin,
                               const QPaintDevice *device);
void addOutline(PanelPicture &picture, PRODENTITY::CPanel &panel);
void addMachinings(PanelPicture &picture, PRODENTITY::CPanel &panel, const DrawFlags &flags);

// The view's painter set-up: viewport, window, scale and pan.
void setUpPainter(QPainter &painter, int drawWidth, int drawHeight, int margin, double scale, double offsetX,
                  double offsetY, bool hasPanel);
void paintPicture(QPainter &painter, const PanelPicture &picture);

// Truncation towards zero, clamped to a quarter of the int range so that rectangles built
// from the results (position plus size) stay defined.
int truncated(double value);
bool isFinite(double value);

} // namespace paneldraw
