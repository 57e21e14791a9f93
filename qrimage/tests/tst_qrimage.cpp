/*
 * Exercises the C interface end to end: symbols are created through handles, drawn as a QImage or
 * saved as BMP, then compared pixel by pixel with the module matrix or read back by zbarimg. The
 * matrix shows that drawing is faithful to the encoder, while zbarimg judges independently whether
 * the symbol itself is right. Handles, bitmaps and colour changes sit in small guard structs,
 * because a failing Qt Test check returns from the function at once. Files go to one temporary
 * folder shared by all tests.
 */
#include "QrImage.h"
#include "ZbarReader.h"

#include "testsupport/TempHome.h"

#include <QTest>
#include <QFile>
#include <QImage>
#include <QtEndian>

namespace {

// Owns a symbol handle and destroys it on scope exit. The handle may be null after a refused
// creation, so tests check it before use. Copying is disabled because two owners would destroy the
// same symbol twice.
struct Code
{
    explicit Code(void *h) : handle(h) {}
    ~Code() { QR_Destroy(handle); }
    Code(const Code &) = delete;
    Code &operator=(const Code &) = delete;
    void *handle;
};

// The same ownership for a bitmap, which must go back through QR_DeleteBitmap.
struct Bitmap
{
    explicit Bitmap(HBITMAP b) : bitmap(b) {}
    ~Bitmap() { QR_DeleteBitmap(bitmap); }
    Bitmap(const Bitmap &) = delete;
    Bitmap &operator=(const Bitmap &) = delete;
    HBITMAP bitmap;
};

// Colours are process-wide: every test that changes them puts the defaults back.
struct ColourGuard
{
    // Runs on early returns too, so a failed colour check cannot upset the black and white
    // expectations of later tests.
    ~ColourGuard() { QR_SetCodeColor(0x00FFFFFF, 0x00000000); }
};

// The pointer leads into the string's own buffer and is valid only while that string lives. A
// temporary argument is fine inside a single call expression, since it lasts until the call has
// returned.
const char16_t *utf16(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// Undoes the unsigned char ** typing of QR_GetMatrix and reads column-major: module (8, 13) is
// byte 8 * 177 + 13 = 1429.
bool moduleAt(void *handle, int x, int y)
{
    int stride = 0;
    const auto *matrix = reinterpret_cast<const unsigned char *>(QR_GetMatrix(handle, &stride));
    return matrix[x * stride + y] != 0;
}

// Copies the full array, unused cells included. Comparing two copies thus checks version, mask and
// data in one step, and the copy stays usable after the handle is gone.
QByteArray matrixBytes(void *handle)
{
    int stride = 0;
    return QByteArray(reinterpret_cast<const char *>(QR_GetMatrix(handle, &stride)), 177 * 177);
}

// BMP header fields are little-endian whatever the host, and the offset need not be aligned.
quint32 le32(const QByteArray &file, int offset)
{
    return qFromLittleEndian<quint32>(file.constData() + offset);
}

quint16 le16(const QByteArray &file, int offset)
{
    return qFromLittleEndian<quint16>(file.constData() + offset);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, so the caller's size or content check fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Symbol plus a quiet zone of four modules, as a BMP file and as the bitmap saved to PNG.
QStringList writeBoth(void *handle, const QString &base, int modulePixels)
{
    const int margin = 4 * modulePixels;
    const QString bmp = base + QStringLiteral(".bmp");
    const QString png = base + QStringLiteral(".png");
    // On failure the list is empty, so a comparison with two decoded results fails instead of
    // passing with nothing read.
    if (QR_SaveToFile(handle, utf16(bmp), modulePixels, margin) != 1)
        return {};
    // The second picture goes through QR_CreateBitmap, so both drawing paths are read back from
    // the same symbol.
    Bitmap bitmap(QR_CreateBitmap(handle, modulePixels, margin));
    if (!bitmap.bitmap || !bitmap.bitmap->save(png))
        return {};
    return {bmp, png};
}

} // namespace

class TestQrImage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void helloSymbol();
    void createCodeLengths_data();
    void createCodeLengths();
    void refusedArguments_data();
    void refusedArguments();
    void bmpHeaderAndRows();
    void bmpColours();
    void bitmapPixels_data();
    void bitmapPixels();
    void saveFailures();
    void zbarReadsBack_data();
    void zbarReadsBack();
    void zbarReadsEveryVersionAndLevel();
    void wideTextReadsBack_data();
    void wideTextReadsBack();

private:
    // Shared by all tests; rows that use the same file name overwrite the file of the row before.
    velmor::test::TempHome m_home;
};

// Qt Test runs no test function once this one fails, so a missing zbarimg is reported once, not as
// a failure in every read-back test.
void TestQrImage::initTestCase()
{
    QVERIFY(m_home.isValid());
    if (!zbar::available())
        QFAIL("zbarimg (package zbar-tools) is needed to check the symbols");
}

void TestQrImage::helloSymbol()
{
    Code code(QR_CreateCode("HELLO", 5, 1, 0));
    QVERIFY(code.handle);
    // Five alphanumerics at M fit version 1, whose side is 17 + 4 = 21.
    QCOMPARE(QR_GetSize(code.handle), 21);
    int stride = 0;
    QVERIFY(QR_GetMatrix(code.handle, &stride));
    QCOMPARE(stride, 177);
    QVERIFY(QR_GetMatrix(code.handle, nullptr));
    // Only the symbol's own columns and rows carry modules.
    const QByteArray matrix = matrixBytes(code.handle);
    for (int x = 0; x < 177; ++x) {
        for (int y = 0; y < 177; ++y) {
            if (x >= 21 || y >= 21)
                QCOMPARE(int(matrix[x * 177 + y]), 0);
        }
    }
    QCOMPARE(zbar::decode(writeBoth(code.handle, m_home.file(QStringLiteral("hello")), 3)),
             QVector<QByteArray>({"HELLO", "HELLO"}));
}

void TestQrImage::createCodeLengths_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("-1 stops at the NUL") << -1 << QByteArray("PANEL");
    // Any negative length means NUL-terminated, not just -1.
    QTest::newRow("-7 stops at the NUL") << -7 << QByteArray("PANEL");
    // The expected array needs its explicit 9, because without it the QByteArray would end at the
    // NUL.
    QTest::newRow("explicit length keeps bytes after a NUL") << 9 << QByteArray("PANEL\0 42", 9);
    QTest::newRow("shorter length") << 3 << QByteArray("PAN");
}

