/*
 * C interface for making QR Code symbols and drawing them to a bitmap or a BMP file; symbols are
 * opaque handles, and failure shows as a null pointer or 0.
 */
#pragma once

#include "velmor_qrimage_export.h"

#include <cstdint>

class QImage;

// A bitmap made by QR_CreateBitmap: an RGB32 image, freed with QR_DeleteBitmap.
typedef QImage *HBITMAP;

// Colours are 0x00BBGGRR values.
extern "C" {
VELMOR_QRIMAGE_EXPORT void *QR_CreateCode(const char *data, int length, int level, int version);
// count is in UTF-16 units, negative for NUL-terminated text; the symbol stores the text as UTF-8.
VELMOR_QRIMAGE_EXPORT void *QR_CreateCodeW(const char16_t *text, int count, int level, int version);
VELMOR_QRIMAGE_EXPORT void QR_Destroy(void *handle);
VELMOR_QRIMAGE_EXPORT int QR_GetSize(void *handle);
// Points at stride * stride bytes, indexed x * stride + y.
VELMOR_QRIMAGE_EXPORT unsigned char **QR_GetMatrix(void *handle, int *stride);
VELMOR_QRIMAGE_EXPORT HBITMAP QR_CreateBitmap(void *handle, int modulePixels, int margin);
VELMOR_QRIMAGE_EXPORT void QR_DeleteBitmap(HBITMAP bitmap);
VELMOR_QRIMAGE_EXPORT int QR_SaveToFile(void *handle, const char16_t *path, int modulePixels, int margin);
VELMOR_QRIMAGE_EXPORT void QR_SetCodeColor(std::uint32_t background, std::uint32_t module);
VELMOR_QRIMAGE_EXPORT void QR_GetCodeColor(std::uint32_t *background, std::uint32_t *module);
}
