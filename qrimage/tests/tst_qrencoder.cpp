/*
 * Checks QrEncoder directly, without drawing anything: how input is split into modes, which
 * version is chosen, what is refused and what the finished matrix holds. Expected values come from
 * fixed tables and, for version choice, from libqrencode as a second implementation. The helpers
 * build text that suits a single mode and reduce each encoder's answer to a version number, with 0
 * for input that does not fit, so the two can be compared directly.
 */
#include "QrEncoder.h"

#include <qrencode.h>

#include <QTest>
#include <memory>

namespace {

// One letter per segment in order, looked up by the Mode value, so the table must follow the enum:
// letters then ten digits may read "AN".
QString modesOf(const QrEncoder &code)
{
    static const char names[] = {'N', 'A', 'B', 'K'};
    QString modes;
    for (int i = 0; i < code.segmentCount; ++i)
        modes += QLatin1Char(names[code.segmentModes[i]]);
    return modes;
}

// One Shift JIS character (日) repeated.
QByteArray kanjiText(int characters)
{
    return QByteArray("\x93\xFA").repeated(characters);
}

// Text whose characters all suit the given mode. The alphanumeric pattern has no digits, so no
// numeric run can split off. Repeating once more than the division gives covers the remainder: 20
// characters need 20 / 14 + 1 = 2 copies, cut back from 28.
QByteArray singleModeText(int mode, int characters)
{
    switch (mode) {
    case QrEncoder::Numeric: {
        QByteArray digits(characters, '0');
        for (int i = 0; i < characters; ++i)
            digits[i] = char('0' + (i * 7 + 3) % 10);
        return digits;
    }
    case QrEncoder::Alphanumeric: return QByteArray("PANEL $%*+-./:").repeated(characters / 14 + 1).left(characters);
    case QrEncoder::Byte: return QByteArray("board cut list;").repeated(characters / 15 + 1).left(characters);
    default: return kanjiText(characters);
    }
}

int ourVersion(const QByteArray &data, int level)
{
    // On the heap because the encoder's fixed arrays take tens of kilobytes.
    auto code = std::make_unique<QrEncoder>();
    return code->Encode(data.constData(), data.size(), level, 0) ? code->version : 0;
}

int qrencodeVersion(const QByteArray &data, int level, int mode)
{
    // Indexed by QrEncoder::Mode, so the order must match that enum.
    static const QRencodeMode modes[] = {QR_MODE_NUM, QR_MODE_AN, QR_MODE_8, QR_MODE_KANJI};
    // Version 0 lets libqrencode choose the smallest version itself.
    QRinput *input = QRinput_new2(0, QRecLevel(level));
    int version = 0;
    // The size is in bytes, also for Kanji, where each character takes two. A refused append or a
    // failed encoding leaves version at 0, the same answer ourVersion gives.
    if (QRinput_append(input, modes[mode], data.size(), reinterpret_cast<const unsigned char *>(data.constData())) == 0) {
        if (QRcode *code = QRcode_encodeInput(input)) {
            version = code->version;
            QRcode_free(code);
        }
    }
    QRinput_free(input);
    return version;
}

} // namespace

class TestQrEncoder : public QObject
{
    Q_OBJECT
private slots:
    void segmentation_data();
    void segmentation();
    void requestedVersion_data();
    void requestedVersion();
    void refusedInput_data();
    void refusedInput();
    void capacityLimit_data();
    void capacityLimit();
    void versionMatchesLibqrencode_data();
    void versionMatchesLibqrencode();
    void resultIsPlainModules();
};

