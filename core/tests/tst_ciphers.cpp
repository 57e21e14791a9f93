// Built-in AES text cipher, Base64, MD5, the CFB/RSA string functions, the payload
// scrambler and the time-zone shift, checked against openssl and readers written here.

#include "AES.h"
#include "AESText.h"
#include "BuiltInValues.h"
#include "ConvertLocalTime.h"
#include "PayloadScrambler.h"
#include "PayloadScrambler_p.h"
#include "StringCipher.h"

#include "PlatformFake.h"
#include "TempHome.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <ctime>
#include <vector>

namespace {

// Runs openssl with `input` on standard input; the test fails on a non-zero exit.
QByteArray openssl(const QStringList &args, const QByteArray &input = QByteArray(), bool *ok = nullptr)
{
    // The arguments go to the program directly, with no shell between, so quotes and spaces in
    // them need no escaping. The outcome is handed back through `ok`; a caller that passes none
    // learns of a bad exit from the warning alone and still gets whatever reached standard output.
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    // A missing program ends here with a null array; going on would write to a process that never
    // ran.
    if (!p.waitForStarted(10000)) {
        if (ok)
            *ok = false;
        return QByteArray();
    }
    p.write(input);
    // Closing the channel is the end-of-input mark. `openssl enc` reads until that mark, so
    // without this line it would wait for more and run into the 30-second limit, even when `input`
    // is empty.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    // The exit code means something only after a normal exit, so a crash is checked for along with
    // it.
    const bool good = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = good;
    if (!good)
        qWarning() << "openssl" << args << "failed:" << p.readAllStandardError();
    return p.readAllStandardOutput();
}

// The key bytes to give openssl as -K: the UTF-8 form of the setting, cut to 16 bytes and filled
// up with zero bytes. A 6-byte text would get ten of them; `left(16)` keeps the count from going
// negative. The rule is built here on its own, so encryptAESText has to complete its key the same
// way to match openssl.
QByteArray platformKey16()
{
    const Velmor::BuiltInValue v = Velmor::builtInValue(QStringLiteral("Crypto"), QStringLiteral("PlatformKeyText"));
    QByteArray key = v.value.toUtf8().left(16);
    key.append(QByteArray(16 - key.size(), '\0'));
    return key;
}

// The bytes that fill up short CFB keys and initialisation texts. cfbMatchesOpenssl relies on
// there being exactly 16, which initTestCase checks.
QByteArray fillText()
{
    return Velmor::builtInValue(QStringLiteral("Crypto"), QStringLiteral("FillText")).value.toUtf8();
}

// The same seed gives the same bytes in each run, so a failing row can be repeated. Callers offset
// the seed by a length to get different data per row.
QByteArray randomBytes(int n, quint32 seed)
{
    QRandomGenerator g(seed);
    QByteArray b(n, '\0');
    for (auto &c : b)
        c = char(g.bounded(256));
    return b;
}

// Borrows the array's memory: the pointer holds as long as `b` lives unchanged, so pass a named
// array, not a temporary that ends before the pointer is used.
const unsigned char *u8(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

// Textbook Rijndael, byte by byte (no tables), for the 24- and 32-byte blocks that
// openssl lacks.
class ReferenceRijndael
{
public:
    // Prepares the substitution table and the whole key schedule once; encrypt() then only reads
    // them. Sizes are in bytes and must be multiples of 4: a block of 16, 24 or 32 gives 4, 6 or 8
    // columns. Nothing is checked here, the rows of the test keep to valid sizes.
    ReferenceRijndael(const QByteArray &key, int blockSize)
        : m_nb(blockSize / 4)
    {
        // Each table entry is the inverse of x in GF(2^8), found by trying every y, followed by
        // the bit-mixing step. Zero has no inverse and keeps inv = 0, which gives 0x63. For x = 1
        // the inverse is 1, the mixing sets bits 0 to 4 (0x1f), and 0x63 ^ 0x1f gives 0x7c.
        for (int x = 0; x < 256; ++x) {
            int inv = 0;
            for (int y = 1; y < 256 && x; ++y)
                if (mul(x, y) == 1)
                    inv = y;
            int s = 0x63;
            for (int bit = 0; bit < 8; ++bit) {
                const int b = ((inv >> bit) ^ (inv >> ((bit + 4) % 8)) ^ (inv >> ((bit + 5) % 8))
                               ^ (inv >> ((bit + 6) % 8)) ^ (inv >> ((bit + 7) % 8))) & 1;
                s ^= b << bit;
            }
            m_sbox[x] = s;
        }
        // The larger of key and block decides the rounds: a 16-byte key with a 24-byte block has
        // max(4, 6) + 6 = 12. One round key more than rounds is needed, as one is added before the
        // first round: 4 * 6 * 13 = 312 bytes here.
        const int nk = key.size() / 4;
        m_nr = std::max(nk, m_nb) + 6;
        m_w.resize(4 * m_nb * (m_nr + 1));
        for (int i = 0; i < key.size(); ++i)
            m_w[i] = static_cast<unsigned char>(key[i]);
        int rcon = 1;
        // The key itself is the first nk words; each later word is the one nk places back XORed
        // with `t`, a copy of the word just before it that is changed at certain places. The copy
        // matters, since the earlier word stays part of the schedule.
        for (int i = nk; i < m_nb * (m_nr + 1); ++i) {
            unsigned char t[4];
            for (int k = 0; k < 4; ++k)
                t[k] = m_w[4 * (i - 1) + k];
            if (i % nk == 0) {
                // t[0] is overwritten before the rotation needs it for t[3], so it is kept aside.
                const unsigned char first = t[0];
                t[0] = m_sbox[t[1]] ^ rcon;
                t[1] = m_sbox[t[2]];
                t[2] = m_sbox[t[3]];
                t[3] = m_sbox[first];
                // Doubling in the field instead of a fixed list lets the constant run as long as
                // needed. A 16-byte key with a 32-byte block makes 120 words and passes here 29
                // times, well past 0x80, after which the value wraps to 0x1b.
                rcon = mul(rcon, 2);
            } else if (nk > 6 && i % nk == 4) {
                // Keys of 32 bytes get one more substitution, without rotation or constant,
                // halfway through each group of eight words.
                for (auto &b : t)
                    b = m_sbox[b];
            }
            for (int k = 0; k < 4; ++k)
                m_w[4 * i + k] = m_w[4 * (i - nk) + k] ^ t[k];
        }
    }

    // Enciphers exactly one block of the size given to the constructor. The state is laid out
    // column by column: row r of column c is byte r + 4 * c, the order in which the bytes arrive.
    QByteArray encrypt(const QByteArray &in) const
    {
        // How far each row moves left. Blocks of 16 and 24 bytes use 1, 2 and 3 for the lower
        // rows; the 32-byte block uses 1, 3 and 4, so a cipher that kept the AES offsets would
        // fail the "block 32" rows.
        const int shifts[4] = {0, 1, m_nb == 8 ? 3 : 2, m_nb == 8 ? 4 : 3};
        std::vector<unsigned char> s(in.begin(), in.end());
        addRoundKey(s, 0);
        for (int round = 1; round <= m_nr; ++round) {
            for (auto &b : s)
                b = m_sbox[b];
            // The shifted rows go to a second buffer, because bytes are read from places that an
            // in-place move would already have overwritten.
            std::vector<unsigned char> t(s.size());
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < m_nb; ++c)
                    t[r + 4 * c] = s[r + 4 * ((c + shifts[r]) % m_nb)];
            s = t;
            // The last round leaves out the column mixing, as Rijndael defines it; mixing there
            // too would change the whole output.
            if (round != m_nr) {
                for (int c = 0; c < m_nb; ++c) {
                    unsigned char *col = &s[4 * c];
                    // All four old values are needed for each new one, so they are saved before
                    // the column is written.
                    const unsigned char a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
                    col[0] = mul(a0, 2) ^ mul(a1, 3) ^ a2 ^ a3;
                    col[1] = a0 ^ mul(a1, 2) ^ mul(a2, 3) ^ a3;
                    col[2] = a0 ^ a1 ^ mul(a2, 2) ^ mul(a3, 3);
                    col[3] = mul(a0, 3) ^ a1 ^ a2 ^ mul(a3, 2);
                }
            }
            addRoundKey(s, round);
        }
        return QByteArray(reinterpret_cast<const char *>(s.data()), int(s.size()));
    }

private:
    // Multiplication in GF(2^8): adds (XORs) a shifted copy of `a` for each set bit of `b`,
    // folding an overflow back with 0x1b. For mul(0x80, 2) the low bit of 2 is clear, `a` doubles
    // to 0x100 and folds to 0x1b, and the next bit adds that: 0x1b.
    static int mul(int a, int b)
    {
        int r = 0;
        for (; b; b >>= 1) {
            if (b & 1)
                r ^= a;
            a = ((a << 1) ^ (a & 0x80 ? 0x1b : 0)) & 0xff;
        }
        return r;
    }

    void addRoundKey(std::vector<unsigned char> &s, int round) const
    {
        // A round key is as long as the block, not the key, so with 24-byte blocks round 2 starts
        // at byte 48.
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] ^= m_w[4 * m_nb * round + i];
    }

