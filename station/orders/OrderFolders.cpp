#include "OrderFolders.h"

#include "BaseFolder.h"
#include "OrderFolder.h"
#include "OrderFile.h"
#include "common/SafePath.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orderfolders {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MyOrderManager2", text);
}

// Beside temp/, so that no order number names a staging folder: new/<name> receives a
// download, old/<name> holds the order files being replaced for the moment of the swap.
QString stagingFolder(const char *side, const QString &folderName)
{
    // The base path comes cleaned, without a closing separator.
    return Velmor::basePath(QStringLiteral("downloading/%1").arg(QLatin1String(side))) + QLatin1Char('/') + folderName;
}

// Written into old/<name> once every replaced file is there: from then on the order
// folder's order files are the new ones.
const QString swapMark = QStringLiteral(".replaced");

bool removeTree(const QString &path)
{
    QDir dir(path);
    return !dir.exists() || dir.removeRecursively();
}

QStringList xmlNames(const QString &folder)
{
    QStringList names;
    const QFileInfoList infos = QDir(folder).entryInfoList({QStringLiteral("*.xml")}, QDir::Files | QDir::Readable,
                                                           QDir::Name);
    for (const QFileInfo &info : infos)
        names.append(info.fileName());
    return names;
}

// Moves the order files (only those) of `from` into `to`; an existing file of the same
// name in `to` is replaced.
bool moveOrderFiles(const QString &from, const QString &to)
{
    bool ok = true;
    for (const QString &name : xmlNames(from)) {
        const QString target = to + QLatin1Char('/') + name;
        if (QFileInfo::exists(target) && !QFile::remove(target)) {
            ok = false;
            continue;
        }
        ok = QFile::rename(from + QLatin1Char('/') + name, target) && ok;
    }
    return ok;
}

bool removeOrderFiles(const QString &folder)
{
    bool ok = true;
    for (const QString &name : xmlNames(folder))
        ok = QFile::remove(folder + QLatin1Char('/') + name) && ok;
    return ok;
}

// Removes a folder of replaced order files: the order files before the mark, so that a kill
// in between never leaves old files that read as not yet replaced.
bool removeAside(const QString &aside)
{
    return removeOrderFiles(aside) && removeTree(aside);
}

// Puts the order files kept in `aside` back into `target`, after removing whatever new
// order files had already arrived there. The mark goes once they are gone: a run cut while
// the old files move back then moves the rest back, instead of taking those already back
// for new ones.
bool restoreOrderFiles(const QString &aside, const QString &target, bool newFilesArrived)
{
    if (newFilesArrived) {
        const QString mark = aside + QLatin1Char('/') + swapMark;
        if (!removeOrderFiles(target) || (QFileInfo::exists(mark) && !QFile::remove(mark)))
            return false;
    }
    return moveOrderFiles(aside, target);
}

} // namespace

QString tempFolder()
{
    return Velmor::basePath(QStringLiteral("temp"));
}

QString orderFolder(const QString &orderNo)
{
    return Velmor::orderFolderPath(orderNo);
}

QStringList orderFileNames(const QString &orderNo)
{
    // Another order's folder under the same name holds none of this order's files.
    const QString folder = orderFolder(orderNo);
    return folder.isEmpty() || !Velmor::isOwnOrderFolder(folder, orderNo) ? QStringList() : xmlNames(folder);
}

QStringList orderFilePaths(const QString &orderNo)
{
    const QString folder = orderFolder(orderNo);
    QStringList paths;
    for (const QString &name : orderFileNames(orderNo))
        paths.append(folder + QLatin1Char('/') + name);
    return paths;
}

QString unusableNumberText(const QString &orderNo)
{
    return tr("请检查路径是否有特殊字符，%1").arg(tempFolder() + QLatin1Char('/') + orderNo);
}

QStringList downloadStaged(const QString &orderNo, const FetchFiles &fetch, QString *error)
{
    const QString target = orderFolder(orderNo);
    if (target.isEmpty()) {
        *error = unusableNumberText(orderNo);
        return {};
    }
    const QString name = QFileInfo(target).fileName();
    const QString incoming = stagingFolder("new", name);
    const QString aside = stagingFolder("old", name);
    if (!removeTree(incoming) || !QDir().mkpath(incoming)) {
        *error = tr("创建下载目录失败：%1").arg(incoming);
        return {};
    }
    const auto fail = [&](const QString &reason) {
        *error = reason;
        removeTree(incoming);
        return QStringList();
    };
    QString reason;
    if (!fetch(incoming, &reason))
        return fail(reason.isEmpty() ? tr("下载订单文件失败") : reason);
    const QStringList names = xmlNames(incoming);
    if (names.isEmpty())
        return fail(tr("服务器未返回订单文件"));
    // A proxy's error page or damaged bytes answered with 200 are no order and never replace one.
    for (const QString &name : names) {
        const QString problem = Velmor::orderXmlProblem(incoming + QLatin1Char('/') + name, orderNo);
        if (!problem.isEmpty())
            return fail(problem);
    }

    // The swap touches the order files only; anything else in the order folder stays.
    // The old files step aside, the mark says they all did, the new ones move in, the old
    // ones go. A kill in between is finished by recoverInterruptedDownloads().
    const QString replaceFailed = tr("替换订单目录失败：%1").arg(target);
    QString claimError;
    if (!Velmor::claimOrderFolder(target, orderNo, &claimError))
        return fail(claimError);
    if (!removeTree(aside) || !QDir().mkpath(aside))
        return fail(replaceFailed);
    if (!moveOrderFiles(target, aside)) {
        restoreOrderFiles(aside, target, false);
        removeTree(aside);
        return fail(replaceFailed);
    }
    QFile mark(aside + QLatin1Char('/') + swapMark);
    if (!mark.open(QIODevice::WriteOnly) || !moveOrderFiles(incoming, target)) {
        restoreOrderFiles(aside, target, true);
        removeTree(aside);
        return fail(replaceFailed);
    }
    mark.close();
    removeTree(incoming);
    removeAside(aside);
    return orderFilePaths(orderNo);
}

void recoverInterruptedDownloads()
{
    const QString oldRoot = Velmor::basePath(QStringLiteral("downloading/old"));
    const QStringList aside = QDir(oldRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : aside) {
        const QString target = velmor::joinInside(tempFolder(), name);
        const QString from = oldRoot + QLatin1Char('/') + name;
        const QString incoming = stagingFolder("new", name);
        // Marked and nothing left to move in: the swap was complete. Otherwise the old files
        // come back, in place of any new ones that had arrived.
        const bool marked = QFileInfo::exists(from + QLatin1Char('/') + swapMark);
        const bool complete = marked && xmlNames(incoming).isEmpty();
        if (!target.isEmpty() && !complete && (QDir().mkpath(target), !restoreOrderFiles(from, target, marked)))
            qWarning().noquote() << tr("恢复订单目录失败：%1").arg(target);
        else
            removeAside(from);
    }
    removeTree(Velmor::basePath(QStringLiteral("downloading/new")));
}

} // namespace orderfolders