void TestQrImage::createCodeLengths()
{
    QFETCH(int, length);
    QFETCH(QByteArray, expected);
    const char text[] = "PANEL\0 42";
    Code code(QR_CreateCode(text, length, 1, 0));
    QVERIFY(code.handle);
    // The reference is built from exactly the expected bytes with an explicit length. Equal
    // matrices therefore show that the length was read correctly, whatever the reader later makes
    // of the file.
    Code reference(QR_CreateCode(expected.constData(), expected.size(), 1, 0));
    QCOMPARE(matrixBytes(code.handle), matrixBytes(reference.handle));
    const QString file = m_home.file(QStringLiteral("lengths.bmp"));
    QCOMPARE(QR_SaveToFile(code.handle, utf16(file), 3, 12), 1);
    QCOMPARE(zbar::decode(file), expected);
}

void TestQrImage::refusedArguments_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("version");

    QTest::newRow("length 0") << QByteArray("A") << 0 << 0 << 0;
    QTest::newRow("empty text, length -1") << QByteArray("") << -1 << 0 << 0;
    QTest::newRow("level -1") << QByteArray("A") << 1 << -1 << 0;
    QTest::newRow("level 4") << QByteArray("A") << 1 << 4 << 0;
    QTest::newRow("version -1") << QByteArray("A") << 1 << 0 << -1;
    QTest::newRow("version 41") << QByteArray("A") << 1 << 0 << 41;
    // 4 + 16 + 1274 * 8 = 10212 bits, 4 more than 40-H holds; 1273 bytes would fit.
    QTest::newRow("too long for 40-H") << QByteArray(1274, 'x') << 1274 << 3 << 0;
}

void TestQrImage::refusedArguments()
{
    QFETCH(QByteArray, data);
    QFETCH(int, length);
    QFETCH(int, level);
    QFETCH(int, version);
    QVERIFY(!QR_CreateCode(data.constData(), length, level, version));
    const QString text = QString::fromUtf8(data);
    // The texts are plain ASCII, so the same number serves as a byte length and as a UTF-16 count.
    QVERIFY(!QR_CreateCodeW(utf16(text), length, level, version));
    QVERIFY(!QR_CreateCode(nullptr, 5, 0, 0));
    QVERIFY(!QR_CreateCodeW(nullptr, 5, 0, 0));
    // Null handles are harmless.
    QR_Destroy(nullptr);
    QR_DeleteBitmap(nullptr);
    QCOMPARE(QR_GetSize(nullptr), 0);
    QVERIFY(!QR_CreateBitmap(nullptr, 3, 4));
    QCOMPARE(QR_SaveToFile(nullptr, u"never.bmp", 3, 4), 0);
}