    int m_nb;
    int m_nr = 0;
    unsigned char m_sbox[256];
    std::vector<unsigned char> m_w;
};

QByteArray chineseText(int bytes)
{
    // Mixed ASCII and three-byte characters, cut to whole characters.
    QString s;
    const QString pieces[] = {QStringLiteral("{\"name\":\""), QStringLiteral("木板"), QStringLiteral("柜体\\\""),
                              QStringLiteral("x"), QStringLiteral("门板12")};
    int i = 0;
    // Pieces are added until the UTF-8 size reaches the wish, so the text can first be a few bytes
    // too long.
    while (s.toUtf8().size() < bytes)
        s += pieces[i++ % 5];
    QByteArray u = s.toUtf8();
    // Whole characters are dropped until the size is within `bytes`; cutting the bytes could split
    // a character, and scrambleRoundTrip needs text that survives the way through QString. The
    // result can therefore be a little short: for 301 the pieces reach 303 bytes, and dropping one
    // three-byte character leaves 300. For 5000 they reach 5001, and dropping one quote leaves
    // 5000.
    while (u.size() > bytes) {
        s.chop(1);
        u = s.toUtf8();
    }
    return u;
}

// Changes the zone of the whole process. tzset() makes the C library read the variable again; the
// caller has to put the old value back.
void setTimeZone(const QByteArray &tz)
{
    qputenv("TZ", tz);
    tzset();
}

} // namespace

