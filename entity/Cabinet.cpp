/*
 * Converts one cabinet between an element tree and an object, using a single attribute table for
 * both directions. The constructor fills the attributes first and then, on request, builds the
 * panels, metals, hardware, part and sliding set from the child elements; Serialize writes them
 * back in a fixed order. Child objects are held through shared pointers, so a copied cabinet
 * refers to the same panels as its source. Panels() sorts the stored list itself, which also
 * changes the order a later Serialize writes.
 */
#include "Cabinet.h"

namespace PRODENTITY {

// Each row ties an attribute key to a field, whose C++ type picks the conversion; row order is the
// order written. No row sets decimals, so doubles take the default of two: a Length of 600 is
// written as 600.00.
const EntityAttributes<CCabinet> &CCabinet::attributes()
{
    // Built once, on the first call. A field without a row, such as m_uniqueId, is neither read
    // nor written.
    static const EntityAttributes<CCabinet> table{
        {QStringLiteral("Name"), &CCabinet::m_Name},
        {QStringLiteral("uid"), &CCabinet::m_Uid},
        {QStringLiteral("Id"), &CCabinet::m_Id},
        {QStringLiteral("Series"), &CCabinet::m_Series},
        {QStringLiteral("Length"), &CCabinet::m_Length},
        {QStringLiteral("Width"), &CCabinet::m_Width},
        {QStringLiteral("Height"), &CCabinet::m_Height},
        {QStringLiteral("CabinetType"), &CCabinet::m_CabinetType},
        {QStringLiteral("SubType"), &CCabinet::m_SubType},
        {QStringLiteral("Material"), &CCabinet::m_Material},
        {QStringLiteral("BasicMaterial"), &CCabinet::m_BasicMaterial},
        {QStringLiteral("Model"), &CCabinet::m_Model},
        {QStringLiteral("CraftMark"), &CCabinet::m_CraftMark},
        {QStringLiteral("PartNumber"), &CCabinet::m_PartNumber},
        {QStringLiteral("GroupName"), &CCabinet::m_GroupName},
        {QStringLiteral("GroupCabinetUID"), &CCabinet::m_GroupCabinetUID},
        {QStringLiteral("GroupCabinetName"), &CCabinet::m_GroupCabinetName},
        {QStringLiteral("RoomName"), &CCabinet::m_RoomName},
        {QStringLiteral("OrderDate"), &CCabinet::m_OrderDate},
        {QStringLiteral("Designer"), &CCabinet::m_Designer},
        {QStringLiteral("CabinetNo"), &CCabinet::m_CabinetNo},
        {QStringLiteral("CustomId"), &CCabinet::m_CustomId},
        {QStringLiteral("BatchNo"), &CCabinet::m_BatchNo},
        {QStringLiteral("ThinEdgeValue"), &CCabinet::m_ThinEdgeValue},
        {QStringLiteral("ThickEdgeValue"), &CCabinet::m_ThickEdgeValue},
        {QStringLiteral("OrderNo"), &CCabinet::m_OrderNo},
        {QStringLiteral("AlongSys"), &CCabinet::m_AlongSys},
        {QStringLiteral("Customer"), &CCabinet::m_Customer},
        {QStringLiteral("ShopName"), &CCabinet::m_ShopName},
        {QStringLiteral("OrderName"), &CCabinet::m_OrderName},
        {QStringLiteral("CustomAddress"), &CCabinet::m_CustomAddress},
        {QStringLiteral("DeliveryDate"), &CCabinet::m_DeliveryDate},
        {QStringLiteral("Tel"), &CCabinet::m_Tel},
        {QStringLiteral("Comment"), &CCabinet::m_Comment},
        {QStringLiteral("OrderCount"), &CCabinet::m_OrderCount},
        {QStringLiteral("ItemNo"), &CCabinet::m_ItemNo},
        {QStringLiteral("HouseType"), &CCabinet::m_HouseType},
        {QStringLiteral("DiyOrderNo"), &CCabinet::m_DiyOrderNo},
        {QStringLiteral("SchemeId"), &CCabinet::m_SchemeId},
        {QStringLiteral("SignUserNickName"), &CCabinet::m_SignUserNickName},
        {QStringLiteral("submitName"), &CCabinet::m_submitName},
        {QStringLiteral("DealerName"), &CCabinet::m_DealerName},
        {QStringLiteral("DisOrderNickName"), &CCabinet::m_DisOrderNickName},
        {QStringLiteral("OrderSortingNo"), &CCabinet::m_OrderSortingNo},
        {QStringLiteral("ContactAddress"), &CCabinet::m_ContactAddress},
        {QStringLiteral("ContactRealName"), &CCabinet::m_ContactRealName},
        {QStringLiteral("ContactWay"), &CCabinet::m_ContactWay},
        {QStringLiteral("shopOrderName"), &CCabinet::m_shopOrderName},
        {QStringLiteral("contractNo"), &CCabinet::m_contractNo},
    };
    return table;
}

// An element not named exactly "Cabinet" leaves the object at its defaults. With children false
// the attributes are still read, but the lists and the part and sliding pointers stay empty.
CCabinet::CCabinet(BaseModel element, bool children)
{
    auto reader = EntityReader::readOnly(element);
    if (!reader.is(QStringLiteral("Cabinet")))
        return;
    // A row with no matching attribute gets the empty text, so a missing Length becomes 0.
    readAttributes(reader, *this, attributes());
    if (!children)
        return;
    // Groups may come in any order, and a repeated "Panels" group appends to the same list; other
    // names are skipped.
    for (const BaseModel &child : element.ChildNodes()) {
        const QString name = child.get_Name();
        if (name == QLatin1String("Panels")) {
            forEachChild(child, QStringLiteral("Panel"), [&](const BaseModel &panel) {
                m_Panels.append(QSharedPointer<CPanel>::create(panel, children));
            });
        } else if (name == QLatin1String("Metals")) {
            forEachChild(child, QStringLiteral("Metal"), [&](const BaseModel &metal) {
                m_Metals.append(QSharedPointer<CMetal>::create(metal, children));
            });
        } else if (name == QLatin1String("Hardwares")) {
            forEachChild(child, QStringLiteral("Hardware"), [&](const BaseModel &hardware) {
                m_Hardwares.append(QSharedPointer<CHardware>::create(hardware, children));
            });
        } else if (name == QLatin1String("Part")) {
            // Held as one object, not a list: if several "Part" elements occur, the last one wins.
            m_Part = QSharedPointer<CPart>::create(child, children);
        } else if (name == QLatin1String("Sliding")) {
            m_Sliding = QSharedPointer<CSliding>::create(child, children);
        }
    }
}

BaseModel CCabinet::Serialize() const
{
    EntityWriter writer(QStringLiteral("Cabinet"));
    writeAttributes(writer, *this, attributes());
    // The three groups are written even when empty, whereas Part and Sliding appear only when set.
    writer.child(serializeGroup(QStringLiteral("Panels"), m_Panels));
    writer.child(serializeGroup(QStringLiteral("Metals"), m_Metals));
    writer.child(serializeGroup(QStringLiteral("Hardwares"), m_Hardwares));
    if (m_Part)
        writer.child(m_Part->Serialize());
    if (m_Sliding)
        writer.child(*m_Sliding->Serialize());
    return writer.result();
}

void CCabinet::DelPanel(const QSharedPointer<CPanel> &panel)
{
    const int index = m_Panels.indexOf(panel);   // QSharedPointer compares the objects held
    // A panel that is not in the list gives -1, and the list stays as it was.
    if (index >= 0)
        m_Panels.removeAt(index);
}

QList<QSharedPointer<CPanel>> CCabinet::Panels()
{
    // Character order puts "10" before "2". Panels with equal IDs keep their relative order, and
    // null entries go last.
    sortEntities(m_Panels, [](const CPanel &a, const CPanel &b) { return a.get_ID() < b.get_ID(); });
    return m_Panels;
}

QString CCabinet::UniqueID()
{
    if (m_uniqueId.isEmpty())
        m_uniqueId = objectIdentifier(QStringLiteral("Cabinet_"), this);
    return m_uniqueId;
}

} // namespace PRODENTITY
