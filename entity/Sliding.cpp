/*
 * Reads sliding-door sets from BaseModel elements into typed objects and writes them back. Each
 * class has one static table of attribute names and members that serves both directions, plus an
 * attribute copy passed from reading to writing. CSliding builds its doors, rails and bumpers, and
 * each door builds its door codes and frame members, with the child's element name choosing the
 * list. Writing walks the same tree but groups the children by kind, so the order between
 * different kinds can change on a round trip.
 */
#include "Sliding.h"

#include "SlidingRules_p.h"

namespace PRODENTITY {

using namespace sliding;

// ---- CDoorCode, CRail, CBumper

const EntityAttributes<CDoorCode> &CDoorCode::attributes()
{
    // Built once, on the first call, and shared by all door codes. The strings are the attribute
    // names in the element, with mixed case as in posZ3d and Grain, so changing one changes what
    // is read and written.
    static const EntityAttributes<CDoorCode> table{
        {QStringLiteral("type"), &CDoorCode::m_type},
        {QStringLiteral("name"), &CDoorCode::m_name},
        {QStringLiteral("materialId"), &CDoorCode::m_materialId},
        {QStringLiteral("partNumber"), &CDoorCode::m_partNumber},
        {QStringLiteral("subType"), &CDoorCode::m_subType},
        {QStringLiteral("classType"), &CDoorCode::m_classType},
        {QStringLiteral("isQuote"), &CDoorCode::m_isQuote},
        {QStringLiteral("series"), &CDoorCode::m_series},
        {QStringLiteral("width"), &CDoorCode::m_width},
        {QStringLiteral("depth"), &CDoorCode::m_depth},
        {QStringLiteral("height"), &CDoorCode::m_height},
        {QStringLiteral("materialName"), &CDoorCode::m_materialName},
        {QStringLiteral("materialCategoryName"), &CDoorCode::m_materialCategoryName},
        {QStringLiteral("specialValue"), &CDoorCode::m_specialValue},
        {QStringLiteral("posZ3d"), &CDoorCode::m_posZ3d},
        {QStringLiteral("Grain"), &CDoorCode::m_Grain},
    };
    return table;
}

// The children flag is unnamed because nothing below a DoorCode element is read. The result of
// readSliding can be dropped here: no later step depends on it, unlike in CSlidingDoor and
// CSliding.
CDoorCode::CDoorCode(BaseModel *element, bool /*children*/)
{
    readSliding(element, QStringLiteral("DoorCode"), *this, m_attributeCopy, attributes());
}

// Returns a newly created BaseModel on each call, held by the returned pointer alone.
QSharedPointer<BaseModel> CDoorCode::Serialize() const
{
    return QSharedPointer<BaseModel>::create(
        writeKeptAttributes(QStringLiteral("DoorCode"), *this, m_attributeCopy, attributes()).result());
}

const EntityAttributes<CRail> &CRail::attributes()
{
    // Has no entry for materialId, posZ3d or Grain, which door codes have: on a rail such an
    // attribute has no member and survives only through m_attributeCopy.
    static const EntityAttributes<CRail> table{
        {QStringLiteral("type"), &CRail::m_type},
        {QStringLiteral("name"), &CRail::m_name},
        {QStringLiteral("partNumber"), &CRail::m_partNumber},
        {QStringLiteral("subType"), &CRail::m_subType},
        {QStringLiteral("classType"), &CRail::m_classType},
        {QStringLiteral("isQuote"), &CRail::m_isQuote},
        {QStringLiteral("series"), &CRail::m_series},
        {QStringLiteral("width"), &CRail::m_width},
        {QStringLiteral("depth"), &CRail::m_depth},
        {QStringLiteral("height"), &CRail::m_height},
        {QStringLiteral("materialName"), &CRail::m_materialName},
        {QStringLiteral("materialCategoryName"), &CRail::m_materialCategoryName},
        {QStringLiteral("specialValue"), &CRail::m_specialValue},
    };
    return table;
}

CRail::CRail(BaseModel *element, bool /*children*/)
{
    readSliding(element, QStringLiteral("Rail"), *this, m_attributeCopy, attributes());
}

QSharedPointer<BaseModel> CRail::Serialize() const
{
    return QSharedPointer<BaseModel>::create(
        writeKeptAttributes(QStringLiteral("Rail"), *this, m_attributeCopy, attributes()).result());
}

const EntityAttributes<CBumper> &CBumper::attributes()
{
    static const EntityAttributes<CBumper> table{
        {QStringLiteral("materialId"), &CBumper::m_materialId},
        {QStringLiteral("type"), &CBumper::m_type},
        {QStringLiteral("name"), &CBumper::m_name},
        {QStringLiteral("partNumber"), &CBumper::m_partNumber},
        {QStringLiteral("subType"), &CBumper::m_subType},
        {QStringLiteral("classType"), &CBumper::m_classType},
        {QStringLiteral("isQuote"), &CBumper::m_isQuote},
        {QStringLiteral("width"), &CBumper::m_width},
        {QStringLiteral("depth"), &CBumper::m_depth},
        {QStringLiteral("height"), &CBumper::m_height},
        {QStringLiteral("materialName"), &CBumper::m_materialName},
        {QStringLiteral("materialCategoryName"), &CBumper::m_materialCategoryName},
    };
    return table;
}

CBumper::CBumper(BaseModel *element, bool /*children*/)
{
    readSliding(element, QStringLiteral("Bumper"), *this, m_attributeCopy, attributes());
}

QSharedPointer<BaseModel> CBumper::Serialize() const
{
    return QSharedPointer<BaseModel>::create(
        writeKeptAttributes(QStringLiteral("Bumper"), *this, m_attributeCopy, attributes()).result());
}

// ---- CSlidingDoor

const EntityAttributes<CSlidingDoor> &CSlidingDoor::attributes()
{
    static const EntityAttributes<CSlidingDoor> table{
        {QStringLiteral("type"), &CSlidingDoor::m_type},
        {QStringLiteral("uid"), &CSlidingDoor::m_uid},
        {QStringLiteral("ID"), &CSlidingDoor::m_ID},
        {QStringLiteral("partID"), &CSlidingDoor::m_partID},
        {QStringLiteral("cabinetName"), &CSlidingDoor::m_cabinetName},
        {QStringLiteral("cabinetUid"), &CSlidingDoor::m_cabinetUid},
        {QStringLiteral("CabinetNo"), &CSlidingDoor::m_CabinetNo},
        {QStringLiteral("posZ3d"), &CSlidingDoor::m_posZ3d},
        {QStringLiteral("name"), &CSlidingDoor::m_name},
        {QStringLiteral("materialId"), &CSlidingDoor::m_materialId},
        {QStringLiteral("partNumber"), &CSlidingDoor::m_partNumber},
        {QStringLiteral("subType"), &CSlidingDoor::m_subType},
        {QStringLiteral("classType"), &CSlidingDoor::m_classType},
        {QStringLiteral("isQuote"), &CSlidingDoor::m_isQuote},
        {QStringLiteral("series"), &CSlidingDoor::m_series},
        {QStringLiteral("width"), &CSlidingDoor::m_width},
        {QStringLiteral("depth"), &CSlidingDoor::m_depth},
        {QStringLiteral("height"), &CSlidingDoor::m_height},
        {QStringLiteral("materialName"), &CSlidingDoor::m_materialName},
        {QStringLiteral("materialCategoryName"), &CSlidingDoor::m_materialCategoryName},
        {QStringLiteral("specialValue"), &CSlidingDoor::m_specialValue},
    };
    return table;
}

CSlidingDoor::CSlidingDoor(BaseModel *element, bool children)
{
    // Returning here comes before the lists are made, so a door whose element was not accepted
    // keeps its list handles in their default state.
    if (!readSliding(element, QStringLiteral("SlidingDoor"), *this, m_attributeCopy, attributes()))
        return;
    // The lists must exist before the loop, which appends through the handles. Creating them all
    // here also gives a door without children empty lists rather than unset handles.
    m_DoorCodeEntitys = newList<CDoorCode>();
    m_MullionEntitys = newList<CMullion>();
    m_UpTransomEntitys = newList<CUpTransom>();
    m_MiddleTrabeculaEntitys = newList<CMiddleTrabecula>();
    m_DownTransomEntitys = newList<CDownTransom>();
    // Runs whether or not children is set; the flag is only passed on to each child. This differs
    // from CPart, where false stops the reading of child elements.
    for (const BaseModel &child : element->ChildNodes()) {
        const QString name = child.get_Name();
        // A child with a name outside these five enters no list and is not treated as an error.
        if (name == QLatin1String("DoorCode"))
            appendChild(m_DoorCodeEntitys, child, children);
        else if (name == QLatin1String("Mullion"))
            appendChild(m_MullionEntitys, child, children);
        else if (name == QLatin1String("UpTransom"))
            appendChild(m_UpTransomEntitys, child, children);
        else if (name == QLatin1String("MiddleTrabecula"))
            appendChild(m_MiddleTrabeculaEntitys, child, children);
        else if (name == QLatin1String("DownTransom"))
            appendChild(m_DownTransomEntitys, child, children);
    }
}

QSharedPointer<BaseModel> CSlidingDoor::Serialize() const
{
    EntityWriter writer = writeKeptAttributes(QStringLiteral("SlidingDoor"), *this, m_attributeCopy, attributes());
    // The kinds are written in this fixed order. A source with Mullion, DoorCode, Mullion comes
    // back as DoorCode, Mullion, Mullion.
    writeChildren(writer, m_DoorCodeEntitys);
    writeChildren(writer, m_MullionEntitys);
    writeChildren(writer, m_UpTransomEntitys);
    writeChildren(writer, m_MiddleTrabeculaEntitys);
    writeChildren(writer, m_DownTransomEntitys);
    return QSharedPointer<BaseModel>::create(writer.result());
}

// ---- CSliding

const EntityAttributes<CSliding> &CSliding::attributes()
{
    // Lacks materialName and materialCategoryName, which the rail table has; the set has no
    // members for them.
    static const EntityAttributes<CSliding> table{
        {QStringLiteral("type"), &CSliding::m_type},
        {QStringLiteral("name"), &CSliding::m_name},
        {QStringLiteral("partNumber"), &CSliding::m_partNumber},
        {QStringLiteral("subType"), &CSliding::m_subType},
        {QStringLiteral("classType"), &CSliding::m_classType},
        {QStringLiteral("isQuote"), &CSliding::m_isQuote},
        {QStringLiteral("series"), &CSliding::m_series},
        {QStringLiteral("width"), &CSliding::m_width},
        {QStringLiteral("depth"), &CSliding::m_depth},
        {QStringLiteral("height"), &CSliding::m_height},
        {QStringLiteral("specialValue"), &CSliding::m_specialValue},
    };
    return table;
}

CSliding::CSliding(BaseModel element, bool children)
{
    // A set without child elements is read too, so its attributes are not lost.
    if (!readSliding(&element, QStringLiteral("Sliding"), *this, m_attributeCopy, attributes()))
        return;
    // Only these two lists need creating; m_SlidingDoors is a plain QList and is ready from the
    // start.
    m_RailEntitys = newList<CRail>();
    m_BumperEntitys = newList<CBumper>();
    for (const BaseModel &child : element.ChildNodes()) {
        const QString name = child.get_Name();
        if (name == QLatin1String("SlidingDoor")) {
            // child is const in this loop while the door constructor takes a non-const pointer, so
            // it gets a local copy. The copy lives until the end of this branch, which outlasts
            // the constructor call.
            BaseModel copy = child;
            m_SlidingDoors.append(QSharedPointer<CSlidingDoor>::create(&copy, children));
        } else if (name == QLatin1String("Rail")) {
            appendChild(m_RailEntitys, child, children);
        } else if (name == QLatin1String("Bumper")) {
            appendChild(m_BumperEntitys, child, children);
        }
    }
}

QSharedPointer<BaseModel> CSliding::Serialize() const
{
    EntityWriter writer = writeKeptAttributes(QStringLiteral("Sliding"), *this, m_attributeCopy, attributes());
    for (const QSharedPointer<CSlidingDoor> &door : m_SlidingDoors) {
        // Calling Serialize through a null door would be undefined. The result itself needs no
        // check, because CSlidingDoor::Serialize returns a newly created element on its only path.
        if (door)
            writer.child(*door->Serialize());
    }
    // Doors come first, then rails, then bumpers, however they were mixed in the source.
    writeChildren(writer, m_RailEntitys);
    writeChildren(writer, m_BumperEntitys);
    return QSharedPointer<BaseModel>::create(writer.result());
}

} // namespace PRODENTITY
