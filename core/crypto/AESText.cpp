/*
 * Turns text into Base64 ciphertext and back. Enciphering takes the UTF-8 bytes through padding
 * and the block cipher to Base64; deciphering walks the same steps backwards and ends by cutting
 * the bytes at the first zero. Both directions fetch the key through platformKey and give an empty
 * QString when there is none. The AES object and the key array live only inside one call, so
 * nothing is carried over to the next.
 */
#include "AESText.h"

#include "AES.h"
#include "CipherKeys.h"

#include <QCryptographicHash>

#include <algorithm>

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives the 6-bit value of a character, so 'b' is 27 and '0' is 52; -1 tells base64Decode to stop.
int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

QByteArray upToZero(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

// The 16-byte key: the platform key text followed by zero bytes.
bool platformKey(unsigned char key[16])
{
    const QByteArray text = velmor::crypto::platformKeyText();
    if (text.isEmpty())
        return false;
    // The caller's array is uninitialised, so the zero bytes must go in before the text; text
    // beyond 16 bytes is cut off.
    std::fill(key, key + 16, 0);
    std::copy_n(text.constData(), std::min(16, text.size()), key);
    return true;
}

} // namespace

QByteArray base64Encode(const unsigned char *bytes, int length)
{
    QByteArray out;
    if (!bytes || length <= 0)
        return out;
    // Each started group of three bytes takes four characters: 4 bytes reserve (4 + 2) / 3 * 4 =
    // 8.
    out.reserve((length + 2) / 3 * 4);
    for (int i = 0; i < length; i += 3) {
        const int n = std::min(3, length - i);
        // Bytes past the end count as zero bits here and become "=" below, so a last group of one
        // byte gives two characters and two signs.
        const unsigned v = (unsigned(bytes[i]) << 16) | (n > 1 ? unsigned(bytes[i + 1]) << 8 : 0u)
            | (n > 2 ? unsigned(bytes[i + 2]) : 0u);
        out.append(Alphabet[(v >> 18) & 63]);
        out.append(Alphabet[(v >> 12) & 63]);
        out.append(n > 1 ? Alphabet[(v >> 6) & 63] : '=');
        out.append(n > 2 ? Alphabet[v & 63] : '=');
    }
    return out;
}

QByteArray base64Decode(const QByteArray &text)
{
    QByteArray out;
    unsigned acc = 0;
    int have = 0;
    for (const char c : text) {
        const int v = base64Value(c);
        if (v < 0)
            break; // "=", a line break or any other character ends the text
        acc = (acc << 6) | unsigned(v);
        if (++have == 4) {
            out.append(char(acc >> 16));
            out.append(char(acc >> 8));
            out.append(char(acc));
            acc = 0;
            have = 0;
        }
    }
    // A short last group is shifted up as if it were full: "QUI" holds 18 bits, moves up by 6 and
    // gives the two bytes "AB". A single leftover character has 6 bits, too few for a byte, and is
    // dropped.
    if (have >= 2) {
        acc <<= 6 * (4 - have);
        out.append(char(acc >> 16));
        if (have == 3)
            out.append(char(acc >> 8));
    }
    return out;
}

QString md5Hex(const QString &text)
{
    const QByteArray digest = QCryptographicHash::hash(upToZero(text.toUtf8()), QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex());
}

QString encryptAESText(const QString &text)
{
    unsigned char key[16];
    if (!platformKey(key))
        return QString();
    QByteArray data = text.toUtf8();
    // pad runs from 1 to 16: 5 bytes get 11 more, and 16 bytes get a whole extra block, so the
    // last byte always tells the pad length.
    const int pad = 16 - data.size() % 16;
    data.append(QByteArray(pad, char(pad)));

    const unsigned char chain[16] = {};
    AES aes;
    aes.setKey(key, chain, 16, 16);
    QByteArray cipher(data.size(), '\0');
    aes.encryptBuffer(reinterpret_cast<const unsigned char *>(data.constData()),
                      reinterpret_cast<unsigned char *>(cipher.data()), std::size_t(data.size()), AES::ECB);
    std::fill(key, key + 16, 0);
    return QString::fromLatin1(base64Encode(reinterpret_cast<const unsigned char *>(cipher.constData()), cipher.size()));
}

QString decryptAESText(const QString &text)
{
    QByteArray bytes = base64Decode(text.toUtf8());
    const int n = bytes.size();
    // A length that is not a whole number of blocks was never enciphered here.
    if (n == 0 || n % 16 != 0)
        return QString();
    unsigned char key[16];
    if (!platformKey(key))
        return QString();

    const unsigned char chain[16] = {};
    AES aes;
    aes.setKey(key, chain, 16, 16);
    std::fill(key, key + 16, 0);
    auto *p = reinterpret_cast<unsigned char *>(bytes.data());
    // Input and output are the same block, so decryptBlock must keep working in place.
    for (int off = 0; off < n; off += 16)
        aes.decryptBlock(p + off, p + off);

    const int pad = static_cast<signed char>(bytes.at(n - 1));
    // Each padding byte must equal the last one. Matching bytes become zero, so with n = 16 and
    // pad = 11 upToZero keeps the first 5; one mismatch zeroes the whole buffer, which makes the
    // result empty.
    if (pad >= 1 && pad <= n) {
        for (int i = n - 1; i >= n - pad; --i) {
            if (static_cast<signed char>(bytes.at(i)) != pad) {
                bytes.fill('\0');
                break;
            }
            bytes[i] = '\0';
        }
    }
    return QString::fromUtf8(upToZero(bytes));
}
