#include "QrEncoder.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MaxEcPerBlock = 30;

// Error-correction codewords per block and number of blocks, by level (L, M, Q, H)
// and version; index 0 is unused.
constexpr signed char kEcCodewordsPerBlock[4][41] = {
    {-1, 7, 10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {-1, 13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};

constexpr signed char kBlockCount[4][41] = {
    {-1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {-1, 1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {-1, 1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {-1, 1, 1, 2, 4, 4, 4, 5, 6, 8, 8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

// Character count indicator widths per mode and version group (1-9, 10-26, 27-40).
constexpr int kCountWidth[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
constexpr int kGroupFirst[3] = {1, 10, 27};
constexpr int kGroupLast[3] = {9, 26, 40};
constexpr int kModeIndicator[4] = {0x1, 0x2, 0x4, 0x8};
constexpr int kFormatLevelBits[4] = {1, 0, 3, 2};

constexpr int totalCodewords(int version)
{
    int modules = (16 * version + 128) * version + 64;
    if (version >= 2) {
        const int align = version / 7 + 2;
        modules -= (25 * align - 10) * align - 55;
        if (version >= 7)
            modules -= 36;
    }
    return modules / 8;
}

constexpr int dataCodewordCount(int version, int level)
{
    return totalCodewords(version) - kEcCodewordsPerBlock[level][version] * kBlockCount[level][version];
}

static_assert(totalCodewords(40) == QrEncoder::MaxAllCodewords, "version 40 holds 3706 codewords");
static_assert(dataCodewordCount(40, 0) == QrEncoder::MaxDataCodewords, "version 40-L holds 2956 data codewords");
static_assert(dataCodewordCount(1, 1) == 16 && dataCodewordCount(40, 3) == 1276, "capacity table");

// GF(256) with the primitive polynomial 0x11D, and the generator polynomials.
struct GaloisTables
{
    unsigned char exp[256] = {};
    unsigned char log[256] = {};
    // generator[n]: the n coefficients below the leading 1, highest degree first
    unsigned char generator[MaxEcPerBlock + 1][MaxEcPerBlock] = {};

    constexpr GaloisTables()
    {
        int value = 1;
        for (int i = 0; i < 255; ++i) {
            exp[i] = static_cast<unsigned char>(value);
            log[value] = static_cast<unsigned char>(i);
            value <<= 1;
            if (value & 0x100)
                value ^= 0x11D;
        }
        exp[255] = exp[0];
        for (int degree = 1; degree <= MaxEcPerBlock; ++degree) {
            unsigned char *g = generator[degree];
            g[degree - 1] = 1;
            int root = 0; // log of the next root, alpha^0
            for (int i = 0; i < degree; ++i, ++root) {
                for (int j = 0; j < degree; ++j) {
                    g[j] = multiply(g[j], exp[root % 255]);
                    if (j + 1 < degree)
                        g[j] ^= g[j + 1];
                }
            }
        }
    }

    constexpr unsigned char multiply(unsigned char a, unsigned char b) const
    {
        if (a == 0 || b == 0)
            return 0;
        return exp[(log[a] + log[b]) % 255];
    }
};

constexpr GaloisTables kGalois;

constexpr int alignmentCentreCount(int version)
{
    return version == 1 ? 0 : version / 7 + 2;
}

// Alignment pattern centres: 6, then evenly spaced up to size - 7.
constexpr int alignmentCentre(int version, int index)
{
    const int count = alignmentCentreCount(version);
    if (index == 0)
        return 6;
    const int size = 17 + 4 * version;
    const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
    return size - 7 - (count - 1 - index) * step;
}

static_assert(alignmentCentre(7, 1) == 22 && alignmentCentre(7, 2) == 38, "version 7 centres");
static_assert(alignmentCentre(32, 1) == 34 && alignmentCentre(32, 2) == 60, "version 32 centres");
static_assert(alignmentCentre(40, 1) == 30 && alignmentCentre(40, 6) == 170, "version 40 centres");

// Mode indicator, character count and data of n characters (bytes for Kanji).
int bitLength(int mode, int n, int group)
{
    int data = 0;
    switch (mode) {
    case QrEncoder::Numeric: data = 10 * (n / 3) + (n % 3 == 0 ? 0 : n % 3 == 1 ? 4 : 7); break;
    case QrEncoder::Alphanumeric: data = 11 * (n / 2) + 6 * (n % 2); break;
    case QrEncoder::Byte: data = 8 * n; break;
    default: data = 13 * (n / 2); break;
    }
    return 4 + kCountWidth[mode][group] + data;
}

bool isNumeric(unsigned char c)
{
    return c >= '0' && c <= '9';
}

int alphanumericValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    switch (c) {
    case ' ': return 36;
    case '$': return 37;
    case '%': return 38;
    case '*': return 39;
    case '+': return 40;
    case '-': return 41;
    case '.': return 42;
    case '/': return 43;
    case ':': return 44;
    default: return -1;
    }
}

bool isKanjiPair(unsigned char b1, unsigned char b2)
{
    if (b2 < 0x40)
        return false;
    if (b1 >= 0x81 && b1 <= 0x9F)
        return !(b1 == 0x9F && b2 > 0xFC);
    if (b1 >= 0xE0 && b1 <= 0xEB)
        return !(b1 == 0xEB && b2 > 0xBF);
    return false;
}

// The UTF-8 bytes of Chinese text look like Shift JIS pairs; readers must get the
// text back, so valid UTF-8 never goes into Kanji mode.
bool isValidUtf8(const unsigned char *s, int length)
{
    int i = 0;
    while (i < length) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned int lowest;
        unsigned int cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1; lowest = 0x80; cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2; lowest = 0x800; cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3; lowest = 0x10000; cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= length)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char t = s[i + k];
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool maskCondition(int mask, int x, int y)
{
    switch (mask) {
    case 0: return (x + y) % 2 == 0;
    case 1: return y % 2 == 0;
    case 2: return x % 3 == 0;
    case 3: return (x + y) % 3 == 0;
    case 4: return (x / 3 + y / 2) % 2 == 0;
    case 5: return x * y % 2 + x * y % 3 == 0;
    case 6: return (x * y % 2 + x * y % 3) % 2 == 0;
    default: return ((x + y) % 2 + x * y % 3) % 2 == 0;
    }
}

constexpr unsigned char FunctionModule = 0x20;
constexpr unsigned char DarkFunction = 0x10;
constexpr unsigned char DataBit = 0x02;
constexpr unsigned char MaskedBit = 0x01;

} // namespace

bool QrEncoder::Encode(const char *bytes, int length, int lvl, int requestedVersion)
{
    if (!bytes)
        return false;
    if (length <= 0)
        length = static_cast<int>(std::strlen(bytes));
    if (length == 0 || length > MaxInputLength)
        return false;
    if (lvl < 0 || lvl > 3 || requestedVersion < 0 || requestedVersion > 40)
        return false;

    const auto *data = reinterpret_cast<const unsigned char *>(bytes);
    const bool kanjiAllowed = !isValidUtf8(data, length);
    level = lvl;
    maskNumber = -1;

    const int startGroup = requestedVersion <= 9 ? 0 : requestedVersion <= 26 ? 1 : 2;
    int candidate = 0;
    for (int group = startGroup; group < 3 && candidate == 0; ++group) {
        if (!segment(data, length, group, kanjiAllowed))
            continue;
        const int needed = (dataBitCount + 7) / 8;
        for (int v = kGroupFirst[group]; v <= kGroupLast[group]; ++v) {
            if (dataCodewordCount(v, level) >= needed) {
                candidate = v;
                break;
            }
        }
    }
    if (candidate == 0)
        return false;
    version = requestedVersion != 0 && requestedVersion >= candidate ? requestedVersion : candidate;

    completeDataCodewords(dataCodewordCount(version, level));
    addErrorCorrection();

    std::memset(modules, 0, sizeof modules);
    symbolSize = 17 + 4 * version;
    placeFunctionPatterns();
    placeCodewords();

    int bestScore = INT_MAX;
    int bestMask = 0;
    for (int mask = 0; mask < 8; ++mask) {
        applyMask(mask);
        placeFormatInformation(mask);
        const int score = penalty();
        if (score < bestScore) {
            bestScore = score;
            bestMask = mask;
        }
    }
    maskNumber = bestMask;
    applyMask(maskNumber);
    placeFormatInformation(maskNumber);

    for (unsigned char &module : modules)
        module = (module & (DarkFunction | MaskedBit)) != 0 ? 1 : 0;
    return true;
}

bool QrEncoder::segment(const unsigned char *bytes, int length, int group, bool kanjiAllowed)
{
    std::memset(dataCodewords, 0, sizeof dataCodewords);
    dataBitCount = 0;
    segmentCount = 0;

    for (int i = 0; i < length;) {
        const unsigned char c = bytes[i];
        Mode mode;
        int n = 1;
        if (kanjiAllowed && i + 1 < length && isKanjiPair(c, bytes[i + 1])) {
            mode = Kanji;
            n = 2;
        } else if (isNumeric(c)) {
            mode = Numeric;
        } else if (alphanumericValue(c) >= 0) {
            mode = Alphanumeric;
        } else {
            mode = Byte;
        }
        if (segmentCount > 0 && segmentModes[segmentCount - 1] == mode) {
            segmentLengths[segmentCount - 1] += n;
        } else {
            segmentModes[segmentCount] = mode;
            segmentLengths[segmentCount] = n;
            ++segmentCount;
        }
        i += n;
    }

    auto bits = [group](int mode, int n) { return bitLength(mode, n, group); };

    // Numeric next to alphanumeric: one alphanumeric segment, or into a neighbouring
    // 8-bit segment, when that is shorter.
    for (int i = 0; i + 1 < segmentCount;) {
        const int m0 = segmentModes[i];
        const int m1 = segmentModes[i + 1];
        if (!((m0 == Numeric && m1 == Alphanumeric) || (m0 == Alphanumeric && m1 == Numeric))) {
            ++i;
            continue;
        }
        const int joined = bits(Alphanumeric, segmentLengths[i] + segmentLengths[i + 1]);
        if (segmentBits(i, group) + segmentBits(i + 1, group) <= joined) {
            ++i;
            continue;
        }
        int front = 0;
        if (i > 0 && segmentModes[i - 1] == Byte) {
            front = bits(Byte, segmentLengths[i - 1] + segmentLengths[i]) + segmentBits(i + 1, group);
            if (front > joined + bits(Byte, segmentLengths[i - 1]))
                front = 0;
        }
        int behind = 0;
        if (i + 2 < segmentCount && segmentModes[i + 2] == Byte) {
            behind = segmentBits(i, group) + bits(Byte, segmentLengths[i + 1] + segmentLengths[i + 2]);
            if (behind > joined + bits(Byte, segmentLengths[i + 2]))
                behind = 0;
        }
        bool joinFront = front != 0;
        bool joinBehind = behind != 0;
        if (joinFront && joinBehind) {
            joinFront = front < behind;
            joinBehind = !joinFront;
        }
        if (joinFront) {
            absorbNext(i - 1);
        } else if (joinBehind) {
            segmentModes[i + 1] = Byte;
            absorbNext(i + 1);
        } else {
            if (i + 2 < segmentCount && segmentModes[i + 2] == Alphanumeric)
                absorbNext(i + 1);
            segmentModes[i] = Alphanumeric;
            absorbNext(i);
            if (i > 0 && segmentModes[i - 1] == Alphanumeric)
                absorbNext(i - 1);
        }
    }

    // Short segments between others cost more in headers than in 8-bit data.
    const int byteHeader = 4 + kCountWidth[Byte][group];
    for (int i = 0; i + 1 < segmentCount;) {
        const bool byteBefore = i > 0 && segmentModes[i - 1] == Byte;
        const bool byteAfter = i + 2 < segmentCount && segmentModes[i + 2] == Byte;
        int joined = bits(Byte, segmentLengths[i] + segmentLengths[i + 1]);
        if (byteBefore)
            joined -= byteHeader;
        if (byteAfter)
            joined -= byteHeader;
        if (segmentBits(i, group) + segmentBits(i + 1, group) <= joined) {
            ++i;
            continue;
        }
        if (byteBefore) {
            absorbNext(i - 1);
            --i;
        }
        if (i + 2 < segmentCount && segmentModes[i + 2] == Byte)
            absorbNext(i + 1);
        segmentModes[i] = Byte;
        absorbNext(i);
        if (i > 0)
            --i;
    }

    int offset = 0;
    for (int s = 0; s < segmentCount && dataBitCount >= 0; ++s) {
        const int mode = segmentModes[s];
        const int n = segmentLengths[s];
        const int count = mode == Kanji ? n / 2 : n;
        const int width = kCountWidth[mode][group];
        putBits(kModeIndicator[mode], 4);
        if (count >= (1 << width)) {
            dataBitCount = -1; // the count does not fit this group's indicator
            break;
        }
        putBits(count, width);
        const unsigned char *p = bytes + offset;
        switch (mode) {
        case Numeric:
            for (int k = 0; k < n; k += 3) {
                const int take = n - k < 3 ? n - k : 3;
                int value = 0;
                for (int t = 0; t < take; ++t)
                    value = value * 10 + (p[k + t] - '0');
                putBits(value, take == 3 ? 10 : take == 2 ? 7 : 4);
            }
            break;
        case Alphanumeric:
            for (int k = 0; k < n; k += 2) {
                if (k + 1 < n)
                    putBits(alphanumericValue(p[k]) * 45 + alphanumericValue(p[k + 1]), 11);
                else
                    putBits(alphanumericValue(p[k]), 6);
            }
            break;
        case Byte:
            for (int k = 0; k < n; ++k)
                putBits(p[k], 8);
            break;
        default:
            for (int k = 0; k + 1 < n; k += 2) {
                int code = (p[k] << 8) | p[k + 1];
                code -= code <= 0x9FFC ? 0x8140 : 0xC140;
                putBits((code >> 8) * 0xC0 + (code & 0xFF), 13);
            }
            break;
        }
        offset += n;
    }
    return dataBitCount >= 0;
}

int QrEncoder::segmentBits(int index, int group) const
{
    return bitLength(segmentModes[index], segmentLengths[index], group);
}

void QrEncoder::absorbNext(int index)
{
    segmentLengths[index] += segmentLengths[index + 1];
    const int tail = segmentCount - index - 2;
    if (tail > 0) {
        std::memmove(segmentModes + index + 1, segmentModes + index + 2, tail * sizeof segmentModes[0]);
        std::memmove(segmentLengths + index + 1, segmentLengths + index + 2, tail * sizeof segmentLengths[0]);
    }
    --segmentCount;
}

void QrEncoder::putBits(int value, int count)
{
    if (dataBitCount < 0)
        return;
    if (dataBitCount + count > MaxDataBits) {
        dataBitCount = -1;
        return;
    }
    for (int i = count - 1; i >= 0; --i, ++dataBitCount) {
        if ((value >> i) & 1)
            dataCodewords[dataBitCount >> 3] |= static_cast<unsigned char>(0x80 >> (dataBitCount & 7));
    }
}

void QrEncoder::completeDataCodewords(int capacity)
{
    const int room = capacity * 8 - dataBitCount;
    dataBitCount += room > 4 ? 4 : room; // the buffer is zeroed: the terminator is already there
    bool pad = true;
    for (int i = (dataBitCount + 7) / 8; i < capacity; ++i, pad = !pad)
        dataCodewords[i] = pad ? 0xEC : 0x11;
}

void QrEncoder::addErrorCorrection()
{
    const int blocks = kBlockCount[level][version];
    const int ecLength = kEcCodewordsPerBlock[level][version];
    const int total = totalCodewords(version);
    const int dataTotal = dataCodewordCount(version, level);
    const int shortBlocks = blocks - total % blocks;
    const int shortData = total / blocks - ecLength;
    const unsigned char *generator = kGalois.generator[ecLength];
    allCodewordCount = total;

    auto blockStart = [&](int b) { return b * shortData + (b > shortBlocks ? b - shortBlocks : 0); };

    int index = 0;
    for (int i = 0; i <= shortData; ++i) {
        for (int b = 0; b < blocks; ++b) {
            if (i == shortData && b < shortBlocks)
                continue; // only the longer blocks have this codeword
            allCodewords[index++] = dataCodewords[blockStart(b) + i];
        }
    }

    for (int b = 0; b < blocks; ++b) {
        const int length = shortData + (b < shortBlocks ? 0 : 1);
        const unsigned char *data = dataCodewords + blockStart(b);
        std::memset(rsWork, 0, RsWorkSize);
        for (int i = 0; i < length; ++i) {
            const unsigned char factor = data[i] ^ rsWork[0];
            std::memmove(rsWork, rsWork + 1, ecLength - 1);
            rsWork[ecLength - 1] = 0;
            for (int j = 0; j < ecLength; ++j)
                rsWork[j] ^= kGalois.multiply(generator[j], factor);
        }
        for (int i = 0; i < ecLength; ++i)
            allCodewords[dataTotal + i * blocks + b] = rsWork[i];
    }
}

void QrEncoder::setFunctionModule(int x, int y, bool dark)
{
    modules[x * MatrixStride + y] = FunctionModule | (dark ? DarkFunction : 0);
}

void QrEncoder::placeFunctionPatterns()
{
    const int size = symbolSize;
    // Finder patterns with their separators.
    const int finders[3][2] = {{3, 3}, {size - 4, 3}, {3, size - 4}};
    for (const auto &centre : finders) {
        for (int dy = -4; dy <= 4; ++dy) {
            for (int dx = -4; dx <= 4; ++dx) {
                const int x = centre[0] + dx;
                const int y = centre[1] + dy;
                if (x < 0 || x >= size || y < 0 || y >= size)
                    continue;
                const int distance = std::abs(dx) > std::abs(dy) ? std::abs(dx) : std::abs(dy);
                setFunctionModule(x, y, distance != 2 && distance != 4);
            }
        }
    }

    const int centres = alignmentCentreCount(version);
    for (int i = 0; i < centres; ++i) {
        for (int j = 0; j < centres; ++j) {
            const int cx = alignmentCentre(version, i);
            const int cy = alignmentCentre(version, j);
            if (modules[cx * MatrixStride + cy] & FunctionModule)
                continue;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    const int distance = std::abs(dx) > std::abs(dy) ? std::abs(dx) : std::abs(dy);
                    setFunctionModule(cx + dx, cy + dy, distance != 1);
                }
            }
        }
    }

    for (int i = 8; i <= size - 9; ++i) {
        setFunctionModule(i, 6, i % 2 == 0);
        setFunctionModule(6, i, i % 2 == 0);
    }

    placeFormatInformation(0); // reserves the format areas

    if (version >= 7) {
        int remainder = version;
        for (int i = 0; i < 12; ++i)
            remainder = (remainder << 1) ^ ((remainder >> 11) * 0x1F25);
        const int bits = (version << 12) | remainder;
        for (int i = 0; i < 18; ++i) {
            const bool dark = (bits >> i) & 1;
            const int a = size - 11 + i % 3;
            const int b = i / 3;
            setFunctionModule(a, b, dark);
            setFunctionModule(b, a, dark);
        }
    }
}

void QrEncoder::placeFormatInformation(int mask)
{
    const int data = (kFormatLevelBits[level] << 3) | mask;
    int remainder = data;
    for (int i = 0; i < 10; ++i)
        remainder = (remainder << 1) ^ ((remainder >> 9) * 0x537);
    const int bits = ((data << 10) | remainder) ^ 0x5412;
    auto bit = [bits](int i) { return ((bits >> i) & 1) != 0; };

    const int size = symbolSize;
    for (int i = 0; i <= 5; ++i)
        setFunctionModule(8, i, bit(i));
    setFunctionModule(8, 7, bit(6));
    setFunctionModule(8, 8, bit(7));
    setFunctionModule(7, 8, bit(8));
    for (int i = 9; i < 15; ++i)
        setFunctionModule(14 - i, 8, bit(i));

    for (int i = 0; i < 8; ++i)
        setFunctionModule(size - 1 - i, 8, bit(i));
    for (int i = 8; i < 15; ++i)
        setFunctionModule(8, size - 15 + i, bit(i));
    setFunctionModule(8, size - 8, true);
}

void QrEncoder::placeCodewords()
{
    const int size = symbolSize;
    const int bitCount = allCodewordCount * 8;
    int i = 0;
    for (int right = size - 1; right >= 1; right -= 2) {
        if (right == 6)
            right = 5; // the vertical timing pattern
        const bool upward = ((right + 1) & 2) == 0;
        for (int vert = 0; vert < size; ++vert) {
            const int y = upward ? size - 1 - vert : vert;
            for (int j = 0; j < 2; ++j) {
                const int x = right - j;
                unsigned char &module = modules[x * MatrixStride + y];
                if ((module & FunctionModule) || i >= bitCount)
                    continue;
                if ((allCodewords[i >> 3] >> (7 - (i & 7))) & 1)
                    module = DataBit;
                ++i;
            }
        }
    }
}

void QrEncoder::applyMask(int mask)
{
    for (int x = 0; x < symbolSize; ++x) {
        for (int y = 0; y < symbolSize; ++y) {
            unsigned char &module = modules[x * MatrixStride + y];
            if (module & FunctionModule)
                continue;
            const bool dark = ((module & DataBit) != 0) != maskCondition(mask, x, y);
            module = static_cast<unsigned char>((module & ~MaskedBit) | (dark ? MaskedBit : 0));
        }
    }
}

int QrEncoder::penalty() const
{
    const int size = symbolSize;
    // Columns as stored and a transposed copy, so every line is scanned contiguously.
    unsigned char columns[MatrixStride * MatrixStride];
    unsigned char rows[MatrixStride * MatrixStride];
    int darkCount = 0;
    for (int x = 0; x < size; ++x) {
        for (int y = 0; y < size; ++y) {
            const unsigned char d = isDark(x, y) ? 1 : 0;
            columns[x * size + y] = d;
            rows[y * size + x] = d;
            darkCount += d;
        }
    }

    // A finder-like pattern is exactly five runs 1:1:3:1:1 starting dark; the runs
    // around it are light, so only their lengths (or the symbol edge) matter.
    auto scanLine = [size](const unsigned char *line) {
        int runs[MatrixStride];
        int count = 0;
        int length = 1;
        for (int p = 1; p < size; ++p) {
            // Branch-free: run boundaries are as unpredictable as the data.
            const int change = line[p] != line[p - 1];
            runs[count] = length;
            count += change;
            length = change ? 1 : length + 1;
        }
        runs[count++] = length;
        int score = 0;
        for (int k = 0; k < count; ++k) {
            if (runs[k] >= 5)
                score += runs[k] - 2;
        }
        const int firstDark = line[0] ? 0 : 1;
        for (int k = firstDark; k + 4 < count; k += 2) {
            if (runs[k] != 1 || runs[k + 1] != 1 || runs[k + 2] != 3 || runs[k + 3] != 1 || runs[k + 4] != 1)
                continue;
            const bool lightBefore = k == 0 || k == 1 || runs[k - 1] >= 4;
            const bool lightAfter = k + 5 >= count || k + 6 == count || runs[k + 5] >= 4;
            if (lightBefore || lightAfter)
                score += 40;
        }
        return score;
    };

    int score = 0;
    for (int i = 0; i < size; ++i)
        score += scanLine(rows + i * size) + scanLine(columns + i * size);

    for (int x = 0; x + 1 < size; ++x) {
        const unsigned char *left = columns + x * size;
        const unsigned char *right = left + size;
        for (int y = 0; y + 1 < size; ++y) {
            const unsigned char d = left[y];
            score += 3 * ((d == left[y + 1]) & (d == right[y]) & (d == right[y + 1]));
        }
    }

    const int lightPercent = 100 * (size * size - darkCount) / (size * size);
    score += 10 * (std::abs(50 - lightPercent) / 5);
    return score;
}
