#pragma once
// Part ID -> cabinet, panel and hardware item of an order's cabinets.

#include <Cabinet.h>

#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QString>

struct PartIdLookup
{
    // Panels first, then hardware items, cabinet by cabinet; a later cabinet replaces an
    // earlier one for the same part ID.
    static PartIdLookup build(const QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets);

    QSharedPointer<PRODENTITY::CCabinet> cabinet(const QString &partId) const { return cabinets.value(partId); }
    QSharedPointer<PRODENTITY::CPanel> panel(const QString &partId) const { return panels.value(partId); }
    QSharedPointer<PRODENTITY::CMetal> metal(const QString &partId) const { return metals.value(partId); }

    QHash<QString, QSharedPointer<PRODENTITY::CCabinet>> cabinets;
    QHash<QString, QSharedPointer<PRODENTITY::CPanel>> panels;
    QHash<QString, QSharedPointer<PRODENTITY::CMetal>> metals;
};
