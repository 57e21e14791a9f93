/*
 * Turns "Machining", "Line" and "Edge" elements into objects and back. Each class has a static
 * table that pairs attribute names with members. CLine and CEdge use theirs in both directions,
 * but CMachining only reads through its table and writes attribute by attribute, so a new
 * machining attribute needs a change in both places. A machining shares ownership of its lines,
 * and asking for them through Lines() sorts the stored list, which changes what the indices of
 * SwapLines refer to.
 */
#include "Machining.h"

#include "Tripoly.h"

#include <cmath>

namespace PRODENTITY {

// ---- CLine

const EntityAttributes<CLine> &CLine::attributes()
{
    // Built once, on the first call. Reading and writing share it, so a renamed attribute changes
    // in both directions together.
    static const EntityAttributes<CLine> table{
        {QStringLiteral("LineID"), &CLine::m_LineID},
        {QStringLiteral("EndX"), &CLine::m_EndX},
        {QStringLiteral("EndY"), &CLine::m_EndY},
        {QStringLiteral("EndZ"), &CLine::m_EndZ},
        {QStringLiteral("Angle"), &CLine::m_Angle},
        {QStringLiteral("Thickness"), &CLine::m_Thickness},
    };
    return table;
}

CLine::CLine(BaseModel element, bool /*children: a line has none*/)
{
    auto reader = EntityReader::readOnly(element);
    // An element of another name is not an error: the object simply keeps its default values.
    if (!reader.is(QStringLiteral("Line")))
        return;
    readAttributes(reader, *this, attributes());
}

BaseModel CLine::Serialize() const
{
    EntityWriter writer(QStringLiteral("Line"));
    writeAttributes(writer, *this, attributes());
    return writer.result();
}

double CLine::Bugle() const
{
    // Angles that Tripoly::equal takes for zero count as straight and give exactly 0.
    if (Tripoly::equal(m_Angle, 0.0))
        return 0.0;
    // The angle is in degrees; a quarter of it is turned into radians. A half circle of 180 gives
    // tan(45°) = 1, a quarter circle of 90 gives about 0.414, and a negative angle gives a
    // negative bulge.
    return std::tan(m_Angle * 0.25 / 180.0 * 3.141592653589793);
}

// ---- CMachining

// The seventeen attributes read plainly, in reading order; OldDepth, ToolMark and
// IsMillingTranf depend on whether the element has them.
const EntityAttributes<CMachining> &CMachining::attributes()
{
    static const EntityAttributes<CMachining> table{
        {QStringLiteral("ID"), &CMachining::m_ID},
        {QStringLiteral("Type"), &CMachining::m_Type},
        {QStringLiteral("IsGenCode"), &CMachining::m_IsGenCode},
        {QStringLiteral("Face"), &CMachining::m_Face},
        {QStringLiteral("X"), &CMachining::m_X},
        {QStringLiteral("Y"), &CMachining::m_Y},
        {QStringLiteral("Z"), &CMachining::m_Z},
        {QStringLiteral("Diameter"), &CMachining::m_Diameter},
        {QStringLiteral("HoleType"), &CMachining::m_HoleType},
        {QStringLiteral("Depth"), &CMachining::m_Depth},
        {QStringLiteral("Width"), &CMachining::m_Width},
        {QStringLiteral("Height"), &CMachining::m_Height},
        {QStringLiteral("Length"), &CMachining::m_Length},
        {QStringLiteral("GrooveType"), &CMachining::m_GrooveType},
        {QStringLiteral("ToolName"), &CMachining::m_ToolName},
        {QStringLiteral("ToolOffset"), &CMachining::m_ToolOffset},
        {QStringLiteral("EdgeABThickness"), &CMachining::m_EdgeABThickness},
    };
    return table;
}

CMachining::CMachining(BaseModel element, bool children)
{
    EntityReader reader(element);
    if (!reader.is(QStringLiteral("Machining")))
        return;
    // Must come before the fallbacks below, which use the Depth, Type, Width and HoleType read
    // here.
    readAttributes(reader, *this, attributes());

    const QString oldDepth = QStringLiteral("OldDepth");
    // Without the attribute the old depth equals the current one: Depth 18 gives OldDepth 18. A
    // stored 0 counts as present and stays 0.
    m_OldDepth = element.Contains(oldDepth) ? reader.number(oldDepth) : m_Depth;
    const QString toolMark = QStringLiteral("ToolMark");
    m_ToolMark = element.Contains(toolMark) ? reader.text(toolMark) : QString();
    const QString milling = QStringLiteral("IsMillingTranf");
    // A stored flag wins. Otherwise it is derived: Type "3" with Width 6 and HoleType 1 gives
    // true, and the same operation with Width 0 gives false.
    m_IsMillingTranf = element.Contains(milling)
                           ? reader.flag(milling)
                           : (m_Type == QLatin1String("3") && m_Width > 0 && m_HoleType == 1);

    // An object read without children has no lines, so writing it back with lines would lose the
    // segments its element had.
    if (!children)
        return;
    // Lines are kept in document order here; sorting by LineID waits until Lines() is called.
    forEachGroupedChild(element, QStringLiteral("Lines"), QStringLiteral("Line"), [&](const BaseModel &line) {
        m_Lines.append(QSharedPointer<CLine>::create(line, true));
    });
}

// Type "3" with Width 0 omits the attribute, and with Width 6 writes it; Types "1" and "2" omit it
// whatever the member holds. Being const, this method passes the lines on in their stored order
// without sorting them.
BaseModel CMachining::Serialize(bool withLines) const
{
    // Kinds 1 and 2 have no width, nor has a milled path of width 0.
    const bool writeWidth = !(m_Type == QLatin1String("1") || m_Type == QLatin1String("2")
                              || (m_Type == QLatin1String("3") && m_Width == 0.0));

    EntityWriter writer(QStringLiteral("Machining"));
    writer.text(QStringLiteral("ID"), m_ID)
        .text(QStringLiteral("Type"), m_Type)
        .text(QStringLiteral("IsGenCode"), m_IsGenCode)
        .text(QStringLiteral("Face"), m_Face)
        .number(QStringLiteral("X"), m_X)
        .number(QStringLiteral("Y"), m_Y)
        .number(QStringLiteral("Z"), m_Z)
        .number(QStringLiteral("Diameter"), m_Diameter)
        .integer(QStringLiteral("HoleType"), m_HoleType)
        .flag(QStringLiteral("IsMillingTranf"), m_IsMillingTranf)
        .number(QStringLiteral("Depth"), m_Depth);
    // The chain is broken here so that Width can be left out and yet keep its place between Depth
    // and Height.
    if (writeWidth)
        writer.number(QStringLiteral("Width"), m_Width);
    writer.number(QStringLiteral("Height"), m_Height)
        .number(QStringLiteral("Length"), m_Length)
        .integer(QStringLiteral("GrooveType"), m_GrooveType)
        .text(QStringLiteral("ToolName"), m_ToolName)
        .text(QStringLiteral("ToolOffset"), m_ToolOffset)
        .number(QStringLiteral("EdgeABThickness"), m_EdgeABThickness)
        .number(QStringLiteral("OldDepth"), m_OldDepth)
        .text(QStringLiteral("ToolMark"), m_ToolMark);
    if (withLines)
        writer.child(serializeGroup(QStringLiteral("Lines"), m_Lines));
    return writer.result();
}

// Returns 1 when a belongs before b and 0 otherwise, so it is not a three-way comparison. Two null
// entries give 0 both ways, as the sort needs for equal elements.
int CMachining::compare(const QSharedPointer<CLine> &a, const QSharedPointer<CLine> &b)
{
    if (!a || !b)
        return a && !b;   // null entries last
    return a->get_LineID() < b->get_LineID();
}

QList<QSharedPointer<CLine>> CMachining::Lines()
{
    // The stable sort keeps segments with equal LineIDs in their present order, so repeated calls
    // give the same path.
    std::stable_sort(m_Lines.begin(), m_Lines.end(),
                     [](const QSharedPointer<CLine> &a, const QSharedPointer<CLine> &b) { return compare(a, b) == 1; });
    return m_Lines;
}

// Contains text made from this object's pointer, so it identifies the object in memory and is no
// key to store: two objects with the same ID are still told apart.
QString CMachining::UniqueID() const
{
    return QStringLiteral("Machining_") + m_ID + QLatin1Char('_') + objectAddressText(this);
}

void CMachining::SwapLines(int a, int b)
{
    if (a < 0 || b < 0 || a >= m_Lines.size() || b >= m_Lines.size())
        return;
    // These references name positions in the list, not particular segments, so the IDs must be
    // exchanged before the items are swapped.
    const QSharedPointer<CLine> &first = m_Lines.at(a);
    const QSharedPointer<CLine> &second = m_Lines.at(b);
    // With LineIDs 1 and 2 at positions 0 and 1, the IDs change hands first and the items then
    // move, so the positions again read 1, 2 with the segments reversed. Without this, the next
    // Lines() would sort them back. If either entry is null, only the positions change.
    if (first && second) {
        const int id = first->get_LineID();
        first->set_LineID(second->get_LineID());
        second->set_LineID(id);
    }
    m_Lines.swapItemsAt(a, b);
}

// ---- CEdge

const EntityAttributes<CEdge> &CEdge::attributes()
{
    // The spelling LindID is part of the stored format, so it must stay as it is for existing
    // elements to be read. CPanel orders its edges by this value.
    static const EntityAttributes<CEdge> table{
        {QStringLiteral("Face"), &CEdge::m_Face},
        {QStringLiteral("LindID"), &CEdge::m_LindID},
        {QStringLiteral("Thickness"), &CEdge::m_Thickness},
        {QStringLiteral("EdgeType"), &CEdge::m_EdgeType},
        {QStringLiteral("Length"), &CEdge::m_Length},
        {QStringLiteral("Pre_Milling"), &CEdge::m_Pre_Milling},
        {QStringLiteral("X"), &CEdge::m_X},
        {QStringLiteral("Y"), &CEdge::m_Y},
        {QStringLiteral("CentralAngle"), &CEdge::m_CentralAngle},
    };
    return table;
}

CEdge::CEdge(BaseModel element)
{
    auto reader = EntityReader::readOnly(element);
    if (!reader.is(QStringLiteral("Edge")))
        return;
    readAttributes(reader, *this, attributes());
}

BaseModel CEdge::Serialize() const
{
    EntityWriter writer(QStringLiteral("Edge"));
    writeAttributes(writer, *this, attributes());
    return writer.result();
}

} // namespace PRODENTITY
