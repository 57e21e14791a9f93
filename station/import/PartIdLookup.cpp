/*
 * Indexes an order's cabinets by part ID in one pass, entering each panel and hardware item
 * together with its cabinet. Null cabinets, panels and items are skipped, so no null pointer is
 * stored.
 */
#include "PartIdLookup.h"

PartIdLookup PartIdLookup::build(const QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets)
{
    PartIdLookup lookup;
    for (const auto &cabinet : cabinets) {
        if (!cabinet)
            continue;
        for (const auto &panel : cabinet->get_Panels()) {
            if (!panel)
                continue;
            lookup.cabinets.insert(panel->get_PartID(), cabinet);
            lookup.panels.insert(panel->get_PartID(), panel);
        }
        for (const auto &metal : cabinet->get_Metals()) {
            if (!metal)
                continue;
            lookup.cabinets.insert(metal->get_PartID(), cabinet);
            lookup.metals.insert(metal->get_PartID(), metal);
        }
    }
    return lookup;
}
