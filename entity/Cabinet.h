#pragma once
// One cabinet of a split order: order and customer data, the cabinet's own data,
// and the panels, metal fittings, hardware, part tree and sliding-door set it is made of.

#include "BaseModel.h"
#include "EntityAttributes.h"
#include "Metal.h"
#include "Panel.h"
#include "Part.h"
#include "Sliding.h"
#include "velmor_entity_export.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

namespace PRODENTITY {

class VELMOR_ENTITY_EXPORT CCabinet
{
public:
    CCabinet() = default;
    CCabinet(BaseModel element, bool children);

    BaseModel Serialize() const;

    void AddPanels(const QSharedPointer<CPanel> &panel) { m_Panels.append(panel); }
    void AddPanels(const QList<QSharedPointer<CPanel>> &panels) { m_Panels.append(panels); }
    void AddMetals(const QSharedPointer<CMetal> &metal) { m_Metals.append(metal); }
    void AddMetals(const QList<QSharedPointer<CMetal>> &metals) { m_Metals.append(metals); }
    void AddHardwares(const QSharedPointer<CHardware> &hardware) { m_Hardwares.append(hardware); }
    void AddHardwares(const QList<QSharedPointer<CHardware>> &hardwares) { m_Hardwares.append(hardwares); }
    // Removes the first entry holding this very panel object; an equal copy is not matched.
    void DelPanel(const QSharedPointer<CPanel> &panel);
    void ClearPanels() { m_Panels.clear(); }
    void ClearMetals() { m_Metals.clear(); }
    void ClearHardwares() { m_Hardwares.clear(); }

    // Sorts the stored panels by ID (character order; the order persists) and returns them.
    QList<QSharedPointer<CPanel>> Panels();
    // Run-time identifier of this cabinet object, made on the first call and kept by copies.
    QString UniqueID();

    PRODENTITY_FIELD(QString, Name)
    PRODENTITY_FIELD(QString, Uid)
    PRODENTITY_FIELD(QString, Id)
    PRODENTITY_FIELD(QString, Series)
    PRODENTITY_FIELD(double, Length)
    PRODENTITY_FIELD(double, Width)
    PRODENTITY_FIELD(double, Height)
    PRODENTITY_FIELD(QString, CabinetType)
    PRODENTITY_FIELD(QString, SubType)
    PRODENTITY_FIELD(QString, Material)
    PRODENTITY_FIELD(QString, BasicMaterial)
    PRODENTITY_FIELD(QString, Model)
    PRODENTITY_FIELD(QString, CraftMark)
    PRODENTITY_FIELD(QString, PartNumber)
    PRODENTITY_FIELD(QString, GroupName)
    PRODENTITY_FIELD(QString, GroupCabinetUID)
    PRODENTITY_FIELD(QString, GroupCabinetName)
    PRODENTITY_FIELD(QString, RoomName)
    PRODENTITY_FIELD(QString, OrderDate)
    PRODENTITY_FIELD(QString, Designer)
    PRODENTITY_FIELD(QString, CabinetNo)
    PRODENTITY_FIELD(QString, CustomId)
    PRODENTITY_FIELD(QString, BatchNo)
    PRODENTITY_FIELD(double, ThinEdgeValue)
    PRODENTITY_FIELD(double, ThickEdgeValue)
    PRODENTITY_FIELD(QString, OrderNo)
    PRODENTITY_FIELD(QString, AlongSys)
    PRODENTITY_FIELD(QString, Customer)
    PRODENTITY_FIELD(QString, ShopName)
    PRODENTITY_FIELD(QString, OrderName)
    PRODENTITY_FIELD(QString, CustomAddress)
    PRODENTITY_FIELD(QString, DeliveryDate)
    PRODENTITY_FIELD(QString, Tel)
    PRODENTITY_FIELD(QString, Comment)
    PRODENTITY_FIELD(int, OrderCount)
    PRODENTITY_FIELD(QString, ItemNo)
    PRODENTITY_FIELD(QString, HouseType)
    PRODENTITY_FIELD(QString, DiyOrderNo)
    PRODENTITY_FIELD(QString, SchemeId)
    PRODENTITY_FIELD(QString, SignUserNickName)
    PRODENTITY_FIELD(QString, submitName)
    PRODENTITY_FIELD(QString, DealerName)
    PRODENTITY_FIELD(QString, DisOrderNickName)
    PRODENTITY_FIELD(int, OrderSortingNo)
    PRODENTITY_FIELD(QString, ContactAddress)
    PRODENTITY_FIELD(QString, ContactRealName)
    PRODENTITY_FIELD(QString, ContactWay)
    PRODENTITY_FIELD(QString, shopOrderName)
    PRODENTITY_FIELD(QString, contractNo)

    PRODENTITY_FIELD(QList<QSharedPointer<CPanel>>, Panels)
    PRODENTITY_FIELD(QList<QSharedPointer<CMetal>>, Metals)
    PRODENTITY_FIELD(QList<QSharedPointer<CHardware>>, Hardwares)
    PRODENTITY_FIELD(QSharedPointer<CPart>, Part)
    PRODENTITY_FIELD(QSharedPointer<CSliding>, Sliding)

private:
    static const EntityAttributes<CCabinet> &attributes();
    QString m_uniqueId;
};

} // namespace PRODENTITY
