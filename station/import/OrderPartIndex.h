#pragma once
// Part ID lookup over an order's cabinets: each panel and metal with the cabinet it
// belongs to. A later entry with the same part ID replaces an earlier one.

#include "Cabinet.h"
#include "Metal.h"
#include "Panel.h"

#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QString>

class OrderPartIndex
{
public:
    template<typename Entity>
    struct Entry
    {
        QSharedPointer<Entity> item;
        QSharedPointer<PRODENTITY::CCabinet> cabinet;
    };
    using PanelEntry = Entry<PRODENTITY::CPanel>;
    using MetalEntry = Entry<PRODENTITY::CMetal>;

    explicit OrderPartIndex(const QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets);

    // Empty entries for a part ID without a panel (metal).
    PanelEntry panel(const QString &partId) const { return m_panels.value(partId); }
    MetalEntry metal(const QString &partId) const { return m_metals.value(partId); }
    // The cabinet of the last panel or metal with this part ID.
    QSharedPointer<PRODENTITY::CCabinet> cabinet(const QString &partId) const { return m_cabinets.value(partId); }

private:
    QHash<QString, PanelEntry> m_panels;
    QHash<QString, MetalEntry> m_metals;
    QHash<QString, QSharedPointer<PRODENTITY::CCabinet>> m_cabinets;
};
