/*
 * Tests how a Scene turns named formulas into numbers and how it holds units, ids and knife paths.
 * Setters such as setWidth() change only the formula text; build() evaluates the list into a
 * parser and hands that parser to the units, so the checks set, build and then read. Several units
 * have coordinates written as formulas over w and h, which makes a rebuild visible as a moved
 * point. Other tests follow shared ownership when scenes are copied, assigned or destroyed.
 */
#include "SceneFixture.h"
#include "ShapeUintAutoNewIDVisitor.h"
#include "ShapeUintIDVisitor.h"

#include "CommaLocale.h"
#include "mpParser.h"

#include <QRegularExpression>
#include <QTest>

using namespace felsig;
using Shapeline::SPoint;
using Formulas = std::vector<std::pair<QString, QString>>;

// addColumn and QFETCH need the type registered. The alias matters, because the macro takes one
// argument and the comma inside std::pair would split it.
Q_DECLARE_METATYPE(Formulas)

namespace {

// Keeps the order and the repeats of the input, since the map type is a sequence of pairs. The
// cases with a reversed chain or a name given twice depend on that.
Scene::FormulaInfoMap formulaList(const Formulas &formulas)
{
    Scene::FormulaInfoMap list;
    for (const auto &[name, value] : formulas) {
        FormulaInfo info;
        info.name = name.toStdString();
        info.value = value.toStdString();
        list.emplace_back(info.name, info);
    }
    return list;
}

// Builds and answers "ok" or the parser's message.
QString buildResult(Scene &scene)
{
    try {
        scene.build();
        return QStringLiteral("ok");
    } catch (const mup::ParserError &e) {
        // Only the parser's own errors become text; another exception leaves the helper and fails
        // the test.
        return QString::fromStdString(e.GetMsg());
    }
}

} // namespace

class TestScene : public QObject
{
    Q_OBJECT
private slots:
    void formulas_data();
    void formulas();
    void failedBuildRebuildsNoUnit();
    void widthBeforeAndAfterBuild();
    void formulaValues();
    void formulaNumbersUnderCommaLocale();
    void formulaInfoAccess();
    void ids();
    void objects();
    void removeNested();
    void idVisitors();
    void copiesShareUnitsAndPaths();
    void knifePathSet();
};

void TestScene::formulas_data()
{
    QTest::addColumn<Formulas>("formulas");
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("result"); // value of expr, or the parser's message

    // The list runs against its dependencies, so build() has to settle c = 1 first, then b = 2,
    // then a = 3.
    QTest::newRow("a = b+1, b = c+1, c = 1: a is 3")
        << Formulas{{"a", "b+1"}, {"b", "c+1"}, {"c", "1"}} << "a" << "3";
    QTest::newRow("empty list builds") << Formulas{} << "2*3" << "6";
    // x is 600 - 2*18 = 564, so x/2 is 282.
    QTest::newRow("integer results are reals; expressions over other names")
        << Formulas{{"w", "600.000000"}, {"d", "18"}, {"x", "w-2*d"}} << "x/2" << "282";
    // Neither entry can be evaluated before the other, so the message comes from the front one,
    // whose text b is unknown at position 0.
    QTest::newRow("a = b, b = a: undefined name of the front entry")
        << Formulas{{"a", "b"}, {"b", "a"}} << "a" << "Undefined token \"b\" found at position 0.";
    // An empty result stands for a failed build with whatever message the parser gives.
    QTest::newRow("a duplicate name: the second one is already defined")
        << Formulas{{"w", "1"}, {"w", "2"}} << "w" << "";
    QTest::newRow("an undefined name") << Formulas{{"a", "1"}, {"b", "zz+1"}} << "b"
                                       << "Undefined token \"zz\" found at position 0.";
    QTest::newRow("a name that is no identifier")
        << Formulas{{"1a", "1"}} << "1" << "";
    QTest::newRow("a built-in function's name") << Formulas{{"sin", "1"}} << "1" << "";
}

void TestScene::formulas()
{
    QFETCH(Formulas, formulas);
    QFETCH(QString, expr);
    QFETCH(QString, result);
    Scene scene;
    scene.setFormulaInfoMap(formulaList(formulas));
    const QString built = buildResult(scene);
    // A parser has to be there even after a failed build.
    QVERIFY(scene.getmuParser());
    if (built == QLatin1String("ok")) {
        // -1 is what getFormulaValue() returns when it cannot evaluate. No row expects -1, so a
        // failure cannot pass for a result.
        QCOMPARE(QString::number(scene.getFormulaValue(expr.toStdString(), -1.0)), result);
    } else if (result.isEmpty()) {
        QVERIFY2(!built.isEmpty(), "an error is raised");
    } else {
        QCOMPARE(built, result);
    }
}

