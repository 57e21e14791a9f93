#pragma once
// The outbound page's resume record ("%1/temp/localDelivery/<time>_<order>_<orders>.json"):
// the orders of the run ("loadOrders", fixed at creation) and every pack moved out, in
// the order of the moves. It works on the page's record path and error text, given by
// reference.

#include "PackRunRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

// One pack moved out, as the record holds it.
struct OutStorePackRecord
{
    QString state; // the pack's state text at the move; not read back
    QString packNo;
    QString orderNo;
    QString deliveryDate; // "yyyy-MM-dd HH:mm:ss"
};

class DeliveryRecord : public PageRunRecord
{
public:
    DeliveryRecord(QString &recordFile, QString &errorText);

    // A new record file with the run's orders (ascending) and this entry; it becomes current.
    bool create(const OutStorePackRecord &entry, const QStringList &runOrders);
    // Adds or replaces (remove false) or takes out (remove true) the pack's entry.
    bool update(const OutStorePackRecord &entry, bool remove, const QStringList &runOrders);
    // The current file's orders and entries, in file order.
    bool read(QStringList &orders, QList<OutStorePackRecord> &entries);
};
