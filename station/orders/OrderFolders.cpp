#include "OrderFolders.h"

#include "BaseFolder.h"
#include "common/SafePath.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace orderfolders {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MyOrderManager2", text);
}

// Beside temp/, so that no order number names a staging folder: new/<number> receives a
// download, old/<number> holds the replaced order folder for the moment of the swap.
QString stagingFolder(const char *side, const QString &orderNo)
{
    return Velmor::basePath(QStringLiteral("downloading/%1/").arg(QLatin1String(side))) + orderNo;
}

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

} // namespace

QString tempFolder()
{
    return Velmor::basePath(QStringLiteral("temp"));
}

QString orderFolder(const QString &orderNo)
{
    if (!velmor::isSafePathComponent(orderNo))
        return QString();
    return velmor::joinInside(tempFolder(), orderNo);
}

QStringList orderFileNames(const QString &orderNo)
{
    const QString folder = orderFolder(orderNo);
    return folder.isEmpty() ? QStringList() : xmlNames(folder);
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
    const QString incoming = stagingFolder("new", orderNo);
    const QString aside = stagingFolder("old", orderNo);
    if (!removeTree(incoming) || !QDir().mkpath(incoming) || !QDir().mkpath(tempFolder())) {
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
    if (xmlNames(incoming).isEmpty())
        return fail(tr("服务器未返回订单文件"));

    // The swap: the old folder steps aside, the new one takes its name, the old one goes.
    // A kill in between is finished by recoverInterruptedDownloads().
    if (!removeTree(aside) || !QDir().mkpath(QFileInfo(aside).absolutePath()))
        return fail(tr("替换订单目录失败：%1").arg(target));
    const bool hadFolder = QFileInfo::exists(target);
    if (hadFolder && !QDir().rename(target, aside))
        return fail(tr("替换订单目录失败：%1").arg(target));
    if (!QDir().rename(incoming, target)) {
        if (hadFolder)
            QDir().rename(aside, target);
        return fail(tr("替换订单目录失败：%1").arg(target));
    }
    removeTree(aside);
    return orderFilePaths(orderNo);
}

void recoverInterruptedDownloads()
{
    const QString oldRoot = Velmor::basePath(QStringLiteral("downloading/old"));
    const QStringList aside = QDir(oldRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &orderNo : aside) {
        const QString target = orderFolder(orderNo);
        const QString from = oldRoot + QLatin1Char('/') + orderNo;
        if (!target.isEmpty() && !QFileInfo::exists(target)) {
            if (!QDir().rename(from, target))
                qWarning().noquote() << tr("恢复订单目录失败：%1").arg(target);
        } else {
            removeTree(from);
        }
    }
    removeTree(Velmor::basePath(QStringLiteral("downloading/new")));
}

} // namespace orderfolders
