/*
 * C entry points over QrEncoder that create a symbol from bytes or UTF-16 text, expose its
 * modules, and draw it as a QImage or a 24-bit BMP file. A handle is a heap-allocated QrEncoder
 * passed as void *: QR_CreateCode hands it out and QR_Destroy frees it. Both drawing calls get
 * their side length from pixelSide and their colours from two process-wide atomics, so a colour
 * change affects later drawings of existing symbols too.
 */
#include "QrImage.h"

#include "QrEncoder.h"
#include "common/AtomicFile.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <atomic>
#include <climits>
#include <cstring>
#include <memory>

namespace {

std::atomic<std::uint32_t> g_backgroundColor{0x00FFFFFF};
std::atomic<std::uint32_t> g_moduleColor{0x00000000};

// Red sits in the lowest byte, so 0x000000FF becomes qRgb(255, 0, 0).
QRgb toRgb(std::uint32_t colorRef)
{
    return qRgb(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

const QrEncoder *encoder(void *handle)
{
    return static_cast<const QrEncoder *>(handle);
}

bool isDark(const QrEncoder *code, int x, int y)
{
    // Column-major: x picks a block of 177 bytes and y the byte in it, so (8, 13) is byte 8 * 177
    // + 13 = 1429.
    return code->modules[x * QrEncoder::MatrixStride + y] != 0;
}

// Side in pixels of symbol and margins; -1 when it cannot be drawn.
qint64 pixelSide(const QrEncoder *code, int modulePixels, int margin)
{
    if (modulePixels < 0 || margin < 0)
        return -1;
    // The margin counts pixels, not modules: 21 modules of 3 pixels with margin 4 give 71.
    // Widening comes before the multiplication so that it cannot overflow int.
    return qint64(modulePixels) * code->symbolSize + 2 * qint64(margin);
}

} // namespace

extern "C" {

void *QR_CreateCode(const char *data, int length, int level, int version)
{
    if (!data || length == 0)
        return nullptr;
    if (length < 0)
        length = static_cast<int>(std::strlen(data));
    if (length == 0)
        return nullptr;
    auto code = std::make_unique<QrEncoder>();
    if (!code->Encode(data, length, level, version))
        return nullptr;
    // From here the caller owns the encoder; on a refusal unique_ptr has already freed it.
    return code.release();
}

void *QR_CreateCodeW(const char16_t *text, int count, int level, int version)
{
    if (!text || count == 0)
        return nullptr;
    // A count of -1 stops at the NUL and leaves it out of the symbol.
    const QByteArray utf8 = QString::fromUtf16(text, count < 0 ? -1 : count).toUtf8();
    // Passing the byte count keeps NULs that lie inside an explicit count. Text that converts to
    // nothing arrives as length 0 and is refused.
    return QR_CreateCode(utf8.constData(), utf8.size(), level, version);
}

void QR_Destroy(void *handle)
{
    delete static_cast<QrEncoder *>(handle);
}

int QR_GetSize(void *handle)
{
    return handle ? encoder(handle)->symbolSize : 0;
}

unsigned char **QR_GetMatrix(void *handle, int *stride)
{
    if (stride)
        *stride = QrEncoder::MatrixStride;
    if (!handle)
        return nullptr;
    // Only the pointer type changes: this is the address of the first module byte, not a table of
    // row pointers. Callers cast it back to unsigned char *, and it dies with the handle.
    return reinterpret_cast<unsigned char **>(static_cast<QrEncoder *>(handle)->modules);
}

HBITMAP QR_CreateBitmap(void *handle, int modulePixels, int margin)
{
    if (!handle)
        return nullptr;
    const QrEncoder *code = encoder(handle);
    const qint64 side = pixelSide(code, modulePixels, margin);
    if (side < 0 || side > INT_MAX)
        return nullptr;
    auto bitmap = std::make_unique<QImage>(int(side), int(side), QImage::Format_RGB32);
    // Zero modulePixels with zero margin gives side 0, hence a null image and a null result.
    if (bitmap->isNull())
        return nullptr;
    bitmap->fill(toRgb(g_backgroundColor));
    const QRgb module = toRgb(g_moduleColor);
    const int size = code->symbolSize;
    for (int x = 0; x < size; ++x) {
        for (int y = 0; y < size; ++y) {
            if (!isDark(code, x, y))
                continue;
            if (modulePixels == 1) {
                bitmap->setPixel(margin + x, margin + y, module);
                continue;
            }
            for (int py = 0; py < modulePixels; ++py) {
                auto *line = reinterpret_cast<QRgb *>(bitmap->scanLine(margin + y * modulePixels + py));
                std::fill_n(line + margin + x * modulePixels, modulePixels, module);
            }
        }
    }
    return bitmap.release();
}

void QR_DeleteBitmap(HBITMAP bitmap)
{
    delete bitmap;
}

int QR_SaveToFile(void *handle, const char16_t *path, int modulePixels, int margin)
{
    if (!handle || !path)
        return 0;
    const QrEncoder *code = encoder(handle);
    const qint64 a = pixelSide(code, modulePixels, margin);
    if (a < 0)
        return 0;
    // BMP rows must be a multiple of 4 bytes. Rounding the width up to a multiple of 4 pixels
    // ensures that at 3 bytes a pixel: 21 becomes 24, or 72 bytes. The header states this padded
    // width, so the picture can be wider than it is high.
    const qint64 rowWidth = (a + 3) / 4 * 4;
    const qint64 imageSize = 3 * a * rowWidth;
    if (imageSize + 54 > INT_MAX)
        return 0;

    uchar header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    qToLittleEndian<quint32>(quint32(imageSize + 54), header + 2);
    qToLittleEndian<quint32>(54, header + 10);
    qToLittleEndian<quint32>(40, header + 14);
    qToLittleEndian<quint32>(quint32(rowWidth), header + 18);
    qToLittleEndian<quint32>(quint32(a), header + 22);
    qToLittleEndian<quint16>(1, header + 26);
    qToLittleEndian<quint16>(24, header + 28);
    qToLittleEndian<quint32>(quint32(imageSize), header + 34);

    // Read once, so a colour change during the drawing cannot split the picture.
    const std::uint32_t background = g_backgroundColor;
    const std::uint32_t module = g_moduleColor;
    QByteArray file(int(imageSize + 54), Qt::Uninitialized);
    std::memcpy(file.data(), header, sizeof header);
    uchar *out = reinterpret_cast<uchar *>(file.data()) + sizeof header;
    auto put = [&out](std::uint32_t colorRef, qint64 count) {
        for (qint64 i = 0; i < count; ++i) {
            *out++ = uchar(colorRef >> 16); // blue
            *out++ = uchar(colorRef >> 8);  // green
            *out++ = uchar(colorRef);       // red
        }
    };

    const int size = code->symbolSize;
    put(background, margin * rowWidth);
    // A positive BMP height means bottom row first, hence the downward loop.
    for (int row = size - 1; row >= 0; --row) {
        for (int repeat = 0; repeat < modulePixels; ++repeat) {
            put(background, margin);
            for (int x = 0; x < size; ++x)
                put(isDark(code, x, row) ? module : background, modulePixels);
            // Right margin plus padding: with 21 modules of 1 pixel and margin 2, 28 - 21 - 2 = 5
            // pixels.
            put(background, rowWidth - qint64(modulePixels) * size - margin);
        }
    }
    put(background, margin * rowWidth);

    const QString fileName = QString::fromUtf16(path);
    return velmor::writeFileAtomically(fileName, file) ? 1 : 0;
}

void QR_SetCodeColor(std::uint32_t background, std::uint32_t module)
{
    g_backgroundColor = background;
    g_moduleColor = module;
}

void QR_GetCodeColor(std::uint32_t *background, std::uint32_t *module)
{
    if (background)
        *background = g_backgroundColor;
    if (module)
        *module = g_moduleColor;
}

} // extern "C"
