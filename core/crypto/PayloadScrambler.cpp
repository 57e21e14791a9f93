/*
 * Encodes a text so that the receiver can undo it from the result alone. Three draws steer it: two
 * salts key two passes of scrambleStream, and the third picks the column count for
 * columnTranspose. The salts are mixed into the bytes before the transposition, while the column
 * count and a 4-byte MD5 prefix follow it, so decoding has to start from the end.
 */
#include "PayloadScrambler.h"

#include "CipherKeys.h"
#include "PayloadScrambler_p.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

QByteArray secondHalfOfSha256(char salt)
{
    return QCryptographicHash::hash(QByteArray(1, salt), QCryptographicHash::Sha256).mid(16, 16);
}

QByteArray md5Prefix(const QByteArray &data, int count)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).left(count);
}

} // namespace

QByteArray scrambleStream(const QByteArray &data, const QByteArray &key)
{
    // The service's variant: the key fills the table's start and no scheduling pass runs.
    unsigned char state[256] = {};
    for (int i = 0; i < key.size() && i < 256; ++i)
        state[i] = static_cast<unsigned char>(key.at(i));
    QByteArray out(data.size(), '\0');
    unsigned i = 0, j = 0;
    for (int t = 0; t < data.size(); ++t) {
        i = (i + 1) & 0xff;
        // The table depends on the key alone and never on the data, which is why a second pass
        // with the same key restores the input.
        j = (j + state[i]) & 0xff;
        std::swap(state[i], state[j]);
        out[t] = static_cast<char>(static_cast<unsigned char>(data.at(t)) ^ state[(state[i] + state[j]) & 0xff]);
    }
    return out;
}

QByteArray columnTranspose(const QByteArray &data, int columns)
{
    if (columns <= 0)
        return data;
    const int length = data.size();
    // Rounded up to count a partly filled last row: 7 bytes in 3 columns make 3 rows, read as 0 3
    // 6 1 4 2 5. The index test below skips the missing cells, so the length stays the same.
    const int rows = (length + columns - 1) / columns;
    QByteArray out;
    out.reserve(length);
    for (int x = 0; x < columns; ++x) {
        for (int r = 0; r < rows; ++r) {
            const int index = x + r * columns;
            if (index < length)
                out.append(data.at(index));
        }
    }
    return out;
}

QString scramblePayloadWithDraws(const QString &text, unsigned char drawA, unsigned char drawB, unsigned c)
{
    const QByteArray plain = text.toUtf8();
    // One byte would make m 5 bytes long and w 2, and the remainder below would divide by zero;
    // two bytes give w = 3 and k = 2.
    if (plain.size() < 2) {
        qCWarning(lcCipher) << "payload of" << plain.size() << "bytes is too short to scramble";
        return QString();
    }
    const char a = static_cast<char>(drawA);
    const char b = static_cast<char>(drawB);
    const QByteArray e1 = scrambleStream(plain, secondHalfOfSha256(a));
    const QByteArray e2 = scrambleStream(e1 + md5Prefix(e1, 2), secondHalfOfSha256(b));
    const int h = e2.size() / 2;
    // Salt a leads and salt b sits after the first half of e2. The transposition keeps byte 0 in
    // place.
    const QByteArray m = QByteArray(1, a) + e2.left(h) + QByteArray(1, b) + e2.mid(h);

    // k lies between 2 and w - 1: 10 bytes of text make m 14 long and w 7, so c = 13 gives 13 % 5
    // + 2 = 5.
    const int w = static_cast<int>(std::ceil((m.size() - 1) * 0.5));
    // k travels as one byte: long texts keep it at 255 at most, or the service reads a wrong count.
    const int k = static_cast<int>(c % unsigned(std::min(w - 2, 254))) + 2;
    const QByteArray u = columnTranspose(m, k) + QByteArray(1, static_cast<char>(k));
    return QString::fromLatin1((u + md5Prefix(u, 4)).toBase64());
}

QString scramblePayload(const QString &text)
{
    QRandomGenerator *rng = QRandomGenerator::global();
    // The bound is exclusive, so each draw covers 0 to 255.
    const auto a = static_cast<unsigned char>(rng->bounded(256));
    const auto b = static_cast<unsigned char>(rng->bounded(256));
    const unsigned c = rng->bounded(256);
    return scramblePayloadWithDraws(text, a, b, c);
}
