/*
 * Checks how a unit's rebuild moves child descriptions between two places: the parent's waiting
 * list of ParamData and the built child nodes. A description whose condition holds and whose type
 * can be built becomes a child; one that is refused, fails or throws stays in the list, or goes
 * back there, for a later attempt. The test kinds and the captured OSG notify handler are set up
 * once for the whole class, and the captured lines are cleared before each run, so every function
 * can state exactly what was reported. The rest covers selection frames, the link to the parent's
 * parser, and adding or creating single units.
 */
#include "UnitTestKinds.h"

#include <QTest>

namespace {

// Gives a cabinet with data whose W is what the children's conditions and formulas refer to, as in
// W>600 or W/2. The width is passed as text, like other properties.
osg::ref_ptr<TestCabinet> cabinet(const std::string &w)
{
    osg::ref_ptr<TestCabinet> c = new TestCabinet;
    ParamData *d = c->getorCreateParamData();
    d->setName("柜子");
    d->setProperty("W", w);
    return c;
}

// Counts only direct children; the comparison adds 0 or 1 per child.
int frames(const osg::Group &g)
{
    int n = 0;
    for (unsigned i = 0; i < g.getNumChildren(); ++i)
        n += g.getChild(i)->getName() == "BoundingFrame";
    return n;
}

} // namespace

class TestUnitRebuild : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this before each function and each data row, so a line captured earlier cannot
    // leak into the next check.
    void init() { m_capture->lines.clear(); }

    void conditionMovesChild();
    void unbuildableTypesStay_data();
    void unbuildableTypesStay();
    void throwingChild_data();
    void throwingChild();
    void failingBuiltChildFoldsBack();
    void selectionAfterRebuild();
    void relinkAndNoData();
    void addAndBuild();
    void createUnit();

private:
    // Lives from initTestCase to cleanupTestCase, so the test kinds stay registered across all the
    // functions here.
    std::unique_ptr<TestKinds> m_kinds;
    osg::ref_ptr<NotifyCapture> m_capture;
    // Keeps the former handler alive while the capture is installed, so that it can be put back at
    // the end.
    osg::ref_ptr<osg::NotifyHandler> m_previous;
};

void TestUnitRebuild::initTestCase()
{
    m_kinds = std::make_unique<TestKinds>();
    m_capture = new NotifyCapture;
    // Must be read before the capture is installed, or the capture itself would be saved as the
    // former handler.
    m_previous = osg::getNotifyHandler();
    osg::setNotifyHandler(m_capture.get());
}

void TestUnitRebuild::cleanupTestCase()
{
    osg::setNotifyHandler(m_previous.get());
    m_kinds.reset();
}

// Changes W back and forth across the limit of the child's condition and follows the one
// description from list to node and back.
void TestUnitRebuild::conditionMovesChild()
{
    osg::ref_ptr<TestCabinet> c = cabinet("500");
    osg::ref_ptr<ParamData> wide = describe("TestUnit", "wide", "W>600");
    c->getParamData()->addParamData(wide.get());

    // Pairs the data of the first built unit with the first waiting description, null standing for
    // none; in each round below exactly one of the two is set.
    const auto state = [&]() {
        const auto units = c->getBaseUnitChildren(false);
        const auto &list = c->getParamData()->getParamDataList();
        return std::make_pair(units.empty() ? nullptr : units.front()->getParamData(),
                              list.empty() ? nullptr : list.front().get());
    };
    // Each width comes up twice: 500 waits, 700 builds, 500 folds the child back, and the second
    // 700 shows that a folded description can be built again.
    for (const char *w : {"500", "700", "500", "700"}) {
        c->getParamData()->setProperty("W", std::string(w));
        QVERIFY(c->rebuild());
        const auto [built, waiting] = state();
        if (std::string(w) == "700") {
            // Compares pointers: the child carries the very description that was waiting, not a
            // copy.
            QCOMPARE(built, wide.get());
            QVERIFY(!waiting);
            QCOMPARE(c->getBaseUnitChildren(false).front()->getName(), std::string("wide"));
        } else {
            QVERIFY(!built);
            QCOMPARE(waiting, wide.get());
            // Folding back must not leave a second entry for the same description.
            QCOMPARE(int(c->getParamData()->getParamDataList().size()), 1);
        }
    }
    // A condition that does not hold is a normal result and reports nothing.
    QVERIFY(m_capture->lines.isEmpty());
}

