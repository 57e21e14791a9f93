/*
 * Declares the classes that hold a sliding-door set in memory. An object starts either empty or
 * from an element, its fields can then be changed, and Serialize builds a new element from the
 * fields and the private attribute copy. Reading or serializing a set carries on down through its
 * doors to their door codes and frame members, so callers normally deal with the top object only.
 */
#pragma once
// Sliding-door sets: the set with its doors, rails and bumpers, each door with its
// door codes and frame members (SlidingFrame.h). Every attribute is text and every
// attribute of the source element is written back.

#include "BaseModel.h"
#include "EntityAttributes.h"
#include "SlidingFrame.h"
#include "velmor_entity_export.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

namespace PRODENTITY {

// Sizes such as width and height are text here too, so code that calculates with them must convert
// them and handle text that is not a number.
class VELMOR_ENTITY_EXPORT CDoorCode
{
public:
    CDoorCode() = default;
    CDoorCode(BaseModel *element, bool children);
    QSharedPointer<BaseModel> Serialize() const;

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
    PRODENTITY_FIELD(QString, Grain)

private:
    static const EntityAttributes<CDoorCode> &attributes();
    // Belongs to the element this object was read from and goes along when the object is copied.
    // It stays in its default state in an object made with the default constructor.
    AttributeCopy m_attributeCopy;
};

// A CSliding holds its rails through a shared list, so a change to a rail shows in every copy of
// the set that still shares that list.
class VELMOR_ENTITY_EXPORT CRail
{
public:
    CRail() = default;
    CRail(BaseModel *element, bool children);
    QSharedPointer<BaseModel> Serialize() const;

    PRODENTITY_FIELD(QString, type)
    PRODENTITY_FIELD(QString, name)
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

private:
    static const EntityAttributes<CRail> &attributes();
    AttributeCopy m_attributeCopy;
};

// Unlike a rail, it has materialId but no series or specialValue, so code that handles both kinds
// alike can't rely on those three.
class VELMOR_ENTITY_EXPORT CBumper
{
public:
    CBumper() = default;
    CBumper(BaseModel *element, bool children);
    QSharedPointer<BaseModel> Serialize() const;

    PRODENTITY_FIELD(QString, materialId)
    PRODENTITY_FIELD(QString, type)
    PRODENTITY_FIELD(QString, name)
    PRODENTITY_FIELD(QString, partNumber)
    PRODENTITY_FIELD(QString, subType)
    PRODENTITY_FIELD(QString, classType)
    PRODENTITY_FIELD(QString, isQuote)
    PRODENTITY_FIELD(QString, width)
    PRODENTITY_FIELD(QString, depth)
    PRODENTITY_FIELD(QString, height)
    PRODENTITY_FIELD(QString, materialName)
    PRODENTITY_FIELD(QString, materialCategoryName)

private:
    static const EntityAttributes<CBumper> &attributes();
    AttributeCopy m_attributeCopy;
};

// The child lists are shared handles: a copy of a door shares them with its source.
class VELMOR_ENTITY_EXPORT CSlidingDoor
{
public:
    // Creates none of the five child lists; the reading constructor does that. Code that builds a
    // door by hand has to set a list before appending through it.
    CSlidingDoor() = default;
    CSlidingDoor(BaseModel *element, bool children);
    // Returns an owning pointer, while CPart::Serialize returns its element by value; a caller
    // that nests a door dereferences the result, as CSliding does.
    QSharedPointer<BaseModel> Serialize() const;

    PRODENTITY_FIELD(QString, type)
    PRODENTITY_FIELD(QString, uid)
    PRODENTITY_FIELD(QString, ID)
    PRODENTITY_FIELD(QString, partID)
    PRODENTITY_FIELD(QString, cabinetName)
    PRODENTITY_FIELD(QString, cabinetUid)
    PRODENTITY_FIELD(QString, CabinetNo)
    PRODENTITY_FIELD(QString, posZ3d)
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

    PRODENTITY_FIELD(SharedEntityList<CDoorCode>, DoorCodeEntitys)
    PRODENTITY_FIELD(SharedEntityList<CMullion>, MullionEntitys)
    PRODENTITY_FIELD(SharedEntityList<CUpTransom>, UpTransomEntitys)
    PRODENTITY_FIELD(SharedEntityList<CMiddleTrabecula>, MiddleTrabeculaEntitys)
    PRODENTITY_FIELD(SharedEntityList<CDownTransom>, DownTransomEntitys)

private:
    static const EntityAttributes<CSlidingDoor> &attributes();
    AttributeCopy m_attributeCopy;
};

// The door list is a value (a copy holds its own list of the same doors); the rail
// and bumper lists are shared handles.
class VELMOR_ENTITY_EXPORT CSliding
{
public:
    // The door list is usable at once, but the rail and bumper lists are not created; only the
    // reading constructor makes those two.
    CSliding() = default;
    // Takes the element by value, while the door, rail and bumper constructors take a pointer.
    CSliding(BaseModel element, bool children);
    QSharedPointer<BaseModel> Serialize() const;

    PRODENTITY_FIELD(QString, type)
    PRODENTITY_FIELD(QString, name)
    PRODENTITY_FIELD(QString, partNumber)
    PRODENTITY_FIELD(QString, subType)
    PRODENTITY_FIELD(QString, classType)
    PRODENTITY_FIELD(QString, isQuote)
    PRODENTITY_FIELD(QString, series)
    PRODENTITY_FIELD(QString, width)
    PRODENTITY_FIELD(QString, depth)
    PRODENTITY_FIELD(QString, height)
    PRODENTITY_FIELD(QString, specialValue)

    PRODENTITY_FIELD(QList<QSharedPointer<CSlidingDoor>>, SlidingDoors)
    PRODENTITY_FIELD(SharedEntityList<CRail>, RailEntitys)
    PRODENTITY_FIELD(SharedEntityList<CBumper>, BumperEntitys)

private:
    static const EntityAttributes<CSliding> &attributes();
    // Covers the attributes of the Sliding element itself; each door, rail and bumper carries its
    // own copy.
    AttributeCopy m_attributeCopy;
};

} // namespace PRODENTITY
