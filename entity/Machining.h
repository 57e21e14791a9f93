#pragma once
// What is done to a panel: machining operations, the segments of a milled path,
// and the edge band of each side.

#include "BaseModel.h"
#include "EntityAttributes.h"
#include "velmor_entity_export.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

namespace PRODENTITY {

// One segment of a machining path; only its end point is stored, the start is
// the end of the segment before it in LineID order.
class VELMOR_ENTITY_EXPORT CLine
{
public:
    CLine() = default;
    CLine(BaseModel element, bool children);

    BaseModel Serialize() const;

    // Bulge of the arc (tangent of a quarter of the included angle); 0 for a straight segment.
    double Bugle() const;

    PRODENTITY_FIELD(int, LineID)
    PRODENTITY_FIELD(double, EndX)
    PRODENTITY_FIELD(double, EndY)
    PRODENTITY_FIELD(double, EndZ)
    PRODENTITY_FIELD(double, Angle)
    PRODENTITY_FIELD(double, Thickness)

private:
    static const EntityAttributes<CLine> &attributes();
};

class VELMOR_ENTITY_EXPORT CMachining
{
public:
    CMachining() = default;
    CMachining(BaseModel element, bool children);

    BaseModel Serialize(bool withLines) const;

    // Sorts the stored lines by LineID (the order persists) and returns them.
    QList<QSharedPointer<CLine>> Lines();
    QString UniqueID() const;

    void AddLines(const QSharedPointer<CLine> &line) { m_Lines.append(line); }
    void AddLines(const QList<QSharedPointer<CLine>> &lines) { m_Lines.append(lines); }
    void ClearLines() { m_Lines.clear(); }
    // Exchanges two segments while each position keeps its LineID; out of range: nothing.
    void SwapLines(int a, int b);

    PRODENTITY_FIELD(QString, ID)
    PRODENTITY_FIELD(QString, Type)
    PRODENTITY_FIELD(QString, IsGenCode)
    PRODENTITY_FIELD(QString, Face)
    PRODENTITY_FIELD(double, X)
    PRODENTITY_FIELD(double, Y)
    PRODENTITY_FIELD(double, Z)
    PRODENTITY_FIELD(double, Diameter)
    PRODENTITY_FIELD(int, HoleType)
    PRODENTITY_FIELD(bool, IsMillingTranf)
    PRODENTITY_FIELD(double, Depth)
    PRODENTITY_FIELD(int, GrooveType)
    PRODENTITY_FIELD(QString, ToolName)
    PRODENTITY_FIELD(QString, ToolMark)
    PRODENTITY_FIELD(QString, ToolOffset)
    PRODENTITY_FIELD(double, EdgeABThickness)
    PRODENTITY_FIELD(double, Width)
    PRODENTITY_FIELD(double, Height)
    PRODENTITY_FIELD(double, Length)
    PRODENTITY_FIELD(double, OldDepth)
    PRODENTITY_FIELD(QList<QSharedPointer<CLine>>, Lines)

private:
    static int compare(const QSharedPointer<CLine> &a, const QSharedPointer<CLine> &b);
    static const EntityAttributes<CMachining> &attributes();
};

class VELMOR_ENTITY_EXPORT CEdge
{
public:
    CEdge() = default;
    explicit CEdge(BaseModel element);

    BaseModel Serialize() const;

    PRODENTITY_FIELD(QString, Face)
    PRODENTITY_FIELD(int, LindID)
    PRODENTITY_FIELD(double, Thickness)
    PRODENTITY_FIELD(QString, EdgeType)
    PRODENTITY_FIELD(double, Length)
    PRODENTITY_FIELD(double, Pre_Milling)
    PRODENTITY_FIELD(double, X)
    PRODENTITY_FIELD(double, Y)
    PRODENTITY_FIELD(double, CentralAngle)

private:
    static const EntityAttributes<CEdge> &attributes();
};

} // namespace PRODENTITY
