/*
 * Exercises the registry that maps a kind name to the factory that reads and writes units of that
 * kind as XML. Most checks go through the one shared UnitIOManager, so whatever a function
 * registers has to be taken out or put back before it ends, or later functions see a different
 * registry. Qt Test runs the slots in the order of their declaration, which lets the list of kinds
 * present at load be compared before other factories come in. The remaining functions cover
 * creating by name and by element, writing back, and the text form of free dimensions with its
 * rounding and its defaults.
 */
#include "UnitTestKinds.h"

#include "io/UnitFactories.h"
#include "view/EditDimension.h"

#include "testsupport/CommaLocale.h"

#include <QTest>

// Lets Qt Test keep the vector in a data column and hand it back through QFETCH.
Q_DECLARE_METATYPE(osg::Vec3f)

class TestUnitIOManager : public QObject
{
    Q_OBJECT
private slots:
    void kindsAtLoad(); // first: the test kinds below replace "Group" for a while
    void registry();
    void createAndWrite();
    void namedFactories();
    void freeDimensions_data();
    void freeDimensions();
    void freeDimensionRoundTrip();
};

// Registers, replaces and removes factories under two made-up kinds, and ends with the same names
// it started from.
void TestUnitIOManager::registry()
{
    UnitIOManager &m = UnitIOManager::get();
    QCOMPARE(&m, &UnitIOManager::get());
    // Taken as a snapshot rather than a fixed list, so this function does not depend on which
    // kinds happen to be registered.
    const auto before = m.getUnitFactoieNames();

    osg::ref_ptr<UnitIOFactory> b = new TestFactory<TestUnit>("b-kind");
    osg::ref_ptr<UnitIOFactory> a = new TestFactory<TestUnit>("a-kind");
    // Shares the kind name of the factory before it but makes another class, which sets up both
    // the equality check and the replacement below.
    osg::ref_ptr<UnitIOFactory> a2 = new TestFactory<TestCabinet>("a-kind");
    QVERIFY(m.registerFactory(b.get()));
    QVERIFY(m.registerFactory(a.get()));
    QVERIFY(!m.registerFactory(nullptr));
    QCOMPARE(m.getUnitFactory("a-kind"), a.get());
    // Equality goes by kind name and not by product: a makes TestUnit, a2 makes TestCabinet, yet
    // they are equal.
    QVERIFY(*a == *a2);
    QVERIFY(!(*a == *b));

    // Ascending byte order; a lookup of a missing name adds nothing.
    QVERIFY(!m.getUnitFactory("Z-missing"));
    auto names = m.getUnitFactoieNames();
    QVERIFY(std::is_sorted(names.begin(), names.end()));
    // Only a-kind and b-kind have come in; the refused null and the missed lookup leave no entry.
    QCOMPARE(names.size(), before.size() + 2);
    QVERIFY(std::find(names.begin(), names.end(), "Z-missing") == names.end());

    QVERIFY(m.registerFactory(a2.get())); // replaces
    QCOMPARE(m.getUnitFactory("a-kind"), a2.get());
    // The local ref_ptr is the last owner, so the registry gave up its own reference when a2 took
    // the place.
    QCOMPARE(a->referenceCount(), 1);
    // Removal goes by identity: a equals a2 by kind name, but is still refused because a2 is the
    // object registered.
    QVERIFY(!m.unRegisterFactory(a.get())); // not the registered one
    QCOMPARE(m.getUnitFactory("a-kind"), a2.get());
    QVERIFY(m.unRegisterFactory(a2.get()));
    QVERIFY(!m.unRegisterFactory(a2.get()));
    QVERIFY(m.unRegisterFactory(b.get()));
    QVERIFY(!m.unRegisterFactory(nullptr));
    QCOMPARE(m.getUnitFactoieNames(), before);
}

