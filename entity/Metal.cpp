/*
 * Reads and writes the "Metal", "Hardware" and "Handle" elements. CMetal holds only the attributes
 * its table names, while CHardware and CHandle also keep a copy of the element's attributes and a
 * map of label values. Reading fills that copy and the map, and Serialize builds the new element
 * from them together with the typed fields.
 */
#include "Metal.h"

namespace PRODENTITY {

namespace {

// Every attribute of the "ProduceValues" and "LabelInfo" children, merged; a key met again wins.
QMap<QString, QString> readLabelValues(const BaseModel &element)
{
    // Children are merged in document order: a ProduceValues with A=1 followed by a LabelInfo with
    // A=2 leaves A=2.
    QMap<QString, QString> values;
    for (const BaseModel &child : element.ChildNodes()) {
        if (child.get_Name() != QLatin1String("ProduceValues") && child.get_Name() != QLatin1String("LabelInfo"))
            continue;
        AttributeCopy attributes;
        attributes.fill(child);
        values.insert(attributes.map());
    }
    return values;
}

void writeLabelInfo(EntityWriter &writer, const QMap<QString, QString> &values)
{
    // Without values no child is written, so an element that had an empty LabelInfo comes back
    // without one.
    if (values.isEmpty())
        return;
    // Values that came from ProduceValues are written into this single LabelInfo as well. Since
    // reading accepts both names, the merged values survive the next round trip.
    BaseModel labelInfo(QStringLiteral("LabelInfo"));
    // QMap iterates in key order, so the attributes are set sorted by name, not in the order they
    // were read.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        labelInfo.SetProperty(it.key(), it.value());
    writer.child(labelInfo);
}

} // namespace

// ---- CMetal

const EntityAttributes<CMetal> &CMetal::attributes()
{
    // The stored name metalID belongs to PartID and is separate from Id. CraftMark and the cabinet
    // fields have no row, so they are not carried through a round trip.
    static const EntityAttributes<CMetal> table{
        {QStringLiteral("metalID"), &CMetal::m_PartID},
        {QStringLiteral("Id"), &CMetal::m_Id},
        {QStringLiteral("Name"), &CMetal::m_Name},
        {QStringLiteral("PartNumber"), &CMetal::m_PartNumber},
        {QStringLiteral("Length"), &CMetal::m_Length},
        {QStringLiteral("Width"), &CMetal::m_Width},
        {QStringLiteral("Height"), &CMetal::m_Height},
        {QStringLiteral("Num"), &CMetal::m_Num},
        {QStringLiteral("Type"), &CMetal::m_Type},
        {QStringLiteral("SubType"), &CMetal::m_SubType},
        {QStringLiteral("Style"), &CMetal::m_Style},
        {QStringLiteral("Unit"), &CMetal::m_Unit},
        {QStringLiteral("ImagePath"), &CMetal::m_ImagePath},
    };
    return table;
}

CMetal::CMetal(BaseModel element, bool /*children*/)
{
    auto reader = EntityReader::readOnly(element);
    if (reader.is(QStringLiteral("Metal")))
        readAttributes(reader, *this, attributes());
}

BaseModel CMetal::Serialize() const
{
    // Only attributes with a row in the table are written; others on the original element are not
    // kept, unlike with hardware and handles.
    EntityWriter writer(QStringLiteral("Metal"));
    writeAttributes(writer, *this, attributes());
    return writer.result();
}

// ---- CHardware

const EntityAttributes<CHardware> &CHardware::attributes()
{
    static const EntityAttributes<CHardware> table{
        {QStringLiteral("Id"), &CHardware::m_Id},
        {QStringLiteral("Name"), &CHardware::m_Name},
        {QStringLiteral("PartNumber"), &CHardware::m_PartNumber},
        {QStringLiteral("Length"), &CHardware::m_Length},
        {QStringLiteral("Width"), &CHardware::m_Width},
        {QStringLiteral("Height"), &CHardware::m_Height},
        {QStringLiteral("Num"), &CHardware::m_Num},
        {QStringLiteral("Type"), &CHardware::m_Type},
        {QStringLiteral("SubType"), &CHardware::m_SubType},
        {QStringLiteral("Style"), &CHardware::m_Style},
        {QStringLiteral("Unit"), &CHardware::m_Unit},
        {QStringLiteral("ImagePath"), &CHardware::m_ImagePath},
        {QStringLiteral("CraftMark"), &CHardware::m_CraftMark},
    };
    return table;
}

CHardware::CHardware(BaseModel element, bool children)
{
    EntityReader reader(element);
    if (!reader.is(QStringLiteral("Hardware")))
        return;
    readKeptAttributes(element, *this, m_attributeCopy, attributes());
    // With children false the map stays empty, and Serialize then writes no LabelInfo even if the
    // element had label values.
    if (children)
        m_labelValues = readLabelValues(element);
}

BaseModel CHardware::Serialize() const
{
    // The kept attributes go in first, and the label values follow as a child of the same element.
    EntityWriter writer = writeKeptAttributes(QStringLiteral("Hardware"), *this, m_attributeCopy, attributes());
    writeLabelInfo(writer, m_labelValues);
    return writer.result();
}

// ---- CHandle

const EntityAttributes<CHandle> &CHandle::attributes()
{
    // These names start in lower case, partNumber here against PartNumber for hardware. XML names
    // are case-sensitive, so the tables cannot share their spelling.
    static const EntityAttributes<CHandle> table{
        {QStringLiteral("name"), &CHandle::m_Name},
        {QStringLiteral("handleDirection"), &CHandle::m_HandleDirection},
        {QStringLiteral("uid"), &CHandle::m_Uid},
        {QStringLiteral("partNumber"), &CHandle::m_PartNumber},
    };
    return table;
}

CHandle::CHandle(BaseModel element)
{
    EntityReader reader(element);
    if (!reader.is(QStringLiteral("Handle")))
        return;
    readKeptAttributes(element, *this, m_attributeCopy, attributes());
    // There is no flag to skip this, so a handle that is read and written again keeps its label
    // values.
    m_labelValues = readLabelValues(element);
}

BaseModel CHandle::Serialize() const
{
    EntityWriter writer = writeKeptAttributes(QStringLiteral("Handle"), *this, m_attributeCopy, attributes());
    writeLabelInfo(writer, m_labelValues);
    return writer.result();
}

} // namespace PRODENTITY
