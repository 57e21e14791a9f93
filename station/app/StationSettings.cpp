/*
 * Brings the settings store up to date at start-up and copies its values into CommonConfig. A
 * store whose text has a fault takes a separate path: fixed defaults go to CommonConfig and
 * nothing is written. Otherwise missing values are filled in and handed over group by group, then
 * the update mark is applied, and the update group is read back last. The folder copy behind the
 * update mark calls itself for subfolders and also works on its own.
 */
#include "StationSettings.h"

#include "AppIdentity.h"

#include "common/AtomicFile.h"
#include "BaseFolder.h"
#include "BuiltInValues.h"
#include "CommonConfig.h"
#include "SettingManager.h"
#include "StringCipher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStationSettings, "velmor.station.settings")

namespace {

const QString loginGroup = QStringLiteral("Login");
const QString autoUpdateGroup = QStringLiteral("AutoUpdate");

// Tests whether the variant is valid, not whether its text is filled, so a valid but empty string
// counts as present and is not replaced by a default.
bool isPresent(const SettingManager &settings, const QString &group, const QString &key)
{
    return settings.value(group, key).isValid();
}

// The program file's modification time as fixed-width digits down to the millisecond: a file
// changed at 09:45:12.007 gives a stamp ending in 094512007. Replacing the executable therefore
// changes the stamp even when the version stays the same.
QString executableStamp()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).lastModified().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
}

// A stored password is the hex text of the string cipher; a value that does not decipher
// to readable text is a clear password kept by an earlier version and is used unchanged.
QString readPassword(const SettingManager &settings, const QString &group, const QString &key)
{
    const QString stored = settings.valueToString(group, key);
    if (stored.isEmpty())
        return stored;
    // An empty result is taken as text that did not decipher, so the stored value itself is the
    // password.
    const std::string plain = CFB_AESDecryptStr(stored.toUtf8().constData());
    if (plain.empty())
        return stored;
    const QByteArray bytes = QByteArray::fromStdString(plain);
    const QString text = QString::fromUtf8(bytes);
    // Bytes that are not valid UTF-8 do not survive the round trip: a lone 0xFF decodes to the
    // replacement character, which encodes back as three bytes. The mismatch shows that the
    // deciphered bytes are not text.
    if (text.toUtf8() != bytes)
        return stored;
    // Valid UTF-8 can still be noise, so one control character, a tab included, or a replacement
    // character makes the stored value count as clear text.
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter)
            return stored;
    }
    return text;
}

// Fills in only the addresses that are missing, so one set by the operator stays. A key without a
// usable built-in value is logged and left unset, and the remaining keys are still handled.
void writeDefaultAddresses(SettingManager &settings)
{
    for (const char *key : {"MachineUrl", "OmsUrl", "CustomerServicePlatform", "GatewayUrl"}) {
        const QString name = QLatin1String(key);
        if (isPresent(settings, loginGroup, name))
            continue;
        const Velmor::BuiltInValue address = Velmor::builtInValue(QStringLiteral("Login"), name);
        if (!address.ok) {
            qCCritical(lcStationSettings).noquote() << "no default for Login/" + name + ":" << address.error;
            continue;
        }
        settings.setValue(loginGroup, name, address.value);
    }
}

// Does nothing unless the mark file exists. The mark is removed last, so a run that breaks off
// earlier finds it again at the next start and repeats the steps. A failed copy is only logged:
// the update values are written and the mark is removed all the same.
void applyUpdateMark(SettingManager &settings)
{
    const QString mark = Velmor::basePath(QStringLiteral("updateFlag.Keltra"));
    if (!QFileInfo::exists(mark))
        return;
    if (!copyDirectoryFiles(Velmor::basePath(QStringLiteral("FactorySetting/")), Velmor::basePath(QStringLiteral("Config/"))))
        qCWarning(lcStationSettings) << "factory settings were not all copied into Config";
    settings.setValue(autoUpdateGroup, QStringLiteral("ProductStamp"), executableStamp());
    settings.setValue(autoUpdateGroup, QStringLiteral("ProductVesion"), QLatin1String(station::version));
    settings.setValue(autoUpdateGroup, QStringLiteral("ProductSwitch"), 1);
    if (!QFile::remove(mark))
        qCWarning(lcStationSettings).noquote() << "cannot remove the update mark" << mark;
}

// The values of an unreadable file, as the loader would complete an empty one.
void useDefaults(CommonConfig *config)
{
    // Zero and torvik_zh are also what loadStationSettings fills in for a missing CurrentSystem
    // and TranslatorName, so the two places must change together. The values go to CommonConfig
    // only; the settings store is not touched.
    config->setSystemConfig(0);
    config->setUserLanguage(QStringLiteral("torvik_zh"));
    config->setOrderLogin(OrderLoginSetting());
    config->setCRMLogin(CRMLoginSetting());
    config->setNivexaLogin(NivexaLoginSetting());
    config->setSorvelLogin(SorvelLoginSetting());
    AutoUpdateSetting update;
    update.ProductStamp = executableStamp();
    update.ProductVesion = QLatin1String(station::version);
    update.ProductSwitch = 1;
    update.ProductVersionAutoCheck = true;
    config->setAutoUpdateSetting(update);
}

} // namespace

