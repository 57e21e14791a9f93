#pragma once
// Nesting depth of outside XML and JSON, measured on the bytes before any tree is built.
// QDom, tinyxml and the JSON readers recurse once per level (and so does most code that
// walks their trees): a small file nested a hundred thousand levels ends the process, a
// few thousand levels make every lookup crawl. These scanners keep only a counter, so
// they read any file, well-formed or not, in one pass.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QString>

#include <cstring>

namespace velmor {

// Far above any file or answer the system writes, far below what a recursive reader
// survives on a thread's stack.
constexpr int MaxNestingDepth = 256;

inline QString nestingErrorText(int maxDepth = MaxNestingDepth)
{
    return QStringLiteral("nested deeper than %1 levels").arg(maxDepth);
}

namespace detail {

inline long findFrom(const char *data, long size, long from, const char *what)
{
    const long n = long(std::strlen(what));
    for (long i = from; i + n <= size; ++i)
        if (data[i] == what[0] && std::memcmp(data + i, what, size_t(n)) == 0)
            return i;
    return -1;
}

inline bool startsAt(const char *data, long size, long at, const char *what)
{
    const long n = long(std::strlen(what));
    return at + n <= size && std::memcmp(data + at, what, size_t(n)) == 0;
}

} // namespace detail

// Deepest element nesting in XML bytes (any ASCII-compatible encoding), counting stops
// once it passes `stopAbove`. Comments, CDATA, processing instructions, the DOCTYPE and
// quoted attribute values are skipped; a file that ends early counts what it had.
inline int xmlNestingDepth(const char *data, long size, int stopAbove = MaxNestingDepth)
{
    int depth = 0;
    int deepest = 0;
    long i = 0;
    while (i < size) {
        if (data[i] != '<') {
            ++i;
            continue;
        }
        long end = -1;
        if (detail::startsAt(data, size, i, "<!--")) {
            end = detail::findFrom(data, size, i + 4, "-->");
            i = end < 0 ? size : end + 3;
        } else if (detail::startsAt(data, size, i, "<![CDATA[")) {
            end = detail::findFrom(data, size, i + 9, "]]>");
            i = end < 0 ? size : end + 3;
        } else if (detail::startsAt(data, size, i, "<?")) {
            end = detail::findFrom(data, size, i + 2, "?>");
            i = end < 0 ? size : end + 2;
        } else if (detail::startsAt(data, size, i, "<!")) {
            // DOCTYPE with its internal subset in brackets.
            int brackets = 0;
            for (i += 2; i < size; ++i) {
                if (data[i] == '[')
                    ++brackets;
                else if (data[i] == ']')
                    --brackets;
                else if (data[i] == '>' && brackets <= 0)
                    break;
            }
            ++i;
        } else if (i + 1 < size && data[i + 1] == '/') {
            if (depth > 0)
                --depth;
            while (i < size && data[i] != '>')
                ++i;
            ++i;
        } else {
            char quote = 0;
            char last = 0;
            for (++i; i < size; ++i) {
                const char c = data[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                    last = c;
                }
            }
            ++i;
            // An empty element is a level too, it only closes at once.
            const int level = depth + 1;
            if (last != '/')
                ++depth;
            if (level > deepest) {
                deepest = level;
                if (deepest > stopAbove)
                    return deepest;
            }
        }
    }
    return deepest;
}

inline bool xmlDepthWithin(const QByteArray &bytes, int maxDepth = MaxNestingDepth)
{
    return xmlNestingDepth(bytes.constData(), long(bytes.size()), maxDepth) <= maxDepth;
}

inline bool xmlDepthWithin(const std::string &bytes, int maxDepth = MaxNestingDepth)
{
    return xmlNestingDepth(bytes.data(), long(bytes.size()), maxDepth) <= maxDepth;
}

// Deepest nesting of objects and arrays in JSON text; brackets inside strings do not count.
// Also the offset where the bound was passed, for a parse error that points at it.
inline int jsonNestingDepth(const char *data, long size, int stopAbove = MaxNestingDepth, long *at = nullptr)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (long i = 0; i < size; ++i) {
        const char c = data[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > stopAbove) {
                    if (at)
                        *at = i;
                    return deepest;
                }
            }
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

inline bool jsonDepthWithin(const QByteArray &bytes, int maxDepth = MaxNestingDepth)
{
    return jsonNestingDepth(bytes.constData(), long(bytes.size()), maxDepth) <= maxDepth;
}

inline bool jsonDepthWithin(const std::string &bytes, int maxDepth = MaxNestingDepth)
{
    return jsonNestingDepth(bytes.data(), long(bytes.size()), maxDepth) <= maxDepth;
}

// QJsonDocument::fromJson for outside text: refuses nesting past the bound with
// QJsonParseError::DeepNesting (at the offending bracket) before Qt's recursive parser
// and the code that walks its result see it.
inline QJsonDocument jsonFromOutside(const QByteArray &bytes, QJsonParseError *error = nullptr,
                                     int maxDepth = MaxNestingDepth)
{
    long at = 0;
    if (jsonNestingDepth(bytes.constData(), long(bytes.size()), maxDepth, &at) > maxDepth) {
        if (error) {
            error->error = QJsonParseError::DeepNesting;
            error->offset = int(at);
        }
        return QJsonDocument();
    }
    return QJsonDocument::fromJson(bytes, error);
}

} // namespace velmor