// Goes through creation by name, creation from an element, and writing, with the test kinds in
// place for the length of the function.
void TestUnitIOManager::createAndWrite()
{
    TestKinds kinds;
    UnitIOManager &m = UnitIOManager::get();

    osg::ref_ptr<osg::Node> unit = m.createUnit(std::string("TestUnit"));
    QVERIFY(dynamic_cast<TestUnit *>(unit.get()));
    osg::ref_ptr<osg::Node> group = m.createUnit(std::string("Group"));
    // A factory may yield a plain group, so callers that need a BaseUnit must check the type of
    // what they get.
    QVERIFY(group && !dynamic_cast<BaseUnit *>(group.get()));
    QVERIFY(!m.createUnit(std::string("Nothing")));

    tinyxml2::XMLDocument doc;
    QCOMPARE(doc.Parse("<TestCabinet Name=\"柜\"/>"), tinyxml2::XML_SUCCESS);
    osg::ref_ptr<osg::Node> read = m.createUnit(doc.RootElement());
    QVERIFY(dynamic_cast<TestCabinet *>(read.get()));
    QCOMPARE(read->getName(), std::string("柜"));
    // Parsing again discards the earlier tree, so the root element has to be fetched anew; the
    // unit read before keeps its own copy of the name.
    QCOMPARE(doc.Parse("<Unknown/>"), tinyxml2::XML_SUCCESS);
    QVERIFY(!m.createUnit(doc.RootElement()));
    // The cast picks the XML overload over the one taking a name.
    QVERIFY(!m.createUnit(static_cast<const tinyxml2::XMLElement *>(nullptr)));

    tinyxml2::XMLDocument out;
    read->setName("写");
    // The element belongs to the document out, so it is valid only as long as out lives.
    tinyxml2::XMLElement *e = m.writeUnit(read.get(), out);
    QVERIFY(e);
    QCOMPARE(QString(e->Name()), QStringLiteral("TestCabinet"));
    QCOMPARE(QString::fromUtf8(e->Attribute("Name")), QStringLiteral("写"));
    // A Geode is an ordinary OSG node whose class name matches no registered kind.
    osg::ref_ptr<osg::Geode> other = new osg::Geode;
    QVERIFY(!m.writeUnit(other.get(), out));
    QVERIFY(!m.writeUnit(nullptr, out));
}

void TestUnitIOManager::kindsAtLoad()
{
    const std::vector<std::string> names = UnitIOManager::get().getUnitFactoieNames();
    // In byte order, as registered when the library loads.
    const std::vector<std::string> expected = {"ConnectIronware", "Cupboard", "DoorGroup", "Drawer", "FreeEditDimension", "Group",
                                               "HangingClothes", "Ironware", "Model", "Panel", "UnitGroup",
                                               "VHoldProduce", "VProduce", "VSlotProduce", "WineLattice"};
    // The whole list is compared, so adding or renaming a built-in kind means changing it here, in
    // byte order: VHoldProduce, VProduce, VSlotProduce follow H, P, S.
    QCOMPARE(names, expected);
}

