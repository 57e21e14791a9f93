#pragma once

#include "SettingManager.h"

#include <QSharedPointer>
#include <QWidget>

class QCheckBox;
class QPushButton;

// The general page of the settings dialog: Excel list import (with the column settings)
// and, for the order-platform back end, the project list; stored on the dialog's Save.
class GlobalCfgDlg : public QWidget
{
    Q_OBJECT
public:
    explicit GlobalCfgDlg(QWidget *parent = nullptr);
    ~GlobalCfgDlg() override;

signals:
    // Save could not write the file (the page said so in a box).
    void sig_saveFailed();

public slots:
    void slot_saveCfg();
    void on_chBox_ImportExcel_stateChanged(int state);
    void on_btn_EditExcel_clicked();

private:
    QSharedPointer<SettingManager> m_localSetting;
    QCheckBox *chBox_ImportExcel = nullptr;
    QPushButton *btn_EditExcel = nullptr;
    QCheckBox *chBox_projFlag = nullptr;
    bool m_projectRows = false;
};
