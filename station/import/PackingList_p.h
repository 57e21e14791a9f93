#pragma once

#include <QSet>
#include <QString>

namespace packinglist {

// A sheet name Excel accepts, unique (without regard to case) among `taken`, which it joins.
QString validSheetName(const QString &wanted, QSet<QString> &taken);

} // namespace packinglist