// Qt Test runs initTestCase first and then the slots in the order they are declared, a slot with a
// matching `_data` function once per row. Apart from the process-wide state that cfbModuleTexts
// (key texts) and convertLocalTime (TZ) change and put back at their end, the tests work on their
// own local data.
class TestCiphers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void aesBlockMatchesFips197_data();
    void aesBlockMatchesFips197();
    void aesBuffersMatchOpenssl_data();
    void aesBuffersMatchOpenssl();
    void rijndaelWideBlocks_data();
    void rijndaelWideBlocks();
    void aesRefusesBadKeys();

    void base64MatchesQt();
    void base64DecodeStops_data();
    void base64DecodeStops();
    void md5HexStopsAtZero();

    void aesTextMatchesOpenssl_data();
    void aesTextMatchesOpenssl();
    void aesTextRejectsBadInput_data();
    void aesTextRejectsBadInput();

    void cfbMatchesOpenssl_data();
    void cfbMatchesOpenssl();
    void cfbModuleTexts();
    void cfbRejectsBadHex_data();
    void cfbRejectsBadHex();

    void rsaDecryptsWithOpenssl();
    void rsaRefusals();

    void transposeAndStream();
    void scrambleRoundTrip_data();
    void scrambleRoundTrip();
    void scrambleRefusesTooShort();
    void knownAnswers();

    void convertLocalTime_data();
    void convertLocalTime();

private:
    velmor::test::TempHome m_home;
};

void TestCiphers::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the other tests, so a machine without openssl
    // gives this one clear message instead of a failure in each comparison.
    bool ok = false;
    openssl({QStringLiteral("version")}, QByteArray(), &ok);
    QVERIFY2(ok, "openssl is needed to cross-check the ciphers");
    QCOMPARE(platformKey16().left(6).size(), 6);
    // platformKey16() fills up with zero bytes, so a setting that is missing would still have the
    // right length; its first byte tells the difference.
    QVERIFY2(platformKey16().at(0) != '\0', "the platform key text must be in the defaults file");
    // cfbMatchesOpenssl doubles this text for the 32-byte key and takes it once as the 16-byte
    // initialisation vector, so another length would upset both.
    QCOMPARE(fillText().size(), 16);
}

void TestCiphers::aesBlockMatchesFips197_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");
    // The standard's example keys count up from 00, so the shorter ones are beginnings of the
    // longest and one constant serves the three rows.
    const QByteArray key32 = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    QTest::newRow("AES-128") << key32.left(16) << QByteArray::fromHex("69c4e0d86a7b0430d8cdb78070b4c55a");
    QTest::newRow("AES-192") << key32.left(24) << QByteArray::fromHex("dda97ca4864cdfe06eaf70a0ec0d7191");
    QTest::newRow("AES-256") << key32 << QByteArray::fromHex("8ea2b7ca516745bfeafc49904b496089");
}

void TestCiphers::aesBlockMatchesFips197()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    AES aes;
    // No initialisation vector is given: single blocks are not chained. The same object then
    // deciphers its own output, so one setKey() has to serve both directions.
    aes.setKey(u8(key), nullptr, key.size(), 16);
    QVERIFY(aes.isKeyed());
    QByteArray out(16, '\0'), back(16, '\0');
    aes.encryptBlock(u8(plain), reinterpret_cast<unsigned char *>(out.data()));
    QCOMPARE(out.toHex(), expected.toHex());
    aes.decryptBlock(u8(out), reinterpret_cast<unsigned char *>(back.data()));
    QCOMPARE(back.toHex(), plain.toHex());
}

void TestCiphers::aesBuffersMatchOpenssl_data()
{
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("cipher");
    QTest::newRow("ECB, 128-bit key") << 16 << int(AES::ECB) << "aes-128-ecb";
    QTest::newRow("ECB, 192-bit key") << 24 << int(AES::ECB) << "aes-192-ecb";
    QTest::newRow("ECB, 256-bit key") << 32 << int(AES::ECB) << "aes-256-ecb";
    QTest::newRow("CBC, 128-bit key") << 16 << int(AES::CBC) << "aes-128-cbc";
    QTest::newRow("CFB whole blocks, 256-bit key") << 32 << int(AES::CFB) << "aes-256-cfb";
}

void TestCiphers::aesBuffersMatchOpenssl()
{
    QFETCH(int, keyLength);
    QFETCH(int, mode);
    QFETCH(QString, cipher);
    const QByteArray key = randomBytes(keyLength, 7 + keyLength);
    const QByteArray iv = randomBytes(16, 11);
    // 80 bytes are five whole blocks: encryptBuffer gets no partial block, and openssl can run
    // with -nopad.
    const QByteArray plain = randomBytes(80, 13);

    AES aes;
    aes.setKey(u8(key), u8(iv), keyLength, 16);
    // Two calls: the chain block carries over from the first to the second.
    QByteArray out(plain.size(), '\0');
    // 32 and 48 bytes make up the 80 that openssl enciphers in one run. Were the second call to
    // start from the initialisation vector again, the CBC and CFB rows would differ from the third
    // block on; the ECB rows have no chain.
    aes.encryptBuffer(u8(plain), reinterpret_cast<unsigned char *>(out.data()), 32, mode);
    aes.encryptBuffer(u8(plain) + 32, reinterpret_cast<unsigned char *>(out.data()) + 32, 48, mode);

    // Without -nopad openssl would add a padding block in ECB and CBC, giving 96 bytes where the
    // buffer calls give 80.
    QStringList args = {QStringLiteral("enc"), QLatin1Char('-') + cipher, QStringLiteral("-nopad"),
                        QStringLiteral("-K"), QString::fromLatin1(key.toHex())};
    if (mode != AES::ECB)
        args << QStringLiteral("-iv") << QString::fromLatin1(iv.toHex());
    bool ok = false;
    const QByteArray expected = openssl(args, plain, &ok);
    QVERIFY(ok);
    QCOMPARE(out.toHex(), expected.toHex());
}

