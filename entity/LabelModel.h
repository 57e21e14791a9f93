#pragma once
// One machine's label settings and its data rules, as the label module keeps them in
// the machine's "LabelConfig.xml".

#include "BaseModel.h"
#include "EntityAttributes.h"
#include "velmor_entity_export.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

namespace PRODENTITY {

class VELMOR_ENTITY_EXPORT DataRuleModel
{
public:
    DataRuleModel() = default;

    PRODENTITY_FIELD(QString, Name)
    PRODENTITY_FIELD(QString, Key)
    // The body of a Lua function of (first, second) that returns the rule's value.
    PRODENTITY_FIELD(QString, Script)
    PRODENTITY_FIELD(QString, Remark)
};

class VELMOR_ENTITY_EXPORT LabelModel
{
public:
    // The settings an untouched settings page shows.
    LabelModel();
    // From the element tree of a stored file; absent attributes keep their defaults.
    explicit LabelModel(BaseModel *element);

    QSharedPointer<BaseModel> Serialize() const;

    QList<QSharedPointer<DataRuleModel>> get_DataRules() const { return m_DataRules; }
    void set_DataRules(const QList<QSharedPointer<DataRuleModel>> &rules) { m_DataRules = rules; }

    // One chunk whose main(first, second) returns each rule's Key mapped to its value as text.
    QString getDataSrcLuaScript() const;
    // PanelLabelFixFromEdgeScript inside main(input), which returns the table `result`.
    QString getLabelFixEdgeScript() const;

    PRODENTITY_FIELD(QString, LableFormat)
    PRODENTITY_FIELD(QString, LabelPrinterName)
    PRODENTITY_FIELD(QString, LabelNameFormat)
    PRODENTITY_FIELD(QString, BoardPDFFolderSetting)
    PRODENTITY_FIELD(QString, LabelDatumLW)
    PRODENTITY_FIELD(QString, LabelDatumWL)
    PRODENTITY_FIELD(QString, PanelLabelFixFromEdgeScript)

public:
    int LabelDepthFormat = 24; // QImage::Format_Grayscale8
    bool IsBoardPDF = false;
    bool IsAllLabelPDF = false;
    bool IsMergeWasteLabel = false;
    int LabelResolution = 10;
    bool IsLabelAvoid = false;
    bool IsLabelToEdge = false;
    double OddLabelToEdgeLength = 0;
    double OddLabelToEdgeWidth = 0;
    double LabelDatumLWDistance1 = 100;
    double LabelDatumLWDistance2 = 100;
    double LabelDatumWLDistance1 = 100;
    double LabelDatumWLDistance2 = 100;

private:
    QList<QSharedPointer<DataRuleModel>> m_DataRules;
};

} // namespace PRODENTITY
