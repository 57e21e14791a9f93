/*
 * Builds the page for Excel import and the project list, fills it from CommonConfig, and stores it
 * when slot_saveCfg runs. The settings file is written first and CommonConfig is updated only
 * after that succeeds, so a failed save leaves the running values as they were. m_projectRows, set
 * once in the constructor, decides both whether the project list is shown and whether it is saved.
 */
#include "GlobalCfgDlg.h"

#include "SettingsForm_p.h"
#include "SettingsKeys.h"
#include "SettingsWrite.h"

#include "ExcelModelEdit.h"

#include "BaseFolder.h"
#include "CommonConfig.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

using settingsform::controlRow;

GlobalCfgDlg::GlobalCfgDlg(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GlobalCfgDlg"));
    setWindowTitle(QStringLiteral("GlobalCfgDlg"));
    resize(551, 414);
    auto *outer = new QGridLayout(this);
    outer->setSpacing(6);
    outer->setContentsMargins(11, 3, 11, 11);
    auto *widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    outer->addWidget(widget, 0, 0);
    auto *grid = new QGridLayout(widget);
    grid->setSpacing(6);
    grid->setVerticalSpacing(15);
    grid->setContentsMargins(9, 0, 9, 0);

    auto *excelLabel = new QLabel(tr("数据导入"), widget);
    excelLabel->setObjectName(QStringLiteral("lbl_excelImport"));
    grid->addWidget(excelLabel, 0, 0);
    auto *excel = controlRow();
    chBox_ImportExcel = new QCheckBox(tr("启用表格数据导入"), widget);
    chBox_ImportExcel->setObjectName(QStringLiteral("chBox_ImportExcel"));
    btn_EditExcel = new QPushButton(tr("表格设置"), widget);
    btn_EditExcel->setObjectName(QStringLiteral("btn_EditExcel"));
    excel->addWidget(chBox_ImportExcel);
    excel->addWidget(btn_EditExcel);
    excel->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(excel, 1, 0);

    auto *projLabel = new QLabel(tr("工程单设置"), widget);
    projLabel->setObjectName(QStringLiteral("lbl_projSetting"));
    grid->addWidget(projLabel, 2, 0);
    auto *proj = controlRow();
    chBox_projFlag = new QCheckBox(tr("启用工程单"), widget);
    chBox_projFlag->setObjectName(QStringLiteral("chBox_projFlag"));
    proj->addWidget(chBox_projFlag);
    proj->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(proj, 3, 0);
    grid->addItem(new QSpacerItem(20, 250, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 0);

    // 1.
    m_localSetting = SettingManager::getSetting(Velmor::basePath(QStringLiteral("Config/LocalConfig.ini")));
    // 2.
    const bool excelOn = CommonConfig::instance()->getFunctionnalConfig().IsExcelEdit;
    // The slots are not connected yet, so this change does not reach
    // on_chBox_ImportExcel_stateChanged and the button has to be set by hand on the next line.
    chBox_ImportExcel->setChecked(excelOn);
    btn_EditExcel->setEnabled(excelOn);
    // 3.
    m_projectRows = CommonConfig::instance()->getSystemConfig() == 1;
    // The row is hidden rather than left out, so chBox_projFlag exists on every back end.
    projLabel->setVisible(m_projectRows);
    chBox_projFlag->setVisible(m_projectRows);
    if (m_projectRows)
        chBox_projFlag->setChecked(CommonConfig::instance()->getProjListConfig());

    // Qt matches on_<object name>_<signal> against the children, so the object names set above are
    // part of the wiring: renaming chBox_ImportExcel or btn_EditExcel without its slot leaves the
    // control without effect. It must come after the children are created.
    QMetaObject::connectSlotsByName(this);
}

GlobalCfgDlg::~GlobalCfgDlg() = default;

void GlobalCfgDlg::on_chBox_ImportExcel_stateChanged(int state)
{
    btn_EditExcel->setEnabled(state == Qt::Checked);
}

void GlobalCfgDlg::on_btn_EditExcel_clicked()
{
    ExcelModelEdit dialog(this);
    dialog.exec();
}

void GlobalCfgDlg::slot_saveCfg()
{
    // Read once, so that the file and CommonConfig get the same value.
    const bool excel = chBox_ImportExcel->isChecked();
    QVector<SettingManager::Entry> entries{{localcfg::group::FunctionnalConfig, localcfg::key::IsExcelEdit, excel}};
    // The project list belongs to the order platform; other back ends keep what is stored.
    if (m_projectRows)
        entries.append({localcfg::group::ProjListConfig, localcfg::key::ProjListFlag, chBox_projFlag->isChecked()});
    // The signal is emitted before returning, so GlobalSettingDlg has noted the failure by the
    // time its own emit of sig_saveCfg comes back.
    if (!writeSettingsChecked(this, m_localSetting, entries)) {
        emit sig_saveFailed();
        return;
    }
    // The record is fetched, changed in one field and set back whole; building a new one here
    // would lose the other settings it carries.
    FunctionnalConfig functions = CommonConfig::instance()->getFunctionnalConfig();
    functions.IsExcelEdit = excel;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    if (m_projectRows)
        CommonConfig::instance()->setProjListConfig(chBox_projFlag->isChecked());
}
