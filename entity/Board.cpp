/*
 * Converts a board element, with its panel placements and waste cuts, between a BaseModel tree and
 * typed objects. Each class has one attribute table that the shared helpers use in both
 * directions, so reading and writing cover the same attributes. CBoard also reads two child groups
 * into lists, whose entries read themselves from their own elements, and writes both groups after
 * its attributes. An element of the wrong name is not an error: the object keeps its defaults.
 */
#include "Board.h"

namespace PRODENTITY {

namespace {

// The result is a new element that nothing else holds yet, so CBoard can still add its groups to
// it.
template <class Entity>
QSharedPointer<BaseModel> serializeShared(const QString &elementName, const Entity &entity,
                                          const EntityAttributes<Entity> &table)
{
    EntityWriter writer(elementName);
    writeAttributes(writer, entity, table);
    return QSharedPointer<BaseModel>::create(writer.result());
}

template <class Entity>
void readNamed(BaseModel *element, const QString &elementName, Entity &entity, const EntityAttributes<Entity> &table)
{
    // The name is compared with regard to case; a null or foreign element leaves the entity
    // untouched.
    if (!element || element->get_Name() != elementName)
        return;
    EntityReader reader(*element);
    readAttributes(reader, entity, table);
}

// Every child of the group becomes an entry, whatever its name (another name gives defaults).
template <class Entry>
void appendEntries(QList<QSharedPointer<Entry>> &list, const BaseModel &group)
{
    for (const BaseModel &child : group.ChildNodes()) {
        // The entry constructors take a non-const pointer, so they get a copy and the group stays
        // as it was. The pointer is good only for that call; an entry must not keep it.
        BaseModel copy = child;
        list.append(QSharedPointer<Entry>::create(&copy, true));
    }
}

template <class Entry>
BaseModel serializeEntries(const QString &groupName, const QSharedPointer<QList<QSharedPointer<Entry>>> &list)
{
    BaseModel group(groupName);
    // A null list still gives an empty group, and null entries are passed over: a list of three
    // with one null writes two children.
    if (!list)
        return group;
    for (const QSharedPointer<Entry> &entry : *list) {
        if (entry)
            group.AddChild(*entry->Serialize());
    }
    return group;
}

} // namespace

// ---- CPanelOffset

const EntityAttributes<CPanelOffset> &CPanelOffset::attributes()
{
    // The texts are the attribute names in the stored elements, so changing one would lose the
    // match with elements written before.
    static const EntityAttributes<CPanelOffset> table{
        {QStringLiteral("PanelID"), &CPanelOffset::m_PanelID},
        {QStringLiteral("PanelName"), &CPanelOffset::m_PanelName},
        {QStringLiteral("OffsetX"), &CPanelOffset::m_OffsetX},
        {QStringLiteral("OffsetY"), &CPanelOffset::m_OffsetY},
        {QStringLiteral("BeginPosX"), &CPanelOffset::m_BeginPosX},
        {QStringLiteral("BeginPosY"), &CPanelOffset::m_BeginPosY},
        {QStringLiteral("SlopePosX"), &CPanelOffset::m_SlopePosX},
        {QStringLiteral("SlopePosY"), &CPanelOffset::m_SlopePosY},
        {QStringLiteral("OffsetCos"), &CPanelOffset::m_OffsetCos},
        {QStringLiteral("OffsetSin"), &CPanelOffset::m_OffsetSin},
        {QStringLiteral("LabelX"), &CPanelOffset::m_LabelX},
        {QStringLiteral("LabelY"), &CPanelOffset::m_LabelY},
        {QStringLiteral("LabelName"), &CPanelOffset::m_LabelName},
        {QStringLiteral("CutIndex"), &CPanelOffset::m_CutIndex},
        {QStringLiteral("RollAngle"), &CPanelOffset::m_RollAngle},
        {QStringLiteral("MirrorAxisX"), &CPanelOffset::m_MirrorAxisX},
        {QStringLiteral("IsPatchPanel"), &CPanelOffset::m_IsPatchPanel},
    };
    return table;
}

CPanelOffset::CPanelOffset()
{
    // Cosine 1 belongs to angle 0; it is the start value for a placement that reads nothing.
    m_OffsetCos = 1.0;
}

// Delegates to the default constructor so that the cosine is set before the attributes are read,
// not after.
CPanelOffset::CPanelOffset(BaseModel *element, bool /*children: a placement has none*/)
    : CPanelOffset()
{
    readNamed(element, QStringLiteral("PanelOffset"), *this, attributes());
}

QSharedPointer<BaseModel> CPanelOffset::Serialize() const
{
    return serializeShared(QStringLiteral("PanelOffset"), *this, attributes());
}

// ---- CMilling

const EntityAttributes<CMilling> &CMilling::attributes()
{
    static const EntityAttributes<CMilling> table{
        {QStringLiteral("StartX"), &CMilling::m_StartX},
        {QStringLiteral("StartY"), &CMilling::m_StartY},
        {QStringLiteral("EndX"), &CMilling::m_EndX},
        {QStringLiteral("EndY"), &CMilling::m_EndY},
    };
    return table;
}

// An element that is not a Milling gives a cut with default coordinates, which still takes its
// place in the WasteCut list.
CMilling::CMilling(BaseModel *element, bool /*children: a cut has none*/)
{
    readNamed(element, QStringLiteral("Milling"), *this, attributes());
}

QSharedPointer<BaseModel> CMilling::Serialize() const
{
    return serializeShared(QStringLiteral("Milling"), *this, attributes());
}

// ---- CBoard

const EntityAttributes<CBoard> &CBoard::attributes()
{
    // Milling in this table is an attribute of the board itself, apart from the Milling elements
    // that CMilling reads.
    static const EntityAttributes<CBoard> table{
        {QStringLiteral("TaskIndex"), &CBoard::m_TaskIndex},
        {QStringLiteral("Index"), &CBoard::m_Index},
        {QStringLiteral("UseRate"), &CBoard::m_UseRate},
        {QStringLiteral("BoardID"), &CBoard::m_BoardID},
        {QStringLiteral("BoardName"), &CBoard::m_BoardName},
        {QStringLiteral("Material"), &CBoard::m_Material},
        {QStringLiteral("Length"), &CBoard::m_Length},
        {QStringLiteral("Width"), &CBoard::m_Width},
        {QStringLiteral("Thickness"), &CBoard::m_Thickness},
        {QStringLiteral("Color"), &CBoard::m_Color},
        {QStringLiteral("NCName"), &CBoard::m_NCName},
        {QStringLiteral("PartDistane"), &CBoard::m_PartDistane},
        {QStringLiteral("ProcessFlowName"), &CBoard::m_ProcessFlowName},
        {QStringLiteral("Milling"), &CBoard::m_Milling},
        {QStringLiteral("ProcessFlowID"), &CBoard::m_ProcessFlowID},
        {QStringLiteral("FolderUrl"), &CBoard::m_FolderUrl},
        {QStringLiteral("BladeName"), &CBoard::m_BladeName},
        {QStringLiteral("BladeRadius"), &CBoard::m_BladeRadius},
        {QStringLiteral("FixEdgeVal"), &CBoard::m_FixEdgeVal},
        {QStringLiteral("IsWaste"), &CBoard::m_IsWaste},
    };
    return table;
}

// Both lists are made before the element is checked, so they exist, though empty, even for a null
// or foreign element.
CBoard::CBoard(BaseModel *element, bool /*children: the lists are read whatever the flag says*/)
    : m_WasteCut(QSharedPointer<QList<QSharedPointer<CMilling>>>::create())
    , m_PanelList(QSharedPointer<QList<QSharedPointer<CPanelOffset>>>::create())
{
    // Checked here as well as in readNamed, since the loop below follows the pointer.
    if (!element || element->get_Name() != QLatin1String("BoardInfo"))
        return;
    readNamed(element, QStringLiteral("BoardInfo"), *this, attributes());
    // The groups may come in either order and may repeat: the entries of a second PanelList follow
    // those of the first.
    for (const BaseModel &child : element->ChildNodes()) {
        if (child.get_Name() == QLatin1String("PanelList"))
            appendEntries(*m_PanelList, child);
        else if (child.get_Name() == QLatin1String("WasteCut"))
            appendEntries(*m_WasteCut, child);
    }
}

QSharedPointer<BaseModel> CBoard::Serialize() const
{
    QSharedPointer<BaseModel> element = serializeShared(QStringLiteral("BoardInfo"), *this, attributes());
    // Both groups are written even when empty, PanelList first.
    element->AddChild(serializeEntries(QStringLiteral("PanelList"), m_PanelList));
    element->AddChild(serializeEntries(QStringLiteral("WasteCut"), m_WasteCut));
    return element;
}

} // namespace PRODENTITY
