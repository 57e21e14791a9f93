/*
 * Tests the numbering of panels, the labels that show those numbers, and two visitors that tally
 * hardware. Small cabinets are assembled by hand from panels, cupboards and boxes of known size,
 * and a visitor is sent through them. The helpers turn each visitor's result into one line of
 * text, so a whole outcome is compared at once. The two hardware visitors run over the same design
 * because they differ on purpose in how they treat lengths, nesting and hidden items.
 */
#include "PanelFixtures.h"

#include "machining/CollectIronwareVisitor.h"
#include "machining/ConnectIronware.h"
#include "machining/IronwareCollectVisitor.h"
#include "machining/NumberShow.h"
#include "machining/NumberVisitor.h"
#include "model/Cupboard.h"
#include "model/DoorGroup.h"
#include "model/ExpressionData.h"
#include "model/ModelUnits.h"
#include "model/UnitMarkers.h"

#include <osg/CullFace>
#include <osg/Notify>
#include <osg/PolygonOffset>
#include <osgText/Text>

#include <QTest>

#include <stdexcept>

using namespace braskod;

namespace {

// Makes a panel 600 wide and 18 thick. The name goes into the data before rebuild() and onto the
// node after it, so the node's name holds whatever rebuild() does to it.
osg::ref_ptr<Panel> namedPanel(const std::string &name, const char *depth = "400")
{
    osg::ref_ptr<Panel> p = makePanel("600", depth, "18");
    p->getParamData()->setName(name);
    p->rebuild();
    p->setName(name);
    return p;
}

// Makes an empty cupboard of the given type without rebuilding it, so its children are only those
// the test adds. A null doorStyle leaves the property unset.
template <class T>
osg::ref_ptr<T> cupboard(const std::string &name, const char *doorStyle = nullptr)
{
    osg::ref_ptr<T> c = new T;
    ExpressionData *data = c->getorCreateParamData();
    data->setName(name);
    if (doorStyle)
        data->setProperty("doorStyle", std::string(doorStyle));
    c->setName(name);
    return c;
}

// A hardware item of the given kind and name whose model measures x by y.
template <class T = Ironware>
osg::ref_ptr<T> item(const std::string &name, float x = 10, float y = 10)
{
    // Only the node's name and a box geometry are set, no size properties. Lengths reported for
    // such an item therefore come from its geometry.
    osg::ref_ptr<T> unit = new T;
    unit->setName(name);
    unit->addChild(createBoxGeode(osg::Vec4(1, 1, 1, 1), osg::BoundingBox(0, 0, 0, x, y, 10)));
    return unit;
}

// Prints one entry per unit in the order asked for, with a dash for a unit that has no range. The
// two ends are printed as stored, not sorted.
QString ranges(const NumberVisitor &visitor, const std::vector<osg::Node *> &units)
{
    QStringList out;
    for (osg::Node *unit : units) {
        const auto found = visitor.getNumberRanges().find(dynamic_cast<BaseUnit *>(unit));
        out << (found == visitor.getNumberRanges().end()
                    ? QStringLiteral("-")
                    : QString("(%1,%2)").arg(found->second.first).arg(found->second.second));
    }
    return out.join(' ');
}

// Prints the two-level result as name[key]=count, for example 铰链[外盖式]=2. An empty result gives an
// empty text.
QString listed(const CollectIronwareVisitor &visitor)
{
    QStringList out;
    for (const auto &name : visitor.getResult())
        for (const auto &key : name.second)
            out << QString("%1[%2]=%3").arg(QString::fromStdString(name.first), QString::fromStdString(key.first)).arg(key.second);
    return out.join(' ');
}

// Same form as listed(), but the key is a pair of name and detail, and the total follows. With no
// entries the text is " total 0", leading space included.
QString counted(const IronwareCollectVisitor &visitor)
{
    QStringList out;
    for (const auto &entry : visitor.counts)
        out << QString("%1[%2]=%3")
                   .arg(QString::fromStdString(entry.first.first), QString::fromStdString(entry.first.second))
                   .arg(entry.second);
    return out.join(' ') + QString(" total %1").arg(visitor.total);
}

} // namespace

