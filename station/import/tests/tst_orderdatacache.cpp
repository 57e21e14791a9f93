/*
 * Fixes the behaviour of the process-wide OrderDataCache that its callers can trip over: looking
 * up an unknown key stores an empty record, and clearing one part leaves the others as they are.
 * The tests share the single instance, so init empties it before each of them and no test depends
 * on the one before.
 */
#include "OrderDataCache.h"

#include <QTest>

class TestOrderDataCache : public QObject
{
    Q_OBJECT

private slots:
    // Clearing the selected orders keeps their records, so the records need their own reset with
    // an empty map.
    void init()
    {
        OrderDataCache &cache = OrderDataCache::instance();
        cache.clearSelectedOrders();
        cache.setSelectedOrderRecords({});
        cache.clearFirstMap();
        cache.clearSecondMap();
        cache.clearThirdMap();
    }

    void oneInstance()
    {
        QCOMPARE(&OrderDataCache::instance(), &OrderDataCache::instance());
    }

    void orderRecordOfUnknownNumberIsStored()
    {
        OrderDataCache &cache = OrderDataCache::instance();
        QVERIFY(!cache.orderRecords().contains(QStringLiteral("X1")));
        const OrderRowRecord r = cache.orderRecord(QStringLiteral("X1"));
        QVERIFY(r.orderName.isEmpty() && r.orderNo.isEmpty() && r.customerName.isEmpty());
        // The lookup above added X1, so a mere read changes the map; contains() is the way to ask
        // without adding.
        QVERIFY(cache.orderRecords().contains(QStringLiteral("X1")));
        QCOMPARE(cache.orderRecords().size(), 1);
        // orderRecords() is the map that clearThirdMap() empties.
        cache.clearThirdMap();
        QVERIFY(cache.orderRecords().isEmpty());
    }

    void selectedRecordMissingFromMapIsAdded()
    {
        OrderDataCache &cache = OrderDataCache::instance();
        OrderRowRecord a;
        a.orderNo = QStringLiteral("A");
        a.orderName = QStringLiteral("甲");
        cache.clearSelectedOrders();
        cache.addSelectedOrder(QStringLiteral("A"));
        // B is selected but gets no record below, so its lookup has to add an empty one; A keeps
        // the name it was given.
        cache.addSelectedOrder(QStringLiteral("B"));
        cache.setSelectedOrderRecords({{QStringLiteral("A"), a}});

        QCOMPARE(cache.selectedOrderRecord(QStringLiteral("A")).orderName, QStringLiteral("甲"));
        QVERIFY(cache.selectedOrderRecord(QStringLiteral("B")).orderName.isEmpty());
        const auto records = cache.selectedOrderRecords();
        QCOMPARE(records.keys(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    }

    void clearSelectedOrdersKeepsRecords()
    {
        OrderDataCache &cache = OrderDataCache::instance();
        OrderRowRecord a;
        a.orderName = QStringLiteral("n");
        cache.addSelectedOrder(QStringLiteral("A"));
        cache.setSelectedOrderRecords({{QStringLiteral("A"), a}});
        cache.clearSelectedOrders();
        QVERIFY(cache.selectedOrders().isEmpty());
        QCOMPARE(cache.selectedOrderRecords().size(), 1);
        QCOMPARE(cache.selectedOrderRecords().value(QStringLiteral("A")).orderName, QStringLiteral("n"));
    }

    void clearOperationsEmptyTheirMaps()
    {
        OrderDataCache &cache = OrderDataCache::instance();
        cache.firstMap().insert(QStringLiteral("1"), {});
        cache.secondMap().insert(QStringLiteral("2"), {});
        // The lookup fills the third map, which must still hold its one record after the other two
        // are cleared.
        cache.orderRecord(QStringLiteral("3"));
        cache.clearFirstMap();
        QVERIFY(cache.firstMap().isEmpty());
        QCOMPARE(cache.secondMap().size(), 1);
        cache.clearSecondMap();
        QVERIFY(cache.secondMap().isEmpty());
        QCOMPARE(cache.orderRecords().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestOrderDataCache)
#include "tst_orderdatacache.moc"
