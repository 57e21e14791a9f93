/*
 * Fills the three hashes in one pass over the cabinets, so that a part ID leads straight to its
 * item and cabinet without another walk.
 */
#include "OrderPartIndex.h"

#include "common/YieldPoint.h"

OrderPartIndex::OrderPartIndex(const QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets)
{
    for (const QSharedPointer<PRODENTITY::CCabinet> &cabinet : cabinets) {
        if (!cabinet)
            continue;
        velmor::yieldPoint();
        for (const QSharedPointer<PRODENTITY::CPanel> &panel : cabinet->get_Panels()) {
            if (panel) {
                m_panels.insert(panel->get_PartID(), {panel, cabinet});
                m_cabinets.insert(panel->get_PartID(), cabinet);
            }
        }
        for (const QSharedPointer<PRODENTITY::CMetal> &metal : cabinet->get_Metals()) {
            if (metal) {
                m_metals.insert(metal->get_PartID(), {metal, cabinet});
                // Metals come after the panels, so a metal sharing a panel's part ID takes over
                // here.
                m_cabinets.insert(metal->get_PartID(), cabinet);
            }
        }
    }
}