void TestScene::failedBuildRebuildsNoUnit()
{
    Scene scene;
    // The end point follows w, so its x tells which build the line last took part in.
    osg::ref_ptr<Shapeline::LineUnit> line =
        carvingtest::lineUnit("l{1", SPoint("0", "0"), SPoint("w", "0"));
    scene.addObj(line.get());
    scene.setWidth(100);
    QCOMPARE(buildResult(scene), QStringLiteral("ok"));
    QCOMPARE(line->getPoint(1).x(), 100.0);
    const std::shared_ptr<mup::ParserX> good = line->getmuParser();

    // a and b need each other, so this build must throw although w alone would evaluate to 200.
    scene.setFormula("a", "b");
    scene.setFormula("b", "a");
    scene.setWidth(200);
    QVERIFY(buildResult(scene) != QLatin1String("ok"));
    QCOMPARE(line->getPoint(1).x(), 100.0);
    QCOMPARE(line->getmuParser(), good);
    // The scene has moved on to a new parser, while the line still holds the one from the last
    // good build.
    QVERIFY(scene.getmuParser() != good);
    // w, a and b remain: a failed build does not drop formulas.
    QCOMPARE(int(scene.getFormulaInfoMap().size()), 3);
}

void TestScene::widthBeforeAndAfterBuild()
{
    Scene scene;
    QCOMPARE(scene.getWidth(), 0.0);
    scene.setWidth(600);
    // getWidth() answers from the parser, not from the formula list, so a new width stays
    // invisible until build().
    QCOMPARE(scene.getWidth(), 0.0);
    scene.build();
    QCOMPARE(scene.getWidth(), 600.0);
    scene.setWidth(800);
    QCOMPARE(scene.getWidth(), 600.0);
    // The text is already the new one, written with six decimals, while the evaluated width is
    // still 600.
    QCOMPARE(scene.getFormulaInfo("w")->value, std::string("800.000000"));
    scene.build();
    QCOMPARE(scene.getWidth(), 800.0);
    scene.setHeight(-0.5);
    scene.setThickness(18.25);
    scene.build();
    QCOMPARE(scene.getHeight(), -0.5);
    QCOMPARE(scene.getThickness(), 18.25);
    QCOMPARE(scene.getFormulaInfo("h")->value, std::string("-0.500000"));
    QCOMPARE(scene.getFormulaInfo("t")->value, std::string("18.250000"));

    // Removed formulas leave the parser at the next build.
    scene.clearFormulaInfoMap();
    scene.build();
    // With w gone from the parser the width falls back to 0.
    QCOMPARE(scene.getWidth(), 0.0);
}

void TestScene::formulaValues()
{
    Scene scene;
    // The const and the non-const overload differ in how they treat a text value, so both are
    // called, through two names for one scene.
    const Scene &constScene = scene;
    QCOMPARE(constScene.getFormulaValue("1+1", -1), -1.0);
    QCOMPARE(scene.getFormulaValue("1+1", -1), -1.0);
    scene.setFormula("w", "10");
    scene.build();
    QCOMPARE(constScene.getFormulaValue("w*2", -1), 20.0);
    QCOMPARE(scene.getFormulaValue("w*2", -1), 20.0);
    // The const overload accepts a number and returns the fallback for a text.
    QCOMPARE(constScene.getFormulaValue("\"text\"", -1), -1.0);
    QCOMPARE(scene.getFormulaValue("\"text\"", -1), 0.0); // no type test: a text's real value
    // Broken syntax and unknown names end in the fallback value, not in an exception.
    QCOMPARE(constScene.getFormulaValue("w+", -1), -1.0);
    QCOMPARE(scene.getFormulaValue("nope", -7), -7.0);
    QCOMPARE(constScene.getFormulaValue("w>5", -1), -1.0); // a boolean is no number here
}

