#pragma once
// Key material of the ciphers, read from the built-in values; never written in code.

#include <QByteArray>
#include <QLoggingCategory>

#include <string>

Q_DECLARE_LOGGING_CATEGORY(lcCipher)

namespace velmor::crypto {

// The platform key text shared with the platform service; empty (and logged) when missing.
QByteArray platformKeyText();

// The 16-digit fill text that completes short CFB key and initialisation texts.
QByteArray fillText();

// Key (32 bytes) and initialisation (16 bytes) texts of the label configuration files;
// false (and logged) when either is missing or not of its length.
bool labelConfigKeyTexts(std::string &key, std::string &iv);

// The built-in RSA public key (Base64 of a DER SubjectPublicKeyInfo). False when it is
// missing or still the deployment placeholder.
bool rsaPublicKeyText(std::string &out);

} // namespace velmor::crypto
