/*
 * Holds a panel with its nested sub-panels, machining operations and edge bands, reads and writes
 * it as a "Panel" element, and answers questions derived from those parts. Construction runs in a
 * fixed order: defaults, attributes, children, then the face IDs and the accuracy mark, which
 * depend on what was read before. The outline queries share one test, isOutline. Machines() and
 * EdgeGroup() sort the stored lists in place, so an index given to RemoveMachines or SwapEdges
 * refers to the order left by the latest sort or change.
 */
#include "Panel.h"

#include "Tripoly.h"

#include <algorithm>
#include <cmath>

namespace PRODENTITY {

const EntityAttributes<CPanel> &CPanel::attributes()
{
    // Used for reading and writing alike. Face has no row, because the panel must also remember
    // whether the attribute was there. The name panelID fills PartID, while ID fills the separate
    // m_ID from which the face IDs are built.
    static const EntityAttributes<CPanel> table{
        {QStringLiteral("panelID"), &CPanel::m_PartID},
        {QStringLiteral("IsProduce"), &CPanel::m_IsProduce},
        {QStringLiteral("Thickness"), &CPanel::m_Thickness},
        {QStringLiteral("CraftMark"), &CPanel::m_CraftMark},
        {QStringLiteral("ProduceNumber"), &CPanel::m_ProduceNumber},
        {QStringLiteral("Length"), &CPanel::m_Length},
        {QStringLiteral("Width"), &CPanel::m_Width},
        {QStringLiteral("ID"), &CPanel::m_ID},
        {QStringLiteral("CabinetPanelNo"), &CPanel::m_CabinetPanelNo},
        {QStringLiteral("Name"), &CPanel::m_Name},
        {QStringLiteral("MaterialCode"), &CPanel::m_MaterialCode},
        {QStringLiteral("StandardCategory"), &CPanel::m_StandardCategory},
        {QStringLiteral("Uid"), &CPanel::m_Uid},
        {QStringLiteral("Material"), &CPanel::m_Material},
        {QStringLiteral("MaterialId"), &CPanel::m_MaterialId},
        {QStringLiteral("BaseMaterialCategoryId"), &CPanel::m_BaseMaterialCategoryId},
        {QStringLiteral("MaterialCategoryId"), &CPanel::m_MaterialCategoryId},
        {QStringLiteral("Model"), &CPanel::m_Model},
        {QStringLiteral("Type"), &CPanel::m_Type},
        {QStringLiteral("CabinetType"), &CPanel::m_CabinetType},
        {QStringLiteral("SubType"), &CPanel::m_SubType},
        {QStringLiteral("EdgeMaterial"), &CPanel::m_EdgeMaterial},
        {QStringLiteral("IsAccurate"), &CPanel::m_IsAccurate},
        {QStringLiteral("MachiningPoint"), &CPanel::m_MachiningPoint},
        {QStringLiteral("Grain"), &CPanel::m_Grain},
        {QStringLiteral("ProdutionNo"), &CPanel::m_ProdutionNo},
        {QStringLiteral("ProductionName"), &CPanel::m_ProductionName},
        {QStringLiteral("Face5ID"), &CPanel::m_Face5ID},
        {QStringLiteral("Face6ID"), &CPanel::m_Face6ID},
        {QStringLiteral("Clerk"), &CPanel::m_Clerk},
        {QStringLiteral("PkgNo"), &CPanel::m_PkgNo},
        {QStringLiteral("BasicMaterial"), &CPanel::m_BasicMaterial},
        {QStringLiteral("PartNumber"), &CPanel::m_PartNumber},
        {QStringLiteral("DoorDirection"), &CPanel::m_DoorDirection},
        {QStringLiteral("Category"), &CPanel::m_Category},
        {QStringLiteral("BasicMaterialCode"), &CPanel::m_BasicMaterialCode},
        {QStringLiteral("BasicMaterialMCode"), &CPanel::m_BasicMaterialMCode},
        {QStringLiteral("BasicMaterialColorNumber"), &CPanel::m_BasicMaterialColorNumber},
        {QStringLiteral("BasicMaterialColorCode"), &CPanel::m_BasicMaterialColorCode},
        {QStringLiteral("EdgeThickCodeNo"), &CPanel::m_EdgeThickCodeNo},
        {QStringLiteral("EdgeThickName"), &CPanel::m_EdgeThickName},
        {QStringLiteral("EdgeThickMaterialCode"), &CPanel::m_EdgeThickMaterialCode},
        {QStringLiteral("EdgeThickWidth"), &CPanel::m_EdgeThickWidth},
        {QStringLiteral("EdgeThickThickness"), &CPanel::m_EdgeThickThickness},
        {QStringLiteral("EdgeThickType"), &CPanel::m_EdgeThickType},
        {QStringLiteral("EdgeThinCodeNo"), &CPanel::m_EdgeThinCodeNo},
        {QStringLiteral("EdgeThinName"), &CPanel::m_EdgeThinName},
        {QStringLiteral("EdgeThinMaterialCode"), &CPanel::m_EdgeThinMaterialCode},
        {QStringLiteral("EdgeThinWidth"), &CPanel::m_EdgeThinWidth},
        {QStringLiteral("EdgeThinThickness"), &CPanel::m_EdgeThinThickness},
        {QStringLiteral("EdgeThinType"), &CPanel::m_EdgeThinType},
        {QStringLiteral("EdgeGroupType"), &CPanel::m_EdgeGroupType},
        {QStringLiteral("EdgeGroupTypeName"), &CPanel::m_EdgeGroupTypeName},
        {QStringLiteral("ThickLength"), &CPanel::m_ThickLength},
        {QStringLiteral("ThinLength"), &CPanel::m_ThinLength},
        {QStringLiteral("CustomLength"), &CPanel::m_CustomLength},
        {QStringLiteral("HasHorizontalHole"), &CPanel::m_HasHorizontalHole},
        {QStringLiteral("ActualLength"), &CPanel::m_ActualLength},
        {QStringLiteral("ActualWidth"), &CPanel::m_ActualWidth},
        {QStringLiteral("Series"), &CPanel::m_Series},
        {QStringLiteral("IsOutsourcing"), &CPanel::m_IsOutsourcing},
        {QStringLiteral("PriceP"), &CPanel::m_PriceP},
        {QStringLiteral("FXFA"), &CPanel::m_FXFA},
    };
    return table;
}

// The element constructor delegates here, so these values also hold for an element of another
// name. PartQty has no row in the attribute table and therefore stays 1 after reading.
CPanel::CPanel()
{
    m_IsProduce = true;
    m_PartQty = 1;
}

CPanel::CPanel(BaseModel element, bool children)
    : CPanel()
{
    auto reader = EntityReader::readOnly(element);
    // Leaving here also skips the refresh steps at the end, so no face IDs or accuracy mark are
    // derived for an element of another name.
    if (!reader.is(QStringLiteral("Panel")))
        return;
    readAttributes(reader, *this, attributes());
    // Remembering presence lets Face="0" be written back, while a panel that had no such attribute
    // does not gain one.
    m_hasFace = element.Contains(QStringLiteral("Face"));
    if (m_hasFace)
        m_Face = EntityValue::toInt(element.GetProperty(QStringLiteral("Face")));

    if (children) {
        // Groups are recognised by name in any order. A repeated Panels, Machines or EdgeGroup
        // adds to the same list, whereas a later ProduceValues replaces an earlier one. Children
        // with other names are not kept and so are missing from the serialized panel.
        for (const BaseModel &child : element.ChildNodes()) {
            const QString name = child.get_Name();
            if (name == QLatin1String("Panels")) {
                // Nested sub-panels stay in their own sub-panel's list only.
                forEachChild(child, QStringLiteral("Panel"), [&](const BaseModel &panel) {
                    // Passing true makes the reading recursive, so sub-panels of any depth bring
                    // their own machinings and edges.
                    m_Panels.append(QSharedPointer<CPanel>::create(panel, true));
                });
            } else if (name == QLatin1String("Machines")) {
                forEachChild(child, QStringLiteral("Machining"), [&](const BaseModel &machining) {
                    m_Machines.append(QSharedPointer<CMachining>::create(machining, true));
                });
            } else if (name == QLatin1String("EdgeGroup")) {
                forEachChild(child, QStringLiteral("Edge"), [&](const BaseModel &edge) {
                    m_Edges.append(QSharedPointer<CEdge>::create(edge));
                });
            } else if (name == QLatin1String("ProduceValues")) {
                m_ProduceValues = QSharedPointer<CProduceValues>::create(child);
            }
        }
    }

    // Runs after the attributes because it needs the ID. It replaces any Face5ID and Face6ID just
    // read from the element with values derived from that ID.
    RefreshFaceID();
    // A stored mark is kept. Otherwise it is worked out from the machinings, so this has to follow
    // the children; with children false the list is empty and the mark becomes "0".
    if (m_IsAccurate.isEmpty())
        RefreshIsAccurate();
}

BaseModel CPanel::Serialize() const
{
    EntityWriter writer(QStringLiteral("Panel"));
    writeAttributes(writer, *this, attributes());
    // A non-zero Face set on a panel that never had the attribute is written too; only a zero that
    // was never stored is left out.
    if (m_hasFace || m_Face != 0)
        writer.integer(QStringLiteral("Face"), m_Face);
    // The groups are written in this fixed order, whatever order they were read in. Entries within
    // them keep their stored order, since this const method does not call the sorting getters.
    writer.child(serializeGroup(QStringLiteral("Panels"), m_Panels));
    writer.child(serializeGroup(QStringLiteral("EdgeGroup"), m_Edges));
    // Built by hand because CMachining::Serialize needs to be told to include the lines. Null
    // entries are skipped, and the group element is added even when it is empty.
    BaseModel machines(QStringLiteral("Machines"));
    for (const QSharedPointer<CMachining> &machining : m_Machines) {
        if (machining)
            machines.AddChild(machining->Serialize(true));
    }
    writer.child(machines);
    if (m_ProduceValues)
        writer.child(m_ProduceValues->Serialize());
    return writer.result();
}

// The first part reports on Face5ID and the second on Face6ID, with 无 standing for an empty one.
// For a panel read with ID "A1" both are filled, giving "CNC/正/反".
QString CPanel::CNC() const
{
    return (m_Face5ID.isEmpty() ? QStringLiteral("CNC/无") : QStringLiteral("CNC/正"))
           + (m_Face6ID.isEmpty() ? QStringLiteral("/无") : QStringLiteral("/反"));
}

// Category "Board" decides at once and SubType is then ignored. For every other category the
// SubType picks the door name, and an unknown or empty one falls back to the general 门板.
QString CPanel::CategoryName() const
{
    if (m_Category == QLatin1String("Board"))
        return QStringLiteral("柜体板");
    // Keys are compared exactly, including case, so they must stay spelled as the data has them,
    // "handelPart" among them.
    static const QList<QPair<QString, QString>> doors{
        {QStringLiteral("solid_wood_door_board"), QStringLiteral("实木门板")},
        {QStringLiteral("Clad_door"), QStringLiteral("包覆门")},
        {QStringLiteral("Plastic_door_plate"), QStringLiteral("吸塑门板")},
        {QStringLiteral("Painting_door"), QStringLiteral("烤漆门")},
        {QStringLiteral("aluminum_frame_door_board"), QStringLiteral("铝框门")},
        {QStringLiteral("handelPart"), QStringLiteral("免拉手门")},
        {QStringLiteral("Crystal_steel"), QStringLiteral("晶钢门")},
        {QStringLiteral("not"), QStringLiteral("平板门")},
    };
    for (const auto &door : doors) {
        if (m_SubType == door.first)
            return door.second;
    }
    return QStringLiteral("门板");
}

// ID "P1" gives "P1" for face 5 and "P16" for face 6. The values are not linked to the ID, so
// after a change of ID they stay old until this is called again.
void CPanel::RefreshFaceID()
{
    m_Face5ID = m_ID;
    m_Face6ID = m_ID + QLatin1Char('6');
}

void CPanel::RefreshIsAccurate()
{
    // Starts from "0" so that a recalculation can also take back an earlier "1" once the deciding
    // machining is gone.
    m_IsAccurate = QStringLiteral("0");
    for (const QSharedPointer<CMachining> &machining : qAsConst(m_Machines)) {
        // Looser than isOutline in one respect and stricter in another: any face qualifies, but
        // the width must be exactly 0. A path on face 6 can therefore set the mark while
        // GetOutLine finds nothing.
        if (machining && machining->get_Type() == QLatin1String("3") && machining->get_Width() == 0.0
            && machining->get_GrooveType() == 0) {
            m_IsAccurate = QStringLiteral("1");
            return;
        }
    }
}

// The one definition of an outline: face 5, Type "3", GrooveType 0 and a width that Tripoly::equal
// takes for zero. GetOutLine, HasMilling and HasArcSegment all rest on it, so a change here moves
// them together.
bool CPanel::isOutline(const CMachining &machining)
{
    return machining.get_Face() == QLatin1String("5") && machining.get_Type() == QLatin1String("3")
           && machining.get_GrooveType() == 0 && Tripoly::equal(machining.get_Width(), 0.0);
}

// Returns the first match in stored order, so a sort by Machines() can change the answer when
// several operations qualify. The panel's list still owns the object: the caller must not delete
// it, nor use it after the last shared pointer to it is gone. Null means there is no outline.
CMachining *CPanel::GetOutLine() const
{
    for (const QSharedPointer<CMachining> &machining : m_Machines) {
        if (machining && isOutline(*machining))
            return machining.data();
    }
    return nullptr;
}

bool CPanel::HasMilling() const
{
    return GetOutLine() != nullptr;
}

// Looks at every outline operation, not just the one GetOutLine returns, and stops at the first
// segment with an angle.
bool CPanel::HasArcSegment() const
{
    for (const QSharedPointer<CMachining> &machining : m_Machines) {
        if (!machining || !isOutline(*machining))
            continue;
        // Lines() sorts the operation's own list, so this const query can still reorder segments
        // inside a machining.
        const QList<QSharedPointer<CLine>> lines = machining->Lines();
        for (const QSharedPointer<CLine> &line : lines) {
            // The absolute value lets arcs of either direction count. There is no tolerance here,
            // so a tiny angle that CLine::Bugle treats as straight still counts as an arc.
            if (line && std::fabs(line->get_Angle()) > 0)
                return true;
        }
    }
    return false;
}

// Gives 1 for "a before b" and 0 for everything else, which is why the sort tests for 1. IDs are
// text and compare character by character, so "10" comes before "2".
int CPanel::compareMachining(const QSharedPointer<CMachining> &a, const QSharedPointer<CMachining> &b)
{
    if (!a || !b)
        return a && !b;   // null entries last
    return a->get_ID() < b->get_ID();
}

// LindID is a number, so 2 comes before 10 here, unlike the text IDs of machinings. Null entries
// again go last.
int CPanel::compareEdge(const QSharedPointer<CEdge> &a, const QSharedPointer<CEdge> &b)
{
    if (!a || !b)
        return a && !b;
    return a->get_LindID() < b->get_LindID();
}

QList<QSharedPointer<CMachining>> CPanel::Machines()
{
    // The new order stays in the panel and is what Serialize writes afterwards. Operations with
    // equal IDs keep their relative order.
    std::stable_sort(m_Machines.begin(), m_Machines.end(),
                     [](const auto &a, const auto &b) { return compareMachining(a, b) == 1; });
    return m_Machines;
}

QList<QSharedPointer<CEdge>> CPanel::EdgeGroup()
{
    // As with the machinings, the sort is stable and lasting, so edges that share a LindID do not
    // change places between calls.
    std::stable_sort(m_Edges.begin(), m_Edges.end(),
                     [](const auto &a, const auto &b) { return compareEdge(a, b) == 1; });
    return m_Edges;
}

// Made on first use and then kept, so the identifier stays the same for later callers. Storing it
// is why the method is not const.
QString CPanel::UniqueID()
{
    if (m_uniqueId.isEmpty())
        m_uniqueId = objectIdentifier(QStringLiteral("Panel_"), this);
    return m_uniqueId;
}

// The index counts null entries too and refers to the current stored order; one outside the list
// is ignored.
void CPanel::RemoveMachines(int index)
{
    if (index >= 0 && index < m_Machines.size())
        m_Machines.removeAt(index);
}

// Only the positions change and each edge takes its LindID along, so the new order lasts until
// EdgeGroup() next sorts by LindID. If either index is out of range, nothing happens.
void CPanel::SwapEdges(int a, int b)
{
    if (a >= 0 && b >= 0 && a < m_Edges.size() && b < m_Edges.size())
        m_Edges.swapItemsAt(a, b);
}

} // namespace PRODENTITY