void TestScene::formulaNumbersUnderCommaLocale()
{
    // A Qt program takes LC_NUMERIC from its environment.
    velmor::test::CommaLocale comma;
    if (!comma.isActive())
        QSKIP("no comma-decimal locale can be built here");

    Scene scene;
    scene.setWidth(800);
    scene.setHeight(0.25);
    // Both steps that could pick up the comma run before restore(): turning numbers into text and
    // parsing that text. A comma would give 800,000000 here.
    const std::string w = scene.getFormulaInfo("w")->value;
    const std::string h = scene.getFormulaInfo("h")->value;
    scene.build();
    const double width = scene.getWidth();
    comma.restore();

    QCOMPARE(w, std::string("800.000000"));
    QCOMPARE(h, std::string("0.250000"));
    QCOMPARE(width, 800.0);
}

void TestScene::formulaInfoAccess()
{
    Scene scene;
    // An empty name creates no entry and gives a null pointer.
    QVERIFY(!scene.getOrCreateFormulaInfo(""));
    QVERIFY(!scene.getFormulaInfo(""));
    scene.setFormula("", "1");
    QVERIFY(scene.getFormulaInfoMap().empty());

    // A missing entry is created with its own name and the value 0.
    FormulaInfo *h = scene.getOrCreateFormulaInfo("h");
    QVERIFY(h);
    QCOMPARE(h->name, std::string("h"));
    QCOMPARE(h->value, std::string("0"));
    QCOMPARE(scene.getOrCreateFormulaInfo("h"), h);
    QCOMPARE(int(scene.getFormulaInfoMap().size()), 1);
    scene.setFormula("x", "h+1");
    QCOMPARE(scene.getOrCreateFormulaInfo("h"), h); // stays valid while the entry stays
    QCOMPARE(static_cast<const Scene &>(scene).getFormulaInfo("x")->value, std::string("h+1"));

    // Four pairs go in; the two with an empty key, one at each end, are dropped, so a comes first.
    Scene::FormulaInfoMap list = formulaList({{"a", "1"}, {"b", "2"}});
    list.emplace_back("", FormulaInfo{"", "c", "3", ""});
    list.emplace_front("", FormulaInfo{});
    scene.setFormulaInfoMap(list);
    QCOMPARE(int(scene.getFormulaInfoMap().size()), 2);
    QCOMPARE(scene.getFormulaInfoMap().front().first, std::string("a"));
    QVERIFY(!scene.getFormulaInfo("h"));
}

void TestScene::ids()
{
    // One letter for the kind, a brace and seven lower-case hex digits make nine characters.
    const QRegularExpression form(QStringLiteral("^[ulapcrs]\\{[0-9a-f]{7}$"));
    const std::vector<std::pair<Shapeline::ShapeType, char>> kinds{
        {Shapeline::ShapeType::unknownType, 'u'}, {Shapeline::ShapeType::lineType, 'l'},
        {Shapeline::ShapeType::arcType, 'a'},     {Shapeline::ShapeType::polylineType, 'p'},
        {Shapeline::ShapeType::circleType, 'c'},  {Shapeline::ShapeType::rectangleType, 'r'},
        {Shapeline::ShapeType::splineType, 's'}};
    Scene scene;
    for (const auto &[type, letter] : kinds) {
        const QString id = QString::fromStdString(scene.createId(type));
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        QCOMPARE(id.at(0).toLatin1(), letter);
    }
    QVERIFY(Scene::CreateGUID(Shapeline::ShapeType::lineType) != Scene::CreateGUID(Shapeline::ShapeType::lineType));
    scene.resetID();
    QVERIFY(form.match(QString::fromStdString(scene.getID())).hasMatch());
    QCOMPARE(scene.getID()[0], 'u');
}

