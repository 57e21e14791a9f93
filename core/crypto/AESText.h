#pragma once
// The platform client's own text cipher: AES-128 in electronic code book mode with
// PKCS #7 padding and Base64 text, keyed by the platform key text that the platform
// service shares. Also the Base64 and MD5 helpers it uses.

#include "velmor_core_export.h"

#include <QByteArray>
#include <QString>

// Standard alphabet, "=" padding, no line breaks.
VELMOR_CORE_EXPORT QByteArray base64Encode(const unsigned char *bytes, int length);

// Decodes up to the first "=" or the first character outside the alphabet.
VELMOR_CORE_EXPORT QByteArray base64Decode(const QByteArray &text);

// MD5 of the text's UTF-8 bytes up to the first zero byte, 32 lower-case hex digits.
VELMOR_CORE_EXPORT QString md5Hex(const QString &text);

// The body cipher of the login by user id (BraskoServicesManeger::EncryptionAES).
// Empty when the platform key text is not configured.
VELMOR_CORE_EXPORT QString encryptAESText(const QString &text);

// Deciphers answers of the enciphered login and the heartbeat; the empty text when
// the input does not decipher (bad Base64 length, bad padding, no key).
VELMOR_CORE_EXPORT QString decryptAESText(const QString &text);
