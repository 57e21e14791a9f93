#pragma once
// The line products of an order. CLineEntity is not the machining line CLine,
// although both read elements named "Line".

#include "BaseModel.h"
#include "EntityAttributes.h"
#include "velmor_entity_export.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

namespace PRODENTITY {

// One line product; sizes and flags stay texts, exactly as in the element.
class VELMOR_ENTITY_EXPORT CLineEntity
{
public:
    CLineEntity() = default;
    CLineEntity(BaseModel element, bool children);
    BaseModel Serialize() const;

    PRODENTITY_FIELD(QString, name)
    PRODENTITY_FIELD(QString, ID)
    PRODENTITY_FIELD(QString, partID)
    PRODENTITY_FIELD(QString, CabinetNo)
    PRODENTITY_FIELD(QString, CabinetPanelNo)
    PRODENTITY_FIELD(QString, PositionNumber)
    PRODENTITY_FIELD(QString, materialId)
    PRODENTITY_FIELD(QString, type)
    PRODENTITY_FIELD(QString, classType)
    PRODENTITY_FIELD(QString, isQuote)
    PRODENTITY_FIELD(QString, width)
    PRODENTITY_FIELD(QString, depth)
    PRODENTITY_FIELD(QString, height)
    PRODENTITY_FIELD(QString, partNumber)
    PRODENTITY_FIELD(QString, materialName)
    PRODENTITY_FIELD(QString, materialCategoryName)
    PRODENTITY_FIELD(QString, standardLength)
    PRODENTITY_FIELD(QString, specialValue)
    PRODENTITY_FIELD(QString, FXFA)

private:
    static const EntityAttributes<CLineEntity> &attributes();
    AttributeCopy m_attributeCopy;
};

class VELMOR_ENTITY_EXPORT CBaseLine
{
public:
    CBaseLine() = default;
    // Reads its line products whatever the flag says.
    CBaseLine(BaseModel element, bool children);
    BaseModel Serialize() const;

    void AddLines(const QSharedPointer<CLineEntity> &line) { m_Lines.append(line); }
    void AddLines(const QList<QSharedPointer<CLineEntity>> &lines) { m_Lines.append(lines); }

    PRODENTITY_FIELD(QString, OrderNo)
    PRODENTITY_FIELD(QList<QSharedPointer<CLineEntity>>, Lines)
};

} // namespace PRODENTITY
