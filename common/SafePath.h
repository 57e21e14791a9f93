#pragma once
// One rule for every name that comes from outside (server answers, order numbers,
// XML content, label patterns, machine names) and becomes part of a path.

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace velmor {

// True for half of a surrogate pair standing alone: written to a file system it becomes
// "?" or U+FFFD, so two names that differ only there would name one file.
inline bool isLoneSurrogate(const QString &text, int i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    return false;
}

// True when `name` can stand as one path component as it is.
inline bool isSafePathComponent(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.unicode() < 0x20 || c == QChar(0x7f) || isLoneSurrogate(name, i))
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
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool bad = c.unicode() < 0x20 || c == QChar(0x7f) || isLoneSurrogate(name, i)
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

// The same for a file that must be seen by a folder listing: a leading dot (a hidden file,
// which no "*.xml" listing shows) becomes `replacement` too.
inline QString sanitizeVisibleFileName(const QString &name, QChar replacement = QLatin1Char('_'))
{
    QString out = sanitizePathComponent(name, replacement);
    for (int i = 0; i < out.size() && out.at(i) == QLatin1Char('.'); ++i)
        out[i] = replacement;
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

// The station's own folders under temp/ beside the order folders; no order may name one.
inline const QStringList &reservedStationFolders()
{
    static const QStringList names{QStringLiteral("local"), QStringLiteral("localSort"),
                                   QStringLiteral("localInstore"), QStringLiteral("localDelivery"),
                                   QStringLiteral("lua")};
    return names;
}

// The folder or file name of an order number, the same on every page. A number that is
// already a fine name stays as it is (existing folders keep their names); any other gets
// unsafe characters replaced, is cut to a length every file system takes with room for
// the pages' prefixes and suffixes, and carries "~" and a digest of the whole number, so
// two numbers that differ only in what was replaced or cut never share a name, and a
// kept name never looks like a made one. Empty only for an empty number.
inline QString orderPathName(const QString &orderNo)
{
    if (orderNo.isEmpty())
        return QString();
    // UTF-8 bytes: names of 255 bytes are the common limit; records add ~40 around them.
    constexpr int maxBytes = 120;
    // 96 bits: nobody finds two numbers with one name by trying. Names made with the
    // shorter digest of earlier versions still count as made, so no number keeps one.
    constexpr int digestChars = 24;
    static const QRegularExpression madeName(QStringLiteral("~[0-9a-f]{8,}$"));
    const bool reserved = reservedStationFolders().contains(orderNo, Qt::CaseInsensitive);
    if (!reserved && isSafePathComponent(orderNo) && sanitizeVisibleFileName(orderNo) == orderNo
        && orderNo.toUtf8().size() <= maxBytes && !madeName.match(orderNo).hasMatch())
        return orderNo;

    // Over the UTF-16 units, not UTF-8: lone surrogates would all become one byte sequence.
    QByteArray units;
    units.reserve(orderNo.size() * 2);
    for (const QChar c : orderNo)
        units.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(units, QCryptographicHash::Sha256).toHex().left(digestChars));
    QString stem = sanitizeVisibleFileName(orderNo);
    const int room = maxBytes - 1 - digest.size();
    while (stem.toUtf8().size() > room) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.at(stem.size() - 1).isHighSurrogate())
            stem.chop(1);
    }
    while (stem.endsWith(QLatin1Char('.')) || stem.endsWith(QLatin1Char(' ')))
        stem.chop(1);
    if (stem.isEmpty())
        stem = QStringLiteral("_");
    return stem + QLatin1Char('~') + digest;
}

// True when `path` (after cleaning) lies inside `folder`.
inline bool isInside(const QString &folder, const QString &path)
{
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return p.startsWith(base + QLatin1Char('/'));
}

} // namespace velmor
