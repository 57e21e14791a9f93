/*
 * Generates, from one list of entries, a class that holds an integral value and converts it to and
 * from its member name. BETTER_ENUM expands the list as a plain enum, as an array of values and as
 * an array of entry texts, the two arrays sharing one index order. Lookup by text compares the raw
 * entries and needs no set-up; _to_string and _names point into a table of trimmed names, built on
 * first use or by initialize(). Unknown input gives an empty optional from the nothrow forms, an
 * exception from the other lookups and a null pointer from _to_string.
 */
#pragma once

// Value-class enumerations with text names. Scene files and the other design
// libraries exchange the member names, so lookups and failure texts are fixed.

#include <atomic>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace better_enums {

// An empty optional is how the nothrow lookups report failure, a null text included, so callers
// must test the result before they dereference it.
template <class T>
using optional = std::optional<T>;

namespace detail {

// Lets "name = value" stand inside an initializer list and yield the value.
struct eat
{
    // Holds the enumerator's own value, as the compiler assigned it. An entry without "= value"
    // therefore gets the right number too: in "a = 4, b" the wrapped b is 5.
    int v;
    // Explicit, so an int turns into this type only where VELMOR_ENUM_VALUE writes the cast, and
    // not by accident elsewhere in an initializer.
    constexpr explicit eat(int x) : v(x) {}
    // Drops the right-hand side. A cast binds tighter than "=", so "(eat)a = 4" parses as
    // "((eat)a) = 4": the left side already carries the value of a, and the assignment must hand
    // it on unchanged. Being const and constexpr, it leaves the object alone and lets the whole
    // expression stay a constant.
    constexpr eat operator=(int) const { return *this; }
    // Lets int(...) in VELMOR_ENUM_VALUE unwrap the result, whether or not the entry contained an
    // assignment.
    constexpr operator int() const { return v; }
};

// Decides where the member name stops inside an entry text. An entry reads "red", "red=1" or "red
// = 1", so the terminator, the equals sign and white space all end it. The terminator has to be
// among them: sameName relies on that to stop before it reads past the end of an entry without a
// value.
inline bool isNameEnd(char c)
{
    return c == '\0' || c == '=' || c == ' ' || c == '\t' || c == '\n';
}

// Cuts each entry down to its member name and keeps the order, so name i still belongs to value i
// in the generated class. Entries that share a value each keep their name; _to_string then returns
// the first one declared. The raw pointers must not be null, which holds for the string literals
// that VELMOR_ENUM_TEXT produces.
inline std::vector<std::string> trimNames(const char *const *raw, std::size_t count)
{
    std::vector<std::string> names;
    // With the final size known, the strings are not moved about while the table grows.
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string n(raw[i]);
        std::size_t j = 0;
        // For "red = 1" j stops at 3, on the space, and "red" is kept; for plain "red" the size
        // check ends the loop. Stringizing drops leading white space, so the name starts at index
        // 0 and needs no trimming in front.
        while (j < n.size() && !isNameEnd(n[j]))
            ++j;
        names.push_back(n.substr(0, j));
    }
    return names;
}

// Changes only A to Z, for instance 'R' to 'r', and passes other characters through. The outcome
// thus does not depend on the locale, and letters beyond ASCII have to match exactly even in a
// lookup that ignores case.
inline char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Walks the declared entry and the text together; the entry may go on with "= value".
inline bool sameName(const char *entry, const char *text, bool nocase)
{
    // The index outlives the loop, because the check at the end must look at the entry at the
    // position where the text ran out.
    std::size_t i = 0;
    for (; text[i] != '\0'; ++i) {
        // The text is longer than the name: with "red = 1" and "redd", i = 3 meets the space. The
        // same check keeps i inside the entry, and it also rejects text with trailing blanks,
        // since the text itself is not trimmed.
        if (isNameEnd(entry[i]))
            return false;
        // Both sides are folded, so neither the declaration nor the text needs a particular case.
        // If two names differ only in case, the lookup that ignores case returns the one declared
        // first.
        const char a = nocase ? lowerAscii(entry[i]) : entry[i];
        const char b = nocase ? lowerAscii(text[i]) : text[i];
        if (a != b)
            return false;
    }
    // The text has ended, so the name must end here too. Against "red = 1", the text "re" stops at
    // 'd' and fails, while "red" stops at the space and matches. An empty text stops at the first
    // letter of the name and matches nothing.
    return isNameEnd(entry[i]);
}

} // namespace detail
} // namespace better_enums