void TestQrEncoder::segmentation_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("modes");
    QTest::addColumn<int>("version");

    QTest::newRow("digits 0-7 at M") << QByteArray("01234567") << 1 << "N" << 1;
    // Joining wins: one alphanumeric segment takes 4 + 9 + 11 = 24 bits, while separate segments
    // for A and 1 take 19 + 18 = 37.
    QTest::newRow("A1 joins into alphanumeric") << QByteArray("A1") << 1 << "A" << 1;
    // Splitting wins here: 30 bits for ABC plus 48 for the digits make 78, against 85 for thirteen
    // alphanumerics.
    QTest::newRow("ABC then ten digits keeps numeric") << QByteArray("ABC1234567890") << 1 << "AN" << 1;
    QTest::newRow("lower case is 8-bit") << QByteArray("panel") << 0 << "B" << 1;
    QTest::newRow("short digit run inside 8-bit") << QByteArray("ab1cd") << 0 << "B" << 1;
    // A tie: 28 bits for aB plus 24 for 123 equal the 52 bits of five bytes. The expected BN pins
    // down that equal cost keeps the runs apart.
    QTest::newRow("capital joins the 8-bit run before it") << QByteArray("aB123") << 0 << "BN" << 1;
    QTest::newRow("capital joins the 8-bit run after it") << QByteArray("123Ab") << 0 << "NB" << 1;
    // The three segments take 60 + 74 + 36 = 170 bits, more than the 152 of version 1-L, hence
    // version 2.
    QTest::newRow("long digit run between 8-bit") << QByteArray("order 202406150001234567 ok") << 0 << "BNB" << 2;
    QTest::newRow("Shift JIS pairs are Kanji") << QByteArray("\x93\xFA\x96\x7B\x8C\xEA") << 1 << "K" << 1;
    // UTF-8 text can contain byte pairs, such as E6 9D here, that also lie in the Shift JIS Kanji
    // range. The whole text must still stay in one 8-bit segment.
    QTest::newRow("UTF-8 Chinese stays 8-bit") << QByteArray("板件标签") << 1 << "B" << 1;
    QTest::newRow("UTF-8 Chinese with digits") << QByteArray("柜体 0012345678901234") << 1 << "BN" << 2;
}

void TestQrEncoder::segmentation()
{
    QFETCH(QByteArray, text);
    QFETCH(int, level);
    auto code = std::make_unique<QrEncoder>();
    QVERIFY(code->Encode(text.constData(), text.size(), level, 0));
    QTEST(modesOf(*code), "modes");
    QTEST(code->version, "version");
    QCOMPARE(code->symbolSize, 17 + 4 * code->version);
    QVERIFY(code->maskNumber >= 0 && code->maskNumber <= 7);
}

void TestQrEncoder::requestedVersion_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("size");

    const QByteArray needsVersion3 = QByteArray("x").repeated(40); // 40 bytes at M need version 3
    QTest::newRow("5 for version 1 data") << QByteArray("HELLO") << 5 << 37;
    QTest::newRow("1 for version 3 data is raised") << needsVersion3 << 1 << 29;
    QTest::newRow("automatic") << needsVersion3 << 0 << 29;
    // 200 bytes are too many for 9-M, and from version 10 the 8-bit length field grows from 8 to
    // 16 bits. The size must therefore be worked out anew: 4 + 16 + 1600 = 1620 bits fit the 1728
    // of 10-M.
    QTest::newRow("9 raised into the next group") << QByteArray("y").repeated(200) << 9 << 17 + 4 * 10;
    QTest::newRow("40") << QByteArray("HELLO") << 40 << 177;
}

void TestQrEncoder::requestedVersion()
{
    QFETCH(QByteArray, text);
    QFETCH(int, requested);
    auto code = std::make_unique<QrEncoder>();
    QVERIFY(code->Encode(text.constData(), text.size(), 1, requested));
    QTEST(code->symbolSize, "size");
}

void TestQrEncoder::refusedInput_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("level -1") << -1 << 0 << QByteArray("A");
    QTest::newRow("level 4") << 4 << 0 << QByteArray("A");
    QTest::newRow("version -1") << 0 << -1 << QByteArray("A");
    QTest::newRow("version 41") << 0 << 41 << QByteArray("A");
    // The size is 0, which Encode takes as NUL-terminated, so this row reaches the check for text
    // that turns out empty.
    QTest::newRow("empty") << 0 << 0 << QByteArray("");
    QTest::newRow("longer than any symbol") << 0 << 0 << QByteArray(QrEncoder::MaxInputLength + 1, '1');
}

void TestQrEncoder::refusedInput()
{
    QFETCH(int, level);
    QFETCH(int, version);
    QFETCH(QByteArray, text);
    auto code = std::make_unique<QrEncoder>();
    QVERIFY(!code->Encode(text.constData(), text.size(), level, version));
    QVERIFY(!code->Encode(nullptr, 1, 0, 0));
}

void TestQrEncoder::capacityLimit_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("version"); // 0: does not fit

    // 4 mode bits, 14 length bits and 2363 groups of 10 bits make 23648, exactly MaxDataBits.
    QTest::newRow("7089 digits fill 40-L exactly") << singleModeText(0, 7089) << 0 << 40;
    QTest::newRow("7090 digits are past 40-L") << singleModeText(0, 7090) << 0 << 0;
    QTest::newRow("5596 digits fill 40-M exactly") << singleModeText(0, 5596) << 1 << 40;
    QTest::newRow("5597 digits are past 40-M") << singleModeText(0, 5597) << 1 << 0;
    QTest::newRow("5597 digits fit at L") << singleModeText(0, 5597) << 0 << 36;
    QTest::newRow("2331 bytes at M") << singleModeText(2, 2331) << 1 << 40;
    QTest::newRow("2332 bytes at M") << singleModeText(2, 2332) << 1 << 0;
    QTest::newRow("1852 alphanumerics at H") << singleModeText(1, 1852) << 3 << 40;
    QTest::newRow("1853 alphanumerics at H") << singleModeText(1, 1853) << 3 << 0;
    // 4 + 12 + 784 * 13 = 10208 bits, exactly the 1276 data codewords of 40-H.
    QTest::newRow("784 Kanji at H") << kanjiText(784) << 3 << 40;
    QTest::newRow("785 Kanji at H") << kanjiText(785) << 3 << 0;
}

