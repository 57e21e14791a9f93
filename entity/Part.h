/*
 * Holds parts and production values in memory between reading an element and writing it again. A
 * CPart keeps its sizes by value and its sub-parts through shared pointers, so copying a part
 * copies the sizes but shares the sub-parts. Neither reading constructor reports failure: an
 * element of the wrong name yields a default object.
 */
#pragma once
// The part tree of a cabinet or panel, and a panel's production values.

#include "BaseModel.h"
#include "EntityAttributes.h"
#include "velmor_entity_export.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>

namespace PRODENTITY {

// The attributes of a part's "Values" child.
struct PartValue
{
    // The zeros matter when reading: m_Value is reset to them before a Values element is applied.
    double W = 0;
    double D = 0;
    double H = 0;
    double PX = 0;
    double PY = 0;
    double PZ = 0;
    double RX = 0;
    double RY = 0;
    double RZ = 0;
    double BLM = 0;
    double BRM = 0;
    double BUM = 0;
    double BDM = 0;
    double BFM = 0;
    double BBM = 0;
    QString FXFA;
    QString subType;
};

// A point record that callers keep with a part; the entity library only stores it.
struct PointDef
{
    qint32 Id = 0;
    double X = 0;
    double Y = 0;
    double Z = 0;
    QString Text1;
    QString Text2;
    double Value = 0;
};

class VELMOR_ENTITY_EXPORT CPart
{
public:
    CPart() = default;
    CPart(BaseModel element, bool children);

    BaseModel Serialize() const;

    // Null is accepted here and skipped on writing. A part must not end up below itself: Serialize
    // would recurse without end and the shared pointers would keep each other alive.
    void AddParts(const QSharedPointer<CPart> &part) { m_Parts.append(part); }
    void AddParts(const QList<QSharedPointer<CPart>> &parts) { m_Parts.append(parts); }
    void ClearParts() { m_Parts.clear(); }

    // Kept in memory only; never written.
    QList<PointDef> FaceBoard() const { return m_faceBoard; }
    void SetFaceBoard(const QList<PointDef> &points) { m_faceBoard = points; }

    PRODENTITY_FIELD(QString, Name)
    PRODENTITY_FIELD(QString, SubType)
    PRODENTITY_FIELD(QString, PartNumber)
    PRODENTITY_FIELD(QString, Type)
    PRODENTITY_FIELD(bool, IsSplit)
    PRODENTITY_FIELD(QString, Id)
    PRODENTITY_FIELD(QString, MaterialId)
    PRODENTITY_FIELD(QString, ImagePath)
    PRODENTITY_FIELD(QString, BasicMaterial)
    PRODENTITY_FIELD(QString, Material)
    PRODENTITY_FIELD(PartValue, Value)
    PRODENTITY_FIELD(QList<QSharedPointer<CPart>>, Parts)

private:
    static const EntityAttributes<CPart> &attributes();
    // Has no entry in attributes(), so a part rebuilt from its serialized element starts with an
    // empty list.
    QList<PointDef> m_faceBoard;
};

class VELMOR_ENTITY_EXPORT CProduceValues
{
public:
    CProduceValues() = default;
    explicit CProduceValues(BaseModel element);

    BaseModel Serialize() const;

    PRODENTITY_FIELD(QString, ProduceAtt)
    PRODENTITY_FIELD(QString, ProduceArea)
    PRODENTITY_FIELD(QString, FXFA)

private:
    static const EntityAttributes<CProduceValues> &attributes();
    AttributeCopy m_attributeCopy;
};

} // namespace PRODENTITY