// Pastes its operands exactly as written, because the preprocessor does not expand arguments next
// to ##. Use it through VELMOR_ENUM_CAT when an operand is itself a macro call.
#define VELMOR_ENUM_CAT_(a, b) a##b
// The extra level expands the arguments before they are pasted. Without it, VELMOR_ENUM_MAP would
// be joined to the words VELMOR_ENUM_COUNT instead of to a number such as 3.
#define VELMOR_ENUM_CAT(a, b) VELMOR_ENUM_CAT_(a, b)
// Returns its 25th argument. The entries come first and push the descending numbers to the right,
// so the number that lands in place N equals the count of entries.
#define VELMOR_ENUM_COUNT_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, \
                           _16, _17, _18, _19, _20, _21, _22, _23, _24, N, ...)          \
    N
// With three entries, places 4 to 25 take the numbers 24 down to 3, so N is 3. The closing 0
// leaves something for the "..." when there is a single entry. With 25 entries N would be the last
// entry itself instead of a number, hence the limit of 24. Commas count as separators unless they
// stand inside parentheses, so a value with a bare comma would be counted twice.
#define VELMOR_ENUM_COUNT(...) \
    VELMOR_ENUM_COUNT_(__VA_ARGS__, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, \
                       8, 7, 6, 5, 4, 3, 2, 1, 0)
// Ends the chain: it takes exactly one entry and calls no further macro.
#define VELMOR_ENUM_MAP1(m, x) m(x)
// Applies m to the first entry and passes the rest to the macro one lower. A macro cannot expand
// itself again, so each length needs its own definition. Nothing is put between the results, which
// is why m has to supply its own comma. For three entries the result is m(a) m(b) m(c), in
// declaration order.
#define VELMOR_ENUM_MAP2(m, x, ...) m(x) VELMOR_ENUM_MAP1(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP3(m, x, ...) m(x) VELMOR_ENUM_MAP2(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP4(m, x, ...) m(x) VELMOR_ENUM_MAP3(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP5(m, x, ...) m(x) VELMOR_ENUM_MAP4(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP6(m, x, ...) m(x) VELMOR_ENUM_MAP5(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP7(m, x, ...) m(x) VELMOR_ENUM_MAP6(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP8(m, x, ...) m(x) VELMOR_ENUM_MAP7(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP9(m, x, ...) m(x) VELMOR_ENUM_MAP8(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP10(m, x, ...) m(x) VELMOR_ENUM_MAP9(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP11(m, x, ...) m(x) VELMOR_ENUM_MAP10(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP12(m, x, ...) m(x) VELMOR_ENUM_MAP11(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP13(m, x, ...) m(x) VELMOR_ENUM_MAP12(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP14(m, x, ...) m(x) VELMOR_ENUM_MAP13(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP15(m, x, ...) m(x) VELMOR_ENUM_MAP14(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP16(m, x, ...) m(x) VELMOR_ENUM_MAP15(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP17(m, x, ...) m(x) VELMOR_ENUM_MAP16(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP18(m, x, ...) m(x) VELMOR_ENUM_MAP17(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP19(m, x, ...) m(x) VELMOR_ENUM_MAP18(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP20(m, x, ...) m(x) VELMOR_ENUM_MAP19(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP21(m, x, ...) m(x) VELMOR_ENUM_MAP20(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP22(m, x, ...) m(x) VELMOR_ENUM_MAP21(m, __VA_ARGS__)
#define VELMOR_ENUM_MAP23(m, x, ...) m(x) VELMOR_ENUM_MAP22(m, __VA_ARGS__)
// Top of the chain. Raising the limit takes three changes together: another macro here, another
// placeholder before N in VELMOR_ENUM_COUNT_, and the next higher number at the head of the list
// in VELMOR_ENUM_COUNT.
#define VELMOR_ENUM_MAP24(m, x, ...) m(x) VELMOR_ENUM_MAP23(m, __VA_ARGS__)
// Picks the macro by the number of entries: three of them paste to VELMOR_ENUM_MAP3, which is then
// called with m and the same list. Both arrays of a generated class go through here with the same
// entries, and that keeps their indexes in step.
#define VELMOR_ENUM_MAP(m, ...) \
    VELMOR_ENUM_CAT(VELMOR_ENUM_MAP, VELMOR_ENUM_COUNT(__VA_ARGS__))(m, __VA_ARGS__)
