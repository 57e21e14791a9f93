#pragma once

#include "SettingRecords.h"
#include "velmor_core_export.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

// The station's in-memory settings. The station holds the one instance; this object
// reads no file except UserConfig.ini for the storage list.
class VELMOR_CORE_EXPORT CommonConfig : public QObject
{
    Q_OBJECT
public:
    CommonConfig();
    ~CommonConfig() override;
    CommonConfig(const CommonConfig &) = delete;
    CommonConfig &operator=(const CommonConfig &) = delete;

    // The station's one settings object, built on first use. It lives in this library so that
    // every library loaded into the station reaches the same object.
    static CommonConfig *instance();

    bool isPanelToCRM();
    void setPanelToCRMStatus(bool status);
    bool isMatelToCRM();
    void setMatelToCRMStatus(bool status);
    bool getChangeLoactionState() const;
    void setChangeLoactionState(bool state);

    QString getCurOrderNo() const;
    void setCurOrderNo(QString orderNo);
    QString getCurInstorageOrderNo() const;
    void setCurInstorageOrderNo(QString orderNo);
    QString getLoginUserName() const;
    void setLoginUserName(QString name);

    QString getUserCfgPath() const;
    void setUserCfgPath(QString path);
    QString getLocalCfgPath() const;
    void setLocalCfgPath(QString path);
    QString getSettingCfgPath() const;
    void setSettingCfgPath(QString path);

    PrintSetting getPrintSetting() const;
    void setPrintSetting(PrintSetting setting);
    CRMLoginSetting getCRMLogin() const;
    void setCRMLogin(CRMLoginSetting setting);
    OrderLoginSetting getOrderLogin() const;
    void setOrderLogin(OrderLoginSetting setting);
    NivexaLoginSetting getNivexaLogin() const;
    void setNivexaLogin(NivexaLoginSetting setting);
    SorvelLoginSetting getSorvelLogin() const;
    void setSorvelLogin(SorvelLoginSetting setting);
    AutoUpdateSetting getAutoUpdateSetting() const;
    void setAutoUpdateSetting(AutoUpdateSetting setting);

    int getSystemConfig() const;
    void setSystemConfig(int type);
    QString getUserLanguage() const;
    void setUserLanguage(QString language);
    bool getProjListConfig() const;
    void setProjListConfig(bool flag);

    VoiceTips getVoiceSetting() const;
    void setVoiceSetting(VoiceTips setting);
    FunctionnalConfig getFunctionnalConfig() const;
    void setFunctionnalConfig(FunctionnalConfig setting);
    BoardSortConfig getBoardSortSetting() const;
    void setBoardSortSetting(BoardSortConfig setting);

    bool getNetPackageFlag() const;
    void setNetPackageFlag(bool flag);
    int getXcPrintCnt() const;
    void setXcPrintCnt(int count);

    // Announces the order number that belongs to the main-window tab that became current.
    void upDateCurrentOrderNoByTab(int tab);
    void sendSetVisibleByCheck(bool visible);

    // Storage entries from Config/UserConfig.ini in the base folder.
    QStringList getStoreList();

signals:
    void CurOrderNoChanged(QString &msg);
    void sendSetVisible(bool &visible);

private:
    bool m_panelToCRM = false;
    bool m_matelToCRM = false;
    bool m_changeLocationState = false;
    QString m_curOrderNo;
    QString m_curInstorageOrderNo;
    QString m_loginUserName;
    QString m_userCfgPath;
    QString m_localCfgPath;
    QString m_settingCfgPath;
    QMutex m_mutex;
    PrintSetting m_printSetting;
    CRMLoginSetting m_crmLogin;
    OrderLoginSetting m_orderLogin;
    NivexaLoginSetting m_nivexaLogin;
    SorvelLoginSetting m_sorvelLogin;
    AutoUpdateSetting m_autoUpdate;
    int m_systemType = 0;
    QString m_userLanguage;
    bool m_projList = false;
    VoiceTips m_voice;
    FunctionnalConfig m_functionnal;
    BoardSortConfig m_boardSort;
    bool m_netPackage = true;
    int m_xcPrintCnt = 2;
};
