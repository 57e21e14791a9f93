#include "CipherKeys.h"

#include "BuiltInValues.h"
#include "StringCipher_p.h"

#include <QMutex>

Q_LOGGING_CATEGORY(lcCipher, "velmor.core.cipher")

namespace velmor::crypto {

namespace {

const QString Group = QStringLiteral("Crypto");

QBasicMutex testKeyLock;
std::string testRsaPublicKey;

QByteArray read(const QString &key)
{
    const Velmor::BuiltInValue v = Velmor::builtInValue(Group, key);
    if (!v.ok) {
        qCCritical(lcCipher).noquote() << v.error;
        return QByteArray();
    }
    return v.value.toUtf8();
}

// The ciphers may run on any thread; the settings layer they read through is not made for
// that. The values are read once, under the guard of a function-local static, and never change.
struct KeyMaterial
{
    QByteArray platformKeyText = read(QStringLiteral("PlatformKeyText"));
    QByteArray fillText = read(QStringLiteral("FillText"));
    QByteArray rsaPublicKey = read(QStringLiteral("RsaPublicKey"));
};

const KeyMaterial &keyMaterial()
{
    static const KeyMaterial material;
    return material;
}

} // namespace

QByteArray platformKeyText()
{
    return keyMaterial().platformKeyText;
}

QByteArray fillText()
{
    return keyMaterial().fillText;
}

bool labelConfigKeyTexts(std::string &key, std::string &iv)
{
    // Read apart from the other key material: a deployment without the label module
    // need not carry these texts.
    static const QByteArray keyText = read(QStringLiteral("LabelConfigKeyText"));
    static const QByteArray ivText = read(QStringLiteral("LabelConfigIVText"));
    if (keyText.size() != 32 || ivText.size() != 16) {
        qCCritical(lcCipher) << "label configuration key texts must be 32 and 16 bytes";
        return false;
    }
    key = keyText.toStdString();
    iv = ivText.toStdString();
    return true;
}

bool rsaPublicKeyText(std::string &out)
{
    {
        QMutexLocker locker(&testKeyLock);
        if (!testRsaPublicKey.empty()) {
            out = testRsaPublicKey;
            return true;
        }
    }
    const QByteArray &key = keyMaterial().rsaPublicKey;
    // The shipped file holds a named placeholder until a deployment sets the gateway's key.
    if (key.isEmpty() || key.startsWith("PLACEHOLDER"))
        return false;
    out = key.toStdString();
    return true;
}

} // namespace velmor::crypto

void setRsaPublicKeyForTest(const std::string &publicKey)
{
    QMutexLocker locker(&velmor::crypto::testKeyLock);
    velmor::crypto::testRsaPublicKey = publicKey;
}