// Turns "red = 1" into "int((eat)red = 1),", which yields the value of the enumerator red. The
// entry cannot be used bare, since an assignment to an enumerator does not compile. The trailing
// comma separates the array elements, and the one after the last element is allowed in a braced
// list.
#define VELMOR_ENUM_VALUE(x) int((::better_enums::detail::eat)x),
// Turns an entry into its text, value included: "red = 1" stays whole, so _declared_text can
// return it while trimNames and sameName stop at the name. Macros in the entry have been expanded
// by this point: with N defined as 3, the entry "red = N" gives the text "red = 3".
#define VELMOR_ENUM_TEXT(x) #x,

// BETTER_ENUM(Name, int, a = 0, b = 1, ...): at most 24 members.
#define BETTER_ENUM(Name, Integral, ...)                                                          \
    class Name                                                                                    \
    {                                                                                             \
    public:                                                                                       \
        enum _enumerated : Integral { __VA_ARGS__ };                                              \
        using _integral = Integral;                                                               \
        static constexpr std::size_t _size_constant = VELMOR_ENUM_COUNT(__VA_ARGS__);             \
                                                                                                  \
        constexpr Name() : _value(0) {}                                                           \
        constexpr Name(_enumerated v) : _value(Integral(v)) {}                                    \
        constexpr operator _enumerated() const { return _enumerated(_value); }                    \
        constexpr Integral _to_integral() const { return _value; }                                \
                                                                                                  \
        static constexpr std::size_t _size() { return _size_constant; }                           \
        static const char *_name() { return #Name; }                                              \
                                                                                                  \
        const char *_to_string() const                                                            \
        {                                                                                         \
            for (std::size_t i = 0; i < _size_constant; ++i)                                      \
                if (rawValues()[i] == _value)                                                     \
                    return trimmed()[i].c_str();                                                  \
            return nullptr;                                                                       \
        }                                                                                         \
        static Name _from_integral_unchecked(Integral v)                                          \
        {                                                                                         \
            Name n;                                                                               \
            n._value = v;                                                                         \
            return n;                                                                             \
        }                                                                                         \
        static ::better_enums::optional<Name> _from_integral_nothrow(Integral v)                  \
        {                                                                                         \
            for (std::size_t i = 0; i < _size_constant; ++i)                                      \
                if (rawValues()[i] == v)                                                          \
                    return _from_integral_unchecked(v);                                           \
            return {};                                                                            \
        }                                                                                         \
        static Name _from_integral(Integral v)                                                    \
        {                                                                                         \
            if (auto n = _from_integral_nothrow(v))                                               \
                return *n;                                                                        \
            throw std::runtime_error(#Name "::_from_integral: invalid argument");                 \
        }                                                                                         \
        static ::better_enums::optional<Name> _from_string_nothrow(const char *s)                 \
        {                                                                                         \
            return lookup(s, false);                                                              \
        }                                                                                         \
        static Name _from_string(const char *s)                                                   \
        {                                                                                         \
            if (auto n = lookup(s, false))                                                        \
                return *n;                                                                        \
            throw std::runtime_error(#Name "::_from_string: invalid argument");                   \
        }                                                                                         \
        static ::better_enums::optional<Name> _from_string_nocase_nothrow(const char *s)          \
        {                                                                                         \
            return lookup(s, true);                                                               \
        }                                                                                         \
        static Name _from_string_nocase(const char *s)                                            \
        {                                                                                         \
            if (auto n = lookup(s, true))                                                         \
                return *n;                                                                        \
            throw std::runtime_error(#Name "::_from_string_nocase: invalid argument");            \
        }                                                                                         \
        static bool _is_valid(Integral v) { return bool(_from_integral_nothrow(v)); }             \
        static bool _is_valid(const char *s) { return bool(lookup(s, false)); }                   \
        static bool _is_valid_nocase(const char *s) { return bool(lookup(s, true)); }             \
        static std::vector<const char *> _names()                                                 \
        {                                                                                         \
            std::vector<const char *> r;                                                          \
            for (const std::string &n : trimmed())                                                \
                r.push_back(n.c_str());                                                           \
            return r;                                                                             \
        }                                                                                         \
        static std::vector<Name> _values()                                                        \
        {                                                                                         \
            std::vector<Name> r;                                                                  \
            for (std::size_t i = 0; i < _size_constant; ++i)                                      \
                r.push_back(_from_integral_unchecked(rawValues()[i]));                            \
            return r;                                                                             \
        }                                                                                         \
        /* Builds the name table once; a library calls it at load so lookups find it ready. */    \
        static int initialize()                                                                   \
        {                                                                                         \
            (void)trimmed();                                                                      \
            return 0;                                                                             \
        }                                                                                         \
        static bool _initialized() { return builtFlag().load(std::memory_order_acquire); }        \
        /* The declared entries, each followed by a comma, as the declaration gives them. */      \
        static std::string _declared_text()                                                       \
        {                                                                                         \
            std::string t;                                                                        \
            for (std::size_t i = 0; i < _size_constant; ++i)                                      \
                (t += rawNames()[i]) += ',';                                                      \
            return t;                                                                             \
        }                                                                                         \
                                                                                                  \
    private:                                                                                      \
        static const Integral *rawValues()                                                        \
        {                                                                                         \
            static const Integral v[] = {VELMOR_ENUM_MAP(VELMOR_ENUM_VALUE, __VA_ARGS__)};        \
            return v;                                                                             \
        }                                                                                         \
        static const char *const *rawNames()                                                      \
        {                                                                                         \
            static const char *const r[] = {VELMOR_ENUM_MAP(VELMOR_ENUM_TEXT, __VA_ARGS__)};      \
            return r;                                                                             \
        }                                                                                         \
        static const std::vector<std::string> &trimmed()                                          \
        {                                                                                         \
            static const std::vector<std::string> n = [] {                                        \
                auto names = ::better_enums::detail::trimNames(rawNames(), _size_constant);       \
                builtFlag().store(true, std::memory_order_release);                               \
                return names;                                                                     \
            }();                                                                                  \
            return n;                                                                             \
        }                                                                                         \
        static std::atomic<bool> &builtFlag()                                                     \
        {                                                                                         \
            static std::atomic<bool> built{false};                                                \
            return built;                                                                         \
        }                                                                                         \
        static ::better_enums::optional<Name> lookup(const char *s, bool nocase)                  \
        {                                                                                         \
            if (!s)                                                                               \
                return {};                                                                        \
            for (std::size_t i = 0; i < _size_constant; ++i)                                      \
                if (::better_enums::detail::sameName(rawNames()[i], s, nocase))                   \
                    return _from_integral_unchecked(rawValues()[i]);                              \
            return {};                                                                            \
        }                                                                                         \
        Integral _value;                                                                          \
    };