void TestUnitRebuild::unbuildableTypesStay_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("unregistered type") << "Nothing";
    // The registry can make a Group, but the result is not a BaseUnit and so cannot become a unit
    // child.
    QTest::newRow("Group, registered but no unit") << "Group";
    QTest::newRow("empty type") << "";
}

void TestUnitRebuild::unbuildableTypesStay()
{
    QFETCH(QString, type);
    osg::ref_ptr<TestCabinet> c = cabinet("500");
    osg::ref_ptr<ParamData> entry = describe(type.toStdString(), "x");
    c->getParamData()->addParamData(entry.get());
    // The second round shows that a failed attempt neither drops nor replaces the entry.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(c->rebuild());
        QVERIFY(c->getBaseUnitChildren(false).empty());
        QCOMPARE(c->getParamData()->getParamDataList().front().get(), entry.get());
    }
    QVERIFY(m_capture->lines.isEmpty());
    QVERIFY(!UnitIOManager::get().getUnitFactory("Nothing"));
}

void TestUnitRebuild::throwingChild_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("line");
    // The line is made of a prefix, the type, the child's name and the exception's own text,
    // joined by colons. The other row has no such text, so its line ends after the name.
    QTest::newRow("standard exception") << "std" << "未知错误TestUnit:坏件:坏了";
    QTest::newRow("other exception") << "other" << "未知错误TestUnit:坏件";
}

// One child throws while its neighbour is sound; the parent must survive the first and still build
// the second.
void TestUnitRebuild::throwingChild()
{
    QFETCH(QString, fault);
    QFETCH(QString, line);
    osg::ref_ptr<TestCabinet> c = cabinet("500");
    osg::ref_ptr<ParamData> bad = describe("TestUnit", "坏件");
    // Tells the test unit which sort of exception to throw from its rebuild.
    bad->setProperty("throw", fault.toStdString());
    c->getParamData()->addParamData(bad.get());
    c->getParamData()->addParamData(describe("TestUnit", "good").get());

    // True although a child threw: the failure stays with that child and does not fail the parent.
    QVERIFY(c->rebuild());
    QCOMPARE(m_capture->lines, QStringList{line});
    QCOMPARE(int(c->getBaseUnitChildren(false).size()), 1);
    QCOMPARE(c->getParamData()->getParamDataList().front().get(), bad.get());
    // Only the bad description is left waiting, since the good one after it in the list was built.
    QCOMPARE(int(c->getParamData()->getParamDataList().size()), 1);
}

// Here the child has been built before it fails, so an existing node has to be removed as well as
// its description kept.
void TestUnitRebuild::failingBuiltChildFoldsBack()
{
    osg::ref_ptr<TestCabinet> c = cabinet("500");
    osg::ref_ptr<ParamData> child = describe("TestUnit", "门");
    c->getParamData()->addParamData(child.get());
    QVERIFY(c->rebuild());
    QCOMPARE(int(c->getBaseUnitChildren(false).size()), 1);

    // Built once; now its rebuild throws and it goes back into the list.
    child->setProperty("throw", std::string("std"));
    QVERIFY(c->rebuild());
    QCOMPARE(m_capture->lines, QStringList{"未知错误TestUnit:门:坏了"});
    QVERIFY(c->getBaseUnitChildren(false).empty());
    QCOMPARE(c->getParamData()->getParamDataList().front().get(), child.get());

    // Returning false folds back silently.
    m_capture->lines.clear();
    child->setProperty("throw", std::string());
    // Builds the child once more with the fault cleared, so that the failure below again meets a
    // built child.
    QVERIFY(c->rebuild());
    child->setProperty("fail", std::string("1"));
    QVERIFY(c->rebuild());
    QVERIFY(c->getBaseUnitChildren(false).empty());
    QCOMPARE(int(c->getParamData()->getParamDataList().size()), 1);
    QVERIFY(m_capture->lines.isEmpty());
}

