/*
 * Reads and writes packing rules, one "Diversion" element per rule, gathered under a "Root"
 * element. A rule read from an element starts enabled and takes over just the attributes present,
 * while the configuration class collects its rules in document order and writes them back in list
 * order.
 */
#include "Diversion.h"

namespace PRODENTITY {

const EntityAttributes<DiversionModel> &DiversionModel::attributes()
{
    static const EntityAttributes<DiversionModel> table{
        {QStringLiteral("IsEnabled"), &DiversionModel::m_IsEnabled},
        {QStringLiteral("packType"), &DiversionModel::m_packType},
        {QStringLiteral("packScript"), &DiversionModel::m_packScript},
        {QStringLiteral("packRule"), &DiversionModel::m_packRule},
        {QStringLiteral("createCode"), &DiversionModel::m_createCode},
        {QStringLiteral("packedCode"), &DiversionModel::m_packedCode},
        {QStringLiteral("finishCode"), &DiversionModel::m_finishCode},
    };
    return table;
}

DiversionModel::DiversionModel()
{
    m_IsEnabled = true;
    m_packScript = QStringLiteral(
        "--[[传入参数是：xml的部件类型（如panel/door/Metal)和cab节点，返回值是result，请设置result=true/false--]]");
}

// Unlike the default constructor, this one sets no script template: an element holding only
// packRule="3" gives an enabled rule with number 3 and an empty script. A null element gives an
// enabled rule with the other fields empty or 0.
DiversionModel::DiversionModel(BaseModel *element)
{
    m_IsEnabled = true;
    if (!element)
        return;
    // Only the attributes present are read, so an absent one keeps the value above and
    // the caller's element gains nothing.
    BaseModel copy = *element;
    EntityReader reader(copy);
    // A one-row table per present key keeps readAttributes from resetting the absent fields to
    // empty, 0 or false.
    for (const EntityAttribute<DiversionModel> &row : attributes()) {
        if (copy.Contains(row.key))
            readAttributes(reader, *this, EntityAttributes<DiversionModel>{row});
    }
}

QSharedPointer<BaseModel> DiversionModel::Serialize() const
{
    EntityWriter writer(QStringLiteral("Diversion"));
    writeAttributes(writer, *this, attributes());
    return QSharedPointer<BaseModel>::create(writer.result());
}

DiversionConfigModel::DiversionConfigModel(BaseModel *element)
{
    if (!element)
        return;
    forEachChild(*element, QStringLiteral("Diversion"), [&](const BaseModel &child) {
        // The rule's constructor takes a non-const pointer, so it is given a local copy.
        BaseModel copy = child;
        m_DiversionList.append(QSharedPointer<DiversionModel>::create(&copy));
    });
}

QSharedPointer<BaseModel> DiversionConfigModel::Serialize() const
{
    auto root = QSharedPointer<BaseModel>::create(QStringLiteral("Root"));
    // Null entries are skipped; an empty list gives a bare "Root".
    for (const QSharedPointer<DiversionModel> &rule : m_DiversionList) {
        if (rule)
            root->AddChild(*rule->Serialize());
    }
    return root;
}

} // namespace PRODENTITY
