#pragma once
// The packs of an order whose label the packing page owes ("temp/labelsPending/<order>.json"):
// a pack is put in before the save that books it and taken out once its label is printed,
// so that after a run a kill cut between the two the page can say which booked packs have
// no label.

#include <QString>
#include <QStringList>

class PendingLabels
{
public:
    explicit PendingLabels(const QString &orderNo);

    // The pack numbers held; false, with `error` naming the file, when it cannot be read.
    bool read(QStringList *packNos, QString *error) const;
    // Written atomically, and only when the list changes; a file that cannot be read is left
    // as it is.
    // Those of `packNos` not held yet are put in, and named in `added`.
    bool add(const QStringList &packNos, QStringList *added, QString *error);
    bool remove(const QStringList &packNos, QString *error);

private:
    bool write(const QStringList &packNos, QString *error);

    QString m_orderNo;
    QString m_path;
};
