#include "CipherKeys.h"

#include "BuiltInValues.h"
#include "StringCipher_p.h"

Q_LOGGING_CATEGORY(lcCipher, "velmor.core.cipher")

namespace velmor::crypto {

namespace {

const QString Group = QStringLiteral("Crypto");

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

} // namespace

QByteArray platformKeyText()
{
    return read(QStringLiteral("PlatformKeyText"));
}

QByteArray fillText()
{
    return read(QStringLiteral("FillText"));
}

bool rsaPublicKeyText(std::string &out)
{
    if (!testRsaPublicKey.empty()) {
        out = testRsaPublicKey;
        return true;
    }
    const QByteArray key = read(QStringLiteral("RsaPublicKey"));
    // The shipped file holds a named placeholder until a deployment sets the gateway's key.
    if (key.isEmpty() || key.startsWith("PLACEHOLDER"))
        return false;
    out = key.toStdString();
    return true;
}

} // namespace velmor::crypto

void setRsaPublicKeyForTest(const std::string &publicKey)
{
    velmor::crypto::testRsaPublicKey = publicKey;
}
