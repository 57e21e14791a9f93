#pragma once
// The inbound page's resume record ("%1/temp/localInstore/<time>_<order>.json"): the order
// number and every pack chosen for storing or found stored, as pack JSON objects. It works
// on the page's order number, record path and error text, which it is given by reference.

#include "PackModel.h"
#include "PackRunRecord.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

class InstoreRecord : public PageRunRecord
{
public:
    InstoreRecord(QString &orderNo, QString &recordFile, QString &errorText);

    // A new record file holding this pack; it becomes the current file.
    bool create(const PackModel &pack);
    // Adds or replaces (remove false) or takes out (remove true) the pack in the current file.
    bool update(const PackModel &pack, bool remove);
    // Once another order is loaded, the current file (a record of the order before) is done
    // with: it is closed and the next pack starts a new record of this order.
    void followOrder();
    // Reads the current file: the order number and the recorded packs, in file order.
    bool read(QList<QSharedPointer<PackModel>> &packs);
    // Once the order of a record just read is loaded: why a recorded pack is none of the
    // order's `packs`, named by where the record holds it; empty when every one is.
    QString packOutsideOrder(const QList<QSharedPointer<PackModel>> &packs) const;

private:
    QString &m_orderNo;
};
