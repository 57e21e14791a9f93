// The decipher side of the string ciphers on any text: hex (AES-256 CFB), Base64 (the
// platform's AES-128 text and the bare Base64 reader) and the scrambled payload
// encoding's steps. The first byte picks the key and initialisation texts' lengths.

#include "AESText.h"
#include "FuzzHome.h"
#include "PayloadScrambler.h"
#include "StringCipher.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzHome();
    if (size == 0)
        return 0;
    const std::string all(reinterpret_cast<const char *>(data) + 1, size - 1);
    const size_t keyLength = data[0] % 48;
    const size_t ivLength = (data[0] / 48) % 24;
    const std::string key = all.substr(0, keyLength);
    const std::string iv = all.substr(keyLength < all.size() ? keyLength : all.size(), ivLength);
    const std::string text = all.c_str(); // the ciphers take C texts

    const std::string plain = CFB_AESDecryptStr(key, iv, text.c_str());
    const std::string again = CFB_AESEncryptStr(key, iv, plain.c_str());
    if (!plain.empty() && plain.size() == text.size() / 2 && plain.find('\0') == std::string::npos && again.size() != text.size())
        __builtin_trap(); // the stream cipher keeps the length
    CFB_AESDecryptStr(text.c_str());

    const QByteArray bytes = QByteArray::fromStdString(all);
    base64Decode(bytes);
    decryptAESText(QString::fromUtf8(bytes));
    scramblePayload(QString::fromUtf8(bytes));
    scrambleStream(bytes, QByteArray::fromStdString(key));
    columnTranspose(bytes, int(data[0]) - 8);
    return 0;
}
