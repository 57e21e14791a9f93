/*
 * Turns the frame members of a sliding door into objects and back into elements. A constructor
 * names its element and hands the source to readSliding, which fills the fields through the
 * attribute table and keeps a copy of the source attributes. Serialize passes the same name, copy
 * and table to writeKeptAttributes, so reading and writing cannot drift apart.
 */
#include "SlidingFrame.h"

#include "SlidingRules_p.h"

namespace PRODENTITY {

using namespace sliding;

const EntityAttributes<SlidingFrameMember> &SlidingFrameMember::attributes()
{
    // Built on the first call and shared by the four member types afterwards. Reading and writing
    // both use it, so a new field needs one row here to take part in both.
    static const EntityAttributes<SlidingFrameMember> table{
        {QStringLiteral("type"), &SlidingFrameMember::m_type},
        {QStringLiteral("name"), &SlidingFrameMember::m_name},
        {QStringLiteral("materialId"), &SlidingFrameMember::m_materialId},
        {QStringLiteral("partNumber"), &SlidingFrameMember::m_partNumber},
        {QStringLiteral("subType"), &SlidingFrameMember::m_subType},
        {QStringLiteral("classType"), &SlidingFrameMember::m_classType},
        {QStringLiteral("isQuote"), &SlidingFrameMember::m_isQuote},
        {QStringLiteral("series"), &SlidingFrameMember::m_series},
        {QStringLiteral("width"), &SlidingFrameMember::m_width},
        {QStringLiteral("depth"), &SlidingFrameMember::m_depth},
        {QStringLiteral("height"), &SlidingFrameMember::m_height},
        {QStringLiteral("materialName"), &SlidingFrameMember::m_materialName},
        {QStringLiteral("materialCategoryName"), &SlidingFrameMember::m_materialCategoryName},
        {QStringLiteral("specialValue"), &SlidingFrameMember::m_specialValue},
        {QStringLiteral("posZ3d"), &SlidingFrameMember::m_posZ3d},
    };
    return table;
}

SlidingFrameMember::SlidingFrameMember(BaseModel *element, const QString &elementName)
{
    // The result is dropped on purpose of the caller: a null element, or one of another name,
    // leaves the member without any values read, and the constructor reports nothing.
    readSliding(element, elementName, *this, m_attributeCopy, attributes());
}

QSharedPointer<BaseModel> SlidingFrameMember::Serialize(const QString &elementName) const
{
    return QSharedPointer<BaseModel>::create(writeKeptAttributes(elementName, *this, m_attributeCopy, attributes()).result());
}

// Both bodies take the element name from one argument, so a member is written under the same name
// it is read from. The Serialize call is qualified because the member's own Serialize hides the
// base one.
#define PRODENTITY_FRAME_MEMBER(Class, Element)                                                                     \
    Class::Class(BaseModel *element, bool /*children: a frame member has none*/)                                \
        : SlidingFrameMember(element, QStringLiteral(Element))                                                    \
    {                                                                                                             \
    }                                                                                                             \
    QSharedPointer<BaseModel> Class::Serialize() const { return SlidingFrameMember::Serialize(QStringLiteral(Element)); }

PRODENTITY_FRAME_MEMBER(CMullion, "Mullion")
PRODENTITY_FRAME_MEMBER(CUpTransom, "UpTransom")
PRODENTITY_FRAME_MEMBER(CMiddleTrabecula, "MiddleTrabecula")
PRODENTITY_FRAME_MEMBER(CDownTransom, "DownTransom")

#undef PRODENTITY_FRAME_MEMBER

} // namespace PRODENTITY