class TestNumbersAndHardware : public QObject
{
    Q_OBJECT

private slots:
    // Keeps lesser OSG messages out of the test output.
    void initTestCase() { osg::setNotifyLevel(osg::FATAL); }
    void numbering();
    void labelText();
    void labelPlace_data();
    void labelPlace();
    void hardwareLists_data();
    void hardwareLists();
    void lengthKeys_data();
    void lengthKeys();
};

// Two sides, a shelf and a door group of two doors: (1,1), (2,2), (3,3) and (5,4); the
// doors get no entry, nor does an empty door group; an external panel takes no number.
void TestNumbersAndHardware::numbering()
{
    osg::ref_ptr<Cupboard> cabinet = cupboard<Cupboard>("柜");
    osg::ref_ptr<Panel> left = namedPanel("左侧板");
    osg::ref_ptr<Panel> outside = namedPanel("外挂板");
    // This value marks the panel as external, which makes the numbering pass over it.
    outside->getParamData()->setProperty("stype", std::string("1"));
    osg::ref_ptr<Panel> right = namedPanel("右侧板");
    osg::ref_ptr<Panel> shelf = namedPanel("层板");
    osg::ref_ptr<DoorGroup> doors = cupboard<DoorGroup>("门组", "1");
    osg::ref_ptr<Panel> door1 = namedPanel("左门");
    osg::ref_ptr<Panel> door2 = namedPanel("右门");
    doors->addChild(door1.get());
    doors->addChild(door2.get());
    osg::ref_ptr<DoorGroup> empty = cupboard<DoorGroup>("空门组");
    // Numbers follow the order of the children: left 1, right 2, shelf 3, and the two doors take 4
    // and 5, which the group stores as (5,4).
    for (osg::Node *n : std::initializer_list<osg::Node *>{left.get(), outside.get(), right.get(), shelf.get(),
                                                           doors.get(), empty.get()})
        cabinet->addChild(n);
    cabinet->setNodeMask(0); // hidden units are numbered too

    NumberVisitor visitor;
    cabinet->accept(visitor);
    QCOMPARE(ranges(visitor, {left.get(), outside.get(), right.get(), shelf.get(), doors.get(), door1.get(),
                              door2.get(), empty.get(), cabinet.get()}),
             QStringLiteral("(1,1) - (2,2) (3,3) (5,4) - - - -"));
    // Five panels were counted: three of the cabinet and two doors.
    QCOMPARE(visitor.getCount(), 5u);
    // No records, no ids.
    QVERIFY(visitor.getResult()["List"].isNull());
    QCOMPARE(left->getPid(), std::string());
}

// A single number and a range with equal ends both show one number; different ends are joined by a
// tilde. Text is shown as given. The u suffixes select the overloads for numbers.
void TestNumbersAndHardware::labelText()
{
    osg::ref_ptr<NumberShow> label = new NumberShow;
    QCOMPARE(label->getName(), std::string("NumberShow"));
    QCOMPARE(label->getDisplay(), std::string());
    label->setDisplay(7u);
    QCOMPARE(label->getDisplay(), std::string("7"));
    label->setDisplay(3u, 3u);
    QCOMPARE(label->getDisplay(), std::string("3"));
    label->setDisplay(4u, 9u);
    QCOMPARE(label->getDisplay(), std::string("4~9"));
    label->setDisplay(std::string("A1"));
    QCOMPARE(label->getDisplay(), std::string("A1"));
}

void TestNumbersAndHardware::labelPlace_data()
{
    QTest::addColumn<bool>("cupboardPart");
    QTest::addColumn<bool>("doubleSided");
    QTest::newRow("cupboard part, both faces") << true << true;
    QTest::newRow("cupboard part, front only") << true << false;
    QTest::newRow("panel") << false << true;
}

