// The QR_ functions on any input. The first four bytes choose the level, the version,
// the module size and the margin (each also out of range); the fifth picks byte or UTF-16
// input; the rest is the text.

#include "QrImage.h"

#include <QImage>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static const std::u16string bmp = dir.filePath(QStringLiteral("code.bmp")).toStdU16String();
    if (size < 5)
        return 0;
    const int level = int(data[0] % 6) - 1;
    const int version = int(data[1] % 44) - 1;
    const int modulePixels = int(data[2] % 8) - 1;
    const int margin = int(data[3] % 8) - 1;
    const bool wide = data[4] & 1;
    const bool save = data[4] & 2;
    data += 5;
    size -= 5;

    void *code = nullptr;
    if (wide) {
        std::vector<char16_t> text(size / 2 + 1, 0);
        std::memcpy(text.data(), data, size / 2 * 2);
        code = QR_CreateCodeW(text.data(), int(size / 2), level, version);
    } else {
        code = QR_CreateCode(reinterpret_cast<const char *>(data), int(size), level, version);
    }
    if (!code)
        return 0;
    const int side = QR_GetSize(code);
    if (side < 21 || side > 177 || (side - 17) % 4 != 0)
        __builtin_trap(); // a made code has a QR symbol's size
    int stride = 0;
    unsigned char **matrix = QR_GetMatrix(code, &stride);
    if (matrix && stride > 0) {
        const unsigned char *cells = reinterpret_cast<const unsigned char *>(matrix);
        volatile unsigned sum = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                sum += cells[y * stride + x];
    }
    if (HBITMAP bitmap = QR_CreateBitmap(code, modulePixels, margin)) {
        bitmap->pixel(0, 0);
        QR_DeleteBitmap(bitmap);
    }
    if (save)
        QR_SaveToFile(code, bmp.c_str(), modulePixels, margin);
    QR_Destroy(code);
    return 0;
}
