// The small entry points: start-up and single settings of a machine.
#include "LabelingAPI.h"

#include "DataRuleSettingView.h"
#include "LabelConfigManager.h"
#include "LabelConfigView.h"

void LABELAPI_Init()
{
    // The manager installs its event filter when it is created, once per process.
    LabelConfigManager::instance();
    registerLabelExportTypes();
}

void LABELAPI_GetConfig(QString machine, QString &out)
{
    out = LabelConfigManager::instance()->get(machine)->get_LableFormat();
}

bool LABELAPI_GetIsLabelAvoid(QString machine)
{
    return LabelConfigManager::instance()->get(machine)->IsLabelAvoid;
}

bool LABELAPI_GetIsMergeWasteLabel(QString machine)
{
    return LabelConfigManager::instance()->get(machine)->IsMergeWasteLabel;
}

QWidget *LABELAPI_DataSettingView(QWidget *parent)
{
    return new DataRuleSettingView(parent);
}

QWidget *LABELAPI_LabelSettingView(QWidget *parent)
{
    return new LabelConfigView(parent);
}
