#pragma once
// Table and column names that come from data stand in SQL text only as quoted
// identifiers; values are always bound.

#include <QString>

namespace velmor {

// "name" with embedded double quotes doubled.
inline QString quotedSqlIdentifier(const QString &identifier)
{
    QString out = identifier;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// The key under which SQLite compares identifiers: ASCII letters folded only.
inline QString sqlIdentifierKey(const QString &name)
{
    QString key = name;
    for (QChar &c : key) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return key;
}

} // namespace velmor
