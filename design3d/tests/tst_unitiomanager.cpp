#include "UnitTestKinds.h"

#include <QtTest>

class TestUnitIOManager : public QObject
{
    Q_OBJECT
private slots:
    void registry();
    void createAndWrite();
};

void TestUnitIOManager::registry()
{
    UnitIOManager &m = UnitIOManager::get();
    QCOMPARE(&m, &UnitIOManager::get());
    const auto before = m.getUnitFactoieNames();

    osg::ref_ptr<UnitIOFactory> b = new TestFactory<TestUnit>("b-kind");
    osg::ref_ptr<UnitIOFactory> a = new TestFactory<TestUnit>("a-kind");
    osg::ref_ptr<UnitIOFactory> a2 = new TestFactory<TestCabinet>("a-kind");
    QVERIFY(m.registerFactory(b.get()));
    QVERIFY(m.registerFactory(a.get()));
    QVERIFY(!m.registerFactory(nullptr));
    QCOMPARE(m.getUnitFactory("a-kind"), a.get());
    QVERIFY(*a == *a2);
    QVERIFY(!(*a == *b));

    // Ascending byte order; a lookup of a missing name adds nothing.
    QVERIFY(!m.getUnitFactory("Z-missing"));
    auto names = m.getUnitFactoieNames();
    QVERIFY(std::is_sorted(names.begin(), names.end()));
    QCOMPARE(names.size(), before.size() + 2);
    QVERIFY(std::find(names.begin(), names.end(), "Z-missing") == names.end());

    QVERIFY(m.registerFactory(a2.get())); // replaces
    QCOMPARE(m.getUnitFactory("a-kind"), a2.get());
    QCOMPARE(a->referenceCount(), 1);
    QVERIFY(!m.unRegisterFactory(a.get())); // not the registered one
    QCOMPARE(m.getUnitFactory("a-kind"), a2.get());
    QVERIFY(m.unRegisterFactory(a2.get()));
    QVERIFY(!m.unRegisterFactory(a2.get()));
    QVERIFY(m.unRegisterFactory(b.get()));
    QVERIFY(!m.unRegisterFactory(nullptr));
    QCOMPARE(m.getUnitFactoieNames(), before);
}

void TestUnitIOManager::createAndWrite()
{
    TestKinds kinds;
    UnitIOManager &m = UnitIOManager::get();

    osg::ref_ptr<osg::Node> unit = m.createUnit(std::string("TestUnit"));
    QVERIFY(dynamic_cast<TestUnit *>(unit.get()));
    osg::ref_ptr<osg::Node> group = m.createUnit(std::string("Group"));
    QVERIFY(group && !dynamic_cast<BaseUnit *>(group.get()));
    QVERIFY(!m.createUnit(std::string("Nothing")));

    tinyxml2::XMLDocument doc;
    QCOMPARE(doc.Parse("<TestCabinet Name=\"柜\"/>"), tinyxml2::XML_SUCCESS);
    osg::ref_ptr<osg::Node> read = m.createUnit(doc.RootElement());
    QVERIFY(dynamic_cast<TestCabinet *>(read.get()));
    QCOMPARE(read->getName(), std::string("柜"));
    QCOMPARE(doc.Parse("<Unknown/>"), tinyxml2::XML_SUCCESS);
    QVERIFY(!m.createUnit(doc.RootElement()));
    QVERIFY(!m.createUnit(static_cast<const tinyxml2::XMLElement *>(nullptr)));

    tinyxml2::XMLDocument out;
    read->setName("写");
    tinyxml2::XMLElement *e = m.writeUnit(read.get(), out);
    QVERIFY(e);
    QCOMPARE(QString(e->Name()), QStringLiteral("TestCabinet"));
    QCOMPARE(QString::fromUtf8(e->Attribute("Name")), QStringLiteral("写"));
    osg::ref_ptr<osg::Geode> other = new osg::Geode;
    QVERIFY(!m.writeUnit(other.get(), out));
    QVERIFY(!m.writeUnit(nullptr, out));
}

QTEST_GUILESS_MAIN(TestUnitIOManager)
#include "tst_unitiomanager.moc"
