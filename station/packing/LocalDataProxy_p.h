#pragma once
// The local packing folder's packages.json: its packs and, under each pack ID, the part IDs
// in the order they were packed. Kept apart from the folder's order files so that the
// reader can be tried on its own.

#include "PackModel.h"

#include <QByteArray>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

namespace localpackages {

using Packs = QMap<QString, QSharedPointer<PackModel>>;
using PartIds = QMap<QString, QStringList>;

// Reads the file's bytes; false, with the reason, when they are not a JSON array of packs
// (each a pack object with its pack ID). Nothing is changed then.
bool parse(const QByteArray &bytes, Packs &packs, PartIds &partIds, QString *reason);

// The file's bytes: one indented array, the packs in ascending pack ID order.
QByteArray serialize(const Packs &packs, const PartIds &partIds);

} // namespace localpackages
