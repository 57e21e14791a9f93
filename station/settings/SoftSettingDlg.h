#pragma once

#include "SettingManager.h"

#include <QJsonObject>
#include <QSharedPointer>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The software page of the settings dialog: language, back end with its account and an
// apply that restarts the station, the update check, and the settings backup and import.
class SoftSettingDlg : public QWidget
{
    Q_OBJECT
public:
    explicit SoftSettingDlg(QWidget *parent = nullptr);
    ~SoftSettingDlg() override;

    // The settings backup of Config beside the program (see SettingsBackup.h).
    bool backupConfig(const QString &file, QString &error);
    QJsonObject folderToJson(const QString &folder);
    bool importConfig(const QString &file, QString &error);
    bool copyConfigFolder(const QString &source, const QString &target);
    // What the last backup left out (files that are no text, deeper folders).
    QStringList backupLeftOut() const { return m_backupLeftOut; }

signals:
    // Save could not write the file (the page said so in a box).
    void sig_saveFailed();

public slots:
    void on_cbx_system_currentIndexChanged(int index);
    void on_btn_AppChange_2_clicked();
    void on_btn_checkUpdate_clicked();
    void slot_saveCfg();
    void on_btn_backupCfg_clicked();
    void on_btn_importCfg_clicked();

private:
    void setupForm();
    void showLoginFields(int index);
    // The back end to store: the box's, or the stored one the box does not offer.
    int chosenSystem() const;
    QVector<SettingManager::Entry> loginEntries(int system) const;

    QSharedPointer<SettingManager> m_setting;
    QString m_productStamp;
    bool m_updateRunning = false;
    QStringList m_languageCodes;
    QString m_keptLanguage; // a stored language the box does not offer
    int m_keptSystem = -1;  // a stored back end the box does not offer
    QStringList m_backupLeftOut;

    QComboBox *cb_Language = nullptr;
    QComboBox *cbx_system = nullptr;
    QList<QWidget *> m_loginFields; // user name and password first
    QLineEdit *le_dkUserName_2 = nullptr;
    QLineEdit *le_dkPasswd_2 = nullptr;
    QLineEdit *le_dknetAddr_2 = nullptr;
    QLineEdit *le_dkcmd_2 = nullptr;
    QLineEdit *le_dkauthorCode_2 = nullptr;
    QCheckBox *cb_AutoCheck = nullptr;
};