void TestScene::objects()
{
    Scene scene;
    osg::ref_ptr<Shapeline::LineUnit> line = carvingtest::lineUnit("l{a", SPoint(), SPoint("w", "h"));
    scene.addObj(line.get());
    // The same line through another overload must not be stored twice. The null and the plain
    // Circle, which is no unit, are left out too, so one object remains.
    scene.addObj(static_cast<Shapeline::ShapeObject *>(line.get()));
    scene.addObj(static_cast<Shapeline::IShapeUnit *>(nullptr));
    osg::ref_ptr<Shapeline::Circle> plain = new Shapeline::Circle(osg::Vec3d(), 1);
    scene.addObj(plain.get());
    QCOMPARE(int(scene.getObjs().size()), 1);
    QVERIFY(!line->getmuParser()); // before the first build

    scene.setWidth(3);
    scene.setHeight(4);
    scene.build();
    QCOMPARE(line->getmuParser(), scene.getmuParser());
    QCOMPARE(line->getPoint(1), osg::Vec3d(3, 4, 0));
    QCOMPARE(scene.getObj("l{a"), static_cast<Shapeline::ShapeObject *>(line.get()));
    QVERIFY(!scene.getObj("l{A"));

    // Holds are evaluated by build() like the other units: h is 4, so the radius h/2 becomes 2.
    osg::ref_ptr<Shapeline::CircleUnit> hold = new Shapeline::CircleUnit(
        Shapeline::CircleUnit::ShapeData{SPoint("w", "0"), "h/2"});
    scene.addHold(hold.get());
    scene.addHold(nullptr);
    scene.build();
    QCOMPARE(int(scene.getHoldList().size()), 1);
    QCOMPARE(hold->getRadius(), 2.0);

    // The plain circle was not taken in by addObj(), so there is nothing to remove.
    QVERIFY(!scene.removeObj(plain.get()));
    QVERIFY(!scene.removeObj(static_cast<Shapeline::IShapeUnit *>(nullptr)));
    QVERIFY(scene.removeObj(static_cast<Shapeline::IShapeUnit *>(line.get())));
    QVERIFY(scene.getObjs().empty());
}

void TestScene::removeNested()
{
    Scene scene = carvingtest::fixtureScene(0);
    auto *poly = dynamic_cast<Shapeline::PolylineUnit *>(scene.getObj("p{0000001"));
    QVERIFY(poly);
    QCOMPARE(int(poly->getShapelines().size()), 2);
    Shapeline::IShapeUnit *nested = scene.getUnit("l{0000002");
    QVERIFY(nested);
    // Removal by id reaches into polylines: the child leaves its parent, while the scene keeps its
    // three top-level objects.
    QVERIFY(scene.removeObj("l{0000002"));
    QCOMPARE(int(poly->getShapelines().size()), 1);
    QVERIFY(!scene.getUnit("l{0000002"));
    QVERIFY(!scene.removeObj("l{0000002"));
    QVERIFY(!scene.removeObj("nothing"));
    QCOMPARE(int(scene.getObjs().size()), 3);

    // Top-level entries with one id all go.
    osg::ref_ptr<Shapeline::LineUnit> a = carvingtest::lineUnit("twin", SPoint(), SPoint("1", "0"));
    osg::ref_ptr<Shapeline::LineUnit> b = carvingtest::lineUnit("twin", SPoint(), SPoint("2", "0"));
    scene.addObj(a.get());
    scene.addObj(b.get());
    // Five objects less both twins leaves three.
    QVERIFY(scene.removeObj("twin"));
    QCOMPARE(int(scene.getObjs().size()), 3);
}

void TestScene::idVisitors()
{
    Scene scene = carvingtest::fixtureScene(0);
    Shapeline::ShapeObject *poly = scene.getObj("p{0000001");
    // The visitor collects a match on the visited shape itself as well as on its children, so one
    // polyline serves both searches.
    Shapeline::ShapeUintIDVisitor find("l{0000002");
    find.visit(*poly);
    QCOMPARE(int(find.getUnitV().size()), 1);
    find.setId("p{0000001");
    find.visit(*poly);
    QCOMPARE(int(find.getUnitV().size()), 2); // setId keeps what was collected
    Shapeline::ShapeUintIDVisitor copy(find);
    QCOMPARE(copy.getId(), std::string("p{0000001"));

    const QRegularExpression form(QStringLiteral("^[lp]\\{[0-9a-f]{7}$"));
    Shapeline::ShapeUintAutoNewIDVisitor ids(&scene);
    QCOMPARE(ids.getModel(), Shapeline::ShapeUintAutoNewIDVisitor::newIfEmpty);
    // Emptying the ids first gives newIfEmpty something to fill. A lookup with an empty id then
    // finds a unit.
    ids.setModel(Shapeline::ShapeUintAutoNewIDVisitor::clearAll);
    ids.visit(*poly);
    QVERIFY(scene.getUnit("p{0000001") == nullptr);
    QVERIFY(scene.getUnit("") != nullptr);
    ids.setModel(Shapeline::ShapeUintAutoNewIDVisitor::newIfEmpty);
    ids.visit(*poly);
    auto *unit = dynamic_cast<Shapeline::PolylineUnit *>(poly);
    QVERIFY(form.match(QString::fromStdString(unit->getID())).hasMatch());
    QCOMPARE(unit->getID()[0], 'p');
    const std::string child = unit->getUnits().front()->getID();
    QCOMPARE(child[0], 'l');
    ids.visit(*poly);
    QCOMPARE(unit->getUnits().front()->getID(), child); // not empty: kept
    // No scene is passed here, and newAll still replaces ids that are not empty.
    Shapeline::ShapeUintAutoNewIDVisitor all;
    all.setModel(Shapeline::ShapeUintAutoNewIDVisitor::newAll);
    all.visit(*poly);
    QVERIFY(unit->getUnits().front()->getID() != child);
    Shapeline::ShapeUintAutoNewIDVisitor odd;
    // A value outside the modes used above has to leave the ids alone.
    odd.setModel(static_cast<Shapeline::ShapeUintAutoNewIDVisitor::Mode>(7));
    const std::string before = unit->getID();
    odd.visit(*poly);
    QCOMPARE(unit->getID(), before);
}

