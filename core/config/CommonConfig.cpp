/*
 * Holds the program's current settings in one process-wide object, in memory only: the setters
 * store a value and write no file. Getters hand out copies, so changing a returned struct has no
 * effect until it is passed back through its setter. Both order number setters and the tab switch
 * report through the one signal CurOrderNoChanged. The storage list stands apart: it is read from
 * Config/UserConfig.ini on each call and not kept in the object.
 */
#include "CommonConfig.h"

#include "BaseFolder.h"
#include "SettingManager.h"

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSettings>

Q_LOGGING_CATEGORY(lcCommonConfig, "velmor.core.config")

CommonConfig::CommonConfig() = default;
CommonConfig::~CommonConfig() = default;

CommonConfig *CommonConfig::instance()
{
    // Built on the first call, which C++11 makes safe when several threads arrive together. The
    // object belongs to the function, so callers must not delete the pointer.
    static CommonConfig config;
    return &config;
}

bool CommonConfig::isPanelToCRM()
{
    // m_mutex guards the two CRM flags; the value is copied out before the lock is released on
    // return.
    QMutexLocker lock(&m_mutex);
    return m_panelToCRM;
}

void CommonConfig::setPanelToCRMStatus(bool status)
{
    QMutexLocker lock(&m_mutex);
    m_panelToCRM = status;
}

bool CommonConfig::isMatelToCRM()
{
    QMutexLocker lock(&m_mutex);
    return m_matelToCRM;
}

void CommonConfig::setMatelToCRMStatus(bool status)
{
    QMutexLocker lock(&m_mutex);
    m_matelToCRM = status;
}

bool CommonConfig::getChangeLoactionState() const { return m_changeLocationState; }
void CommonConfig::setChangeLoactionState(bool state) { m_changeLocationState = state; }

QString CommonConfig::getCurOrderNo() const { return m_curOrderNo; }

void CommonConfig::setCurOrderNo(QString orderNo)
{
    m_curOrderNo = orderNo;
    // Emitted after the member is stored, so a directly connected slot that calls getCurOrderNo()
    // already sees the new number. Setting the same number again emits too.
    emit CurOrderNoChanged(orderNo);
}

QString CommonConfig::getCurInstorageOrderNo() const { return m_curInstorageOrderNo; }

void CommonConfig::setCurInstorageOrderNo(QString orderNo)
{
    m_curInstorageOrderNo = orderNo;
    // Shares the signal with setCurOrderNo, so a listener receives the text but not which of the
    // two numbers changed.
    emit CurOrderNoChanged(orderNo);
}

QString CommonConfig::getLoginUserName() const { return m_loginUserName; }
void CommonConfig::setLoginUserName(QString name) { m_loginUserName = name; }
QString CommonConfig::getUserCfgPath() const { return m_userCfgPath; }
void CommonConfig::setUserCfgPath(QString path) { m_userCfgPath = path; }
QString CommonConfig::getLocalCfgPath() const { return m_localCfgPath; }
void CommonConfig::setLocalCfgPath(QString path) { m_localCfgPath = path; }
QString CommonConfig::getSettingCfgPath() const { return m_settingCfgPath; }
void CommonConfig::setSettingCfgPath(QString path) { m_settingCfgPath = path; }

PrintSetting CommonConfig::getPrintSetting() const { return m_printSetting; }
void CommonConfig::setPrintSetting(PrintSetting setting) { m_printSetting = setting; }
CRMLoginSetting CommonConfig::getCRMLogin() const { return m_crmLogin; }
void CommonConfig::setCRMLogin(CRMLoginSetting setting) { m_crmLogin = setting; }
OrderLoginSetting CommonConfig::getOrderLogin() const { return m_orderLogin; }
void CommonConfig::setOrderLogin(OrderLoginSetting setting) { m_orderLogin = setting; }
NivexaLoginSetting CommonConfig::getNivexaLogin() const { return m_nivexaLogin; }
void CommonConfig::setNivexaLogin(NivexaLoginSetting setting) { m_nivexaLogin = setting; }
SorvelLoginSetting CommonConfig::getSorvelLogin() const { return m_sorvelLogin; }
void CommonConfig::setSorvelLogin(SorvelLoginSetting setting) { m_sorvelLogin = setting; }
AutoUpdateSetting CommonConfig::getAutoUpdateSetting() const { return m_autoUpdate; }
void CommonConfig::setAutoUpdateSetting(AutoUpdateSetting setting) { m_autoUpdate = setting; }

int CommonConfig::getSystemConfig() const { return m_systemType; }

void CommonConfig::setSystemConfig(int type)
{
    qCDebug(lcCommonConfig) << "CommonConfig::setSystemConfig:" << type;
    m_systemType = type;
}