void TestUnitIOManager::namedFactories()
{
    UnitIOManager &m = UnitIOManager::get();
    // The casts check that each name leads to its own factory class, not merely to some factory.
    QVERIFY(dynamic_cast<PanelIOFactory *>(m.getUnitFactory("Panel")));
    QVERIFY(dynamic_cast<CupboardIOFactory *>(m.getUnitFactory("Cupboard")));
    QVERIFY(dynamic_cast<DimensionIOFactory *>(m.getUnitFactory("FreeEditDimension")));
    QVERIFY(dynamic_cast<ConnectIronwareIOFactory *>(m.getUnitFactory("ConnectIronware")));
    // The kind name is known to the factory itself, without a trip through the registry.
    QCOMPARE(VHoldProduceIOFactory().getType(), std::string("VHoldProduce"));

    tinyxml2::XMLDocument doc;
    QCOMPARE(doc.Parse("<Panel/>"), tinyxml2::XML_SUCCESS);
    osg::ref_ptr<osg::Node> panel = m.createUnit(doc.RootElement());
    auto *p = dynamic_cast<Panel *>(panel.get());
    // An element with no content still gives the panel parameter data: typed, but with no
    // properties.
    QVERIFY(p && p->getParamData());
    QCOMPARE(p->getParamData()->getDataType(), std::string("Panel"));
    QVERIFY(p->getParamData()->getPropertyMap().empty());

    // Only the first parameter list of a cupboard is read.
    QCOMPARE(doc.Parse(R"(<Cupboard><ParameterList><W Value="1"/></ParameterList>
                          <ParameterList><D Value="2"/><H Value="3"/></ParameterList></Cupboard>)"),
             tinyxml2::XML_SUCCESS);
    osg::ref_ptr<osg::Node> cupboard = m.createUnit(doc.RootElement());
    auto *c = dynamic_cast<Cupboard *>(cupboard.get());
    QVERIFY(c);
    // W alone makes the count 1; taking in the second list as well would make it 3.
    QCOMPARE(c->getParamData()->getPushParameterList().size(), size_t(1));

    // Replacing a kind's factory, then unregistering the replaced one, changes nothing more.
    osg::ref_ptr<UnitIOFactory> original = m.getUnitFactory("Panel");
    // The replaced factory is held in original meanwhile; without that reference it could be
    // destroyed on replacement and not be put back.
    osg::ref_ptr<UnitIOFactory> second = new PanelIOFactory;
    QVERIFY(m.registerFactory(second.get()));
    QVERIFY(!m.unRegisterFactory(original.get()));
    QCOMPARE(m.getUnitFactory("Panel"), second.get());
    // Puts the first factory back, since the registry is shared with the functions that follow.
    QVERIFY(m.registerFactory(original.get()));

    // A group subclass of another class name has no factory.
    osg::ref_ptr<osg::PositionAttitudeTransform> pat = new osg::PositionAttitudeTransform;
    tinyxml2::XMLDocument out;
    QVERIFY(!m.writeUnit(pat.get(), out));
}

void TestUnitIOManager::freeDimensions_data()
{
    // The XML is held as UTF-8 bytes, the form in which it goes to Parse.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("text");
    QTest::addColumn<osg::Vec3f>("p1");
    QTest::addColumn<osg::Vec3f>("p2");
    QTest::addColumn<osg::Vec3f>("offset");
    // The dimension runs along x, and of the offset 5 5 40 only the z part is kept, giving 0 0 40.
    QTest::newRow("all four") << QByteArray(R"(<FreeEditDimension text="宽 600" pos1="0 0 0" pos2="600 0 0" offset="5 5 40"/>)")
                              << "宽 600" << osg::Vec3f() << osg::Vec3f(600, 0, 0) << osg::Vec3f(0, 0, 40);
    QTest::newRow("nothing: zeros and a blank text") << QByteArray("<FreeEditDimension/>") << " " << osg::Vec3f()
                                                     << osg::Vec3f() << osg::Vec3f();
    // Missing numbers count as zero, so 1.5 becomes 1.5 0 0. Reading stops at the first bad one:
    // in 0 x 7 the 7 is not used, and the point is 0 0 0.
    QTest::newRow("short and broken point texts")
        << QByteArray(R"(<FreeEditDimension text="a" pos1="1.5" pos2="0 x 7" offset=""/>)") << "a"
        << osg::Vec3f(1.5f, 0, 0) << osg::Vec3f() << osg::Vec3f();
    // Along z it is the z part that goes: 3 4 5 becomes 3 4 0.
    QTest::newRow("along z") << QByteArray(R"(<FreeEditDimension text="720" pos1="0 0 0" pos2="0 0 720" offset="3 4 5"/>)")
                             << "720" << osg::Vec3f() << osg::Vec3f(0, 0, 720) << osg::Vec3f(3, 4, 0);
}

