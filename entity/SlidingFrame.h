#pragma once
// The frame members of a sliding door: mullions, upper, middle and lower transoms.
// Every attribute is text and every attribute of the source element is written back.

#include "BaseModel.h"
#include "EntityAttributes.h"
#include "velmor_entity_export.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

namespace PRODENTITY {

template <class T>
using SharedEntityList = QSharedPointer<QList<QSharedPointer<T>>>;

// The layout shared by the four frame members of a sliding door; each member type
// below only names its element.
class VELMOR_ENTITY_EXPORT SlidingFrameMember
{
public:
    PRODENTITY_FIELD(QString, type)
    PRODENTITY_FIELD(QString, name)
    PRODENTITY_FIELD(QString, materialId)
    PRODENTITY_FIELD(QString, partNumber)
    PRODENTITY_FIELD(QString, subType)
    PRODENTITY_FIELD(QString, classType)
    PRODENTITY_FIELD(QString, isQuote)
    PRODENTITY_FIELD(QString, series)
    PRODENTITY_FIELD(QString, width)
    PRODENTITY_FIELD(QString, depth)
    PRODENTITY_FIELD(QString, height)
    PRODENTITY_FIELD(QString, materialName)
    PRODENTITY_FIELD(QString, materialCategoryName)
    PRODENTITY_FIELD(QString, specialValue)
    PRODENTITY_FIELD(QString, posZ3d)

protected:
    SlidingFrameMember() = default;
    SlidingFrameMember(BaseModel *element, const QString &elementName);
    QSharedPointer<BaseModel> Serialize(const QString &elementName) const;

private:
    static const EntityAttributes<SlidingFrameMember> &attributes();
    AttributeCopy m_attributeCopy;
};

class VELMOR_ENTITY_EXPORT CMullion : public SlidingFrameMember
{
public:
    CMullion() = default;
    CMullion(BaseModel *element, bool children);
    QSharedPointer<BaseModel> Serialize() const;
};

class VELMOR_ENTITY_EXPORT CUpTransom : public SlidingFrameMember
{
public:
    CUpTransom() = default;
    CUpTransom(BaseModel *element, bool children);
    QSharedPointer<BaseModel> Serialize() const;
};

class VELMOR_ENTITY_EXPORT CMiddleTrabecula : public SlidingFrameMember
{
public:
    CMiddleTrabecula() = default;
    CMiddleTrabecula(BaseModel *element, bool children);
    QSharedPointer<BaseModel> Serialize() const;
};

class VELMOR_ENTITY_EXPORT CDownTransom : public SlidingFrameMember
{
public:
    CDownTransom() = default;
    CDownTransom(BaseModel *element, bool children);
    QSharedPointer<BaseModel> Serialize() const;
};

} // namespace PRODENTITY
