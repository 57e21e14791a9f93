#pragma once
// Number texts of files and formulas, always in the C locale: a Qt program takes
// LC_NUMERIC from its environment, and "600,000000" would break every formula.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <locale>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>

namespace velmor {

namespace number_text_detail {

constexpr std::uint64_t kPowersOfTen[] = {1,         10,         100,         1000,        10000,
                                          100000,    1000000,    10000000,    100000000,   1000000000,
                                          10000000000};

// |value| * 10^scale rounded to an integer, ties to even, as the printf family rounds: exact,
// from the double's own bits. False when the value is not finite or the result would not fit.
inline bool scaledDigits(double value, int scale, std::uint64_t &digits)
{
    if (!std::isfinite(value) || scale < 0 || scale > 10)
        return false;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = int(bits >> 52) & 0x7ff;
    std::uint64_t mantissa = bits & ((std::uint64_t(1) << 52) - 1);
    if (biased == 0 && mantissa == 0) {
        digits = 0;
        return true;
    }
    if (biased == 0) // subnormal: far below any rounding that fits here
        return false;
    mantissa |= std::uint64_t(1) << 52;
    const int shift = 1075 - biased; // |value| = mantissa / 2^shift
    if (shift <= 0 || shift >= 120)
        return false;
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kPowersOfTen[scale];
    unsigned __int128 whole = scaled >> shift;
    const unsigned __int128 rest = scaled - (whole << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (whole & 1)))
        ++whole;
    if (whole > static_cast<unsigned __int128>(1'000'000'000'000'000'000ULL))
        return false;
    digits = static_cast<std::uint64_t>(whole);
    return true;
}

// The decimal digits of n, most significant first, into end's left; returns the first.
inline char *writeDigits(std::uint64_t n, char *end)
{
    do {
        *--end = char('0' + n % 10);
        n /= 10;
    } while (n);
    return end;
}

// printf's "%.<decimals>f" of a value whose digits fit; false to leave it to std::to_chars.
inline bool appendFixed(std::string &text, double value, int decimals)
{
    std::uint64_t digits = 0;
    if (!scaledDigits(value, decimals, digits))
        return false;
    char buffer[32];
    char *end = buffer + sizeof buffer;
    char *first = end;
    const std::uint64_t unit = kPowersOfTen[decimals];
    if (decimals > 0) {
        std::uint64_t part = digits % unit;
        for (int i = 0; i < decimals; ++i) {
            *--first = char('0' + part % 10);
            part /= 10;
        }
        *--first = '.';
    }
    first = writeDigits(digits / unit, first);
    if (std::signbit(value))
        *--first = '-';
    text.append(first, end);
    return true;
}

// printf's "%.<precision>g" where it writes no exponent and the digits fit; false otherwise.
inline bool appendGeneral(std::string &text, double value, int precision)
{
    if (precision == 0)
        precision = 1;
    if (!std::isfinite(value) || precision > 9)
        return false;
    if (value == 0) {
        text += std::signbit(value) ? "-0" : "0";
        return true;
    }
    // The exponent of the rounded value, first guessed from the binary one (log10 2 is about
    // 0.30103); the guess may be one off either way.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int binary = (int(bits >> 52) & 0x7ff) - 1023;
    int exponent = (binary * 78913) >> 18;
    std::uint64_t digits = 0;
    for (int attempt = 0;; ++attempt) {
        if (attempt == 4 || exponent < -4 || exponent >= precision)
            return false;
        if (!scaledDigits(value, precision - 1 - exponent, digits))
            return false;
        if (digits >= kPowersOfTen[precision])
            ++exponent;
        else if (digits < kPowersOfTen[precision - 1])
            --exponent;
        else
            break;
    }
    int decimals = precision - 1 - exponent;
    while (decimals > 0 && digits % 10 == 0) { // no trailing zeros, no bare point
        digits /= 10;
        --decimals;
    }
    char buffer[32];
    char *end = buffer + sizeof buffer;
    char *first = end;
    for (int i = 0; i < decimals; ++i) {
        *--first = char('0' + digits % 10);
        digits /= 10;
    }
    if (decimals > 0)
        *--first = '.';
    first = writeDigits(digits, first);
    if (std::signbit(value))
        *--first = '-';
    text.append(first, end);
    return true;
}

} // namespace number_text_detail

// printf's "%f" (six decimals by default).
inline std::string fixedNumberText(double value, int decimals = 6)
{
    // Sizes as designs hold them are written from the double's bits; the rest by to_chars.
    std::string text;
    if (number_text_detail::appendFixed(text, value, decimals < 0 ? 6 : decimals))
        return text;
    // std::to_chars writes what printf does in the C locale, without a stream's locale
    // set-up per number; a text too long for the buffer goes through the stream.
    char buffer[128];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals < 0 ? 6 : decimals);
    if (error == std::errc())
        return std::string(buffer, end);
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << value;
    return out.str();
}

// What a default-formatted standard stream prints (six significant digits for reals);
// with another precision, printf's "%.<precision>g".
template <class T>
std::string streamNumberText(T value, int precision = 6)
{
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        std::string text;
        if (number_text_detail::appendGeneral(text, double(value), precision < 0 ? 6 : precision))
            return text;
        char buffer[64];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, double(value),
                                                std::chars_format::general, precision < 0 ? 6 : precision);
        if (error == std::errc())
            return std::string(buffer, end);
    }
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(precision);
    out << value;
    return out.str();
}

// Numbers as streamNumberText writes them, one space between, in one text.
inline std::string streamNumbersText(std::initializer_list<double> values, int precision = 6)
{
    std::string text;
    for (const double value : values) {
        if (!text.empty())
            text += ' ';
        if (!number_text_detail::appendGeneral(text, value, precision < 0 ? 6 : precision))
            text += streamNumberText(value, precision);
    }
    return text;
}

// Stream extraction of a leading number; 0 when the text does not begin with one.
template <class T>
T leadingNumber(const std::string &text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T value = 0;
    in >> value; // a failed extraction stores 0, an out-of-range one the nearest limit
    return value;
}

} // namespace velmor