void TestQrEncoder::capacityLimit()
{
    QFETCH(QByteArray, text);
    QFETCH(int, level);
    QTEST(ourVersion(text, level), "version");
}

void TestQrEncoder::versionMatchesLibqrencode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("level");
    static const char *modeNames[] = {"numeric", "alphanumeric", "8-bit", "Kanji"};
    static const char *levelNames[] = {"L", "M", "Q", "H"};
    for (int mode = 0; mode < 4; ++mode) {
        for (int level = 0; level < 4; ++level)
            QTest::addRow("%s %s", modeNames[mode], levelNames[level]) << mode << level;
    }
}

// At every length where our version steps up, libqrencode must step up too.
void TestQrEncoder::versionMatchesLibqrencode()
{
    QFETCH(int, mode);
    QFETCH(int, level);
    const int unit = mode == QrEncoder::Kanji ? 2 : 1;
    // One character past the input limit, so it never fits: 7090 bytes in the single-byte modes,
    // and 3545 characters or 7090 bytes for Kanji.
    const int longest = QrEncoder::MaxInputLength / unit + 1;
    auto versionAt = [&](int n) { return ourVersion(singleModeText(mode, n), level); };
    auto fitsIn = [&](int n, int v) {
        const int got = versionAt(n);
        // Without the test for 0, a refused length would count as fitting every version.
        return got != 0 && got <= v;
    };

    int steps = 0;
    int start = 1;
    for (int version = versionAt(1); version != 0; version = versionAt(start)) {
        int good = start;
        int bad = qMin(longest, 2 * start + 64); // no version holds twice as much as the one before, plus a little
        // Bisection: good always fits the version and bad never does, so the loop ends with good
        // as the longest fitting length. For digits at L it starts between 1 and 66 and stops at
        // 41, and the next round starts at 42 with version 2.
        while (bad - good > 1) {
            const int middle = (good + bad) / 2;
            (fitsIn(middle, version) ? good : bad) = middle;
        }
        const QByteArray last = singleModeText(mode, good);
        const QByteArray next = singleModeText(mode, good + 1);
        QCOMPARE(qrencodeVersion(last, level, mode), version);
        // Past version 40 both sides must answer 0, so the final refusal is compared as well.
        QCOMPARE(qrencodeVersion(next, level, mode), ourVersion(next, level));
        start = good + 1;
        ++steps;
    }
    QCOMPARE(steps, 40); // every version is the smallest for some length
}

void TestQrEncoder::resultIsPlainModules()
{
    auto code = std::make_unique<QrEncoder>();
    QVERIFY(code->Encode("HELLO", 5, 1, 0));
    const int size = code->symbolSize;
    for (int x = 0; x < QrEncoder::MatrixStride; ++x) {
        // Covers the full 177 by 177 array, not just the symbol. QrEncoder::isDark tests two bits,
        // 0x01 and 0x10, but callers must find only 0 or 1, and 0 outside the symbol.
        for (int y = 0; y < QrEncoder::MatrixStride; ++y) {
            const unsigned char module = code->modules[x * QrEncoder::MatrixStride + y];
            QVERIFY(module <= 1);
            if (x >= size || y >= size)
                QCOMPARE(module, 0);
        }
    }
    // Finder corner, timing pattern and the dark module, column-major.
    auto at = [&](int x, int y) { return code->modules[x * QrEncoder::MatrixStride + y]; };
    QCOMPARE(at(0, 0), 1);
    // Column 7 is the light separator beside the finder; on the timing row, y = 6, even columns
    // are dark and odd ones light.
    QCOMPARE(at(7, 0), 0);
    QCOMPARE(at(8, 6), 1);
    QCOMPARE(at(9, 6), 0);
    QCOMPARE(at(8, size - 8), 1);
}

// No application object is needed, as everything here runs in memory without events or processes.
QTEST_APPLESS_MAIN(TestQrEncoder)
#include "tst_qrencoder.moc"
