#pragma once
// The inbound page's resume record ("%1/temp/localInstore/<time>_<order>.json"): the order
// number and every pack chosen for storing or found stored, as pack JSON objects. It works
// on the page's order number, record path and error text, which it is given by reference.

#include "PackModel.h"
#include "PackRunRecord.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

class InstoreRecord
{
public:
    InstoreRecord(QString &orderNo, QString &recordFile, QString &errorText);

    // A new record file holding this pack; it becomes the current file.
    bool create(const PackModel &pack);
    // Adds or replaces (remove false) or takes out (remove true) the pack in the current file.
    bool update(const PackModel &pack, bool remove);
    // Reads the current file: the order number and the recorded packs, in file order.
    bool read(QList<QSharedPointer<PackModel>> &packs);

    // Folds the journal into the record file; true when there was nothing to fold.
    bool flush();
    // Flushes and forgets the open record (the page's recordFile is left to the page).
    void close();
    // The last create or update succeeded (true before the first).
    bool lastWriteSucceeded() const { return m_lastWriteOk; }

private:
    bool fail(const QString &text);
    bool open();

    QString &m_orderNo;
    QString &m_recordFile;
    QString &m_errorText;
    PackRunRecord m_record;
    bool m_lastWriteOk = true;
};