// A part 600 deep (y -600..0): its label looks along -y, the texts 300 before and behind
// its centre. A panel's label lies on its faces (z 0 and 18).
void TestNumbersAndHardware::labelPlace()
{
    QFETCH(bool, cupboardPart);
    QFETCH(bool, doubleSided);
    osg::ref_ptr<DoorGroup> part = cupboard<DoorGroup>("门组");
    osg::ref_ptr<Panel> panel = namedPanel("门", "600");
    part->addChild(panel.get());
    // The part's only child is the panel, so both cases measure the same 600 by 600 by 18 box and
    // differ only in which way the label faces.
    BaseUnit *unit = cupboardPart ? static_cast<BaseUnit *>(part.get()) : panel.get();

    osg::ref_ptr<NumberShow> label = new NumberShow;
    label->setDoubleSided(doubleSided);
    // The larger number comes first, as in a door group's range, and the label must show 5~4
    // without sorting.
    label->setDisplay(5u, 4u);
    label->initPosition(unit);
    label->rebuild();
    label->rebuild(); // a second build replaces the labels
    QCOMPARE(label->getNumChildren(), doubleSided ? 2u : 1u);
    // Half the extent along the viewing direction: 600 / 2 for the part, 18 / 2 for the panel.
    const float half = cupboardPart ? 300 : 9;
    QCOMPARE(label->getLabelPosition(0), osg::Vec3f(0, 0, half));
    // The rear position is set even when only the front label is built.
    QCOMPARE(label->getLabelPosition(1), osg::Vec3f(0, 0, -half));
    QCOMPARE(label->getPosition(), cupboardPart ? osg::Vec3d(300, -300, 9) : osg::Vec3d(300, -300, 9));
    // The label's own z axis is its viewing side, so turning it by the attitude gives the
    // direction faced.
    const osg::Vec3d normal = label->getAttitude() * osg::Vec3d(0, 0, 1);
    QVERIFY((normal - (cupboardPart ? osg::Vec3d(0, -1, 0) : osg::Vec3d(0, 0, 1))).length() < 1e-9);

    auto *front = dynamic_cast<osgText::Text *>(label->getChild(0));
    QVERIFY(front);
    QCOMPARE(front->getText().createUTF8EncodedString(), std::string("5~4"));
    QCOMPARE(front->getCharacterHeight(), 128.0f);
    // The plus signs turn the enum values into plain integers for the comparison.
    QCOMPARE(+front->getBackdropType(), +osgText::Text::OUTLINE);
    QCOMPARE(+front->getAlignment(), +osgText::TextBase::CENTER_CENTER);
    QCOMPARE(front->getPosition(), osg::Vec3(0, 0, half));
    if (doubleSided) {
        auto *back = dynamic_cast<osgText::Text *>(label->getChild(1));
        QVERIFY(back);
        QCOMPARE(back->getPosition(), osg::Vec3(0, 0, -half));
        // The rear text is turned to face the opposite way, so it reads correctly from behind.
        QVERIFY((back->getRotation() * osg::Vec3d(0, 0, 1) - osg::Vec3d(0, 0, -1)).length() < 1e-9);
    }
    const osg::StateSet *state = label->getStateSet();
    QVERIFY(state);
    QCOMPARE(state->getMode(GL_LIGHTING), osg::StateAttribute::OFF);
    // A panel's texts lie exactly on its faces, where equal depths would flicker without an
    // offset.
    QVERIFY(state->getAttribute(osg::StateAttribute::POLYGONOFFSET));
    QVERIFY(state->getAttribute(osg::StateAttribute::CULLFACE));
    QCOMPARE(state->getBinNumber(), 2);
}

