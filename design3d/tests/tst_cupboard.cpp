/*
 * Runs cabinet units through the cycle the model expects: a description is filled in memory, a
 * rebuild or a setter acts on it, and the results are read back from the unit, its parts or the
 * description itself. The small builders in the unnamed namespace supply parameters, panel
 * descriptions and units, and each test creates its own objects, so no state passes between tests.
 * Edits to a description reach the built parts only at the next rebuild, so the order of
 * statements matters.
 */
#include "model/Cupboard.h"
#include "model/Drawer.h"
#include "model/UnitGroup.h"
#include "model/UnitVisitor.h"
#include "panel/Panel.h"

#include <osg/Geode>

#include <QTest>

namespace {

// The default is what a parameter falls back to when its value cannot be evaluated;
// parentParameters() relies on it with 7.
PushParameter parameter(const std::string &expression, const std::string &value, float defaultValue = 0.0f)
{
    PushParameter p;
    p.expression = expression;
    p.value = value;
    p.defaultValue = defaultValue;
    return p;
}

// The condition decides whether the part is built: "1" yields a panel, while "0" leaves the
// description in the list but produces no child.
osg::ref_ptr<ParamData> panelDescription(const std::string &name, const std::string &width,
                                         const std::string &condition = "1")
{
    osg::ref_ptr<ParamData> d = new ParamData("Panel");
    d->setName(name);
    d->setCondition(condition);
    d->setProperty("width", width);
    d->setProperty("depth", std::string("400"));
    d->setProperty("height", std::string("18"));
    return d;
}

// Attaches data but does not rebuild, so callers that need parts or parser values must call
// rebuild() themselves. getorCreateParamData() has to come first, because a new unit starts
// without data and the next call dereferences it.
template <class T>
osg::ref_ptr<T> cabinet(std::vector<PushParameter> parameters)
{
    osg::ref_ptr<T> unit = new T;
    unit->getorCreateParamData()->setName("柜");
    unit->getParamData()->setPushParameterList(std::move(parameters));
    return unit;
}

// Looks at direct children only. A count of 1 after repeated rebuilds shows that the box is
// replaced and not piled up.
int hideBoxes(const osg::Group &group)
{
    int n = 0;
    for (unsigned i = 0; i < group.getNumChildren(); ++i)
        n += group.getChild(i)->getName() == "hide_box" ? 1 : 0;
    return n;
}

// One overload on the base class is enough to receive cabinets, groups and drawers alike. The
// traverse() call carries the visit on to units nested below; without it the walk would stop at
// the first cabinet on each branch.
class CabinetCounter : public UnitVisitor
{
public:
    void apply(BaseCupboard &unit) override
    {
        seen << unit.className();
        traverse(unit);
    }
    QStringList seen;
};

} // namespace

class TestCupboard : public QObject
{
    Q_OBJECT

private slots:
    void parameterListDrivesParts();
    void parameterNames();
    void parentParameters();
    void sizeSetters();
    void widthFromParts();
    void boardThickness_data();
    void boardThickness();
    void emptyCabinet();
    void veneer();
    void propertyExpression();
    void visitorAndCopies();
};

void TestCupboard::parameterListDrivesParts()
{
    osg::ref_ptr<Cupboard> c = cabinet<Cupboard>({parameter("W", "600"), parameter("CT", "16")});
    c->getParamData()->addParamData(panelDescription("顶板", "W-2*CT"));
    QVERIFY(c->rebuild());
    Panel *panel = c->getPanelByName("顶板");
    QVERIFY(panel);
    // 600 - 2*16 = 568.
    QCOMPARE(panel->getWidth(), 568.0f);
    QCOMPARE(c->getWidth(), 600.0f);
    QCOMPARE(hideBoxes(*c), 1);

    // Changes the description alone; the panel follows after the rebuild, with 700 - 2*16 = 668.
    c->getParamData()->setExpressionValue("W", 700.0f);
    QVERIFY(c->rebuild());
    // The panel is looked up again because the pointer taken before the rebuild may refer to a
    // part that has been replaced.
    QCOMPARE(c->getPanelByName("顶板")->getWidth(), 668.0f);
    QCOMPARE(hideBoxes(*c), 1);
    QVERIFY(!c->getPanelByName("底板"));
}