void TestCiphers::rijndaelWideBlocks_data()
{
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<int>("rounds");
    // The rounds follow the larger of key and block, in 4-byte words, plus 6: 16 and 24 give
    // max(4, 6) + 6 = 12, 24 and 32 give 14. The last row has the ordinary AES block, which ties
    // the reference class to a size that the fixed vectors cover too.
    QTest::newRow("key 16, block 24") << 16 << 24 << 12;
    QTest::newRow("key 24, block 24") << 24 << 24 << 12;
    QTest::newRow("key 32, block 24") << 32 << 24 << 14;
    QTest::newRow("key 16, block 32") << 16 << 32 << 14;
    QTest::newRow("key 24, block 32") << 24 << 32 << 14;
    QTest::newRow("key 32, block 32") << 32 << 32 << 14;
    QTest::newRow("key 24, block 16") << 24 << 16 << 12;
}

void TestCiphers::rijndaelWideBlocks()
{
    QFETCH(int, keyLength);
    QFETCH(int, blockSize);
    QFETCH(int, rounds);
    const QByteArray key = randomBytes(keyLength, 100 + keyLength);
    // Three blocks, so that the step from block to block inside encryptBuffer is tested with the
    // wider sizes as well.
    const QByteArray plain = randomBytes(blockSize * 3, 200 + blockSize);

    AES aes;
    aes.setKey(u8(key), nullptr, keyLength, blockSize);
    QCOMPARE(aes.rounds(), rounds);
    QByteArray out(plain.size(), '\0');
    aes.encryptBuffer(u8(plain), reinterpret_cast<unsigned char *>(out.data()), std::size_t(plain.size()), AES::ECB);

    const ReferenceRijndael reference(key, blockSize);
    // ECB handles each block by itself, so the reference can check them one at a time.
    // decryptBlock has to return the plain text from the same key setup.
    for (int off = 0; off < plain.size(); off += blockSize) {
        QCOMPARE(out.mid(off, blockSize).toHex(), reference.encrypt(plain.mid(off, blockSize)).toHex());
        QByteArray back(blockSize, '\0');
        aes.decryptBlock(u8(out) + off, reinterpret_cast<unsigned char *>(back.data()));
        QCOMPARE(back.toHex(), plain.mid(off, blockSize).toHex());
    }
}

void TestCiphers::aesRefusesBadKeys()
{
    const QByteArray key = randomBytes(32, 1);
    const QByteArray in = randomBytes(32, 2);
    // The output is filled with a known letter, so any write by a call that should do nothing
    // shows in the comparison.
    QByteArray out(32, 'x');
    auto *o = reinterpret_cast<unsigned char *>(out.data());

    AES aes;
    // Three refusals, each leaving the object without a key: a 20-byte key, a 20-byte block and a
    // null key pointer.
    aes.setKey(u8(key), nullptr, 20, 16);
    QVERIFY(!aes.isKeyed());
    aes.setKey(u8(key), nullptr, 16, 20);
    aes.setKey(nullptr, nullptr, 16, 16);
    QVERIFY(!aes.isKeyed());
    // Without a key these calls must leave the buffer alone, xorBlock included, whose random input
    // would otherwise change it.
    aes.encryptBuffer(u8(in), o, 32, AES::ECB);
    aes.encryptBlock(u8(in), o);
    aes.xorBlock(o, u8(in));
    QCOMPARE(out, QByteArray(32, 'x'));

    aes.setKey(u8(key), nullptr, 16, 16);
    QVERIFY(aes.isKeyed());
    aes.encryptBuffer(u8(in), o, 31, AES::ECB); // not whole blocks
    aes.encryptBuffer(u8(in), o, 0, AES::ECB);
    QCOMPARE(out, QByteArray(32, 'x'));
    // A refused key keeps the earlier one.
    aes.setKey(u8(key), nullptr, 20, 16);
    QVERIFY(aes.isKeyed());
    aes.encryptBuffer(u8(in), o, 32, AES::ECB);
    // The buffer finally changes, which shows that the comparisons above could have noticed a
    // write.
    QVERIFY(out != QByteArray(32, 'x'));
}

void TestCiphers::base64MatchesQt()
{
    // Lengths 0 to 49 cover the three remainders of a division by 3, and with them endings of no,
    // one and two "=" characters.
    for (int n = 0; n < 50; ++n) {
        const QByteArray bytes = randomBytes(n, 300 + n);
        const QByteArray encoded = base64Encode(u8(bytes), bytes.size());
        QCOMPARE(encoded, bytes.toBase64());
        QCOMPARE(base64Decode(encoded), bytes);
    }
}

void TestCiphers::base64DecodeStops_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray b100 = randomBytes(100, 9);
    // 64 characters carry 48 bytes. The decoder is expected to stop at the line break, not to skip
    // it, so the other 52 bytes are lost: broken text must be joined before it is decoded.
    const QByteArray mime = b100.toBase64();
    QTest::newRow("line break after 64 characters")
        << mime.left(64) + "\n" + mime.mid(64) << b100.left(48);
    // Leftover characters give as many whole bytes as their bits fill: two hold 12 bits and give
    // one byte, three hold 18 and give two, a single one holds 6 and gives none. The spare bits
    // are dropped without an error.
    QTest::newRow("two leftover characters") << QByteArray("QUJD" "QQ") << QByteArray("ABCA");
    QTest::newRow("three leftover characters") << QByteArray("QUJDQUI") << QByteArray("ABCAB");
    QTest::newRow("one leftover character") << QByteArray("QUJDQ") << QByteArray("ABC");
    // What was decoded before the stop is kept and the rest ignored, so a caller can't tell a cut
    // text from a complete one by the result.
    QTest::newRow("stops at =") << QByteArray("QQ==QUJD") << QByteArray("A");
    QTest::newRow("stops at other character") << QByteArray("QUJD*QUJD") << QByteArray("ABC");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestCiphers::base64DecodeStops()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(base64Decode(text), expected);
}

