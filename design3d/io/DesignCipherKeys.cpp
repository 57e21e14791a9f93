// Key material of the string cipher this library builds in from the core's code: the
// fill text and the design family's key and initialisation texts of the defaults file.

#include "DesignCipherKeys_p.h"

#include "CipherKeys.h"
#include "StringCipher.h"

#include "common/DefaultsFile.h"

#include <QCoreApplication>

#include <mutex>

Q_LOGGING_CATEGORY(lcCipher, "velmor.design3d.cipher")

namespace velmor::crypto {

QByteArray fillText()
{
    static const QByteArray text = [] {
        const DefaultsValue v = defaultsValue(QStringLiteral("Crypto"), QStringLiteral("FillText"));
        if (!v.ok)
            qCCritical(lcCipher).noquote() << v.error;
        return v.value.toUtf8();
    }();
    return text;
}

// The design library enciphers no RSA text.
bool rsaPublicKeyText(std::string &)
{
    return false;
}

} // namespace velmor::crypto

namespace velmor::design3d {

bool ensureDesignCipherKeys()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        const DefaultsValue key = defaultsValue(QStringLiteral("Crypto"), QStringLiteral("DesignKeyText"));
        const DefaultsValue iv = defaultsValue(QStringLiteral("Crypto"), QStringLiteral("DesignIVText"));
        if (!key.ok || !iv.ok) {
            qCCritical(lcCipher).noquote() << (key.ok ? iv.error : key.error)
                                           << "- design files cannot be read";
            return;
        }
        set_aesKey(key.value.toUtf8().constData());
        set_aesIV(iv.value.toUtf8().constData());
        ready = true;
    });
    return ready;
}

} // namespace velmor::design3d

namespace {

// The keys are in place once the application object exists, so a host's later
// set_aesKey or set_aesIV stands.
void installDesignCipherKeys()
{
    velmor::design3d::ensureDesignCipherKeys();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installDesignCipherKeys)
