/*
 * Reads the countertop tree of an order from elements and writes it back. CTables builds one
 * CTable per child, each CTable holds a board, and the board holds the slab and two water bars,
 * which in turn hold the sub-slab and the lines. Data passes down through the constructors and
 * returns through Serialize, each level adding the elements of the level below. The classes with
 * an attribute table also keep a copy of their source attributes, while the board and the two
 * outer levels carry over only what they read by name.
 */
#include "Table.h"

namespace PRODENTITY {

// ---- CSubTable

const EntityAttributes<CSubTable> &CSubTable::attributes()
{
    static const EntityAttributes<CSubTable> table{
        {QStringLiteral("width"), &CSubTable::m_width},
        {QStringLiteral("depth"), &CSubTable::m_depth},
    };
    return table;
}

CSubTable::CSubTable(BaseModel element, bool /*children: a sub-slab has none*/)
{
    // An element of another name leaves both fields and the attribute copy unread, yet Serialize
    // still writes a "SubTable" element.
    if (element.get_Name() == QLatin1String("SubTable"))
        readKeptAttributes(element, *this, m_attributeCopy, attributes());
}

BaseModel CSubTable::Serialize() const
{
    return writeKeptAttributes(QStringLiteral("SubTable"), *this, m_attributeCopy, attributes()).result();
}

// ---- CTab

const EntityAttributes<CTab> &CTab::attributes()
{
    // Keys are the spellings written to the element and differ from the field names, as with
    // "basinType" and m_BasinType. The rows with GeneralNumberFormat are the five sizes held as
    // double; D1 is text and needs no format.
    static const EntityAttributes<CTab> table{
        {QStringLiteral("basinType"), &CTab::m_BasinType},
        {QStringLiteral("classType"), &CTab::m_ClassType},
        {QStringLiteral("D1"), &CTab::m_D1},
        {QStringLiteral("depth"), &CTab::m_Depth, GeneralNumberFormat},
        {QStringLiteral("height"), &CTab::m_Height, GeneralNumberFormat},
        {QStringLiteral("isQuote"), &CTab::m_IsQuote},
        {QStringLiteral("materialCategoryName"), &CTab::m_MaterialCategoryName},
        {QStringLiteral("materialId"), &CTab::m_MaterialId},
        {QStringLiteral("materialName"), &CTab::m_MaterialName},
        {QStringLiteral("name"), &CTab::m_Name},
        {QStringLiteral("ID"), &CTab::m_ID},
        {QStringLiteral("partID"), &CTab::m_PartID},
        {QStringLiteral("OrderNo"), &CTab::m_OrderNo},
        {QStringLiteral("partNumber"), &CTab::m_PartNumber},
        {QStringLiteral("realDepth"), &CTab::m_RealDepth, GeneralNumberFormat},
        {QStringLiteral("realWidth"), &CTab::m_RealWidth, GeneralNumberFormat},
        {QStringLiteral("type"), &CTab::m_Type},
        {QStringLiteral("width"), &CTab::m_Width, GeneralNumberFormat},
    };
    return table;
}

CTab::CTab(BaseModel element, bool /*children*/)
{
    // The name must match in case: "Table" is the slab, while "table" is the countertop element
    // that CTable reads.
    if (element.get_Name() != QLatin1String("Table"))
        return;
    readKeptAttributes(element, *this, m_attributeCopy, attributes());
    // There is room for one sub-slab, so each match replaces the one before it and only the last
    // is written back.
    forEachChild(element, QStringLiteral("SubTable"), [&](const BaseModel &subTable) {
        m_SubTable = QSharedPointer<CSubTable>::create(subTable, true);
    });
}

BaseModel CTab::Serialize() const
{
    EntityWriter writer = writeKeptAttributes(QStringLiteral("Table"), *this, m_attributeCopy, attributes());
    // A slab read without a "SubTable" child keeps a null pointer here and is written without that
    // child.
    if (m_SubTable)
        writer.child(m_SubTable->Serialize());
    return writer.result();
}

// ---- CTableLine

const EntityAttributes<CTableLine> &CTableLine::attributes()
{
    static const EntityAttributes<CTableLine> table{
        {QStringLiteral("width"), &CTableLine::m_width},
        {QStringLiteral("depth"), &CTableLine::m_depth},
        {QStringLiteral("height"), &CTableLine::m_height},
        {QStringLiteral("StartEndProcess"), &CTableLine::m_StartEndProcess},
    };
    return table;
}

CTableLine::CTableLine(BaseModel element, bool /*children*/)
{
    readKeptAttributes(element, *this, m_attributeCopy, attributes());
}

BaseModel CTableLine::Serialize() const
{
    // The name is fixed, so a line read from an element of any other name is still written as
    // "Line", the name CWaterbar looks for.
    return writeKeptAttributes(QStringLiteral("Line"), *this, m_attributeCopy, attributes()).result();
}

// ---- water bars

const EntityAttributes<CWaterbar> &CWaterbar::attributes()
{
    static const EntityAttributes<CWaterbar> table{
        {QStringLiteral("type"), &CWaterbar::m_type},
        {QStringLiteral("name"), &CWaterbar::m_name},
        {QStringLiteral("classType"), &CWaterbar::m_classType},
        {QStringLiteral("isQuote"), &CWaterbar::m_isQuote},
        {QStringLiteral("width"), &CWaterbar::m_width},
        {QStringLiteral("depth"), &CWaterbar::m_depth},
        {QStringLiteral("height"), &CWaterbar::m_height},
        {QStringLiteral("partNumber"), &CWaterbar::m_partNumber},
        {QStringLiteral("materialId"), &CWaterbar::m_materialId},
        {QStringLiteral("materialName"), &CWaterbar::m_materialName},
        {QStringLiteral("materialCategoryName"), &CWaterbar::m_materialCategoryName},
        {QStringLiteral("ProcessRes"), &CWaterbar::m_ProcessRes},
    };
    return table;
}

CWaterbar::CWaterbar(BaseModel element, bool /*children*/)
{
    readKeptAttributes(element, *this, m_attributeCopy, attributes());
    // Lines are appended in the order they are visited, and Serialize writes them in list order.
    // Children of other names are not kept.
    forEachChild(element, QStringLiteral("Line"), [&](const BaseModel &line) {
        m_Lines.append(QSharedPointer<CTableLine>::create(line, true));
    });
}

BaseModel CWaterbar::Serialize() const
{
    EntityWriter writer = writeKeptAttributes(QString(), *this, m_attributeCopy, attributes());
    for (const QSharedPointer<CTableLine> &line : m_Lines) {
        // The list can be set from outside through its field, so a null entry is skipped instead
        // of dereferenced.
        if (line)
            writer.child(line->Serialize());
    }
    return writer.result();
}

BaseModel CFrontWaterbar::Serialize() const
{
    // The qualified call is needed: a plain Serialize() here would call this same method without
    // end. The base gives the attributes and lines, and the name is set afterwards.
    BaseModel element = CWaterbar::Serialize();
    element.set_Name(QStringLiteral("FrontWaterbar"));
    return element;
}

BaseModel CBackWaterbar::Serialize() const
{
    BaseModel element = CWaterbar::Serialize();
    element.set_Name(QStringLiteral("BackWaterbar"));
    return element;
}

// ---- CTableBoard, CTable, CTables

CTableBoard::CTableBoard(BaseModel element, bool children)
{
    // The reader may add absent keys to the element it reads. The parameter is taken by value, so
    // that happens to this copy and not to the caller's element.
    EntityReader reader(element);
    if (!reader.is(QStringLiteral("TableBoard")))
        return;
    m_Type = reader.text(QStringLiteral("type"));
    if (!children)
        return;
    // Children are matched by name, in any order. If a name occurs twice the later one replaces
    // the earlier, and a part that does not occur keeps its default value.
    for (const BaseModel &child : element.ChildNodes()) {
        if (child.get_Name() == QLatin1String("Table"))
            m_Table = CTab(child, children);
        else if (child.get_Name() == QLatin1String("FrontWaterbar"))
            m_FrontWaterbar = CFrontWaterbar(child, children);
        else if (child.get_Name() == QLatin1String("BackWaterbar"))
            m_BackWaterbar = CBackWaterbar(child, children);
    }
}

BaseModel CTableBoard::Serialize() const
{
    // The three parts are written in this fixed order whatever the source order was, and a part
    // absent from the source still gives an element.
    EntityWriter writer(QStringLiteral("TableBoard"));
    writer.text(QStringLiteral("type"), m_Type)
        .child(m_Table.Serialize())
        .child(m_FrontWaterbar.Serialize())
        .child(m_BackWaterbar.Serialize());
    return writer.result();
}

CTable::CTable(BaseModel element, bool children)
{
    // The empty check must come before first(), which needs a non-empty list. If the first child
    // is not a "TableBoard", the board's constructor returns early and the board stays at its
    // defaults.
    if (element.get_Name() == QLatin1String("table") && children && !element.ChildNodes().isEmpty())
        m_TableBoard = CTableBoard(element.ChildNodes().first(), children);
}

BaseModel CTable::Serialize() const
{
    BaseModel element(QStringLiteral("table"));
    element.AddChild(m_TableBoard.Serialize());
    return element;
}

CTables::CTables(BaseModel element, bool children)
{
    EntityReader reader(element);
    if (!reader.is(QStringLiteral("tables")))
        return;
    m_OrderNo = reader.text(QStringLiteral("OrderNo"));
    if (!children)
        return;
    // No name check is made here. A child not called "table" still takes a place in the list, with
    // a default board, and is written back as a "table" element.
    for (const BaseModel &child : element.ChildNodes())
        m_cTables.append(QSharedPointer<CTable>::create(child, children));
}

BaseModel CTables::Serialize() const
{
    EntityWriter writer(QStringLiteral("tables"));
    writer.text(QStringLiteral("OrderNo"), m_OrderNo);
    for (const QSharedPointer<CTable> &table : m_cTables) {
        if (table)
            writer.child(table->Serialize());
    }
    return writer.result();
}

} // namespace PRODENTITY
