#pragma once
// The delivery note of an outbound run, filled from the template 发货清单.xlsx.

#include "OutboundPackRow.h"

#include <QList>
#include <QString>

// Writes "<reportFolder>/出库单-<listNo>.xlsx" ("出库单(补)-<key>.xlsx" when reissued).
// False when the template is missing or unreadable, or the file could not be saved;
// shows no message.
bool exportDeliveryList(const QString &reportFolder, const QString &listNo, const QString &key,
                        QList<OutboundPackRow> rows, int orderCount, bool reissue);