void TestNumbersAndHardware::hardwareLists_data()
{
    QTest::addColumn<QString>("design");
    QTest::addColumn<QString>("listed");  // CollectIronwareVisitor
    QTest::addColumn<QString>("counted"); // IronwareCollectVisitor

    QTest::newRow("door group of style 1, two hinges") << "hinges" << "铰链[外盖式]=2" << "铰链[外盖式]=2 total 2";
    QTest::newRow("a hinge outside door groups") << "loose hinge" << "铰链[]=1" << "铰链[]=1 total 1";
    // Lengths 450, 450.1 and 450.43 give three keys in one list, while the other counts all three
    // slides under an empty key.
    QTest::newRow("slides by length") << "slides"
                                      << "三节导轨[450.000000]=1 三节导轨[450.200012]=1 三节导轨[450.500000]=1"
                                      << "三节导轨[]=3 total 3";
    QTest::newRow("nested item: the inner one") << "nested" << "托底轨[300.000000]=1" << "盒[]=1 total 1";
    QTest::newRow("clothes rail unit") << "hanging" << "衣杆[]=1" << "衣杆[]=1 total 1";
    // A plain Model is no hardware unit: the first visitor leaves it out, and the second gives it
    // an entry but does not add it to the total.
    QTest::newRow("clothes rail model") << "rail model" << "" << "衣杆[800.000000]=1 total 0";
    QTest::newRow("unnamed") << "unnamed" << "[]=1" << "[]=1 total 1";
    // The first visitor reaches hidden items, the second does not.
    QTest::newRow("hidden items") << "hidden" << "铰链[]=1" << " total 0";
}

void TestNumbersAndHardware::hardwareLists()
{
    QFETCH(QString, design);
    QFETCH(QString, listed);
    QFETCH(QString, counted);
    osg::ref_ptr<Cupboard> cabinet = cupboard<Cupboard>("柜");
    if (design == "hinges") {
        osg::ref_ptr<DoorGroup> doors = cupboard<DoorGroup>("门组", "1");
        doors->addChild(item("铰链"));
        // A different class with the same name joins the same entry, which makes the count 2.
        doors->addChild(item<ConnectIronware>("铰链"));
        cabinet->addChild(doors.get());
    } else if (design == "loose hinge") {
        cabinet->addChild(item("铰链"));
    } else if (design == "slides") {
        // Added out of order; the expected text has the keys sorted.
        for (float y : {450.43f, 450.0f, 450.1f})
            cabinet->addChild(item("三节导轨", 40, y));
    } else if (design == "nested") {
        osg::ref_ptr<Ironware> box = item("盒");
        // The length is taken along y, so this inner item is listed under 300.
        box->addChild(item("托底轨", 10, 300));
        cabinet->addChild(box.get());
    } else if (design == "hanging") {
        cabinet->addChild(item<HangingClothes>("衣杆", 800, 25));
    } else if (design == "rail model") {
        osg::ref_ptr<Model> rail = item<Model>("衣杆");
        // The box is only 10 wide, so the key 800 can come only from this width.
        rail->setWidth(800);
        cabinet->addChild(rail.get());
    } else if (design == "unnamed") {
        cabinet->addChild(item(""));
    } else if (design == "hidden") {
        osg::ref_ptr<Ironware> hinge = item("铰链");
        hinge->setNodeMask(0);
        cabinet->addChild(hinge.get());
    }
    CollectIronwareVisitor list;
    cabinet->accept(list);
    // The fetched variables hide the helpers of the same name, so the global scope has to be
    // named.
    QCOMPARE(::listed(list), listed);
    IronwareCollectVisitor count;
    cabinet->accept(count);
    QCOMPARE(::counted(count), counted);
}

void TestNumbersAndHardware::lengthKeys_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<QString>("key");
    QTest::newRow("450.43 rounds up") << 450.43 << "450.500000";
    QTest::newRow("450") << 450.0 << "450.000000";
    // Lengths are rounded up to a tenth. As a float 450.1 lies slightly above its decimal value,
    // so it moves on to 450.2, which prints as 450.200012.
    QTest::newRow("450.1 in single precision") << 450.1 << "450.200012";
    QTest::newRow("1200.5") << 1200.5 << "1200.500000";
}

void TestNumbersAndHardware::lengthKeys()
{
    QFETCH(double, length);
    QFETCH(QString, key);
    QCOMPARE(QString::fromStdString(CollectIronwareVisitor::LengthKey(length)), key);
    IronwareCollecter collecter;
    osg::ref_ptr<Model> model = new Model;
    // The base collector has no model information of its own and throws, so a derived class has to
    // supply it.
    QVERIFY_EXCEPTION_THROWN(collecter.getModelInfo(*model, osg::Vec3d(1, 1, 1)), std::logic_error);
}

QTEST_GUILESS_MAIN(TestNumbersAndHardware)
#include "tst_numbersandhardware.moc"