void TestScene::copiesShareUnitsAndPaths()
{
    carvingtest::CountedKnifePath::destroyed() = 0;
    {
        auto scene = std::make_unique<Scene>();
        osg::ref_ptr<Shapeline::LineUnit> line = carvingtest::lineUnit("l{1", SPoint(), SPoint("w", "0"));
        scene->addObj(line.get());
        scene->setWidth(10);
        // Made with a bare new and not deleted here: the scenes that hold a path own it jointly,
        // and it dies with its last holder.
        auto *p1 = new carvingtest::CountedKnifePath;
        p1->setID("k1");
        p1->setDependObj(line.get());
        auto *p2 = new carvingtest::CountedKnifePath;
        p2->setID("k2");
        scene->addKnifePath(p1);
        scene->addKnifePath(p1);
        scene->getKnifePaths().insert(p2); // straight into the set: owned all the same
        QCOMPARE(int(scene->getKnifePaths().size()), 2);

        Scene copy(*scene);
        copy.setWidth(25);
        copy.build();
        QCOMPARE(line->getPoint(1).x(), 25.0); // the copy rebuilt the shared unit
        QCOMPARE(scene->getWidth(), 0.0);      // the source's formulas and parser are its own
        QCOMPARE(copy.getKnifePath("k1"), static_cast<KnifePath *>(p1));

        Scene assigned;
        assigned = copy;
        // Self-assignment must not release what the scene holds.
        assigned = assigned;
        // copy and assigned still hold both paths, so the end of the source destroys none.
        scene.reset();
        QCOMPARE(carvingtest::CountedKnifePath::destroyed(), 0);
        copy.removeKnifePath("k2");
        QCOMPARE(carvingtest::CountedKnifePath::destroyed(), 0); // still held by `assigned`

        Scene other;
        other.addKnifePath(p1); // by raw pointer: joins the same holders
        assigned.clearKnifePath();
        copy.clearKnifePath();
        QCOMPARE(carvingtest::CountedKnifePath::destroyed(), 1); // p2 went with its last holder
    }
    // p1 went when other, its last holder, left the block.
    QCOMPARE(carvingtest::CountedKnifePath::destroyed(), 2);
}

void TestScene::knifePathSet()
{
    Scene scene;
    scene.addKnifePath(nullptr);
    QVERIFY(scene.getKnifePaths().empty());
    auto *a = new ShapeKnifePath;
    a->setID("same");
    auto *b = new ShapeKnifePath;
    b->setID("same");
    // Two paths may share an id, since the set tells them apart by identity. The null is left out.
    scene.setKnifePaths({a, b, nullptr});
    QCOMPARE(int(scene.getKnifePaths().size()), 2);
    // The first in the set's own order (by identity).
    KnifePath *first = *scene.getKnifePaths().begin();
    QCOMPARE(scene.getKnifePath("same"), first);
    scene.sortKnifePathSort();
    QCOMPARE(*scene.getKnifePaths().begin(), first);
    // One call removes one path, even when two have that id.
    scene.removeKnifePath("same");
    QCOMPARE(int(scene.getKnifePaths().size()), 1);
    scene.removeKnifePath("missing");
    QCOMPARE(int(scene.getKnifePaths().size()), 1);
    QVERIFY(!scene.getKnifePath("missing"));
}

QTEST_APPLESS_MAIN(TestScene)
#include "tst_scene.moc"
