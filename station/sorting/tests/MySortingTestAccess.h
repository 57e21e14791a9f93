/*
 * Feeds cabinets into a page and builds their orders in one call, and hands out the page's own
 * widgets for a test to inspect.
 */
#pragma once
// The sorting page's internals as its tests reach them (a friend of MySorting).

#include "MySorting.h"

#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>

class MySortingTestAccess
{
public:
    static bool load(MySorting &page, const SortCabinetList &cabinets)
    {
        if (page.m_sortCmd < 0)
            page.readSortCondition();
        // A copy of the keys from before collecting, so buildNewOrders can tell new orders from
        // old: with A loaded and B arriving, it gets A, B and A.
        const QStringList before = page.m_cabinetsByOrder.keys();
        if (!page.collectCabinetsByOrder(cabinets))
            return false;
        page.m_importedCabinets += cabinets;
        const bool ok = page.buildNewOrders(page.m_cabinetsByOrder.keys(), before);
        // Runs even when building failed; only a refused collection returns earlier.
        page.updateSortCounters();
        return ok;
    }
    static QTableWidget *stackTable(MySorting &page) { return page.stackingTable; }
    static QTreeWidget *tree(MySorting &page) { return page.sortBoardTree; }
    static QWidget *overlay(MySorting &page) { return page.m_stackOverlay; }
    static QLabel *stackLabel(MySorting &page) { return page.m_stackNoLabel; }
    static void flush(MySorting &page) { page.flushSortRecord(); }
};
