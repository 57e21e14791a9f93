/*
 * Sends several visitors through one nested design and compares what each receives, in what order
 * and in what context. Unit types pass from their own overload up to that of their base kind, so a
 * visitor that overrides only a base overload also receives the derived units. Each override must
 * call the base version to carry the walk on into the children. The later functions check node
 * masks, the stack of values that goes with nested cupboards, and a typed search that can stop
 * early.
 */
#include "machining/ConnectIronware.h"
#include "machining/InfoStackVisitor.h"
#include "machining/UnitTVisitor.h"
#include "model/Cupboard.h"
#include "model/DoorGroup.h"
#include "model/Drawer.h"
#include "model/ModelUnits.h"
#include "model/UnitGroup.h"
#include "model/WineLattice.h"
#include "panel/Panel.h"

#include <QTest>

namespace {

template <class T>
osg::ref_ptr<T> unit(const std::string &name)
{
    osg::ref_ptr<T> u = new T;
    u->setName(name);
    return u;
}

// 柜A { 左侧板, 柜B { 层板, 连接件 }, 门组 { 门 }, 抽屉 {}, 酒格 {}, 组 { 衣杆 } }
osg::ref_ptr<Cupboard> nestedDesign()
{
    osg::ref_ptr<Cupboard> a = unit<Cupboard>("柜A");
    a->addChild(unit<Panel>("左侧板"));
    // Added second, which makes it child 1 of the outer cupboard; the node mask test relies on
    // that index.
    osg::ref_ptr<Cupboard> b = unit<Cupboard>("柜B");
    b->addChild(unit<Panel>("层板"));
    b->addChild(unit<ConnectIronware>("连接件"));
    a->addChild(b);
    osg::ref_ptr<DoorGroup> doors = unit<DoorGroup>("门组");
    doors->addChild(unit<Panel>("门"));
    a->addChild(doors);
    a->addChild(unit<Drawer>("抽屉"));
    a->addChild(unit<WineLattice>("酒格"));
    osg::ref_ptr<UnitGroup> group = unit<UnitGroup>("组");
    group->addChild(unit<HangingClothes>("衣杆"));
    a->addChild(group);
    return a;
}

class CallOrder : public UnitVisitor
{
public:
    using UnitVisitor::apply;
    // The name is noted before the base call walks the children, so parents come before what they
    // hold. Without that call the walk would end here.
    void apply(BaseUnit &u) override
    {
        seen << QString::fromStdString(u.getName());
        UnitVisitor::apply(u);
    }
    QStringList seen;
};

// Overrides two base kinds only; a panel belongs to neither and is walked through unrecorded.
class CabinetKinds : public UnitVisitor
{
public:
    using UnitVisitor::apply;
    void apply(BaseCupboard &u) override
    {
        seen << u.className();
        UnitVisitor::apply(u);
    }
    void apply(Ironware &u) override
    {
        hardware << u.className();
        UnitVisitor::apply(u);
    }
    QStringList seen;
    QStringList hardware;
};

// Each panel notes the cupboard it stands in: the context of the innermost open level.
class Context : public InfoStackVisitor<std::string>
{
public:
    using UnitVisitor::apply;
    void apply(BaseCupboard &u) override
    {
        // Opens a level first, so the assignment below changes this cupboard's value and not the
        // outer one. The matching restore comes after the children are walked.
        store();
        getGlobalInfo() = u.getName();
        UnitVisitor::apply(u);
        restore();
        afterLeaving << QString::fromStdString(*getGlobalInfoPtr());
    }
    void apply(Panel &p) override
    {
        seen << QString::fromStdString(p.getName() + "@" + getGlobalInfo());
        UnitVisitor::apply(p);
    }
    // Opens a level and leaves it open on purpose, so that reset has something to clear.
    void open(const std::string &name)
    {
        store();
        getGlobalInfo() = name;
    }
    QStringList seen;
    QStringList afterLeaving;
};

class CountingCupboards : public UnitTVisitor<Cupboard>
{
public:
    void apply(osg::Node &node) override
    {
        // Counts before the search can return early, so nodes met after the limit is reached are
        // counted too.
        ++calls;
        UnitTVisitor<Cupboard>::apply(node);
    }
    int calls = 0;
};

// Lists the hits in the order found. They are raw pointers, so the design must outlive the
// visitor's result.
QStringList names(const std::list<Cupboard *> &nodes)
{
    QStringList out;
    for (const Cupboard *c : nodes)
        out << QString::fromStdString(c->getName());
    return out;
}

} // namespace