void TestCupboard::parameterNames()
{
    // Three awkward names at once: a repeated W, where the first value 600 wins over 900; pi,
    // which keeps its mathematical value despite the 5; and 2x, which starts with a digit and
    // never becomes a usable name.
    osg::ref_ptr<UnitGroup> g = cabinet<UnitGroup>(
        {parameter("W", "600"), parameter("pi", "5"), parameter("2x", "3"), parameter("W", "900")});
    QVERIFY(g->rebuild());
    // The second argument is returned when the formula cannot be evaluated, so -1 here would mean
    // that the name is unknown.
    QCOMPARE(g->computeFormulaSelf("W", -1.0f), 600.0f);
    QCOMPARE(g->computeFormulaSelf("pi", -1.0f), 3.14159274f);
    QCOMPARE(g->computeFormulaSelf("2x", -1.0f), -1.0f);

    // A group without data does not build.
    osg::ref_ptr<UnitGroup> bare = new UnitGroup;
    QVERIFY(!bare->rebuild());
}

void TestCupboard::parentParameters()
{
    // The parent and the inner cabinet both define X, which makes it visible whose X a formula
    // picks up.
    osg::ref_ptr<Cupboard> outer = cabinet<Cupboard>({parameter("W2", "250"), parameter("X", "1")});
    osg::ref_ptr<ExpressionData> inner = new ExpressionData("Cupboard");
    inner->setName("内柜");
    inner->setPushParameterList({parameter("X", "W2+100", 7.0f), parameter("Y", "X+1", 9.0f)});
    outer->getParamData()->addParamData(inner.get());
    QVERIFY(outer->rebuild());
    const std::vector<BaseUnit *> children = outer->getBaseUnitChildren(false);
    QCOMPARE(children.size(), size_t(1));
    // W2 exists only in the parent: 250 + 100 = 350. The default 7 would show that the parent's
    // values were not reached.
    QCOMPARE(children[0]->computeFormulaSelf("X", -1.0f), 350.0f);
    // Y reads the parent's X, not its sibling's.
    QCOMPARE(children[0]->computeFormulaSelf("Y", -1.0f), 2.0f);

    // The same formula without a parent has no W2 to read, so the parameter takes its default 7.
    // The -1 is not used, because X itself is defined.
    osg::ref_ptr<Cupboard> alone = cabinet<Cupboard>({parameter("X", "W2+100", 7.0f)});
    QVERIFY(alone->rebuild());
    QCOMPARE(alone->computeFormulaSelf("X", -1.0f), 7.0f);
}

void TestCupboard::sizeSetters()
{
    // Each parameter starts with text the setter must overwrite, including a formula: after
    // setWidth(600), W no longer depends on W1 and W2.
    osg::ref_ptr<Cupboard> c =
        cabinet<Cupboard>({parameter("W", "W1+W2"), parameter("D", "x"), parameter("H", "1")});
    c->setWidth(600);
    c->setDepth(560);
    c->setHeight(12.5f);
    ExpressionData *d = c->getParamData();
    // Compared as text, since the three setters write numbers differently: 600 without decimals,
    // 560.000000 with six, and 12.5 in short form.
    QCOMPARE(d->getExpression("W")->value, std::string("600"));
    QCOMPARE(d->getExpression("D")->value, std::string("560.000000"));
    QCOMPARE(d->getExpression("H")->value, std::string("12.5"));
    QCOMPARE(c->getDepth(), 560.0f);

    // No parameter, nothing written.
    osg::ref_ptr<Cupboard> none = cabinet<Cupboard>({});
    none->setWidth(300);
    QVERIFY(none->getParamData()->getPushParameterList().empty());
}

