/*
 * Turns BaseModel elements into parts and production values and back again. A static table per
 * type pairs each attribute name with a member, and the reading constructor and Serialize use the
 * same table, so a new attribute needs one entry for both directions. Parts nest, so reading and
 * writing recurse. A part holds only what its tables and child loop pick up, while production
 * values also carry an attribute copy from reading to writing.
 */
#include "Part.h"

namespace PRODENTITY {

namespace {

const EntityAttributes<PartValue> &valueAttributes()
{
    static const EntityAttributes<PartValue> table{
        {QStringLiteral("W"), &PartValue::W},
        {QStringLiteral("D"), &PartValue::D},
        {QStringLiteral("H"), &PartValue::H},
        {QStringLiteral("PX"), &PartValue::PX},
        {QStringLiteral("PY"), &PartValue::PY},
        {QStringLiteral("PZ"), &PartValue::PZ},
        {QStringLiteral("RX"), &PartValue::RX},
        {QStringLiteral("RY"), &PartValue::RY},
        {QStringLiteral("RZ"), &PartValue::RZ},
        {QStringLiteral("BLM"), &PartValue::BLM},
        {QStringLiteral("BRM"), &PartValue::BRM},
        {QStringLiteral("BUM"), &PartValue::BUM},
        {QStringLiteral("BDM"), &PartValue::BDM},
        {QStringLiteral("BFM"), &PartValue::BFM},
        {QStringLiteral("BBM"), &PartValue::BBM},
        {QStringLiteral("FXFA"), &PartValue::FXFA},
        {QStringLiteral("subType"), &PartValue::subType},
    };
    return table;
}

} // namespace

// ---- CPart

const EntityAttributes<CPart> &CPart::attributes()
{
    static const EntityAttributes<CPart> table{
        {QStringLiteral("Name"), &CPart::m_Name},
        {QStringLiteral("SubType"), &CPart::m_SubType},
        {QStringLiteral("PartNumber"), &CPart::m_PartNumber},
        {QStringLiteral("Type"), &CPart::m_Type},
        {QStringLiteral("IsSplit"), &CPart::m_IsSplit},
        {QStringLiteral("Id"), &CPart::m_Id},
        {QStringLiteral("MaterialId"), &CPart::m_MaterialId},
        {QStringLiteral("ImagePath"), &CPart::m_ImagePath},
        {QStringLiteral("BasicMaterial"), &CPart::m_BasicMaterial},
        {QStringLiteral("Material"), &CPart::m_Material},
    };
    return table;
}

CPart::CPart(BaseModel element, bool children)
{
    EntityReader reader(element);
    // An element with another name leaves the part as default-constructed; the caller gets no
    // error.
    if (!reader.is(QStringLiteral("Part")))
        return;
    readAttributes(reader, *this, attributes());
    // Without children the Values element is skipped too, so m_Value keeps its zeros even if the
    // source held sizes.
    if (!children)
        return;
    for (const BaseModel &child : element.ChildNodes()) {
        if (child.get_Name() == QLatin1String("Values")) {
            // A later "Values" replaces every member, so what it lacks becomes 0 or empty.
            BaseModel values = child;
            EntityReader valuesReader(values);
            m_Value = PartValue();
            readAttributes(valuesReader, m_Value, valueAttributes());
        } else if (child.get_Name() == QLatin1String("Part")) {
            // children is true whenever this point is reached, so the whole subtree loads, in
            // document order.
            m_Parts.append(QSharedPointer<CPart>::create(child, children));
        }
    }
}

BaseModel CPart::Serialize() const
{
    EntityWriter writer(QStringLiteral("Part"));
    writeAttributes(writer, *this, attributes());
    EntityWriter values(QStringLiteral("Values"));
    writeAttributes(values, m_Value, valueAttributes());
    // Values is written for every part, also one read without it, and comes before the nested
    // parts whatever the source order was.
    writer.child(values.result());
    for (const QSharedPointer<CPart> &part : m_Parts) {
        // Null handles can be in the list, since AddParts takes them unchecked.
        if (part)
            writer.child(part->Serialize());
    }
    return writer.result();
}

// ---- CProduceValues

const EntityAttributes<CProduceValues> &CProduceValues::attributes()
{
    static const EntityAttributes<CProduceValues> table{
        {QStringLiteral("生产属性"), &CProduceValues::m_ProduceAtt},
        {QStringLiteral("生产区域"), &CProduceValues::m_ProduceArea},
        {QStringLiteral("FXFA"), &CProduceValues::m_FXFA},
    };
    return table;
}

CProduceValues::CProduceValues(BaseModel element)
{
    EntityReader reader(element);
    if (!reader.is(QStringLiteral("ProduceValues")))
        return;
    // m_attributeCopy goes in along with the members, because Serialize hands both to
    // writeKeptAttributes.
    readKeptAttributes(element, *this, m_attributeCopy, attributes());
}

BaseModel CProduceValues::Serialize() const
{
    return writeKeptAttributes(QStringLiteral("ProduceValues"), *this, m_attributeCopy, attributes()).result();
}

} // namespace PRODENTITY
