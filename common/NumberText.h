#pragma once
// Number texts of files and formulas, always in the C locale: a Qt program takes
// LC_NUMERIC from its environment, and "600,000000" would break every formula.

#include <charconv>
#include <initializer_list>
#include <locale>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>

namespace velmor {

// printf's "%f" (six decimals by default).
inline std::string fixedNumberText(double value, int decimals = 6)
{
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
    char buffer[64];
    for (const double value : values) {
        if (!text.empty())
            text += ' ';
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                                precision < 0 ? 6 : precision);
        if (error == std::errc())
            text.append(buffer, end);
        else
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