void TestCupboard::widthFromParts()
{
    // There is no W here, so the width is the sum of W1 and W2, each cut to a whole number first:
    // 300 + 300 = 600, whereas cutting the sum 601.4 would give 601. The depth keeps its fraction.
    osg::ref_ptr<Cupboard> c =
        cabinet<Cupboard>({parameter("W1", "300.7"), parameter("W2", "300.7"), parameter("D", "560.5")});
    c->setParamToCupboard();
    QCOMPARE(c->getWidth(), 600.0f);
    QCOMPARE(c->getDepth(), 560.5f);
    QCOMPARE(c->getName(), std::string("柜"));
    // The members only: no size property is written.
    QVERIFY(!c->getParamData()->isHasProperty("width"));

    // A single W is cut in the same way, from 640.9 to 640.
    osg::ref_ptr<Cupboard> w = cabinet<Cupboard>({parameter("W", "640.9")});
    w->setParamToCupboard();
    QCOMPARE(w->getWidth(), 640.0f);
}

void TestCupboard::boardThickness_data()
{
    QTest::addColumn<QString>("ct");
    QTest::addColumn<float>("thickness");
    // A null string stands for a cabinet without the parameter, which falls back to 18. The
    // formula row gives 0 instead, so a CT that is present but not a plain number does not count
    // as absent.
    QTest::newRow("no CT") << QString() << 18.0f;
    QTest::newRow("CT 16") << "16" << 16.0f;
    QTest::newRow("CT a formula") << "W-2" << 0.0f;
}

void TestCupboard::boardThickness()
{
    QFETCH(QString, ct);
    QFETCH(float, thickness);
    osg::ref_ptr<Cupboard> c = cabinet<Cupboard>({});
    if (!ct.isNull())
        c->getParamData()->setExpression(parameter("CT", ct.toStdString()));
    QCOMPARE(c->getCabinetBoardThick(), thickness);
    // The setter changes an existing CT only; where there is none, the fallback 18 stays in force.
    c->setCabinetBoardThick(25);
    QCOMPARE(c->getCabinetBoardThick(), ct.isNull() ? 18.0f : 25.0f);
    if (!ct.isNull())
        QCOMPARE(c->getParamData()->getExpression("CT")->value, std::string("25.000000"));

    // A unit that never received data must still answer these getters with defaults.
    osg::ref_ptr<Cupboard> bare = new Cupboard;
    QCOMPARE(bare->getCabinetBoardThick(), 18.0f);
    QCOMPARE(bare->getVeneer(), std::string());
    QCOMPARE(bare->getCstType(), 0);
}

void TestCupboard::emptyCabinet()
{
    // The only panel has condition "0", so no part is built and the box has to come from W, D and
    // H. Width runs along positive x, depth along negative y from the front at 0, and height along
    // positive z.
    osg::ref_ptr<Cupboard> c =
        cabinet<Cupboard>({parameter("W", "600"), parameter("D", "560"), parameter("H", "720")});
    c->getParamData()->addParamData(panelDescription("侧板", "100", "0"));
    c->getParamData()->setProperty("csttype", std::string("3"));
    QVERIFY(c->rebuild());
    QVERIFY(c->getBaseUnitChildren(false).empty());
    QVERIFY(c->getSelectedState());
    QCOMPARE(c->getCstType(), 3);
    // A fresh box is invalid until filled, so the limits checked below come from the call.
    osg::BoundingBox box;
    QVERIFY(c->getBoundingBox(box, nullptr));
    QCOMPARE(box.xMin(), 0.0f);
    QCOMPARE(box.xMax(), 600.0f);
    QCOMPARE(box.yMin(), -560.0f);
    QCOMPARE(box.yMax(), 0.0f);
    QCOMPARE(box.zMin(), 0.0f);
    QCOMPARE(box.zMax(), 720.0f);
    QCOMPARE(hideBoxes(*c), 1);
    auto *hide = dynamic_cast<osg::Geode *>(c->getIntersectBox());
    QVERIFY(hide);
    const osg::BoundingBox hidden = hide->getBoundingBox();
    QCOMPARE(hidden.xMax() - hidden.xMin(), 600.0f);
    // The middle of the depth range -560 to 0 is -280.
    QCOMPARE(hidden.center().y(), -280.0f);
}

