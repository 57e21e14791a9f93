#pragma once
// Nesting depth of outside JSON, measured on the bytes before any tree is built. The JSON
// readers recurse once per level (and so does most code that walks their trees): a small
// file nested a hundred thousand levels ends the process, a few thousand levels make every
// lookup crawl. The scanner keeps only a counter, so it reads any text in one pass. XML's
// bound is walked by a stream reader (OutsideXml.h).

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QString>


namespace velmor {

// Far above any file or answer the system writes, far below what a recursive reader
// survives on a thread's stack.
constexpr int MaxNestingDepth = 256;

inline QString nestingErrorText(int maxDepth = MaxNestingDepth)
{
    return QStringLiteral("nested deeper than %1 levels").arg(maxDepth);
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
