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
    // Once the order of a record just read is loaded, what the continue books: the recorded
    // packs that the order's `packs` show waiting, in file order, into `chosen`. Every recorded
    // pack must be one of the order's, and each chosen one carry its location and an inbound
    // time ("yyyy-MM-dd HH:mm:ss"), whatever state the file gives it; else nothing is chosen
    // and the first that does not is named by where the record holds it.
    QString chooseToBook(const QList<QSharedPointer<PackModel>> &packs, QList<QSharedPointer<PackModel>> &chosen) const;

private:
    QString &m_orderNo;
};
