/*
 * Enciphers short texts with AES in CFB mode and with RSA. The CFB functions complete key and
 * initialisation texts through buildKeyAndIV, run the cipher in runCfb and carry the ciphertext as
 * hex; their one-argument forms pass in the two module texts held here. The RSA function falls
 * back on the built-in key and leaves the work to a Crypto++ filter chain. Failures come back as
 * an empty string, which is also the result for an empty CFB text.
 */
#include "StringCipher.h"

#include "CipherKeys.h"

#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>


#include <algorithm>
#include <cstring>

namespace {

// Written by set_aesKey and set_aesIV and read by the one-argument overloads without a lock, so
// the setters must not run alongside them.
std::string g_moduleKey;
std::string g_moduleIV;

struct KeyAndIV
{
    CryptoPP::SecByteBlock key{32};
    CryptoPP::SecByteBlock iv{16};
};

// Both buffers start as the fill text (twice for the key); the given texts overwrite
// their start. False when the fill text is not configured.
bool buildKeyAndIV(const std::string &keyText, const std::string &ivText, KeyAndIV &out)
{
    const QByteArray fill = velmor::crypto::fillText();
    if (fill.size() != 16) {
        qCCritical(lcCipher) << "cipher fill text is missing or not 16 bytes";
        return false;
    }
    // The fill text goes in first and the given text over it, so a key text of 3 bytes leaves
    // bytes 3 to 31 as fill. The std::min limits keep longer texts inside the 32- and 16-byte
    // buffers.
    std::memcpy(out.key.data(), fill.constData(), 16);
    std::memcpy(out.key.data() + 16, fill.constData(), 16);
    std::memcpy(out.iv.data(), fill.constData(), 16);
    std::memcpy(out.key.data(), keyText.data(), std::min<std::size_t>(keyText.size(), 32));
    std::memcpy(out.iv.data(), ivText.data(), std::min<std::size_t>(ivText.size(), 16));
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool fromHex(const char *text, std::string &out)
{
    // A null pointer counts as empty text and succeeds with no bytes.
    const std::size_t n = text ? std::strlen(text) : 0;
    if (n % 2 != 0)
        return false;
    // Two digits make one byte: "4aF0" gives 0x4A and 0xF0. When a bad digit is met, out is left
    // partly filled, so callers must drop it on false.
    out.resize(n / 2);
    for (std::size_t i = 0; i < n; i += 2) {
        const int hi = hexValue(text[i]);
        const int lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i / 2] = static_cast<char>(hi * 16 + lo);
    }
    return true;
}

std::string toHex(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The unsigned type matters: a negative char would make b >> 4 a negative index into digits.
    for (const unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// CFB with whole-block feedback is its own inverse apart from the direction flag.
template<typename Cipher>
std::string runCfb(const KeyAndIV &k, const std::string &in)
{
    // The last argument is the feedback size; a full block of 16 bytes has to match on both sides,
    // or the text does not decipher.
    Cipher cipher(k.key, k.key.size(), k.iv, int(CryptoPP::AES::BLOCKSIZE));
    std::string out(in.size(), '\0');
    if (!in.empty()) {
        cipher.ProcessData(reinterpret_cast<CryptoPP::byte *>(&out[0]),
                           reinterpret_cast<const CryptoPP::byte *>(in.data()), in.size());
    }
    return out;
}

} // namespace

std::string CFB_AESEncryptStr(const std::string &sKey, const std::string &sIV, const char *plainText)
{
    KeyAndIV k;
    if (!buildKeyAndIV(sKey, sIV, k))
        return std::string();
    // The text ends at its first zero byte, since it arrives as a C string.
    const std::string plain = plainText ? std::string(plainText) : std::string();
    return toHex(runCfb<CryptoPP::CFB_Mode<CryptoPP::AES>::Encryption>(k, plain));
}

std::string CFB_AESEncryptStr(const char *plainText)
{
    return CFB_AESEncryptStr(std::string(g_moduleKey), std::string(g_moduleIV), plainText);
}

std::string CFB_AESDecryptStr(const std::string &sKey, const std::string &sIV, const char *cipherText)
{
    // The hex is checked before the key is built, so malformed input returns without touching the
    // fill text. Wrong key texts are not detected: they give other bytes of the same length.
    std::string cipher;
    if (!fromHex(cipherText, cipher))
        return std::string();
    KeyAndIV k;
    if (!buildKeyAndIV(sKey, sIV, k))
        return std::string();
    return runCfb<CryptoPP::CFB_Mode<CryptoPP::AES>::Decryption>(k, cipher);
}

std::string CFB_AESDecryptStr(const char *cipherText)
{
    return CFB_AESDecryptStr(std::string(g_moduleKey), std::string(g_moduleIV), cipherText);
}

void set_aesKey(const char *key)
{
    // std::string must not be assigned a null pointer, so null is turned into empty text first.
    g_moduleKey = key ? key : "";
}

void set_aesIV(const char *iv)
{
    g_moduleIV = iv ? iv : "";
}

std::string CFB_RSAEncryptStr(const std::string &publicKey, const char *plainText)
{
    std::string keyText = publicKey;
    if (keyText.empty()) {
        if (!velmor::crypto::rsaPublicKeyText(keyText)) {
            qCCritical(lcCipher) << "the built-in RSA public key is not configured for this deployment";
            return std::string();
        }
    }
    const std::string plain = plainText ? std::string(plainText) : std::string();
    // Crypto++ reports a key it cannot parse by throwing; the handler turns this into a log line
    // and an empty result, so callers see no exception from it.
    try {
        CryptoPP::StringSource keySource(keyText, true, new CryptoPP::Base64Decoder);
        CryptoPP::RSAES_PKCS1v15_Encryptor encryptor(keySource);
        // PKCS #1 v1.5 padding takes at least 11 bytes of the modulus length, so a 2048-bit key
        // allows 256 - 11 = 245 bytes of text.
        if (plain.size() > encryptor.FixedMaxPlaintextLength()) {
            qCWarning(lcCipher) << "RSA: text of" << plain.size() << "bytes is longer than the key allows ("
                                << encryptor.FixedMaxPlaintextLength() << ")";
            return std::string();
        }
        CryptoPP::AutoSeededRandomPool rng;
        std::string out;
        // The source pumps all its data while it is constructed, so out is complete when this
        // statement ends. Each filter owns the one passed to it and deletes it; out itself is only
        // referenced and must outlive the chain. The padding is random, so the same text gives a
        // different result each time.
        CryptoPP::StringSource(plain, true,
            new CryptoPP::PK_EncryptorFilter(rng, encryptor,
                new CryptoPP::Base64Encoder(new CryptoPP::StringSink(out), true, 72)));
        return out;
    } catch (const std::exception &e) {
        qCWarning(lcCipher) << "RSA: public key refused:" << e.what();
        return std::string();
    }
}
