/*
 * Checks the lookups, maps and lists of an enumeration registry against the one instance that
 * BetterEnumMgr::instance() hands out. That instance is shared state, so init() fills it before a
 * test function or data row runs and cleanup() empties it afterwards. The rows of lookups_data()
 * drive lookups(), which asks by value, English name or Chinese name. The remaining tests cover
 * whole maps and lists, an empty registry, and a copy that outlives a change to the instance.
 */
#include "model/BetterEnumMgr.h"

#include <QTest>

namespace {

// Records enter the registry only by assignment; a subclass fills one to assign.
class FilledRegistry : public BetterEnumMgr
{
public:
    FilledRegistry()
    {
        // Each record is value, chs, en. Hinge sits at index 2 but has value 5, so a lookup that
        // confused position with value would fail. mapsAndLists() relies on this order.
        m_enums["IronwareType"] = {{-1, "无类型", "IronwareNull"},
                                   {0, "三合一连接件", "TripleConnection"},
                                   {5, "铰链", "Hinge"}};
        // Both records share the en text, which shows how duplicates resolve: getEN returns the
        // first (value 1), while getENMap keeps the second.
        m_enums["Twice"] = {{1, "第一", "Same"}, {2, "第二", "Same"}};
    }
};

class EmptyRegistry : public BetterEnumMgr
{
};

} // namespace

class TestBetterEnumMgr : public QObject
{
    Q_OBJECT
private slots:
    // The assignment copies only the BetterEnumMgr part, so the instance keeps its own type and
    // takes over just the records.
    void init() { BetterEnumMgr::instance() = FilledRegistry(); }
    void cleanup() { BetterEnumMgr::instance() = EmptyRegistry(); }

    void lookups_data();
    void lookups();
    void mapsAndLists();
    void nothingRegistered();
    void copiesAreIndependent();
};

void TestBetterEnumMgr::lookups_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("enumName");
    // The key is text for all three lookups; lookups() turns it into an int when "how" is "value".
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("notFound");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("chs");
    QTest::addColumn<QString>("en");

    QTest::newRow("value 0 found") << "value" << "IronwareType" << "0" << false << 0
                                   << "三合一连接件" << "TripleConnection";
    // A miss returns value 0 with empty texts. Value 0 is also a real record here, so only the
    // flag separates the two reliably.
    QTest::newRow("value 99 not found, empty record")
        << "value" << "IronwareType" << "99" << true << 0 << "" << "";
    // -1 is an ordinary registered value, not a sign of a miss.
    QTest::newRow("value -1") << "value" << "IronwareType" << "-1" << false << -1 << "无类型"
                              << "IronwareNull";
    QTest::newRow("en Hinge") << "en" << "IronwareType" << "Hinge" << false << 5 << "铰链"
                              << "Hinge";
    QTest::newRow("en hinge, other case") << "en" << "IronwareType" << "hinge" << true << 0
                                          << "" << "";
    QTest::newRow("chs 铰链") << "chs" << "IronwareType" << "铰链" << false << 5 << "铰链"
                              << "Hinge";
    QTest::newRow("en Same, first of two") << "en" << "Twice" << "Same" << false << 1 << "第一"
                                           << "Same";
    QTest::newRow("unregistered enumeration by value")
        << "value" << "PanelType" << "0" << true << 0 << "" << "";
    QTest::newRow("unregistered enumeration by en")
        << "en" << "PanelType" << "zuoceban" << true << 0 << "" << "";
    QTest::newRow("unregistered enumeration by chs")
        << "chs" << "PanelType" << "左侧板" << true << 0 << "" << "";
}

void TestBetterEnumMgr::lookups()
{
    QFETCH(QString, how);
    QFETCH(QString, enumName);
    QFETCH(QString, key);
    QFETCH(bool, notFound);
    QFETCH(int, value);
    QFETCH(QString, chs);
    QFETCH(QString, en);

    const BetterEnumMgr &mgr = BetterEnumMgr::instance();
    const std::string name = enumName.toStdString();
    const std::string k = key.toStdString();
    // The flag starts opposite to the answer, so an unwritten flag fails the row.
    bool flag = !notFound;
    BetterEnumMgr::EnumInfo info;
    if (how == "value")
        info = mgr.getValue(name, key.toInt(), &flag);
    else if (how == "en")
        info = mgr.getEN(name, k, &flag);
    else
        info = mgr.getCHS(name, k, &flag);
    QCOMPARE(flag, notFound);
    QCOMPARE(info.value, value);
    QCOMPARE(QString::fromStdString(info.chs), chs);
    QCOMPARE(QString::fromStdString(info.en), en);

    // Without a flag the record is the same.
    const BetterEnumMgr::EnumInfo again = how == "value" ? mgr.getValue(name, key.toInt())
                                          : how == "en"  ? mgr.getEN(name, k)
                                                         : mgr.getCHS(name, k);
    QCOMPARE(again.value, value);
    QCOMPARE(again.en, info.en);
}

void TestBetterEnumMgr::mapsAndLists()
{
    const BetterEnumMgr &mgr = BetterEnumMgr::instance();
    const auto &list = mgr.getInfolist("IronwareType");
    QCOMPARE(int(list.size()), 3);
    QCOMPARE(list[0].en, std::string("IronwareNull"));
    QCOMPARE(list[2].en, std::string("Hinge"));

    const auto byEn = mgr.getENMap("Twice");
    // Two records collapse into one entry because the map is keyed by en.
    QCOMPARE(int(byEn.size()), 1);
    QCOMPARE(byEn.at("Same").chs, std::string("第二")); // the later record wins
    const auto byChs = mgr.getCHSMap("IronwareType");
    QCOMPARE(byChs.at("铰链").value, 5);
    const auto byValue = mgr.getValueMap("IronwareType");
    QCOMPARE(int(byValue.size()), 3);
    QCOMPARE(byValue.at(-1).chs, std::string("无类型"));
}

void TestBetterEnumMgr::nothingRegistered()
{
    BetterEnumMgr::instance() = EmptyRegistry();
    const BetterEnumMgr &mgr = BetterEnumMgr::instance();
    QVERIFY(mgr.getInfolist("IronwareType").empty());
    // Compares addresses, not contents: unknown names must share one empty list.
    QCOMPARE(&mgr.getInfolist("IronwareType"), &mgr.getInfolist("PanelType"));
    QVERIFY(mgr.getENMap("IronwareType").empty());
    QVERIFY(mgr.getCHSMap("IronwareType").empty());
    QVERIFY(mgr.getValueMap("IronwareType").empty());
    // Starts false because a miss must set it to true.
    bool flag = false;
    const auto info = mgr.getEN("IronwareType", "Hinge", &flag);
    QVERIFY(flag);
    QCOMPARE(info.value, 0);
    QVERIFY(info.chs.empty() && info.en.empty());
}

void TestBetterEnumMgr::copiesAreIndependent()
{
    // The copy is taken before the instance is emptied, so it must hold its own records to still
    // find value 5.
    BetterEnumMgr copy(BetterEnumMgr::instance());
    BetterEnumMgr::instance() = EmptyRegistry();
    QCOMPARE(copy.getValue("IronwareType", 5).chs, std::string("铰链"));
    QVERIFY(BetterEnumMgr::instance().getInfolist("IronwareType").empty());
}

QTEST_GUILESS_MAIN(TestBetterEnumMgr)
#include "tst_betterenummgr.moc"
