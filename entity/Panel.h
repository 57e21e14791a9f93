#pragma once
// One board part of a cabinet, with its sub-panels, machining, edge bands and
// production values.

#include "BaseModel.h"
#include "EntityAttributes.h"
#include "Machining.h"
#include "Part.h"
#include "velmor_entity_export.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

namespace PRODENTITY {

class VELMOR_ENTITY_EXPORT CPanel
{
public:
    CPanel();
    CPanel(BaseModel element, bool children);

    BaseModel Serialize() const;

    // "CNC/正" or "CNC/无", then "/反" or "/无", from the two face identifiers.
    QString CNC() const;
    QString CategoryName() const;
    void RefreshFaceID();
    void RefreshIsAccurate();

    // The first outline contour among the machining (stored order), or null.
    CMachining *GetOutLine() const;
    bool HasMilling() const;
    // Sorts the lines of each outline machining as a side effect.
    bool HasArcSegment() const;

    // Sorted views: they reorder the stored list (the order persists) and return it.
    QList<QSharedPointer<CMachining>> Machines();
    QList<QSharedPointer<CEdge>> EdgeGroup();

    QString UniqueID();

    void AddPanels(const QSharedPointer<CPanel> &panel) { m_Panels.append(panel); }
    void AddPanels(const QList<QSharedPointer<CPanel>> &panels) { m_Panels.append(panels); }
    void ClearPanels() { m_Panels.clear(); }
    void AddMachines(const QSharedPointer<CMachining> &machining) { m_Machines.append(machining); }
    // Out of range: nothing happens.
    void RemoveMachines(int index);
    void ClearMachines() { m_Machines.clear(); }
    void AddEdges(const QSharedPointer<CEdge> &edge) { m_Edges.append(edge); }
    void AddEdges(const QList<QSharedPointer<CEdge>> &edges) { m_Edges.append(edges); }
    // Exchanges two entries of the stored edge list; out of range: nothing happens.
    void SwapEdges(int a, int b);
    void ClearEdges() { m_Edges.clear(); }

    QSharedPointer<CPart> GetPart() const { return m_part; }
    void SetPart(const QSharedPointer<CPart> &part) { m_part = part; }

