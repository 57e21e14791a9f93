#pragma once
// The one number rule of the label-data readers and the one way their numbers become
// integers: a file may say "nan", "inf", "1e40" or "2147483647" anywhere.
//   - text: C-locale decimal; unconvertible or non-finite is 0; a float beyond the
//     range of float is 0 (it would be infinite);
//   - integers: base 10; a run of digits beyond 32 bits saturates;
//   - conversions of computed values to int saturate, and sums saturate.

#include <QString>
#include <QStringRef>

#include <charconv>
#include <cmath>
#include <system_error>
#include <limits>

namespace labeldata {

inline int saturatedInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(v);   // toward zero, as a plain conversion
}

// A painter coordinate: far beyond any picture, but clear of overflow inside the painter.
inline int pixel(double v)
{
    constexpr double kLimit = 1 << 24;
    return std::isnan(v) ? 0 : saturatedInt(v < -kLimit ? -kLimit : v > kLimit ? kLimit : v);
}

inline int saturatedAdd(int a, int b)
{
    const qint64 sum = qint64(a) + qint64(b);
    if (sum > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(sum);
}

// Plain decimals ("-12.5", "600") are what files hold almost everywhere: read them
// without Qt's general conversion. Both round correctly, so the value is the same; any
// other text (spaces, exponents, "inf") takes Qt's path.
inline bool plainDecimal(const QStringRef &text, double &value)
{
    const int n = text.size();
    if (n == 0 || n > 40)
        return false;
    char buffer[40];
    const QChar *c = text.unicode();
    bool digit = false;
    bool point = false;
    int digits = 0;
    int fraction = 0;
    quint64 mantissa = 0;
    for (int i = 0; i < n; ++i) {
        const ushort u = c[i].unicode();
        if (u >= '0' && u <= '9') {
            digit = true;
            ++digits;
            mantissa = mantissa * 10 + (u - '0');
            if (point)
                ++fraction;
        } else if (u == '.' && !point && i > 0 && digit) {
            point = true;
            if (i + 1 == n)
                return false;
            digit = false;
        } else if (!(u == '-' && i == 0)) {
            return false;
        }
        buffer[i] = char(u);
    }
    if (!digit)
        return false;
    // Up to 15 digits the digits and the power of ten are exact doubles, and one division
    // rounds correctly: the value from_chars gives, without its general algorithm.
    if (digits <= 15) {
        static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const double v = double(mantissa) / powers[fraction];
        value = c[0].unicode() == '-' ? -v : v;
        return true;
    }
    const std::from_chars_result r = std::from_chars(buffer, buffer + n, value);
    return r.ec == std::errc() && r.ptr == buffer + n;
}

inline double doubleFrom(const QStringRef &text)
{
    double plain = 0.0;
    if (plainDecimal(text, plain))
        return plain;
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

inline float floatFrom(const QStringRef &text)
{
    const double v = doubleFrom(text);
    return std::fabs(v) <= double(std::numeric_limits<float>::max()) ? float(v) : 0.0f;
}

inline int intFrom(const QStringRef &text)
{
    // A plain run of digits, as files hold them, without Qt's general conversion.
    const int n = text.size();
    if (n > 0 && n <= 18) {
        const QChar *c = text.unicode();
        const bool negative = c[0].unicode() == '-';
        int i = negative ? 1 : 0;
        qint64 v = 0;
        for (; i < n; ++i) {
            const ushort u = c[i].unicode();
            if (u < '0' || u > '9')
                break;
            v = v * 10 + (u - '0');
        }
        if (i == n && n > (negative ? 1 : 0))
            return saturatedInt(double(negative ? -v : v));
    }
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, 10);
    if (ok)
        return saturatedInt(double(v));
    // Beyond 64 bits: a plain run of digits still saturates.
    const QStringRef t = text.trimmed();
    int digits = 0;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit() && c.unicode() < 0x80)
            ++digits;
        else if (!(i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'))))
            return 0;
    }
    if (digits == 0)
        return 0;
    return t.startsWith(QLatin1Char('-')) ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
}

inline int intFrom(const QString &text)
{
    return intFrom(QStringRef(&text));
}

inline double doubleFrom(const QString &text)
{
    return doubleFrom(QStringRef(&text));
}

} // namespace labeldata
