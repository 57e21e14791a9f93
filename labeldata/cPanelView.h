#pragma once
// One panel as placed on a board: offset, outline and machining contours, label
// point and edge banding.

#include "Contour.h"
#include "velmor_label_data_export.h"

#include <QList>
#include <QPointF>
#include <QString>

class QPainter;
class QPen;

class VELMOR_LABEL_DATA_EXPORT cPanelView
{
public:
    cPanelView();

    QString getStrID() const { return m_strId; }
    void setStrID(const QString &id) { m_strId = id; }
    int getMachiningNo() const { return m_machiningNo; }
    void setMachiningNo(int no) { m_machiningNo = no; }
    QString &getName() { return m_name; }
    void setName(const QString &name) { m_name = name; }

    double getActualLength() const { return m_actualLength; }
    double getActualWidth() const { return m_actualWidth; }
    QString getActualSize() const;
    void setActualSize(double length, double width);
    double getLength() const { return m_length; }
    double getWidth() const { return m_width; }
    void setSize(double length, double width);

    double getOffsetX() const { return m_offsetX; }
    double getOffsetY() const { return m_offsetY; }
    void setOffset(double x, double y);
    void move(double dx, double dy);
    double getLabelX() const { return m_labelX; }
    double getLabelY() const { return m_labelY; }
    void setLabelPos(double x, double y);

    void setisAccurate(const QString &accurate) { m_isAccurate = accurate; }
    QString getAlignmentStation() const { return m_alignmentStation; }
    void setAlignmentStation(const QString &station) { m_alignmentStation = station; }

    sOutline getOutline() const { return m_outline; }
    void setOutline(const sOutline &outline) { m_outline = outline; }
    sContour getContour() const { return m_outline.contour; }
    // Takes outlines (type 30 and above) only and works out whether they are shaped.
    void setContour(const sContour &contour);
    // The outline in board coordinates, and its inverse.
    sContour getContour4NcPath() const;
    void setContour4NcPath(const sContour &contour);
    void setEntry(double x, double y);
    int getRollAngle() const { return m_outline.contour.rollAngle; }
    // Turns outline and parts from the current roll angle to `angle` (degrees).
    void setRollAngle(int angle, bool flag = false);

    void setEdgeStats(const QList<sEdgeStats> &stats) { m_edgeStats = stats; }
    QList<sEdgeStats> getEdgeStats() const { return m_edgeStats; }
    QList<sContour> getHollowContours() const { return m_hollowContours; }
    void setHollowContours(const QList<sContour> &contours) { m_hollowContours = contours; }
    void addHollowContour(const sContour &contour) { m_hollowContours.append(contour); }
    QList<sContour> getPartsContour() const { return m_parts; }
    QList<sContour> getPath4NcPath() const;
    void setLstParts(const QList<sContour> &parts) { m_parts = parts; }
    void addPath(const sContour &contour) { m_parts.append(contour); }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }

    // Drawing with y flipped (painter y = -(y + offset y)).
    // On a board: outline with label texts, hollow contours and parts.
    void draw(QPainter &painter, QPen &pen, QPen &selectedPen, QPen &textPen, bool useOffset);
    // Outline at the offset, filled black or carrying the machining number.
    void drawContour(QPainter &painter, QPen &pen, bool fill, bool number);
    // The panel alone: datum marker, outline, holes and part contours.
    void drawPanelContour(QPainter &painter, QPen &pen, float scale);
    // The panel alone with a triangle on every banded edge; changes the pen's width.
    void drawPanelEdgeContour(QPainter &painter, QPen &pen, float unused);
    // Datum-corner marker of the panel alone.
    void drawByGear(QPainter &painter, QPen &pen);
    // Lead-in line at the offset.
    void drawSlopeLine(QPainter &painter, QPen &pen);

private:
    friend struct cPanelViewProbe;

    static QList<QPointF> ArcToPoints(const QPointF &start, const QPointF &end, double angle, double step);
    static QPointF GetCenter(const QPointF &start, const QPointF &end, double angle, double &radius);
    static double GetRadius(const QPointF &start, const QPointF &end, double angle);
    static QPointF TurnVector(const QPointF &vector, double angle);
    static void offsetContour(sContour &contour, double dx, double dy);

    QString m_strId;
    int m_machiningNo = 0;
    QString m_name;
    double m_actualLength = 0;
    double m_actualWidth = 0;
    double m_width = 0;
    double m_length = 0;
    double m_offsetX = 0;
    double m_offsetY = 0;
    double m_labelX = 0;
    double m_labelY = 0;
    QString m_isAccurate;
    QString m_alignmentStation;
    sOutline m_outline;
    QList<sEdgeStats> m_edgeStats;
    QList<sContour> m_hollowContours;
    QList<sContour> m_parts;
    bool m_selected = false;
};

// True when the board point (x, y) lies inside the placed outline of `view`.
VELMOR_LABEL_DATA_EXPORT bool isPointInPanel(double x, double y, cPanelView *view);

// Numbers of the label texts: general format, six significant digits.
QString labelNumber(double value);
