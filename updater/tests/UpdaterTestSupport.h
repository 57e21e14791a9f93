#pragma once
// Installation folders, the stand-in station and folder snapshots for the updater's tests.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <csignal>
#include <sys/types.h>

namespace updatertest {

inline const QString stationName = QStringLiteral("Velmor.Station");

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// A missing or unreadable file gives the same empty array as an empty one.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Puts the stand-in station into `folder` as the station program.
inline QString installStandIn(const QString &folder)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(stationName);
    // QFile::copy() refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(VELMOR_STANDIN_EXE), path))
        return QString();
    return path;
}

struct Start
{
    qint64 pid = 0;
    QString executable;
    QString workingFolder;
};

// The starts the stand-ins recorded in `marker`.
inline QList<Start> starts(const QString &marker)
{
    QList<Start> out;
    const QList<QByteArray> lines = readFile(marker).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.split('\t');
        // The piece after the last newline is empty and has one field, so it is dropped here.
        if (f.size() == 3)
            out.append({f.at(0).toLongLong(), QString::fromUtf8(f.at(1)), QString::fromUtf8(f.at(2))});
    }
    return out;
}

// Ends every stand-in recorded in the marker when the test is done.
class StandInReaper
{
public:
    explicit StandInReaper(const QString &marker) : m_marker(marker) {}
    ~StandInReaper()
    {
        // The marker is read only now, which includes stations the updater started; it must
        // therefore still exist when the reaper is destroyed.
        for (const Start &s : starts(m_marker)) {
            if (QFileInfo::exists(QStringLiteral("/proc/%1").arg(s.pid)))
                ::kill(pid_t(s.pid), SIGKILL);
        }
    }

private:
    QString m_marker;
};

// Everything below `root` (hidden entries too): path -> kind, mode and content.
inline QMap<QString, QString> snapshot(const QString &root, const QStringList &skip = {})
{
    QMap<QString, QString> out;
    const QDir base(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = base.relativeFilePath(path);
        bool skipped = false;
        // With "update" in `skip`, "update" and "update/a" are left out but "update2" stays.
        for (const QString &s : skip)
            skipped = skipped || rel == s || rel.startsWith(s + QLatin1Char('/'));
        if (skipped)
            continue;
        const QFileInfo info(path);
        const QString mode = QString::number(int(info.permissions()), 16);
        // Links are tested first because isDir() follows them and would report a link to a folder
        // as a folder.
        if (info.isSymLink())
            out.insert(rel, QStringLiteral("link ") + info.symLinkTarget());
        else if (info.isDir())
            out.insert(rel, QStringLiteral("dir ") + mode);
        else
            out.insert(rel, QStringLiteral("file ") + mode + QLatin1Char(' ')
                                + QString::fromUtf8(readFile(path).toHex()));
    }
    return out;
}

} // namespace updatertest
