#pragma once
// Hands the orders an operator picked on one screen to another; memory only.

#include "OrderRowRecord.h"

#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>

class OrderDataCache
{
public:
    static OrderDataCache &instance();

    void clearFirstMap();
    void clearSecondMap();
    void clearThirdMap();

    void clearSelectedOrders();
    void addSelectedOrder(const QString &orderNo);
    QSet<QString> selectedOrders() const;

    void setSelectedOrderRecords(const QMap<QString, OrderRowRecord> &records);
    QMap<QString, OrderRowRecord> selectedOrderRecords() const;

    // Both look-ups store an empty record under a number they do not hold yet.
    OrderRowRecord selectedOrderRecord(const QString &orderNo);
    OrderRowRecord orderRecord(const QString &orderNo);

    // What the order management page clears; no operation of the station fills them.
    QMap<QString, OrderRowRecord> &firstMap() { return m_firstMap; }
    QMap<QString, OrderRowRecord> &secondMap() { return m_secondMap; }
    const QMap<QString, OrderRowRecord> &orderRecords() const { return m_orderRecords; }

    OrderDataCache(const OrderDataCache &) = delete;
    OrderDataCache &operator=(const OrderDataCache &) = delete;

private:
    OrderDataCache() = default;

    QSet<QString> m_selectedOrders;
    QMap<QString, OrderRowRecord> m_selectedRecords;
    QMap<QString, OrderRowRecord> m_orderRecords;
    QMap<QString, OrderRowRecord> m_firstMap;
    QMap<QString, OrderRowRecord> m_secondMap;
    QMutex m_mutex;
};
