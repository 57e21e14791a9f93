/*
 * Turns the remembered account and password into enciphered hex text and back, and fills gaps in
 * the settings file with defaults. Both cipher directions fetch the key and vector afresh through
 * one helper, so a missing built-in value ends either of them with an empty result and a logged
 * reason. The defaults are tested and written key by key, so calling again leaves values that are
 * already there alone.
 */
#include "RememberedLogin_p.h"

#include "LoginLog_p.h"

#include "BuiltInValues.h"
#include "SettingManager.h"
#include "StringCipher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

Q_LOGGING_CATEGORY(lcLogin, "velmor.login")

namespace velmor::login {

namespace {

// On failure the two outputs stay untouched. When both values are missing, only the key's error is
// logged, because the vector's is picked only if the key was found.
bool designKeys(std::string &key, std::string &iv)
{
    const Velmor::BuiltInValue keyText = Velmor::builtInValue(QStringLiteral("Crypto"), QStringLiteral("DesignKeyText"));
    const Velmor::BuiltInValue ivText = Velmor::builtInValue(QStringLiteral("Crypto"), QStringLiteral("DesignIVText"));
    if (!keyText.ok || !ivText.ok) {
        qCCritical(lcLogin).noquote() << (keyText.ok ? ivText.error : keyText.error)
                                      << "- the login remembers nothing";
        return false;
    }
    key = keyText.value.toStdString();
    iv = ivText.value.toStdString();
    return true;
}

// The test is for an invalid variant, and a variant holding an empty string is valid.
void writeIfMissing(SettingManager &settings, const QString &group, const QString &key, const QVariant &value)
{
    if (!settings.value(group, key).isValid())
        settings.setValue(group, key, value, false);
}

} // namespace

QString encipherRemembered(const QString &plain, bool *ok)
{
    std::string key;
    std::string iv;
    *ok = designKeys(key, iv);
    if (!*ok)
        return QString();
    const std::string hex = CFB_AESEncryptStr(key, iv, plain.toUtf8().constData());
    // An empty result for a non-empty text means the cipher itself is not configured.
    *ok = !hex.empty() || plain.isEmpty();
    return QString::fromStdString(hex);
}

QString decipherRemembered(const QString &hex)
{
    std::string key;
    std::string iv;
    if (!designKeys(key, iv))
        return QString();
    // Hex digits are ASCII, so Latin-1 loses nothing on the way in.
    const std::string plain = CFB_AESDecryptStr(key, iv, hex.toLatin1().constData());
    return QString::fromUtf8(plain.data(), int(plain.size()));
}

void writeMissingDefaults()
{
    const QSharedPointer<SettingManager> settings = SettingManager::getSetting();
    const QString login = QStringLiteral("Login");
    for (const QString &key : {QStringLiteral("AccessTokenUrl"), QStringLiteral("AccessConfigUrl"),
                               QStringLiteral("GatewayUrl")}) {
        if (settings->value(login, key).isValid())
            continue;
        // A missing address is logged and left unwritten, and the loop goes on with the remaining
        // keys.
        const Velmor::BuiltInValue address = Velmor::builtInValue(login, key);
        if (address.ok)
            settings->setValue(login, key, address.value, false);
        else
            qCCritical(lcLogin).noquote() << address.error;
    }

    const QString update = QStringLiteral("AutoUpdate");
    // The stamp is the executable's modification time as 17 digits, down to the millisecond.
    const QDateTime built = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    writeIfMissing(*settings, update, QStringLiteral("ProductStamp"), built.toString(QStringLiteral("yyyyMMddhhmmsszzz")));
    writeIfMissing(*settings, update, QStringLiteral("ProductVesion"), QCoreApplication::applicationVersion());
    writeIfMissing(*settings, update, QStringLiteral("ProductSwitch"), 1);
    writeIfMissing(*settings, QStringLiteral("SystemConfig"), QStringLiteral("CurrentSystem"), 0);
}

} // namespace velmor::login
