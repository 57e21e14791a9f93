#include "OrderFolder.h"

#include "BaseFolder.h"
#include "common/SafePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace Velmor {

namespace {

// Hidden, so that no listing of order files ("*.xml") sees it.
const QString ownerFile = QStringLiteral(".order");
// An order number is a few hundred bytes at most; a bigger file is not our record.
constexpr qint64 largestOwner = 64 * 1024;

QString tr(const char *text)
{
    return QCoreApplication::translate("OrderFolder", text);
}

// The recorded number's bytes; null when the folder records none.
QByteArray recordedOwner(const QString &folder)
{
    QFile file(folder + QLatin1Char('/') + ownerFile);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestOwner)
        return QByteArrayLiteral("\0");   // unreadable: nobody's
    const QByteArray bytes = file.readAll();
    return bytes.isNull() ? QByteArray("") : bytes;
}

} // namespace

QString orderFolderPath(const QString &orderNo)
{
    return velmor::joinInside(basePath(QStringLiteral("temp")), velmor::orderPathName(orderNo));
}

bool isOwnOrderFolder(const QString &folder, const QString &orderNo)
{
    const QByteArray owner = recordedOwner(folder);
    return owner.isNull() || owner == orderNo.toUtf8();
}

bool claimOrderFolder(const QString &folder, const QString &orderNo, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (folder.isEmpty() || orderNo.isEmpty())
        return fail(tr("订单号不能用作文件夹名：%1").arg(orderNo));
    if (!QDir().mkpath(folder))
        return fail(tr("创建订单目录失败：%1").arg(folder));
    const QByteArray owner = recordedOwner(folder);
    if (!owner.isNull())
        return owner == orderNo.toUtf8() ? true
                                         : fail(tr("订单目录%1已属于其他订单，订单%2不能使用").arg(folder, orderNo));
    QSaveFile file(folder + QLatin1Char('/') + ownerFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(orderNo.toUtf8()) < 0 || !file.commit())
        return fail(tr("写入订单目录失败：%1").arg(folder));
    return true;
}

} // namespace Velmor