// A selected unit shows its frame as a child node, so a rebuild must neither lose it nor pile up a
// second one.
void TestUnitRebuild::selectionAfterRebuild()
{
    osg::ref_ptr<TestUnit> u = new TestUnit;
    u->setParamData(describe("TestUnit", "板").get());
    QVERIFY(u->rebuild());
    u->select();
    QCOMPARE(frames(*u), 1);
    u->getParamData()->setProperty("width", std::string("300"));
    // Selection outlives the rebuild, and the frame is made again around the new width.
    QVERIFY(u->rebuild());
    QVERIFY(u->getSelectedState());
    QCOMPARE(frames(*u), 1);
    osg::BoundingBox box;
    QVERIFY(u->getBoundingBox(box, nullptr));
    QCOMPARE(box.xMax(), 300.0f); // the frame follows the new size, and is not counted

    // The base rebuild alone (no geometry dropped first) clears a stray frame.
    osg::ref_ptr<TestUnit> plain = new TestUnit;
    plain->setParamData(describe("TestUnit", "板").get());
    osg::ref_ptr<osg::Geode> stray = new osg::Geode;
    stray->setName("BoundingFrame");
    plain->addChild(stray.get());
    // Stands for real geometry, which the base rebuild must leave alone while it removes the
    // frame.
    plain->addChild(createBoxGeode(osg::Vec4(), osg::BoundingBox(0, 0, 0, 1, 1, 1)));
    // The qualified call skips the override in TestUnit, so only what BaseUnit does is measured.
    QVERIFY(plain->BaseUnit::rebuild());
    QCOMPARE(frames(*plain), 0);
    QCOMPARE(int(plain->getNumChildren()), 1);
}

void TestUnitRebuild::relinkAndNoData()
{
    osg::ref_ptr<TestCabinet> c = cabinet("800");
    QVERIFY(c->rebuild());
    osg::ref_ptr<TestUnit> child = new TestUnit;
    osg::ref_ptr<ParamData> d = describe("TestUnit", "c");
    // The width is a formula on the cabinet's W and can be worked out only once the child is
    // linked to the cabinet's parser.
    d->setProperty("width", std::string("W/2"));
    child->setParamData(d.get());
    c->addChild(child.get()); // added by hand: no link yet
    QVERIFY(child->getParentParser().expired());
    QVERIFY(child->rebuild());
    QVERIFY(!child->getParentParser().expired());
    // The link is a weak pointer to the parent's own parser, so both sides must lock to the same
    // object.
    QCOMPARE(child->getParentParser().lock(), c->getParser().lock());
    QVERIFY(child->rebuild()); // this kind pushes its sizes before the base relinks
    // W is 800, so W/2 gives 400.
    QCOMPARE(child->getWidth(), 400.0f);

    // A unit child without data is neither rebuilt nor folded back.
    osg::ref_ptr<TestUnit> bare = new TestUnit;
    c->addChild(bare.get());
    QVERIFY(c->rebuild());
    QCOMPARE(bare->rebuilds, 0);
    QVERIFY(c->containsNode(bare.get()));
    // Nothing is waiting: one child is built, and the other has no data that could be put in the
    // list.
    QVERIFY(c->getParamData()->getParamDataList().empty());

    osg::ref_ptr<TestUnit> empty = new TestUnit;
    // Without data there is nothing to rebuild from, and the base reports false.
    QVERIFY(!empty->BaseUnit::rebuild());
}