void TestCiphers::md5HexStopsAtZero()
{
    const QString text = QStringLiteral("柜体-42");
    bool ok = false;
    // With -r openssl prints the digest before the file name, so the first 32 characters are the
    // hex text.
    const QByteArray expected = openssl({QStringLiteral("dgst"), QStringLiteral("-md5"), QStringLiteral("-r")},
                                        text.toUtf8(), &ok).left(32);
    QVERIFY(ok);
    QCOMPARE(md5Hex(text), QString::fromLatin1(expected));
    // Text behind a zero character doesn't count: two texts that differ only there have the same
    // digest.
    QCOMPARE(md5Hex(text + QChar(0) + QStringLiteral("tail")), md5Hex(text));
    QCOMPARE(md5Hex(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
}

void TestCiphers::aesTextMatchesOpenssl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("base64Length");
    // Padding adds 1 to 16 bytes, so an empty text becomes one block (24 Base64 characters) and 16
    // bytes become two (44). The JSON row has 36 bytes in UTF-8, is padded to 48 and gives 64
    // characters.
    QTest::newRow("empty") << QString() << 24;
    QTest::newRow("15 bytes") << QStringLiteral("123456789012345") << 24;
    QTest::newRow("16 bytes: whole padding block") << QStringLiteral("1234567890123456") << 44;
    QTest::newRow("Chinese JSON") << QStringLiteral("{\"userId\":\"王小明\",\"ticket\":\"a1\"}") << 64;
}

void TestCiphers::aesTextMatchesOpenssl()
{
    QFETCH(QString, text);
    QFETCH(int, base64Length);
    const QString enciphered = encryptAESText(text);
    QCOMPARE(enciphered.size(), base64Length);

    bool ok = false;
    // Here openssl adds its own padding, so the comparison covers the padding rule too. -A keeps
    // the Base64 on one line; by default it would be broken up and not match.
    const QByteArray expected = openssl({QStringLiteral("enc"), QStringLiteral("-aes-128-ecb"), QStringLiteral("-K"),
                                         QString::fromLatin1(platformKey16().toHex()), QStringLiteral("-base64"),
                                         QStringLiteral("-A")},
                                        text.toUtf8(), &ok);
    QVERIFY(ok);
    QCOMPARE(enciphered, QString::fromLatin1(expected.trimmed()));
    QCOMPARE(decryptAESText(enciphered), text);
}

void TestCiphers::aesTextRejectsBadInput_data()
{
    QTest::addColumn<QByteArray>("plainBlocks"); // enciphered without padding by openssl
    QTest::addColumn<QString>("expected");
    // The length is given because some of these rows hold zero bytes, at which a plain C string
    // would end.
    QByteArray badPad("abcdefghijklmn\x05\x04", 16);
    QTest::newRow("last byte 4, byte before not 4") << badPad << QString();
    QTest::newRow("last byte 0: nothing removed") << QByteArray("abcdefghijklmno\0", 16) << QStringLiteral("abcdefghijklmno");
    // All 32 bytes have the value 32, so the padding agrees with itself, but it claims more than
    // one 16-byte block and is refused.
    QTest::newRow("padding longer than a block")
        << QByteArray(32, char(32)) << QString();
    // Two rules in turn: four padding bytes are removed, then the text ends at its first zero
    // byte, which leaves "abc".
    QTest::newRow("text ends at a zero byte") << QByteArray("abc\0defghijk\x04\x04\x04\x04", 16) << QStringLiteral("abc");
}

void TestCiphers::aesTextRejectsBadInput()
{
    QFETCH(QByteArray, plainBlocks);
    QFETCH(QString, expected);
    bool ok = false;
    // -nopad lets the hand-made last bytes reach decryptAESText as they are; with openssl's own
    // padding behind them they would be ordinary text.
    const QByteArray cipher = openssl({QStringLiteral("enc"), QStringLiteral("-aes-128-ecb"), QStringLiteral("-nopad"),
                                       QStringLiteral("-K"), QString::fromLatin1(platformKey16().toHex()),
                                       QStringLiteral("-base64"), QStringLiteral("-A")},
                                      plainBlocks, &ok);
    QVERIFY(ok);
    QCOMPARE(decryptAESText(QString::fromLatin1(cipher.trimmed())), expected);

    // Input that never was a cipher text of whole blocks gives the empty text too.
    QCOMPARE(decryptAESText(QString()), QString());
    QCOMPARE(decryptAESText(QStringLiteral("QUJD")), QString());
    QCOMPARE(decryptAESText(QStringLiteral("%%%%")), QString());
    // 20 characters carry 15 bytes, one short of a block.
    QCOMPARE(decryptAESText(QString::fromLatin1(cipher.trimmed().left(20))), QString());
}

void TestCiphers::cfbMatchesOpenssl_data()
{
    QTest::addColumn<QByteArray>("keyText");
    QTest::addColumn<QByteArray>("ivText");
    QTest::addColumn<QByteArray>("plain");
    const QByteArray chinese = QStringLiteral("密码：门板123").toUtf8();
    // The texts are empty, shorter than needed, exactly right and too long. The plain lengths
    // include 0, 5 and 17 bytes, since CFB has to handle an unfinished last block.
    QTest::newRow("empty texts, empty plain") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("empty texts, 5 bytes") << QByteArray() << QByteArray() << QByteArray("hello");
    QTest::newRow("3-byte key, 5-byte iv") << QByteArray("abc") << QByteArray("12345") << chinese;
    QTest::newRow("32-byte key, 16-byte iv") << QByteArray("0123456789abcdef0123456789ABCDEF")
                                             << QByteArray("fedcba9876543210") << QByteArray(100, 'q');
    QTest::newRow("40-byte key, 20-byte iv") << QByteArray("0123456789abcdef0123456789ABCDEFxxxxxxxx")
                                             << QByteArray("fedcba9876543210yyyy") << QByteArray("17 bytes of text!");
}

void TestCiphers::cfbMatchesOpenssl()
{
    QFETCH(QByteArray, keyText);
    QFETCH(QByteArray, ivText);
    QFETCH(QByteArray, plain);

    // The completion rule, built here from the fill text.
    QByteArray key = fillText() + fillText();
    // A short text overwrites just the start: "abc" leaves 29 bytes of fill text behind it, not
    // zeros. A 40-byte text is cut to 32. Replacing as many bytes as are put in keeps the key at
    // 32 bytes.
    key.replace(0, qMin(32, keyText.size()), keyText.left(32));
    QByteArray iv = fillText();
    iv.replace(0, qMin(16, ivText.size()), ivText.left(16));

    const std::string hex = CFB_AESEncryptStr(keyText.toStdString(), ivText.toStdString(), plain.constData());
    // CFB adds no padding, so the hex text has exactly two characters for each byte, and none for
    // an empty plain text.
    QCOMPARE(int(hex.size()), plain.size() * 2);

    bool ok = false;
    const QByteArray expected = openssl({QStringLiteral("enc"), QStringLiteral("-aes-256-cfb"), QStringLiteral("-K"),
                                         QString::fromLatin1(key.toHex()), QStringLiteral("-iv"),
                                         QString::fromLatin1(iv.toHex())},
                                        plain, &ok);
    QVERIFY(ok);
    QCOMPARE(QByteArray::fromStdString(hex), expected.toHex().toUpper());

    const std::string back = CFB_AESDecryptStr(keyText.toStdString(), ivText.toStdString(), hex.c_str());
    QCOMPARE(QByteArray::fromStdString(back), plain);
    // Enciphering writes upper-case hex, but deciphering has to read lower case as well.
    const QByteArray lower = QByteArray::fromStdString(hex).toLower();
    QCOMPARE(QByteArray::fromStdString(CFB_AESDecryptStr(keyText.toStdString(), ivText.toStdString(), lower.constData())),
             plain);
}

void TestCiphers::cfbModuleTexts()
{
    const char *plain = "remembered password";
    // The key and initialisation texts set here are shared by the calls that take no texts of
    // their own. A null pointer counts as the empty text.
    set_aesKey(nullptr);
    set_aesIV(nullptr);
    QCOMPARE(CFB_AESEncryptStr(plain), CFB_AESEncryptStr(std::string(), std::string(), plain));

    set_aesKey("station-key");
    set_aesIV("station-iv");
    const std::string hex = CFB_AESEncryptStr(plain);
    QCOMPARE(hex, CFB_AESEncryptStr("station-key", "station-iv", plain));
    QCOMPARE(CFB_AESDecryptStr(hex.c_str()), std::string(plain));
    // Proves that the set texts are really used: were they ignored, the result would equal the one
    // under the fill text alone.
    QVERIFY(hex != CFB_AESEncryptStr(std::string(), std::string(), plain));
    // Back to empty texts, so that the state doesn't reach later users of the short calls in this
    // process.
    set_aesKey("");
    set_aesIV("");
}

void TestCiphers::cfbRejectsBadHex_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("odd length") << QByteArray("ABC");
    // The length is even here, so the bad character alone has to cause the refusal.
    QTest::newRow("non-hex character") << QByteArray("ABCG");
    QTest::newRow("space inside") << QByteArray("AB CD");
}

