#pragma once
// One rule for every name that comes from outside (server answers, order numbers,
// XML content, label patterns, machine names) and becomes part of a path.

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace velmor {

// True when `name` can stand as one path component as it is.
inline bool isSafePathComponent(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c == QChar(0x7f))
            return false;
        switch (c.unicode()) {
        case '\\': case '/': case ':': case '*': case '?':
        case '"': case '<': case '>': case '|':
            return false;
        default:
            break;
        }
    }
    return true;
}

// Makes `name` one path component: forbidden characters become `replacement`,
// a name that would still mean "here" or "up" becomes empty.
inline QString sanitizePathComponent(const QString &name, QChar replacement = QLatin1Char('_'))
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const bool bad = c.unicode() < 0x20 || c == QChar(0x7f)
            || QStringLiteral("\\/:*?\"<>|").contains(c);
        out.append(bad ? replacement : c);
    }
    out = out.trimmed();
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        return QString();
    while (out.endsWith(QLatin1Char('.')))   // "a." and "a" name the same file on Windows shares
        out.chop(1);
    return out;
}

// Joins `folder` and one outside `name`; empty when the name is unusable or the
// result would leave the folder.
inline QString joinInside(const QString &folder, const QString &name)
{
    if (!isSafePathComponent(name))
        return QString();
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString joined = QDir::cleanPath(base + QLatin1Char('/') + name);
    if (!joined.startsWith(base + QLatin1Char('/')))
        return QString();
    return joined;
}

// True when `path` (after cleaning) lies inside `folder`.
inline bool isInside(const QString &folder, const QString &path)
{
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return p.startsWith(base + QLatin1Char('/'));
}

} // namespace velmor