// Covers both overloads, one taking a description and one taking a finished unit. Each returns the
// child on success and null otherwise.
void TestUnitRebuild::addAndBuild()
{
    osg::ref_ptr<TestCabinet> c = cabinet("500");
    QVERIFY(c->rebuild());
    osg::ref_ptr<ParamData> ok = describe("TestUnit", "ok", "W<600");
    BaseUnit *built = c->addAndBuildBaseUnit(ok.get());
    QVERIFY(built);
    QCOMPARE(built->getParamData(), ok.get());
    QVERIFY(c->containsNode(built));

    osg::ref_ptr<ParamData> no = describe("TestUnit", "no", "W>600");
    QVERIFY(!c->addAndBuildBaseUnit(no.get()));
    // The refused description is kept at the end of the list, so a later rebuild can build it when
    // W grows.
    QCOMPARE(c->getParamData()->getParamDataList().back().get(), no.get());

    // A data-less parent gets data to keep the description.
    osg::ref_ptr<TestUnit> bare = new TestUnit;
    // The description is a temporary, so the parent must take its own reference for the entry to
    // be there in the checks below.
    QVERIFY(!bare->addAndBuildBaseUnit(describe("Nothing", "n").get()));
    QVERIFY(bare->getParamData());
    QCOMPARE(bare->getParamData()->getDataType(), std::string("TestUnit"));
    QCOMPARE(bare->getParamData()->getParamDataList().front()->getName(), std::string("n"));

    // Both overloads take a pointer, so a bare nullptr would be ambiguous.
    QVERIFY(!c->addAndBuildBaseUnit(static_cast<ParamData *>(nullptr)));
    QVERIFY(!c->addAndBuildBaseUnit(static_cast<BaseUnit *>(nullptr)));
    osg::ref_ptr<TestUnit> noData = new TestUnit;
    QVERIFY(!c->addAndBuildBaseUnit(noData.get()));

    osg::ref_ptr<TestUnit> unit = new TestUnit;
    unit->setParamData(describe("TestUnit", "u", "W>600").get());
    const size_t before = c->getParamData()->getParamDataList().size();
    // With W at 500 the condition W>600 fails: the unit is not attached, but its description joins
    // the list, which grows by one.
    QVERIFY(!c->addAndBuildBaseUnit(unit.get()));
    QVERIFY(!c->containsNode(unit.get()));
    QCOMPARE(c->getParamData()->getParamDataList().size(), before + 1);
    unit->getParamData()->setCondition("W<600");
    // After the condition is changed, the same unit object is attached and returned, not a new one
    // made from its data.
    QCOMPARE(c->addAndBuildBaseUnit(unit.get()), unit.get());
    QVERIFY(c->containsNode(unit.get()));
    QVERIFY(m_capture->lines.isEmpty());
}

void TestUnitRebuild::createUnit()
{
    osg::ref_ptr<BaseUnit> u = BaseUnit::CreateUnit("TestUnit");
    QVERIFY(u);
    QCOMPARE(std::string(u->className()), std::string("TestUnit"));
    QVERIFY(!u->getParamData());
    // The first unit is still held, so a different address proves that each call makes a new
    // object.
    osg::ref_ptr<BaseUnit> other = BaseUnit::CreateUnit("TestUnit");
    QVERIFY(other != u);
    // The factory for Group exists, but its product is no BaseUnit, so the caller gets null.
    QVERIFY(!BaseUnit::CreateUnit("Group"));
    QVERIFY(!BaseUnit::CreateUnit("Unknown"));
    const auto names = UnitIOManager::get().getUnitFactoieNames();
    // A failed request must not leave its name behind in the registry.
    QVERIFY(std::find(names.begin(), names.end(), "Unknown") == names.end());
}

QTEST_GUILESS_MAIN(TestUnitRebuild)
#include "tst_unitrebuild.moc"