void TestCiphers::cfbRejectsBadHex()
{
    QFETCH(QByteArray, hex);
    // One bad place refuses the whole text: "ABCG" starts with a valid pair, yet nothing of it is
    // returned. An empty result can thus mean bad input as well as an empty plain text.
    QCOMPARE(CFB_AESDecryptStr(std::string("k"), std::string("i"), hex.constData()), std::string());
    QCOMPARE(CFB_AESDecryptStr(std::string("k"), std::string("i"), nullptr), std::string());
}

void TestCiphers::rsaDecryptsWithOpenssl()
{
    const QString priv = m_home.file(QStringLiteral("rsa/private.pem"));
    bool ok = false;
    // A key pair made for this run: openssl keeps the private half for deciphering, and the
    // functions under test get the public half alone.
    openssl({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("RSA"), QStringLiteral("-pkeyopt"),
             QStringLiteral("rsa_keygen_bits:1024"), QStringLiteral("-out"), priv},
            QByteArray(), &ok);
    QVERIFY(ok);
    const QByteArray der = openssl({QStringLiteral("pkey"), QStringLiteral("-in"), priv, QStringLiteral("-pubout"),
                                    QStringLiteral("-outform"), QStringLiteral("DER")},
                                   QByteArray(), &ok);
    QVERIFY(ok);
    // The public key is passed as the Base64 of its DER form, without PEM header lines or line
    // breaks: 162 bytes for 1024 bits, so 216 characters.
    const std::string publicKey = der.toBase64().toStdString();
    QCOMPARE(int(publicKey.size()), 216);

    const char *password = "Pa'ss\"word1";
    const std::string first = CFB_RSAEncryptStr(publicKey, password);
    const std::string second = CFB_RSAEncryptStr(publicKey, password);
    // The cipher text has the length of the key, 128 bytes, which is 172 Base64 characters. Lines
    // of 72, 72 and 28 characters, each closed by a line break, make 175.
    QCOMPARE(int(first.size()), 175);
    // PKCS#1 padding holds random bytes, so the same password never should look the same twice;
    // tests can compare deciphered text, not cipher text.
    QVERIFY(first != second);
    const QList<QByteArray> lines = QByteArray::fromStdString(first).split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0].size(), 72);
    QCOMPARE(lines[1].size(), 72);
    QCOMPARE(lines[2].size(), 28);
    QVERIFY(lines[3].isEmpty());

    for (const std::string &cipherText : {first, second}) {
        // Qt's decoder skips the line breaks, unlike base64Decode, which stops at the first.
        const QByteArray raw = QByteArray::fromBase64(QByteArray::fromStdString(cipherText));
        QCOMPARE(raw.size(), 128);
        const QByteArray plain = openssl({QStringLiteral("pkeyutl"), QStringLiteral("-decrypt"), QStringLiteral("-inkey"),
                                          priv, QStringLiteral("-pkeyopt"), QStringLiteral("rsa_padding_mode:pkcs1")},
                                         raw, &ok);
        QVERIFY(ok);
        QCOMPARE(plain, QByteArray(password));
    }

    // 117 bytes fit a 1024-bit key, 118 do not.
    QVERIFY(!CFB_RSAEncryptStr(publicKey, QByteArray(117, 'a').constData()).empty());
    // The padding takes 11 of the 128 bytes. A longer password gives an empty result, not a cut
    // one, so callers have to check for it.
    QVERIFY(CFB_RSAEncryptStr(publicKey, QByteArray(118, 'a').constData()).empty());
    QVERIFY(!CFB_RSAEncryptStr(publicKey, nullptr).empty());
}

