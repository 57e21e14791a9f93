#pragma once
// Number texts of files and formulas, always in the C locale: a Qt program takes
// LC_NUMERIC from its environment, and "600,000000" would break every formula.

#include <locale>
#include <sstream>
#include <string>

namespace velmor {

// printf's "%f" (six decimals by default).
inline std::string fixedNumberText(double value, int decimals = 6)
{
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
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(precision);
    out << value;
    return out.str();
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
