/*
 * Backs one process-wide object with separately cleared containers: chosen order numbers pile up
 * in a set until cleared, a repeat changing nothing, while storing the selected records replaces
 * the whole earlier map.
 */
#include "OrderDataCache.h"

#include <QMutexLocker>

OrderDataCache &OrderDataCache::instance()
{
    static OrderDataCache cache;
    return cache;
}

void OrderDataCache::clearFirstMap()
{
    QMutexLocker lock(&m_mutex);
    m_firstMap.clear();
}

void OrderDataCache::clearSecondMap()
{
    QMutexLocker lock(&m_mutex);
    m_secondMap.clear();
}

void OrderDataCache::clearThirdMap()
{
    QMutexLocker lock(&m_mutex);
    m_orderRecords.clear();
}

void OrderDataCache::clearSelectedOrders()
{
    m_selectedOrders.clear();
}

void OrderDataCache::addSelectedOrder(const QString &orderNo)
{
    m_selectedOrders.insert(orderNo);
}

QSet<QString> OrderDataCache::selectedOrders() const
{
    return m_selectedOrders;
}

void OrderDataCache::setSelectedOrderRecords(const QMap<QString, OrderRowRecord> &records)
{
    m_selectedRecords = records;
}

QMap<QString, OrderRowRecord> OrderDataCache::selectedOrderRecords() const
{
    return m_selectedRecords;
}

OrderRowRecord OrderDataCache::selectedOrderRecord(const QString &orderNo)
{
    // The subscript operator inserts a default record for an unknown number, so this look-up can
    // grow the map that selectedOrderRecords() later returns.
    return m_selectedRecords[orderNo];
}

OrderRowRecord OrderDataCache::orderRecord(const QString &orderNo)
{
    return m_orderRecords[orderNo];
}
