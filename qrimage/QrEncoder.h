#pragma once

#include "velmor_qrimage_export.h"

// One QR Code symbol (model 2, versions 1 to 40, levels L, M, Q, H). Everything
// works in the object's fixed arrays, so an encoding allocates nothing.
class VELMOR_QRIMAGE_EXPORT QrEncoder
{
public:
    enum Mode : unsigned char { Numeric = 0, Alphanumeric = 1, Byte = 2, Kanji = 3 };

    static constexpr int MatrixStride = 177;      // side of a version 40 symbol
    static constexpr int MaxDataCodewords = 2956; // version 40-L
    static constexpr int MaxAllCodewords = 3706;  // version 40
    static constexpr int MaxDataBits = MaxDataCodewords * 8;
    // Nothing packs tighter than numeric mode, so longer inputs can never fit;
    // it also bounds the number of runs before segments are joined.
    static constexpr int MaxInputLength = 7089;
    static constexpr int RsWorkSize = 153;

    // length <= 0: the bytes end at a NUL. requestedVersion 0 picks the smallest
    // version, 1 to 40 asks for at least that version.
    bool Encode(const char *bytes, int length, int level, int requestedVersion);

    int level = 0;
    int version = 0;
    int maskNumber = -1;
    int symbolSize = 0;
    unsigned char modules[MatrixStride * MatrixStride] = {};
    int dataBitCount = 0;
    unsigned char dataCodewords[MaxDataCodewords] = {};
    int segmentCount = 0;
    unsigned char segmentModes[MaxInputLength] = {};
    int segmentLengths[MaxInputLength] = {};
    int allCodewordCount = 0;
    unsigned char allCodewords[MaxAllCodewords] = {};
    unsigned char rsWork[RsWorkSize] = {};

private:
    bool segment(const unsigned char *bytes, int length, int group, bool kanjiAllowed);
    int segmentBits(int index, int group) const;
    void absorbNext(int index);
    void putBits(int value, int count);
    void completeDataCodewords(int capacity);
    void addErrorCorrection();
    void placeFunctionPatterns();
    void setFunctionModule(int x, int y, bool dark);
    void placeCodewords();
    void applyMask(int mask);
    void placeFormatInformation(int mask);
    int penalty() const;
    bool isDark(int x, int y) const { return (modules[x * MatrixStride + y] & 0x11) != 0; }
};