void TestQrImage::bmpHeaderAndRows()
{
    Code code(QR_CreateCode("HELLO", 5, 1, 0));
    const QString path = m_home.file(QStringLiteral("header.bmp"));
    QCOMPARE(QR_SaveToFile(code.handle, utf16(path), 1, 0), 1);
    const QByteArray file = readFile(path);

    const int a = 21;
    // 21 pixels rounded up to a multiple of 4, which makes 72 bytes a row and 3 * 21 * 24 + 54 =
    // 1566 bytes in all.
    const int rowWidth = 24;
    QCOMPARE(file.size(), 3 * a * rowWidth + 54);
    QCOMPARE(file.left(2), QByteArray("BM"));
    QCOMPARE(le32(file, 2), quint32(3 * a * rowWidth + 54));
    QCOMPARE(le32(file, 6), 0u);
    QCOMPARE(le32(file, 10), 54u);
    QCOMPARE(le32(file, 14), 40u);
    // The header must give the padded width, not the symbol's side, for readers to find each row.
    QCOMPARE(le32(file, 18), quint32(rowWidth));
    QCOMPARE(le32(file, 22), quint32(a));
    QCOMPARE(le16(file, 26), quint16(1));
    QCOMPARE(le16(file, 28), quint16(24));
    QCOMPARE(le32(file, 30), 0u);
    QCOMPARE(le32(file, 34), quint32(3 * a * rowWidth));
    for (int offset = 38; offset < 54; offset += 4)
        QCOMPARE(le32(file, offset), 0u);

    // The first stored row is the bottom row of the symbol; extra columns are background.
    for (int fileRow = 0; fileRow < a; ++fileRow) {
        for (int x = 0; x < rowWidth; ++x) {
            const int offset = 54 + 3 * (fileRow * rowWidth + x);
            // File row 0 is symbol row 20 and file row 20 is symbol row 0. Testing x < a first
            // keeps the three padding columns from being looked up in the matrix.
            const bool dark = x < a && moduleAt(code.handle, x, a - 1 - fileRow);
            const QByteArray expected = dark ? QByteArray(3, '\0') : QByteArray(3, '\xFF');
            QCOMPARE(file.mid(offset, 3), expected);
        }
    }

    // An ordinary image reader sees the same picture upright.
    QImage image(path);
    QCOMPARE(image.size(), QSize(rowWidth, a));
    QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 0)); // finder corner, top left
    // The lower left finder corner. Together with the top left one it shows the picture's height
    // and left edge are placed correctly.
    QCOMPARE(image.pixel(0, a - 1), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(rowWidth - 1, 0), qRgb(255, 255, 255));
}

void TestQrImage::bmpColours()
{
    ColourGuard guard;
    // Starting from 1, a value no default uses, shows whether QR_GetCodeColor really wrote both.
    quint32 background = 1;
    quint32 module = 1;
    QR_GetCodeColor(&background, &module);
    QCOMPARE(background, 0x00FFFFFFu);
    QCOMPARE(module, 0x00000000u);

    QR_SetCodeColor(0x000000FF, 0x00FF0000); // red background, blue modules
    // Each output may be null, so either colour can be asked for alone.
    QR_GetCodeColor(&background, nullptr);
    QR_GetCodeColor(nullptr, &module);
    QCOMPARE(background, 0x000000FFu);
    QCOMPARE(module, 0x00FF0000u);

    Code code(QR_CreateCode("HELLO", 5, 1, 0));
    const QString path = m_home.file(QStringLiteral("colours.bmp"));
    const int margin = 2;
    QCOMPARE(QR_SaveToFile(code.handle, utf16(path), 1, margin), 1);
    const QByteArray file = readFile(path);
    // 21 + 2 * 2 = 25 pixels, padded to 28 for the file.
    const int a = 21 + 2 * margin;
    const int rowWidth = 28;
    QCOMPARE(file.size(), 3 * a * rowWidth + 54);
    // Bottom margin, then the symbol's bottom-left finder corner at (margin, margin).
    QCOMPARE(file.mid(54, 3), QByteArray("\x00\x00\xFF", 3));
    // Rows are stored bottom up, so skipping two margin rows lands on the symbol's lowest row: 54
    // + 3 * (2 * 28 + 2) = 228.
    const int corner = 54 + 3 * (margin * rowWidth + margin);
    QCOMPARE(file.mid(corner, 3), QByteArray("\xFF\x00\x00", 3));

    Bitmap bitmap(QR_CreateBitmap(code.handle, 1, margin));
    QCOMPARE(bitmap.bitmap->pixel(0, 0), qRgb(255, 0, 0));
    // QImage is top down, so the same coordinates mean the top left finder corner here.
    QCOMPARE(bitmap.bitmap->pixel(margin, margin), qRgb(0, 0, 255));
}