// Runs once for each row, reading the element through the registry and comparing both the stored
// values and the nodes built from them.
void TestUnitIOManager::freeDimensions()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, text);
    QFETCH(osg::Vec3f, p1);
    QFETCH(osg::Vec3f, p2);
    QFETCH(osg::Vec3f, offset);
    tinyxml2::XMLDocument doc;
    QCOMPARE(doc.Parse(xml.constData()), tinyxml2::XML_SUCCESS);
    osg::ref_ptr<osg::Node> node = UnitIOManager::get().createUnit(doc.RootElement());
    auto *d = dynamic_cast<dimension::FreeEditDimension *>(node.get());
    QVERIFY(d);
    // The end points come from the XML as plain coordinates, so the dimension is tied to no node.
    QVERIFY(!d->getNode1() && !d->getNode2());
    QCOMPARE(QString::fromStdString(d->getDisplayStr()), text);
    QCOMPARE(d->getP1(), p1);
    QCOMPARE(d->getP2(), p2);
    QCOMPARE(d->getShowboxOffset(), offset);
    QCOMPARE(d->getNumChildren(), 2u); // built: line and text, pick panel
    // The visible text node must agree with the stored string, also for non-ASCII text, hence the
    // UTF-8 conversion.
    QCOMPARE(QString::fromStdString(d->getTextNode()->getText().createUTF8EncodedString()), text);
}

void TestUnitIOManager::freeDimensionRoundTrip()
{
    velmor::test::CommaLocale comma; // point texts never follow the user's locale
    osg::ref_ptr<dimension::FreeEditDimension> d = new dimension::FreeEditDimension;
    // The points are written with six significant digits, so 1234.5678 comes out as 1234.57. The
    // values 0.5 and -12.25 fit and stay exact.
    d->setTwoPoint(osg::Vec3f(0.5f, -12.25f, 0), osg::Vec3f(1234.5678f, -12.25f, 0));
    d->rebuild();
    d->setDisplayStr("门宽");
    d->setShowOffset(osg::Vec3f(0, 0, -33.5f));
    tinyxml2::XMLDocument out;
    // Its class name is that of every dimension unit: the registry finds no factory by it,
    // the document writer asks for the kind's factory by name.
    QVERIFY(!UnitIOManager::get().writeUnit(d.get(), out));
    tinyxml2::XMLElement *e = UnitIOManager::get().getUnitFactory("FreeEditDimension")->writeUnit(d.get(), out);
    QVERIFY(e);
    QCOMPARE(QString(e->Name()), QStringLiteral("FreeEditDimension"));
    QCOMPARE(QString::fromUtf8(e->Attribute("text")), QStringLiteral("门宽"));
    QCOMPARE(QString(e->Attribute("pos1")), QStringLiteral("0.5 -12.25 0"));
    QCOMPARE(QString(e->Attribute("pos2")), QStringLiteral("1234.57 -12.25 0"));
    QCOMPARE(QString(e->Attribute("offset")), QStringLiteral("0 0 -33.5"));
    // Attributes are walked in the order they were added, so this fixes their order in the saved
    // text as well.
    const tinyxml2::XMLAttribute *a = e->FirstAttribute();
    QStringList order;
    for (; a; a = a->Next())
        order << a->Name();
    QCOMPARE(order, QStringList({"text", "pos1", "pos2", "offset"}));

    // Reads straight from the element just written, which is still owned by out, and under the
    // same comma locale.
    osg::ref_ptr<osg::Node> back = UnitIOManager::get().createUnit(e);
    auto *r = dynamic_cast<dimension::FreeEditDimension *>(back.get());
    QVERIFY(r);
    QCOMPARE(QString::fromStdString(r->getDisplayStr()), QStringLiteral("门宽"));
    // The expected value is the rounded 1234.57, not the number first set: the loss happens on
    // writing.
    QCOMPARE(r->getP2(), osg::Vec3f(1234.57f, -12.25f, 0));
    QCOMPARE(r->getShowboxOffset(), osg::Vec3f(0, 0, -33.5f));
    osg::ref_ptr<osg::Group> group = new osg::Group;
    // Called directly, the factory checks the node's type itself and returns null for a group that
    // is not a dimension.
    QVERIFY(!UnitIOManager::get().getUnitFactory("FreeEditDimension")->writeUnit(group.get(), out));
}

// Runs under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestUnitIOManager)
#include "tst_unitiomanager.moc"
