// The order platform client's single object and its order-key change check.
#include "OrderServiceManager.h"

#include "BaseFolder.h"
#include "OrderKeyCache_p.h"

#include <QJsonArray>

namespace dbg {

// Built on the first call, and once even when threads race for it. The object stays owned by this
// function, so callers must not delete the pointer.
OrderServiceManager *OrderServiceManager::instance()
{
    static OrderServiceManager manager;
    return &manager;
}

QString OrderServiceManager::orderKeyCachePath()
{
    return Velmor::basePath(QStringLiteral("temp/local/KavuOrderKeyInfo.json"));
}

// An order counts as changed when it has a recorded entry that differs from the service's present
// file keys. An order without an entry is unchanged and may be recorded on the spot. A found
// change is not written back, so it is reported again until recordDownloadedOrder stores the new
// keys.
bool OrderServiceManager::isOrderListInfoChanged(QStringList orderNos, QMap<QString, bool> &changed, QString &error)
{
    for (const QString &order : qAsConst(orderNos))
        changed[order] = false;

    QMap<QString, QStringList> files;
    if (!getProduceFileList(orderNos, files)) {
        error = m_ErrorMsg;
        return false;
    }
    QJsonArray entries;
    bool present = false;
    if (!orderkeys::load(orderKeyCachePath(), &entries, &present, &error))
        return false;
    for (const QString &order : qAsConst(orderNos)) {
        const QStringList keys = files.value(order);
        const QJsonObject entry = present ? orderkeys::find(entries, order) : QJsonObject();
        if (entry.isEmpty()) {
            // Without a cache only orders with files are recorded; in a cache every order seen is.
            if ((present || !keys.isEmpty()) && !saveOrderInfoToFile(order, keys)) {
                error = m_ErrorMsg;
                return false;
            }
            continue;
        }
        const QJsonArray recorded = entry.value(QLatin1String("xmlInfo")).toArray();
        // Different counts settle it. Equal counts are compared by position, so recorded a, b
        // against present b, a is a change.
        if (recorded.size() != keys.size()) {
            changed[order] = true;
            continue;
        }
        for (int i = 0; i < keys.size(); ++i) {
            if (keys.at(i) != recorded.at(i).toObject().value(QLatin1String("fileOssKey")).toString())
                changed[order] = true;
        }
    }
    return true;
}

// Keeps the keys in the given order, which the comparison by position depends on. No keys still
// gives an entry with an empty "xmlInfo", so the order is found next time.
bool OrderServiceManager::saveOrderInfoToFile(QString orderNo, QStringList ossKeys)
{
    QJsonArray files;
    for (const QString &key : qAsConst(ossKeys))
        files.append(QJsonObject{{QStringLiteral("fileOssKey"), key}});
    QString error;
    if (!orderkeys::record(orderKeyCachePath(),
                           QJsonObject{{QStringLiteral("orderNo"), orderNo}, {QStringLiteral("xmlInfo"), files}}, &error)) {
        m_ErrorMsg = tr("创建KavuOrderKeyInfo.json失败：") + error;
        return false;
    }
    return true;
}

// The cache is touched only after the file list has been fetched; a failed fetch leaves the old
// entry standing.
bool OrderServiceManager::recordDownloadedOrder(const QString &orderNo)
{
    QMap<QString, QStringList> files;
    return getProduceFileList({orderNo}, files) && saveOrderInfoToFile(orderNo, files.value(orderNo));
}

} // namespace dbg