    PRODENTITY_FIELD(QString, PartID)
    PRODENTITY_FIELD(bool, IsProduce)
    PRODENTITY_FIELD(double, Thickness)
    PRODENTITY_FIELD(QString, CraftMark)
    PRODENTITY_FIELD(QString, ProduceNumber)
    PRODENTITY_FIELD(double, Length)
    PRODENTITY_FIELD(double, Width)
    PRODENTITY_FIELD(QString, ID)
    PRODENTITY_FIELD(QString, CabinetPanelNo)
    PRODENTITY_FIELD(QString, Name)
    PRODENTITY_FIELD(QString, MaterialCode)
    PRODENTITY_FIELD(QString, StandardCategory)
    PRODENTITY_FIELD(QString, Uid)
    PRODENTITY_FIELD(QString, Material)
    PRODENTITY_FIELD(QString, MaterialId)
    PRODENTITY_FIELD(QString, BaseMaterialCategoryId)
    PRODENTITY_FIELD(QString, MaterialCategoryId)
    PRODENTITY_FIELD(QString, Model)
    PRODENTITY_FIELD(QString, Type)
    PRODENTITY_FIELD(QString, CabinetType)
    PRODENTITY_FIELD(QString, SubType)
    PRODENTITY_FIELD(QString, EdgeMaterial)
    PRODENTITY_FIELD(QString, IsAccurate)
    PRODENTITY_FIELD(QString, MachiningPoint)
    PRODENTITY_FIELD(QString, Grain)
    PRODENTITY_FIELD(QString, ProdutionNo)
    PRODENTITY_FIELD(QString, ProductionName)
    PRODENTITY_FIELD(QString, Face5ID)
    PRODENTITY_FIELD(QString, Face6ID)
    PRODENTITY_FIELD(QString, Clerk)
    PRODENTITY_FIELD(QString, PkgNo)
    PRODENTITY_FIELD(QString, BasicMaterial)
    PRODENTITY_FIELD(QString, PartNumber)
    PRODENTITY_FIELD(QString, DoorDirection)
    PRODENTITY_FIELD(QString, Category)
    PRODENTITY_FIELD(QString, BasicMaterialCode)
    PRODENTITY_FIELD(QString, BasicMaterialMCode)
    PRODENTITY_FIELD(QString, BasicMaterialColorNumber)
    PRODENTITY_FIELD(QString, BasicMaterialColorCode)
    PRODENTITY_FIELD(QString, EdgeThickCodeNo)
    PRODENTITY_FIELD(QString, EdgeThickName)
    PRODENTITY_FIELD(QString, EdgeThickMaterialCode)
    PRODENTITY_FIELD(QString, EdgeThickWidth)
    PRODENTITY_FIELD(QString, EdgeThickThickness)
    PRODENTITY_FIELD(QString, EdgeThickType)
    PRODENTITY_FIELD(QString, EdgeThinCodeNo)
    PRODENTITY_FIELD(QString, EdgeThinName)
    PRODENTITY_FIELD(QString, EdgeThinMaterialCode)
    PRODENTITY_FIELD(QString, EdgeThinWidth)
    PRODENTITY_FIELD(QString, EdgeThinThickness)
    PRODENTITY_FIELD(QString, EdgeThinType)
    PRODENTITY_FIELD(QString, EdgeGroupType)
    PRODENTITY_FIELD(QString, EdgeGroupTypeName)
    PRODENTITY_FIELD(double, ThickLength)
    PRODENTITY_FIELD(double, ThinLength)
    PRODENTITY_FIELD(double, CustomLength)
    PRODENTITY_FIELD(int, HasHorizontalHole)
    PRODENTITY_FIELD(double, ActualLength)
    PRODENTITY_FIELD(double, ActualWidth)
    PRODENTITY_FIELD(QString, Series)
    PRODENTITY_FIELD(bool, IsOutsourcing)
    PRODENTITY_FIELD(QString, PriceP)
    PRODENTITY_FIELD(QString, FXFA)
    // The face number (attribute "Face"); 0 when absent or not a whole number.
    PRODENTITY_FIELD(int, Face)

    // Filled by callers; neither read nor written.
    PRODENTITY_FIELD(QString, CabinetName)
    PRODENTITY_FIELD(QString, CabinetUid)
    PRODENTITY_FIELD(QString, OrderNo)
    PRODENTITY_FIELD(QString, RoomName)
    PRODENTITY_FIELD(QString, CabinetCraftMark)
    PRODENTITY_FIELD(QString, CabPartNumber)
    PRODENTITY_FIELD(QString, CabinetNo)
    PRODENTITY_FIELD(double, CabinetHeight)
    PRODENTITY_FIELD(double, CabinetLength)
    PRODENTITY_FIELD(double, CabinetWidth)
    PRODENTITY_FIELD(int, PartQty)

    PRODENTITY_FIELD(QSharedPointer<CProduceValues>, ProduceValues)
    PRODENTITY_FIELD(QList<QSharedPointer<CPanel>>, Panels)
    PRODENTITY_FIELD(QList<QSharedPointer<CMachining>>, Machines)
    PRODENTITY_FIELD(QList<QSharedPointer<CEdge>>, Edges)

private:
    static int compareEdge(const QSharedPointer<CEdge> &a, const QSharedPointer<CEdge> &b);
    static int compareMachining(const QSharedPointer<CMachining> &a, const QSharedPointer<CMachining> &b);
    static bool isOutline(const CMachining &machining);
    static const EntityAttributes<CPanel> &attributes();

    QString m_uniqueId;
    QSharedPointer<CPart> m_part;
    bool m_hasFace = false; // a panel read without "Face" is written without it
};

} // namespace PRODENTITY