void TestCiphers::rsaRefusals()
{
    // The shipped defaults hold only the placeholder: nothing is enciphered with it.
    QCOMPARE(CFB_RSAEncryptStr(std::string(), "secret"), std::string());
    // Well-formed Base64, but its twelve characters carry nine bytes, too few for a public key.
    // The next text isn't Base64 at all.
    QCOMPARE(CFB_RSAEncryptStr("bm90IGEga2V5", "secret"), std::string());
    QCOMPARE(CFB_RSAEncryptStr("%%%", "secret"), std::string());
}

void TestCiphers::transposeAndStream()
{
    // Written in rows of 3 the bytes are 00 01 02, 03 04 05 and 06; read by columns they give 00
    // 03 06, 01 04 and 02 05. The short last row is not filled up, so the length stays the same.
    QCOMPARE(columnTranspose(QByteArray::fromHex("00010203040506"), 3), QByteArray::fromHex("00030601040205"));
    // With more columns than bytes there is a single row, and the text comes out unchanged.
    QCOMPARE(columnTranspose(QByteArray("abc"), 5), QByteArray("abc"));
    QCOMPARE(scrambleStream(QByteArray(), QByteArray("key")), QByteArray());
    const QByteArray key = randomBytes(16, 5);
    const QByteArray data = randomBytes(1000, 6);
    const QByteArray once = scrambleStream(data, key);
    QCOMPARE(once.size(), data.size());
    QVERIFY(once != data);
    // The same call with the same key undoes itself, so there is no separate function for the way
    // back.
    QCOMPARE(scrambleStream(once, key), data);
}

void TestCiphers::scrambleRoundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("2 bytes") << QByteArray("{}");
    QTest::newRow("3 bytes") << QByteArray("abc");
    QTest::newRow("100 bytes") << QByteArray(100, 'j');
    QTest::newRow("Chinese, 301 bytes") << chineseText(301);
    QTest::newRow("Chinese, 5000 bytes") << chineseText(5000);
}

void TestCiphers::scrambleRoundTrip()
{
    QFETCH(QByteArray, plain);
    const QString text = QString::fromUtf8(plain);
    // Checks the row itself first: bytes that are not valid UTF-8 would be changed on the way
    // through QString, and the comparison below would blame the scrambler.
    QCOMPARE(text.toUtf8(), plain);
    // Many draws so that the salts and the column count vary (the top two column counts
    // of long texts come up once in 128 draws).
    for (int round = 0; round < 400; ++round) {
        const QString encoded = scramblePayload(text);
        // The scrambled form is always 9 bytes longer than the UTF-8 text.
        QCOMPARE(QByteArray::fromBase64(encoded.toLatin1()).size(), plain.size() + 9);
        bool ok = false;
        QCOMPARE(velmor::test::unscramblePayload(encoded, &ok), plain);
        QVERIFY(ok);
    }
    // 109 bytes fill 36 groups of three and start another: 37 * 4 = 148 characters.
    if (plain.size() == 100)
        QCOMPARE(scramblePayload(text).size(), 148);
}

void TestCiphers::scrambleRefusesTooShort()
{
    QCOMPARE(scramblePayload(QString()), QString());
    // Two UTF-8 bytes are the least that can be scrambled. Shorter text gives an empty result, so
    // a caller can't send it on as it is. Bytes count, not characters, as the next check shows.
    QCOMPARE(scramblePayload(QStringLiteral("a")), QString());
    QVERIFY(!scramblePayload(QStringLiteral("木")).isEmpty()); // three UTF-8 bytes
}