void TestCupboard::veneer()
{
    // The nested cabinet is switched off, and so is its panel, so the veneer can reach them only
    // through the description tree and not through built parts. The Model entry in the same branch
    // must stay untouched.
    osg::ref_ptr<Cupboard> c = cabinet<Cupboard>({parameter("W", "600")});
    c->getParamData()->addParamData(panelDescription("顶板", "W"));
    osg::ref_ptr<ExpressionData> nested = new ExpressionData("Cupboard");
    osg::ref_ptr<ParamData> nestedPanel = panelDescription("层板", "100", "0");
    osg::ref_ptr<ParamData> model = new ParamData("Model");
    nested->addParamData(nestedPanel.get());
    nested->addParamData(model.get());
    nested->setCondition("0");
    c->getParamData()->addParamData(nested.get());
    QVERIFY(c->rebuild());

    c->setVeneer("oak.jpg");
    QCOMPARE(c->getVeneer(), std::string("oak.jpg"));
    QCOMPARE(c->getPanelByName("顶板")->getParamData()->getProperty("veneer"), std::string("oak.jpg"));
    QCOMPARE(nested->getProperty("veneer"), std::string("oak.jpg"));
    QCOMPARE(nestedPanel->getProperty("veneer"), std::string("oak.jpg"));
    QVERIFY(!model->isHasProperty("veneer"));
    // A null description is accepted; returning normally is the whole check.
    BaseCupboard::SetVeneer(nullptr, "x");
}

void TestCupboard::propertyExpression()
{
    // Properties overwrite parameters of the same name and nothing else: W goes from 600 to 800, D
    // has no matching property and keeps 500, and Q does not become a new parameter.
    osg::ref_ptr<Cupboard> c = cabinet<Cupboard>({parameter("W", "600"), parameter("D", "500")});
    c->getParamData()->setProperty("W", std::string("800"));
    c->getParamData()->setProperty("Q", std::string("1"));
    c->pushPropertyExpression();
    QCOMPARE(c->getParamData()->getExpression("W")->value, std::string("800"));
    QCOMPARE(c->getParamData()->getExpression("D")->value, std::string("500"));
    QVERIFY(!c->getParamData()->getExpression("Q"));
}

void TestCupboard::visitorAndCopies()
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(cabinet<Cupboard>({}).get());
    root->addChild(cabinet<UnitGroup>({}).get());
    root->addChild(cabinet<Drawer>({}).get());
    CabinetCounter counter;
    root->accept(counter);
    // Names arrive in the order in which the children were added.
    QCOMPARE(counter.seen, QStringList({"Cupboard", "UnitGroup", "Drawer"}));

    osg::ref_ptr<Cupboard> c = cabinet<Cupboard>({parameter("W", "600"), parameter("CT", "16")});
    QVERIFY(c->rebuild());
    // A plain copy is shallow and shares the hidden box with its source, while the deep clone
    // starts without one yet carries over the sizes and owns separate data.
    osg::ref_ptr<Cupboard> plain = new Cupboard(*c);
    QCOMPARE(plain->getIntersectBox(), c->getIntersectBox());
    osg::ref_ptr<Cupboard> deep = static_cast<Cupboard *>(c->clone(osg::CopyOp::DEEP_COPY_ALL));
    QVERIFY(!deep->getIntersectBox());
    QCOMPARE(deep->getWidth(), 600.0f);
    QCOMPARE(deep->getCabinetBoardThick(), 16.0f);
    QVERIFY(deep->getParamData() != c->getParamData());

    // absoluteValue: parameters become numbers in the cabinet's own parser, under the lock.
    c->getParamData()->setExpression(parameter("Z", "W*2"));
    // Z resolves to 600 * 2 = 1200 and is stored as text with six decimals. A value that cannot be
    // resolved keeps its text, so the formula is not lost.
    c->getParamData()->setExpression(parameter("Bad", "nosuchname"));
    c->absoluteValue();
    QCOMPARE(c->getParamData()->getExpression("Z")->value, std::string("1200.000000"));
    QCOMPARE(c->getParamData()->getExpression("Bad")->value, std::string("nosuchname"));

    // The class name follows the constructed type, not the cabinet it was copied from.
    osg::ref_ptr<UnitGroup> group = new UnitGroup(*c, osg::CopyOp::DEEP_COPY_ALL);
    QCOMPARE(std::string(group->className()), std::string("UnitGroup"));
}

// No window system is needed, so the tests can run on a machine without a display.
QTEST_GUILESS_MAIN(TestCupboard)
#include "tst_cupboard.moc"