class TestUnitVisitors : public QObject
{
    Q_OBJECT

private slots:
    void everyUnitOnceInOrder();
    void baseKindsReceiveDerived();
    void nodeMask();
    void contextStack();
    void typedSearch();
};

void TestUnitVisitors::everyUnitOnceInOrder()
{
    osg::ref_ptr<Cupboard> design = nestedDesign();
    CallOrder order;
    design->accept(order);
    QCOMPARE(order.seen, (QStringList{"柜A", "左侧板", "柜B", "层板", "连接件", "门组", "门", "抽屉", "酒格", "组", "衣杆"}));
    // A visitor class that declares no name of its own reports that of its base.
    QCOMPARE(QString(order.className()), QStringLiteral("UnitVisitor"));
}

void TestUnitVisitors::baseKindsReceiveDerived()
{
    osg::ref_ptr<Cupboard> design = nestedDesign();
    CabinetKinds kinds;
    design->accept(kinds);
    // Read in walking order: the two cupboards, then the door group, drawer, wine lattice and unit
    // group, all through the BaseCupboard overload.
    QCOMPARE(kinds.seen, (QStringList{"Cupboard", "Cupboard", "DoorGroup", "Drawer", "WineLattice", "UnitGroup"}));
    QCOMPARE(kinds.hardware, (QStringList{"ConnectIronware", "HangingClothes"}));
}

void TestUnitVisitors::nodeMask()
{
    osg::ref_ptr<Cupboard> design = nestedDesign();
    design->getChild(1)->setNodeMask(0); // 柜B and what it holds
    CallOrder plain;
    design->accept(plain);
    QVERIFY(!plain.seen.contains("柜B"));
    QVERIFY(!plain.seen.contains("层板"));
    Context stack;
    design->accept(stack);
    // This visitor goes on into the masked cupboard, where the plain one stopped.
    QVERIFY(stack.seen.contains("层板@柜B"));
    CountingCupboards search;
    design->accept(search);
    // The search respects the mask; otherwise the masked inner cupboard would be listed as well.
    QCOMPARE(names(search.nodes), QStringList{"柜A"});
}

void TestUnitVisitors::contextStack()
{
    osg::ref_ptr<Cupboard> design = nestedDesign();
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(unit<Panel>("散板"));
    root->addChild(design);
    Context stack;
    // The value in force outside every cupboard, as for the loose panel placed directly under the
    // root.
    stack.setDefaultInfo("外");
    root->accept(stack);
    // Six levels are left in turn: the five units inside the outer cupboard each give back its
    // name, and leaving the outer one gives back the default.
    QCOMPARE(stack.seen, (QStringList{"散板@外", "左侧板@柜A", "层板@柜B", "门@门组"}));
    // Leaving a cupboard gives back what was in force before it.
    QCOMPARE(stack.afterLeaving, (QStringList{"柜A", "柜A", "柜A", "柜A", "柜A", "外"}));
    QCOMPARE(stack.getDefaultInfo(), std::string("外"));

    stack.open("一");
    stack.open("二");
    stack.reset();
    stack.seen.clear();
    osg::ref_ptr<Panel> loose = unit<Panel>("板");
    loose->accept(stack);
    // Two levels were left open above, yet after reset the panel sees the default again, which
    // reset itself keeps.
    QCOMPARE(stack.seen, QStringList{"板@外"});
}

void TestUnitVisitors::typedSearch()
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    for (const char *name : {"一", "二", "三"}) {
        osg::ref_ptr<Cupboard> c = unit<Cupboard>(name);
        c->addChild(unit<Panel>("板"));
        root->addChild(c);
    }
    // Comes after the panel inside the first cupboard, so the depth-first search meets it before
    // the second cupboard.
    static_cast<osg::Group *>(root->getChild(0))->addChild(unit<Cupboard>("内"));

    CountingCupboards all;
    root->accept(all);
    QCOMPARE(names(all.nodes), (QStringList{"一", "内", "二", "三"}));

    CountingCupboards first;
    // With a limit of one the calls add up to 6: the root, the first cupboard, its panel and inner
    // cupboard, and the two remaining cupboards, whose panels are not reached.
    first.setMaxCount(1);
    root->accept(first);
    QCOMPARE(names(first.nodes), QStringList{"一"});
    // The root, the first cupboard, then each node met returns at once: its subtree unwalked.
    QCOMPARE(first.calls, 1 + 1 + 2 + 2);
}

QTEST_GUILESS_MAIN(TestUnitVisitors)
#include "tst_unitvisitors.moc"
