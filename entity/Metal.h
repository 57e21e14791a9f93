#pragma once
// The items of an order that are not panels: metal fittings, hardware and handles.

#include "BaseModel.h"
#include "EntityAttributes.h"
#include "velmor_entity_export.h"

#include <QMap>
#include <QString>

namespace PRODENTITY {

class VELMOR_ENTITY_EXPORT CMetal
{
public:
    CMetal() = default;
    // A metal has no children; the flag is accepted for symmetry with the other entities.
    CMetal(BaseModel element, bool children);

    BaseModel Serialize() const;

    PRODENTITY_FIELD(QString, PartID)
    PRODENTITY_FIELD(QString, Id)
    PRODENTITY_FIELD(QString, Name)
    // Filled by the station from the cabinet; neither read nor written.
    PRODENTITY_FIELD(QString, CabinetName)
    PRODENTITY_FIELD(QString, OrderNo)
    PRODENTITY_FIELD(QString, RoomName)
    PRODENTITY_FIELD(QString, CabinetCraftMark)
    PRODENTITY_FIELD(QString, CabPartNumber)
    PRODENTITY_FIELD(QString, CabinetNo)
    PRODENTITY_FIELD(double, CabinetHeight)
    PRODENTITY_FIELD(double, CabinetLength)
    PRODENTITY_FIELD(double, CabinetWidth)
    PRODENTITY_FIELD(QString, PartNumber)
    PRODENTITY_FIELD(QString, CraftMark)
    PRODENTITY_FIELD(double, Length)
    PRODENTITY_FIELD(double, Width)
    PRODENTITY_FIELD(double, Height)
    PRODENTITY_FIELD(int, Num)
    PRODENTITY_FIELD(QString, Type)
    PRODENTITY_FIELD(QString, SubType)
    PRODENTITY_FIELD(QString, Style)
    PRODENTITY_FIELD(QString, Unit)
    PRODENTITY_FIELD(QString, ImagePath)

private:
    static const EntityAttributes<CMetal> &attributes();
};

// Keeps every attribute of its element, and the label values of its "ProduceValues"
// and "LabelInfo" children, so that nothing it does not know is lost.
class VELMOR_ENTITY_EXPORT CHardware
{
public:
    CHardware() = default;
    CHardware(BaseModel element, bool children);

    BaseModel Serialize() const;

    PRODENTITY_FIELD(QString, Id)
    PRODENTITY_FIELD(QString, Name)
    PRODENTITY_FIELD(QString, PartNumber)
    PRODENTITY_FIELD(QString, CraftMark)
    PRODENTITY_FIELD(double, Length)
    PRODENTITY_FIELD(double, Width)
    PRODENTITY_FIELD(double, Height)
    PRODENTITY_FIELD(int, Num)
    PRODENTITY_FIELD(QString, Type)
    PRODENTITY_FIELD(QString, SubType)
    PRODENTITY_FIELD(QString, Style)
    PRODENTITY_FIELD(QString, Unit)
    PRODENTITY_FIELD(QString, ImagePath)

private:
    static const EntityAttributes<CHardware> &attributes();
    AttributeCopy m_attributeCopy;
    QMap<QString, QString> m_labelValues;
};

class VELMOR_ENTITY_EXPORT CHandle
{
public:
    CHandle() = default;
    // Reads the "ProduceValues" and "LabelInfo" children always.
    explicit CHandle(BaseModel element);

    BaseModel Serialize() const;

    PRODENTITY_FIELD(QString, Name)
    PRODENTITY_FIELD(QString, Uid)
    PRODENTITY_FIELD(int, HandleDirection)
    PRODENTITY_FIELD(QString, PartNumber)

private:
    static const EntityAttributes<CHandle> &attributes();
    AttributeCopy m_attributeCopy;
    QMap<QString, QString> m_labelValues;
};

} // namespace PRODENTITY
