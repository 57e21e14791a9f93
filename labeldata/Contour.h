#pragma once
// Contours of placed panels: outline, inner cuts, holes, slots and milled paths.
// Millimetres, y up; a point's arc is the central angle (thousandths of a degree)
// of the arc that starts at it, 0 for a straight segment.

#include <QList>
#include <QString>

struct sContourPoint
{
    float x = 0;
    float y = 0;
    int arc = 0;
};

struct sContour
{
    int id = 0;
    float depth = 0;
    int rollAngle = 0;
    unsigned short type = 0;
    float diameter = 0;
    float entryX = 0;
    float entryY = 0;
    QList<sContourPoint> points;
};

struct sOutline
{
    int shaped = 0;
    sContour contour;
};

struct sEdgeStats
{
    QString edgeType;
    float thickness = 0;
    float x = 0;
    float y = 0;
    float length = 0;
    int face = 0;
    int lightFace = 0;
};