void TestQrImage::bitmapPixels_data()
{
    QTest::addColumn<int>("modulePixels");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("side");
    // A module size of 1 takes the setPixel branch of QR_CreateBitmap; the other rows fill whole
    // runs on scan lines. Sides follow from 21 * 3 + 2 * 4 = 71 and 21 * 2 + 2 * 5 = 52.
    QTest::newRow("single pixels") << 1 << 0 << 21;
    QTest::newRow("3 pixels, margin 4") << 3 << 4 << 71;
    QTest::newRow("2 pixels, margin 5") << 2 << 5 << 52;
}

void TestQrImage::bitmapPixels()
{
    QFETCH(int, modulePixels);
    QFETCH(int, margin);
    Code code(QR_CreateCode("HELLO", 5, 1, 0));
    Bitmap bitmap(QR_CreateBitmap(code.handle, modulePixels, margin));
    QVERIFY(bitmap.bitmap);
    const QImage &image = *bitmap.bitmap;
    QFETCH(int, side);
    QCOMPARE(image.size(), QSize(side, side));
    for (int py = 0; py < side; ++py) {
        for (int px = 0; px < side; ++px) {
            const int x = (px - margin) / modulePixels;
            const int y = (py - margin) / modulePixels;
            // The margin must be tested on the pixel itself, since integer division rounds towards
            // zero: with margin 4 and 3-pixel modules, pixel 2 gives -2 / 3 = 0 and would pass for
            // module 0.
            const bool inside = px >= margin && py >= margin && x < 21 && y < 21;
            const bool dark = inside && moduleAt(code.handle, x, y);
            QCOMPARE(image.pixel(px, py), dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
}

void TestQrImage::saveFailures()
{
    Code code(QR_CreateCode("HELLO", 5, 1, 0));
    QCOMPARE(QR_SaveToFile(code.handle, utf16(m_home.path() + QStringLiteral("/no/such/folder/x.bmp")), 1, 0), 0);
    QCOMPARE(QR_SaveToFile(code.handle, utf16(m_home.path()), 1, 0), 0); // a folder
    QCOMPARE(QR_SaveToFile(code.handle, nullptr, 1, 0), 0);
    // An existing file shows that refused sizes are turned down before anything is written: its
    // old content must survive both calls.
    const QString kept = m_home.write(QStringLiteral("kept.bmp"), "previous");
    QCOMPARE(QR_SaveToFile(code.handle, utf16(kept), -1, 0), 0);
    QCOMPARE(QR_SaveToFile(code.handle, utf16(kept), 1, -4), 0);
    QCOMPARE(readFile(kept), QByteArray("previous"));
    QVERIFY(!QR_CreateBitmap(code.handle, -1, 0));
}

void TestQrImage::zbarReadsBack_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("version"); // expected; 0: not checked

    static const char *levels[] = {"L", "M", "Q", "H"};
    const QList<QPair<const char *, QByteArray>> texts = {
        {"numeric", "20240615000123456789"},
        {"alphanumeric", "CAB-0042/PANEL 7:LEFT $12.50 +3%*"},
        {"byte", "door panel, left side; edge banding 2mm"},
        {"mixed", "Order 88123 / Panel A-17: 600x400x18 mm, oak"},
        {"UTF-8 Chinese", "订单 20240615 柜体左侧板 600×400"},
        {"Shift JIS Kanji", "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67"},
        {"binary bytes", QByteArray("\x01\x02\xFF\x80\x7F\x00\x1B\x7F", 8)},
    };
    for (int level = 0; level < 4; ++level) {
        for (const auto &text : texts)
            QTest::addRow("%s %s", text.first, levels[level]) << text.second << level << 0;
    }
    // At and just past the capacity of a version.
    QTest::newRow("14 bytes fill 1-M") << QByteArray("abcdefghijklmn") << 1 << 1;
    QTest::newRow("15 bytes need 2-M") << QByteArray("abcdefghijklmno") << 1 << 2;
    QTest::newRow("17 digits fill 1-H") << QByteArray("12345678901234567") << 3 << 1;
    QTest::newRow("18 digits need 2-H") << QByteArray("123456789012345678") << 3 << 2;
    QTest::newRow("395 alphanumerics fill 10-L") << QByteArray("PANEL-").repeated(66).left(395) << 0 << 10;
    // One bit too many: 4 + 11 + 198 * 11 = 2193 against the 2192 of 10-L.
    QTest::newRow("396 alphanumerics need 11-L") << QByteArray("PANEL-").repeated(66).left(396) << 0 << 11;
    QTest::newRow("2953 bytes fill 40-L") << QByteArray("cut list ").repeated(330).left(2953) << 0 << 40;
    QTest::newRow("3057 digits fill 40-H") << QByteArray("0123456789").repeated(306).left(3057) << 3 << 40;
}

void TestQrImage::zbarReadsBack()
{
    QFETCH(QByteArray, data);
    QFETCH(int, level);
    QFETCH(int, version);
    Code code(QR_CreateCode(data.constData(), data.size(), level, 0));
    QVERIFY(code.handle);
    if (version != 0)
        QCOMPARE(QR_GetSize(code.handle), 17 + 4 * version);
    // Symbols from version 21 up, side 101, use 3 pixels a module to keep the pictures small;
    // version 40 is then 177 * 3 + 24 = 555 pixels wide.
    const int modulePixels = QR_GetSize(code.handle) > 100 ? 3 : 4;
    const QStringList files = writeBoth(code.handle, m_home.file(QStringLiteral("symbol")), modulePixels);
    QCOMPARE(files.size(), 2);
    // BMP and PNG must both give back the exact input bytes, in the order writeBoth returned them.
    QCOMPARE(zbar::decode(files), QVector<QByteArray>({data, data}));
}

// Every version's layout (alignment patterns, version information) at every level.
void TestQrImage::zbarReadsEveryVersionAndLevel()
{
    QStringList files;
    QVector<QByteArray> expected;
    for (int version = 1; version <= 40; ++version) {
        for (int level = 0; level < 4; ++level) {
            QByteArray data = QByteArray("V") + QByteArray::number(version) + " L" + QByteArray::number(level);
            // With the suffix, eleven 8-bit characters would need 100 bits, but 1-H holds 72. The
            // data must fit the version asked for, or the symbol would grow and the size check
            // below would fail.
            if (version > 1)
                data += " panel"; // 1-H holds only a few characters
            Code code(QR_CreateCode(data.constData(), data.size(), level, version));
            QVERIFY(code.handle);
            QCOMPARE(QR_GetSize(code.handle), 17 + 4 * version);
            const QString path = m_home.file(QStringLiteral("v%1-%2.bmp").arg(version).arg(level));
            // Margin 8 is the usual quiet zone of four modules at 2 pixels each.
            QCOMPARE(QR_SaveToFile(code.handle, utf16(path), 2, 8), 1);
            files << path;
            expected << data;
        }
    }
    // All 160 files are decoded in one call, so that zbar::decode can run several readers at a
    // time. Results keep the order of the files, and an unread symbol comes back empty and fails
    // under its own file name.
    const QVector<QByteArray> decoded = zbar::decode(files);
    for (int i = 0; i < files.size(); ++i)
        QVERIFY2(decoded[i] == expected[i], qPrintable(files[i]));
}

void TestQrImage::wideTextReadsBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");

    const QString chinese = QStringLiteral("柜体左侧板 Panel 600×400 ✓");
    QTest::newRow("-1 leaves the NUL out") << chinese << -1 << chinese;
    QTest::newRow("explicit count") << chinese << chinese.size() << chinese;
    // The count is in UTF-16 units, not UTF-8 bytes: these five characters become 15 bytes in the
    // symbol.
    QTest::newRow("count shorter than the text") << chinese << 5 << chinese.left(5);
    // The last character is two UTF-16 units but one four-byte UTF-8 sequence, so the pair must be
    // converted together.
    QTest::newRow("surrogate pair") << QStringLiteral("板件 \U0001F4E6") << -1 << QStringLiteral("板件 \U0001F4E6");
}

void TestQrImage::wideTextReadsBack()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, expected);
    Code code(QR_CreateCodeW(utf16(text), count, 2, 0));
    QVERIFY(code.handle);
    const QByteArray utf8 = expected.toUtf8();
    Code narrow(QR_CreateCode(utf8.constData(), utf8.size(), 2, 0));
    // The wide call must give the same symbol as the narrow one fed with the UTF-8 bytes. For
    // count -1 this also shows that no trailing NUL was encoded.
    QCOMPARE(matrixBytes(code.handle), matrixBytes(narrow.handle));
    const QString file = m_home.file(QStringLiteral("wide.bmp"));
    QCOMPARE(QR_SaveToFile(code.handle, utf16(file), 3, 12), 1);
    QCOMPARE(zbar::decode(file), utf8);
}

// Provides a QCoreApplication for the QProcess runs in ZbarReader.h; QImage needs no display or
// GUI application.
QTEST_GUILESS_MAIN(TestQrImage)
#include "tst_qrimage.moc"
