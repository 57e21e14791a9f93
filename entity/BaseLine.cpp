/*
 * Reads and writes the line products of an order as XML elements. A baseLine element carries the
 * order number and a lines group, whose children each become a CLineEntity; Serialize builds the
 * same shape back. The fields of a line product go through one attribute table, and
 * m_attributeCopy is handed along in both directions.
 */
#include "BaseLine.h"

namespace PRODENTITY {

const EntityAttributes<CLineEntity> &CLineEntity::attributes()
{
    // Built on the first call and used by both reading and writing, so an attribute added here
    // takes part in both.
    static const EntityAttributes<CLineEntity> table{
        {QStringLiteral("name"), &CLineEntity::m_name},
        {QStringLiteral("ID"), &CLineEntity::m_ID},
        {QStringLiteral("partID"), &CLineEntity::m_partID},
        {QStringLiteral("CabinetNo"), &CLineEntity::m_CabinetNo},
        {QStringLiteral("CabinetPanelNo"), &CLineEntity::m_CabinetPanelNo},
        {QStringLiteral("PositionNumber"), &CLineEntity::m_PositionNumber},
        {QStringLiteral("materialId"), &CLineEntity::m_materialId},
        {QStringLiteral("type"), &CLineEntity::m_type},
        {QStringLiteral("classType"), &CLineEntity::m_classType},
        {QStringLiteral("isQuote"), &CLineEntity::m_isQuote},
        {QStringLiteral("width"), &CLineEntity::m_width},
        {QStringLiteral("depth"), &CLineEntity::m_depth},
        {QStringLiteral("height"), &CLineEntity::m_height},
        {QStringLiteral("partNumber"), &CLineEntity::m_partNumber},
        {QStringLiteral("materialName"), &CLineEntity::m_materialName},
        {QStringLiteral("materialCategoryName"), &CLineEntity::m_materialCategoryName},
        {QStringLiteral("standardLength"), &CLineEntity::m_standardLength},
        {QStringLiteral("specialValue"), &CLineEntity::m_specialValue},
        {QStringLiteral("FXFA"), &CLineEntity::m_FXFA},
    };
    return table;
}

CLineEntity::CLineEntity(BaseModel element, bool /*children: a line product has none*/)
{
    // An element of another name, or one without attributes, leaves the fields at their defaults.
    if (element.get_Name() == QLatin1String("Line") && !element.Keys().isEmpty())
        readKeptAttributes(element, *this, m_attributeCopy, attributes());
}

BaseModel CLineEntity::Serialize() const
{
    return writeKeptAttributes(QStringLiteral("Line"), *this, m_attributeCopy, attributes()).result();
}

CBaseLine::CBaseLine(BaseModel element, bool /*children*/)
{
    EntityReader reader(element);
    if (!reader.is(QStringLiteral("baseLine")))
        return;
    // Read even without line products, so the order number is not lost.
    m_OrderNo = reader.text(QStringLiteral("OrderNo"));
    forEachChild(element, QStringLiteral("lines"), [&](const BaseModel &lines) {
        // The children's names are not checked here: one that is not a Line still adds an entry,
        // with default fields.
        for (const BaseModel &line : lines.ChildNodes())
            m_Lines.append(QSharedPointer<CLineEntity>::create(line, true));
    });
}

BaseModel CBaseLine::Serialize() const
{
    EntityWriter writer(QStringLiteral("baseLine"));
    writer.text(QStringLiteral("OrderNo"), m_OrderNo);
    // An empty list writes no lines group, and reading that back gives an empty list again.
    if (!m_Lines.isEmpty())
        writer.child(serializeGroup(QStringLiteral("lines"), m_Lines));
    return writer.result();
}

} // namespace PRODENTITY