bool loadStationSettings(QString *unreadable)
{
    // The folder is made before the settings object is first asked for here, so Config is there
    // when defaults are written.
    QDir().mkpath(Velmor::basePath(QStringLiteral("Config")));
    SettingManager &settings = *SettingManager::getSetting();
    CommonConfig *config = CommonConfig::instance();
    const QString fault = settings.textFault();
    if (unreadable)
        *unreadable = fault;
    // Returning here skips every setValue below and the update mark too, which keeps the faulty
    // file as the operator left it.
    if (!fault.isEmpty()) {
        qCCritical(lcStationSettings).noquote() << settings.settingPath() + QStringLiteral(": ") + fault
                                                << "- not read; the defaults hold for this run and the file is left as it is";
        useDefaults(config);
        return true;
    }

    writeDefaultAddresses(settings);

    const QString systemGroup = QStringLiteral("SystemConfig");
    if (!isPresent(settings, systemGroup, QStringLiteral("CurrentSystem"))) {
        qInfo() << "SoftSettingDlg::loadsettingConfig CurrentSystem:" << 0;
        settings.setValue(systemGroup, QStringLiteral("CurrentSystem"), 0);
    }
    const int systemType = settings.valueToInt(systemGroup, QStringLiteral("CurrentSystem"));
    qInfo() << "SoftSettingDlg::loadsettingConfig systemType:" << systemType;
    config->setSystemConfig(systemType);

    const QString translatorGroup = QStringLiteral("Translator");
    const QString translatorKey = QStringLiteral("TranslatorName");
    // The stored name quenta_zh is treated like a missing one and rewritten to torvik_zh; other
    // stored names are kept.
    if (!isPresent(settings, translatorGroup, translatorKey)
        || settings.valueToString(translatorGroup, translatorKey) == QLatin1String("quenta_zh")) {
        settings.setValue(translatorGroup, translatorKey, QStringLiteral("torvik_zh"));
    }
    config->setUserLanguage(settings.valueToString(translatorGroup, translatorKey));

    const QString orderGroup = QStringLiteral("OrderSysLogin");
    OrderLoginSetting order;
    order.OrderUserName = settings.valueToString(orderGroup, QStringLiteral("OrderUserName"));
    order.OrderPassword = readPassword(settings, orderGroup, QStringLiteral("OrderPassword"));
    config->setOrderLogin(order);

    const QString crmGroup = QStringLiteral("CRMSysLogin");
    CRMLoginSetting crm;
    crm.CRMUserName = settings.valueToString(crmGroup, QStringLiteral("CRMUserName"));
    crm.CRMPassword = readPassword(settings, crmGroup, QStringLiteral("CRMPassword"));
    config->setCRMLogin(crm);

    const QString nivexaGroup = QStringLiteral("NivexaSysLogin");
    NivexaLoginSetting nivexa;
    nivexa.NivexaUserName = settings.valueToString(nivexaGroup, QStringLiteral("NivexaUserName"));
    nivexa.NivexaPassword = readPassword(settings, nivexaGroup, QStringLiteral("NivexaPassword"));
    config->setNivexaLogin(nivexa);

    const QString sorvelGroup = QStringLiteral("SorvelSysLogin");
    SorvelLoginSetting sorvel;
    sorvel.SorvelUserName = settings.valueToString(sorvelGroup, QStringLiteral("SorvelUserName"));
    sorvel.SorvelPassword = readPassword(settings, sorvelGroup, QStringLiteral("SorvelPassword"));
    config->setSorvelLogin(sorvel);

    // Must come before the update group is read below, so that the values it writes reach
    // CommonConfig in this same start.
    applyUpdateMark(settings);

    settings.setValue(autoUpdateGroup, QStringLiteral("ProductStamp"), executableStamp(), false);
    settings.setValue(autoUpdateGroup, QStringLiteral("ProductVesion"), QLatin1String(station::version), false);
    settings.setValue(autoUpdateGroup, QStringLiteral("ProductSwitch"), 1, false);
    settings.setValue(autoUpdateGroup, QStringLiteral("ProductVersionAutoCheck"), true, false);

    // Read back from the store instead of reusing the values passed above, so CommonConfig holds
    // what the store holds.
    AutoUpdateSetting update;
    update.ProductStamp = settings.valueToString(autoUpdateGroup, QStringLiteral("ProductStamp"));
    update.ProductVesion = settings.valueToString(autoUpdateGroup, QStringLiteral("ProductVesion"));
    update.ProductSwitch = settings.valueToInt(autoUpdateGroup, QStringLiteral("ProductSwitch"));
    update.ProductVersionAutoCheck = settings.valueToBool(autoUpdateGroup, QStringLiteral("ProductVersionAutoCheck"));
    config->setAutoUpdateSetting(update);
    return true;
}

// Works depth first and stops at the first failure, leaving what was already copied in place.
// Because existing targets are skipped, a repeated call goes on with the files still absent.
bool copyDirectoryFiles(const QString &fromDir, const QString &toDir)
{
    qInfo().noquote() << "copyDirectoryFiles fromDir:" << fromDir << "toDir:" << toDir;
    const QDir source(fromDir);
    QDir target(toDir);
    // The target folder is made before the source is listed, so empty subfolders are recreated
    // too. A source that does not exist lists no entries and gives true.
    if (!target.exists() && !target.mkpath(target.absolutePath()))
        return false;
    const QFileInfoList entries = source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString targetPath = target.filePath(entry.fileName());
        if (entry.isDir()) {
            // A linked folder could lead back to itself; factory settings hold none.
            if (entry.isSymLink())
                continue;
            if (!copyDirectoryFiles(entry.filePath(), targetPath))
                return false;
            continue;
        }
        // exists() follows links and is false for a link whose target is gone; the second test
        // keeps such a link from being replaced.
        if (QFileInfo::exists(targetPath) || QFileInfo(targetPath).isSymLink())
            continue;
        QString error;
        if (!velmor::copyFileAtomically(entry.filePath(), targetPath, &error)) {
            qWarning().noquote() << "copyDirectoryFiles cannot copy" << entry.filePath() << ":" << error;
            return false;
        }
    }
    return true;
}
