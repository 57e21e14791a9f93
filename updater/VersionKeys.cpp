#include "VersionKeys.h"

#include "common/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <array>

namespace velmor::updater {
namespace {

const QByteArray group = "AutoUpdate";
const QByteArray bom = "\xEF\xBB\xBF";

// The value as the settings layer writes it, so that it reads back the same.
QByteArray iniValue(const QString &value)
{
    if (value.isEmpty())
        return QByteArray("");
    bool plain = true;
    for (const QChar c : value) {
        const ushort u = c.unicode();
        plain = plain && ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')
                          || u == '.' || u == '-' || u == '_' || u == '+' || u == ':');
    }
    if (plain)
        return value.toLatin1();
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("v.ini"));
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        settings.setValue(QStringLiteral("v"), value);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.startsWith("v="))
            return line.mid(2).trimmed();
    }
    return QByteArray();
}

struct Line
{
    int begin; // first byte
    int end;   // past the last byte of the text, before the line break
    int next;  // first byte of the next line
};

QVector<Line> splitLines(const QByteArray &data)
{
    QVector<Line> lines;
    int begin = data.startsWith(bom) ? bom.size() : 0;
    while (begin < data.size()) {
        const int lf = data.indexOf('\n', begin);
        const int next = lf < 0 ? data.size() : lf + 1;
        int end = lf < 0 ? data.size() : lf;
        if (end > begin && data.at(end - 1) == '\r')
            --end;
        lines.append({begin, end, next});
        begin = next;
    }
    return lines;
}

// The group a line opens, or null when it opens none.
QByteArray groupOf(const QByteArray &text)
{
    const QByteArray trimmed = text.trimmed();
    if (!trimmed.startsWith('['))
        return QByteArray();
    const int close = trimmed.indexOf(']');
    const QByteArray name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
    return name.isNull() ? QByteArray("") : name;
}

bool endsWithContinuation(const QByteArray &text)
{
    int backslashes = 0;
    for (int i = text.size() - 1; i >= 0 && text.at(i) == '\\'; --i)
        ++backslashes;
    return backslashes % 2 == 1;
}

} // namespace

bool writeVersionKeys(const QString &path, const QString &version, const QString &stamp, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };

    QByteArray data;
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        if (!info.isFile())
            return fail(QStringLiteral("%1 is not a file; it was left as it is").arg(path));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        // Not a text file the station could have written: changing it would only do harm.
        if (data.contains('\0') || data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF"))
            return fail(QStringLiteral("%1 is not a text settings file; it was left as it is").arg(path));
    }

    const std::array<std::pair<QByteArray, QByteArray>, 3> keys{{
        {"ProductVesion", iniValue(version)},
        {"ProductStamp", iniValue(stamp)},
        {"ProductSwitch", "1"},
    }};
    for (const auto &key : keys) {
        if (key.second.isNull())
            return fail(QStringLiteral("cannot write the value of %1").arg(QString::fromLatin1(key.first)));
    }
    const QByteArray newline = data.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");

    // Replace the keys where they stand (in every group of that name, so no stale copy
    // wins); note where the last such group's text ends for the keys it lacks.
    QByteArray out;
    out.reserve(data.size() + 128);
    const QVector<Line> lines = splitLines(data);
    out += data.left(lines.isEmpty() ? data.size() : lines.first().begin);
    bool inGroup = false;
    bool found[3] = {false, false, false};
    int insertAt = -1; // position in `out` after the last text line of the last group
    for (int i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        const QByteArray text = data.mid(line.begin, line.end - line.begin);
        const QByteArray opened = groupOf(text);
        if (!opened.isNull()) {
            inGroup = opened == group;
            out += data.mid(line.begin, line.next - line.begin);
            if (inGroup)
                insertAt = out.size();
            continue;
        }
        if (inGroup) {
            const QByteArray trimmed = text.trimmed();
            const int eq = text.indexOf('=');
            const QByteArray key = eq < 0 ? QByteArray() : text.left(eq).trimmed();
            int k = -1;
            if (!trimmed.startsWith(';') && !trimmed.startsWith('#')) {
                for (int j = 0; j < 3; ++j) {
                    if (key == keys[j].first)
                        k = j;
                }
            }
            if (k >= 0) {
                // The old value may run on over continued lines; all of it goes.
                int last = i;
                while (last + 1 < lines.size()
                       && endsWithContinuation(data.mid(lines.at(last).begin, lines.at(last).end - lines.at(last).begin)))
                    ++last;
                const Line &end = lines.at(last);
                out += text.left(eq + 1) + keys[k].second;
                out += data.mid(end.end, end.next - end.end);
                found[k] = true;
                insertAt = out.size();
                i = last;
                continue;
            }
            out += data.mid(line.begin, line.next - line.begin);
            if (!trimmed.isEmpty())
                insertAt = out.size();
            continue;
        }
        out += data.mid(line.begin, line.next - line.begin);
    }

    QByteArray missing;
    for (int j = 0; j < 3; ++j) {
        if (!found[j])
            missing += keys[j].first + '=' + keys[j].second + newline;
    }
    if (insertAt >= 0) {
        // After a last line that had no line break, the added keys start a line of their own.
        if (!missing.isEmpty() && insertAt > 0 && out.at(insertAt - 1) != '\n')
            missing.prepend(newline);
        out.insert(insertAt, missing);
    } else {
        if (!out.isEmpty() && out != bom) {
            if (!out.endsWith('\n'))
                out += newline;
            out += newline;
        }
        out += '[' + group + ']' + newline + missing;
    }

    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("cannot create the folder of %1").arg(path));
    QString writeError;
    if (!velmor::writeFileAtomically(path, out, &writeError))
        return fail(QStringLiteral("cannot write %1: %2").arg(path, writeError));
    return true;
}

} // namespace velmor::updater
