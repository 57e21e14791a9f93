#pragma once
// Order files (split-order XML, Excel/CSV/PNX cutting lists) into entity cabinets.

#include "Cabinet.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

using CabinetList = QList<QSharedPointer<PRODENTITY::CCabinet>>;

// Reads each file by its suffix and appends its cabinets; at the first failing file the
// error text names it and the result is false (cabinets of earlier files stay).
bool importOrderFiles(const QStringList &files, CabinetList &cabinets, QString &error);

// The split-order XML reader; appends its messages to `error`.
bool readSplitOrderXml(const QStringList &files, CabinetList &cabinets, QString &error);

// Expands child panels and drops what the board-sort settings leave out; returns the IDs
// of the panels it removed, in the order of removal.
QStringList applyBoardSortSettings(const CabinetList &cabinets);

// The panels the last successful import removed (empty after a failed one).
QStringList lastRemovedPanelIds();

// One order's files as an import last read them. Reading them again while their contents
// and the board-sort settings are unchanged hands back the same cabinets (and the same
// removed panels) without parsing: a page reloads an order after every pack for its pack
// state. Cabinets handed out are shared and must not be changed by the caller.
class OrderFilesCache
{
public:
    bool importOrderFiles(const QStringList &files, CabinetList &cabinets, QString &error);

private:
    QStringList m_files;
    QByteArray m_key; // the files' digests and the settings the import applied
    CabinetList m_cabinets;
    QStringList m_removed;
};

// Writes the cabinets as one order document with the root "Root".
bool saveCabinetsToXml(const QString &path, const CabinetList &cabinets);