void TestCiphers::knownAnswers()
{
    // Worked out from the protocol's rules outside this library (openssl enc for the AES
    // texts; the scrambler by a few lines of Python with hashlib): a change that breaks
    // both directions alike, which a round trip cannot see, is caught here.
    const QString loginText = QStringLiteral("{\"userId\":\"王小明\",\"ticket\":\"a1\"}");
    const QString loginCipher = QStringLiteral("sGJps2zOoTC8v7eRZ1zt3SEcbg5gV44+3A9YvozJX/y0Eavtke7C4JN+DZEkxFDR");
    // These answers hold for the key text in the defaults file. Changing that text breaks them,
    // while the openssl comparisons, which read the same setting, would go on passing.
    QCOMPARE(encryptAESText(loginText), loginCipher);
    QCOMPARE(decryptAESText(loginCipher), loginText);
    QCOMPARE(encryptAESText(QStringLiteral("1234567890123456")),
             QStringLiteral("GyPcJDY2qPzu2HsOaxvkWibsgi6sJxF9AI9Baki4lDI="));

    QCOMPARE(scrambleStream(QByteArray("Velmor packing station"), QByteArray::fromHex("000102030405060708090a0b0c0d0e0f")),
             QByteArray::fromHex("54606b6062722070686368696e672073746174696f6e"));
    const QString beat = QStringLiteral("{\"userId\":\"王小明\",\"time\":1700000000000}");
    const QString beatScrambled = QStringLiteral("EY7IkbeLzJEi5cSRdbCDkXOum5Flx5DccjmWvkkvkRZkg5EiDZE6pZEiA5Hn1ZENKOar9w==");
    // This form takes the draws as arguments, which makes the result repeatable; scramblePayload
    // gives another text from call to call. Any change to how the draws are used shows here.
    QCOMPARE(scramblePayloadWithDraws(beat, 0x11, 0xa5, 200), beatScrambled);
    // The shortest text allowed, with draws at both ends of a byte: 2 + 9 bytes give 16
    // characters.
    QCOMPARE(scramblePayloadWithDraws(QStringLiteral("{}"), 0, 255, 7), QStringLiteral("AMCQVv/RArUgEZs="));
    bool ok = false;
    // The tests' own reader is held against the fixed answer too, so it can't drift together with
    // the scrambler.
    QCOMPARE(velmor::test::unscramblePayload(beatScrambled, &ok), beat.toUtf8());
    QVERIFY(ok);

    // AES-256-CFB under the fill text (empty key and initialisation texts).
    QCOMPARE(CFB_AESEncryptStr(std::string(), std::string(), "Velmor 板件"), std::string("665E7279D57A405D981312B245"));
    QCOMPARE(CFB_AESDecryptStr(std::string(), std::string(), "665e7279d57a405d981312b245"), std::string("Velmor 板件"));
}

void TestCiphers::convertLocalTime_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<int>("shiftHours");
    // The shift is Shanghai's offset less the station's: 8 - 9 = -1 for Tokyo, 8 + 5 = 13 for New
    // York in winter and 8 + 4 = 12 in summer. The winter row starts at 23:00, so the date moves
    // on as well.
    QTest::newRow("Tokyo") << QByteArray("Asia/Tokyo") << QDateTime(QDate(2024, 3, 1), QTime(9, 30)) << -1;
    QTest::newRow("New York, winter") << QByteArray("America/New_York") << QDateTime(QDate(2024, 1, 15), QTime(23, 0)) << 13;
    QTest::newRow("New York, summer") << QByteArray("America/New_York") << QDateTime(QDate(2024, 7, 15), QTime(8, 0)) << 12;
    QTest::newRow("Shanghai itself") << QByteArray("Asia/Shanghai") << QDateTime(QDate(2024, 7, 15), QTime(8, 0)) << 0;
}

void TestCiphers::convertLocalTime()
{
    QFETCH(QByteArray, tz);
    QFETCH(QDateTime, local);
    QFETCH(int, shiftHours);
    const QByteArray previous = qgetenv("TZ");
    setTimeZone(tz);
    // Makes sure that Qt has taken up the new zone; otherwise the comparisons below would run in
    // the old one.
    QCOMPARE(QTimeZone::systemTimeZoneId(), tz);
    const QTimeZone shanghai("Asia/Shanghai");
    // The row's value was made before the zone was switched. Building it anew from its date and
    // time gives the same clock reading in the station's zone.
    const QDateTime time(local.date(), local.time(), Qt::LocalTime);

    const QDateTime zoned = ConvertLocalTime::localToZone(time, shanghai);
    // The result is a shifted clock reading, not the same instant under another name: as an
    // instant it lies `shiftHours` away from `time`. It must go back through zoneToLocal before it
    // is compared with station times.
    QCOMPARE(zoned, time.addSecs(shiftHours * 3600));
    // The shifted value reads like the Shanghai wall clock of the same instant.
    const QDateTime there = time.toTimeZone(shanghai);
    QCOMPARE(zoned.date(), there.date());
    QCOMPARE(zoned.time(), there.time());
    QCOMPARE(ConvertLocalTime::zoneToLocal(zoned, shanghai), time);

    // An empty TZ is not the same as none: the C library takes it as UTC, so the variable is
    // removed where it had no value before.
    if (previous.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", previous);
    // Without this call the C library could keep the test's zone although the variable is back.
    tzset();
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file has to be
// included below because the class with Q_OBJECT is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestCiphers)
#include "tst_ciphers.moc"