QString CommonConfig::getUserLanguage() const { return m_userLanguage; }
void CommonConfig::setUserLanguage(QString language) { m_userLanguage = language; }
bool CommonConfig::getProjListConfig() const { return m_projList; }
void CommonConfig::setProjListConfig(bool flag) { m_projList = flag; }
VoiceTips CommonConfig::getVoiceSetting() const { return m_voice; }
void CommonConfig::setVoiceSetting(VoiceTips setting) { m_voice = setting; }
FunctionnalConfig CommonConfig::getFunctionnalConfig() const { return m_functionnal; }
void CommonConfig::setFunctionnalConfig(FunctionnalConfig setting) { m_functionnal = setting; }
BoardSortConfig CommonConfig::getBoardSortSetting() const { return m_boardSort; }
void CommonConfig::setBoardSortSetting(BoardSortConfig setting) { m_boardSort = setting; }
bool CommonConfig::getNetPackageFlag() const { return m_netPackage; }
void CommonConfig::setNetPackageFlag(bool flag) { m_netPackage = flag; }
int CommonConfig::getXcPrintCnt() const { return m_xcPrintCnt; }
void CommonConfig::setXcPrintCnt(int count) { m_xcPrintCnt = count; }

// Sends the text that belongs to a tab without changing either stored number: tabs 2 and 3 give
// the current order, tab 4 the in-storage order, and any other, such as 0, the translated station
// title. Listeners must therefore not take the signal's text for an order number in every case. A
// number not yet set goes out as an empty string.
void CommonConfig::upDateCurrentOrderNoByTab(int tab)
{
    QString text;
    if (tab == 2 || tab == 3)
        text = m_curOrderNo;
    else if (tab == 4)
        text = m_curInstorageOrderNo;
    else
        text = tr("Velmor Scanning Station");
    emit CurOrderNoChanged(text);
}

void CommonConfig::sendSetVisibleByCheck(bool visible)
{
    emit sendSetVisible(visible);
}

QStringList CommonConfig::getStoreList()
{
    // Through the settings layer: its codec, and no U+FFFD from damaged text (no list then).
    const QSharedPointer<SettingManager> file = SettingManager::getSetting(Velmor::basePath(QStringLiteral("Config/UserConfig.ini")));
    file->setListValues(true);
    const std::unique_ptr<QSettings> reader = file->reader();
    // The caller gets the same empty list as from a file without matching groups; only the log
    // tells the two apart.
    if (!reader) {
        qCWarning(lcCommonConfig).noquote() << file->settingPath() + QStringLiteral(": ") + file->textFault()
                                      << "- no storage list";
        return QStringList();
    }
    QSettings &settings = *reader;

    // Compiled once and kept for later calls. The match is anchored at the start and needs one
    // capital letter, 区, two digits and a hyphen.
    static const QRegularExpression areaPrefix(QStringLiteral("^([A-Z])区([0-9]{2})-"));
    QStringList list;
    // Taken before the first beginGroup(), because childGroups() lists relative to the group that
    // is open.
    const QStringList groups = settings.childGroups();
    for (const QString &group : groups) {
        settings.beginGroup(group);
        // Tests for a part of the name, so numbered groups such as StorageArea1 count as well.
        if (group.contains(QLatin1String("StorageArea"))) {
            const QString name = settings.value(QStringLiteral("storageName")).toString();
            const QRegularExpressionMatch m = areaPrefix.match(name);
            // "A区01-B" matches "A区01-", five characters; the captures "A" and "01" and the rest
            // "B" give "A-01-B". A name without that prefix is left out of the list.
            if (m.hasMatch())
                list.append(m.captured(1) + QLatin1Char('-') + m.captured(2) + QLatin1Char('-')
                            + name.mid(m.capturedLength(0)));
        } else if (group.contains(QLatin1String("StoreInfo"))) {
            const QString freight = settings.value(QStringLiteral("freight")).toString();
            const QString storage = settings.value(QStringLiteral("storage")).toString();
            const QString wareHouse = settings.value(QStringLiteral("wareHouse")).toString();
            // Missing keys read as empty strings while the hyphens stay, so a group with none of
            // the three still adds "--".
            const QString entry = wareHouse + QLatin1Char('-') + storage + QLatin1Char('-') + freight;
            // The default store goes to the front, ahead of storage areas already listed. With
            // several defaults, the one read last ends up first.
            if (settings.value(QStringLiteral("isDefault")).toBool())
                list.prepend(entry);
            else
                list.append(entry);
        }
        // Must run for every group, matched or not: otherwise the next beginGroup() would nest
        // inside this one and its keys would not be found.
        settings.endGroup();
    }
    return list;
}
