#pragma once
// Packing diversion rules: a script that answers true or false for a part of the
// order, with a pack type, a rule number and three codes. The script is data here.

#include "BaseModel.h"
#include "EntityAttributes.h"
#include "velmor_entity_export.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

namespace PRODENTITY {

class VELMOR_ENTITY_EXPORT DiversionModel
{
public:
    // Enabled, with the script template that tells the rule's author what it is given.
    DiversionModel();
    // Reads without changing the element; any element name is accepted.
    explicit DiversionModel(BaseModel *element);
    QSharedPointer<BaseModel> Serialize() const;

    PRODENTITY_FIELD(bool, IsEnabled)
    PRODENTITY_FIELD(QString, packType)
    PRODENTITY_FIELD(QString, packScript)
    PRODENTITY_FIELD(int, packRule)
    PRODENTITY_FIELD(QString, createCode)
    PRODENTITY_FIELD(QString, packedCode)
    PRODENTITY_FIELD(QString, finishCode)

private:
    static const EntityAttributes<DiversionModel> &attributes();
};

// The rules of one configuration: a "Root" element with "Diversion" children.
class VELMOR_ENTITY_EXPORT DiversionConfigModel
{
public:
    DiversionConfigModel() = default;
    explicit DiversionConfigModel(BaseModel *element);
    QSharedPointer<BaseModel> Serialize() const;

    PRODENTITY_FIELD(QList<QSharedPointer<DiversionModel>>, DiversionList)
};

} // namespace PRODENTITY
