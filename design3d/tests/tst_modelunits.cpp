/*
 * Tests how units load, cache, scale and name their model files, and how size formulas and
 * visitors see the resulting units. initTestCase() writes small boxes of known size under the base
 * folder, then installs a notify handler whose captured lines some tests read; cleanupTestCase()
 * puts the old handler back. A test typically sets properties as text, calls rebuild() and looks
 * into the tree below the unit: a MatrixTransform, under it an LOD, under that the node read.
 * Expected scales are unit size divided by written box size, so the two have to be changed
 * together.
 */
#include "UnitTestKinds.h"
#include "model/ModelUnits.h"
#include "model/UnitVisitor.h"

#include "common/BaseFolder.h"

#include <osg/CullFace>
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osgDB/WriteFile>

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// A box model of the given size written where the units look for it.
void writeModel(const QString &relative, const osg::Vec3 &size)
{
    const QString path = velmor::baseFolder() + "/" + relative;
    // The folder may not exist yet. mkpath() creates the whole chain and also succeeds when it is
    // already there, so every call can repeat it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The box spans from the origin to size, so its extents equal the given numbers and a zero
    // component yields a flat model.
    osg::ref_ptr<osg::Geode> box = createBoxGeode(osg::Vec4(1, 1, 1, 1),
                                                  osg::BoundingBox(osg::Vec3(), size));
    // On failure QVERIFY leaves only this helper: the running test is marked as failed, but the
    // caller carries on with its next statement.
    QVERIFY(osgDB::writeNodeFile(*box, path.toUtf8().toStdString()));
}

// Finds the first direct child that is a MatrixTransform, where a unit hangs its loaded model.
// Null means no model was attached, which the tests use as the sign of a failed or skipped load.
osg::MatrixTransform *modelTransform(osg::Group &unit)
{
    for (unsigned i = 0; i < unit.getNumChildren(); ++i) {
        if (auto *t = dynamic_cast<osg::MatrixTransform *>(unit.getChild(i)))
            return t;
    }
    return nullptr;
}

// Steps from the unit through its model transform to the LOD beneath. Only the transform's first
// child is looked at, so the transform must have one. Null comes back without a transform or when
// that child is of another type.
osg::LOD *lodOf(osg::Group &unit)
{
    osg::MatrixTransform *t = modelTransform(unit);
    return t ? dynamic_cast<osg::LOD *>(t->getChild(0)) : nullptr;
}

// Records class names in visiting order. Each override forwards to the base class, which passes an
// Ironware on to the Model overload, so a hardware unit lands in both lists while a plain Model
// lands only in models. The using line keeps the other apply() overloads visible beside the two
// declared here.
class IronwareCounter : public UnitVisitor
{
public:
    using UnitVisitor::apply;
    void apply(Ironware &unit) override
    {
        seen.push_back(unit.className());
        UnitVisitor::apply(unit);
    }
    void apply(Model &unit) override
    {
        models.push_back(unit.className());
        UnitVisitor::apply(unit);
    }
    std::vector<std::string> seen;
    std::vector<std::string> models;
};

} // namespace

class TestModelUnits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Runs before every test function and every data row, so expected messages count from that
    // row's start.
    void init() { m_capture->lines.clear(); }

    void sharedNodeAndReread();
    void levelsOfDetail_data();
    void levelsOfDetail();
    void fileNames_data();
    void fileNames();
    void lookupRun_data();
    void lookupRun();
    void scaling_data();
    void scaling();
    void ironwareTypes();
    void clothesRail();
    void copiesAndVisitor();
    void ironwareFormulas_data();
    void ironwareFormulas();

private:
    // Created in initTestCase() and dereferenced by init(), so it has to be set before the first
    // test function starts.
    osg::ref_ptr<NotifyCapture> m_capture;
    // The handler active before the tests, held here so that it stays alive until
    // cleanupTestCase() installs it again.
    osg::ref_ptr<osg::NotifyHandler> m_previous;
};

// Prepares the files all tests share. Which companion files exist matters as much as their sizes:
// lod has both -M and -L, mid has only -M, and the others have neither, which is what
// levelsOfDetail() tells apart.
void TestModelUnits::initTestCase()
{
    writeModel("data/model/box.IVE", osg::Vec3(100, 20, 10));
    // Height 0 makes the scale along z a division by zero unless that axis is left alone;
    // scaling() relies on it.
    writeModel("data/model/flat.IVE", osg::Vec3(100, 20, 0));
    writeModel("data/model/lod.IVE", osg::Vec3(10, 10, 10));
    writeModel("data/model/lod-M.IVE", osg::Vec3(10, 10, 10));
    writeModel("data/model/lod-L.IVE", osg::Vec3(10, 10, 10));
    writeModel("data/model/mid.IVE", osg::Vec3(10, 10, 10));
    writeModel("data/model/mid-M.IVE", osg::Vec3(10, 10, 10));
    writeModel("data/model/铰链.IVE", osg::Vec3(30, 30, 10));
    writeModel("data/model/衣托.l.IVE", osg::Vec3(20, 20, 20));
    writeModel("data/model/衣托.r.IVE", osg::Vec3(20, 20, 20));
    // The rail bar is 500 long, so clothesRail() expects a bar of 980 to be scaled by 980 / 500 =
    // 1.96.
    writeModel("data/model/衣杆.IVE", osg::Vec3(500, 15, 15));
    // The handler is swapped only after the files are written, so messages from writing them never
    // enter the captured lines.
    m_capture = new NotifyCapture;
    m_previous = osg::getNotifyHandler();
    osg::setNotifyHandler(m_capture.get());
}

void TestModelUnits::cleanupTestCase()
{
    osg::setNotifyHandler(m_previous.get());
}

// Two units with the same file must share one node, and the cache must not keep that node alive by
// itself. An observer pointer watches the node without owning it, so it turns invalid once the
// last unit is gone; a strong pointer here would defeat the check.
void TestModelUnits::sharedNodeAndReread()
{
    const std::string file = "data\\model\\box.IVE";
    osg::observer_ptr<osg::Node> first;
    {
        osg::ref_ptr<Ironware> a = new Ironware;
        osg::ref_ptr<Ironware> b = new Ironware;
        a->set_modelFile(file);
        b->set_modelFile(file);
        QVERIFY(a->rebuild());
        QVERIFY(b->rebuild());
        // Checked first because the lines below dereference both results.
        QVERIFY(lodOf(*a) && lodOf(*b));
        QCOMPARE(lodOf(*a)->getChild(0), lodOf(*b)->getChild(0));
        first = lodOf(*a)->getChild(0);
        // The node is named after its file, without folder and extension.
        QCOMPARE(first->getName(), std::string("box"));
        QCOMPARE(first->getDataVariance(), osg::Object::STATIC);
        QVERIFY(first->getStateSet()->getAttribute(osg::StateAttribute::POLYGONMODE));
    }
    QVERIFY(!first.valid()); // nobody holds it, so the cache lets it go
    osg::ref_ptr<Ironware> third = new Ironware;
    third->set_modelFile(file);
    QVERIFY(third->rebuild());
    QVERIFY(lodOf(*third));
    // This strong reference keeps the newly read node in use, so the direct cache call below has
    // to return the same node and not a second copy.
    osg::ref_ptr<osg::Node> again = lodOf(*third)->getChild(0);
    QVERIFY(again);
    QVERIFY(!first.valid());
    QCOMPARE(Model::readNodeFileWithCache(file), again.get());
    QVERIFY(!Model::readNodeFileWithCache(""));
}

void TestModelUnits::levelsOfDetail_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("levels"); // which node each level shows: B base, M, L

    QTest::newRow("with -M and -L") << "data/model/lod.IVE" << "BML";
    // Without an -L file the farthest level falls back to the -M node, not to the base.
    QTest::newRow("with -M only") << "data/model/mid.IVE" << "BMM";
    QTest::newRow("neither: all three the base") << "data\\model\\铰链.IVE" << "BBB";
}

// Reads a file together with its companions and checks that the three ranges join without gaps: 0
// to 300, 300 to 800, and 800 to the largest float.
void TestModelUnits::levelsOfDetail()
{
    QFETCH(QString, file);
    QFETCH(QString, levels);
    osg::ref_ptr<osg::LOD> lod = dynamic_cast<osg::LOD *>(Model::readNodeFileWithLOD(file.toStdString()));
    QVERIFY(lod);
    QCOMPARE(int(lod->getNumChildren()), 3);
    QCOMPARE(lod->getMinRange(0), 0.0f);
    QCOMPARE(lod->getMaxRange(0), 300.0f);
    QCOMPARE(lod->getMinRange(1), 300.0f);
    QCOMPARE(lod->getMaxRange(1), 800.0f);
    QCOMPARE(lod->getMinRange(2), 800.0f);
    QCOMPARE(lod->getMaxRange(2), FLT_MAX);
    QString got;
    for (unsigned i = 0; i < 3; ++i) {
        const osg::Node *n = lod->getChild(i);
        // Letters come from comparing node pointers, base first. For mid the third child is the
        // same node as the second, giving BMM; when all three are the same node the first
        // comparison wins each time, giving BBB.
        got += n == lod->getChild(0) ? 'B' : n == lod->getChild(1) ? 'M' : 'L';
    }
    QCOMPARE(got, levels);
}

void TestModelUnits::fileNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("readable");
    QTest::newRow("backslashes") << "data\\model\\box.IVE" << true;
    QTest::newRow("dot slash") << "./data/model/box.IVE" << true;
    QTest::newRow("absolute") << velmor::baseFolder() + "/data/model/box.IVE" << true;
    QTest::newRow("missing") << "data/model/none.IVE" << false;
    QTest::newRow("a web address never reaches a reader") << "http://127.0.0.1:9/box.IVE" << false;
    // The file on disk ends in .IVE, and this row expects letter case to count.
    QTest::newRow("lower-case extension of an upper-case file") << "data/model/box.ive" << false;
}

// Three outcomes have to agree: the result of rebuild(), the presence of a model transform, and on
// failure exactly one captured line. That line quotes the name as it was set, before any change to
// its slashes.
void TestModelUnits::fileNames()
{
    QFETCH(QString, file);
    QFETCH(bool, readable);
    osg::ref_ptr<Model> m = new Model;
    m->set_modelFile(file.toStdString());
    QCOMPARE(m->rebuild(), readable);
    QCOMPARE(modelTransform(*m) != nullptr, readable);
    if (!readable)
        QCOMPARE(m_capture->lines, QStringList{"can not read model:" + file});
}

// Inside a lookup run a file found missing stays missing, however the run nests; once
// the outermost run ends, a file added meanwhile is read.
void TestModelUnits::lookupRun_data()
{
    QTest::addColumn<int>("depth"); // runs open around the first look
    QTest::addColumn<int>("closedBeforeAdding"); // of those, closed before the file is written
    QTest::newRow("no run: found at once") << 0 << 0;
    QTest::newRow("one run") << 1 << 0;
    QTest::newRow("nested runs: the outer one remembers") << 2 << 0;
    QTest::newRow("nested run closed, outer still open") << 2 << 1;
    QTest::newRow("the run closed before the file came") << 1 << 1;
}

void TestModelUnits::lookupRun()
{
    QFETCH(int, depth);
    QFETCH(int, closedBeforeAdding);
    // Each row gets a file of its own, such as later-2-1.IVE, so nothing remembered or cached for
    // one row can decide another.
    const QString name = QString("data/model/later-%1-%2.IVE").arg(depth).arg(closedBeforeAdding);
    const std::string file = name.toStdString();
    // A file left by an earlier run of the tests would make the first look succeed, so it is
    // removed; removing a missing file does no harm.
    QFile::remove(velmor::baseFolder() + "/" + name);

    // Runs are held by pointer so that each can be closed at a chosen moment instead of at the end
    // of a scope. The last element is the innermost run.
    std::vector<std::unique_ptr<Model::LookupRun>> runs;
    for (int i = 0; i < depth; ++i)
        runs.push_back(std::make_unique<Model::LookupRun>());
    QVERIFY(!Model::readNodeFileWithCache(file));
    for (int i = 0; i < closedBeforeAdding; ++i)
        runs.pop_back();
    writeModel(name, osg::Vec3(10, 10, 10));
    osg::ref_ptr<osg::Node> seen = Model::readNodeFileWithCache(file);
    // Any run still open keeps the file missing. With depth 2 and one closed, one remains and
    // nothing is found; with depth 1 and one closed, none remains and the new file is read.
    QCOMPARE(seen.valid(), runs.empty());
    // A file that is there is read inside a run as well.
    osg::ref_ptr<osg::Node> box = Model::readNodeFileWithCache("data/model/box.IVE");
    QVERIFY(box);
    while (!runs.empty())
        runs.pop_back(); // innermost first, as scopes end
    seen = Model::readNodeFileWithCache(file);
    QVERIFY(seen);
    // "data/model/" takes 11 characters and ".IVE" another 4, so dropping 15 in all leaves the
    // bare name, for example later-2-1.
    QCOMPARE(seen->getName(), name.mid(11, name.size() - 15).toStdString());
}

void TestModelUnits::scaling_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<osg::Vec3d>("scale");
    QTest::addColumn<bool>("cullFront");

    // The box measures 100 by 20 by 10, so 200 / 100 = 2 and 50 / 10 = 5. No depth is set, which
    // leaves y at 1.
    QTest::newRow("to the unit's size") << "box" << 200.0f << 50.0f << osg::Vec3d(2, 1, 5) << false;
    QTest::newRow("width 0 unscaled") << "box" << 0.0f << 10.0f << osg::Vec3d(1, 1, 1) << false;
    // Mirroring turns the winding of the faces around, so the front faces are culled instead of
    // the back ones.
    QTest::newRow("negative width mirrors") << "box" << -100.0f << 10.0f << osg::Vec3d(-1, 1, 1)
                                            << true;
    QTest::newRow("flat model, flat axis unscaled") << "flat" << 100.0f << 50.0f
                                                    << osg::Vec3d(1, 1, 1) << false;
}

Q_DECLARE_METATYPE(osg::Vec3d)

void TestModelUnits::scaling()
{
    QFETCH(QString, file);
    QFETCH(float, width);
    QFETCH(float, height);
    QFETCH(osg::Vec3d, scale);
    QFETCH(bool, cullFront);

    osg::ref_ptr<Model> m = new Model;
    m->set_modelFile(("data/model/" + file + ".IVE").toStdString());
    // Sizes are set as text, here in the form 200.000000.
    m->set_width(std::to_string(width));
    m->set_height(std::to_string(height));
    QVERIFY(m->rebuild());
    QCOMPARE(m->getName(), file.toStdString()); // named after the file
    osg::MatrixTransform *t = modelTransform(*m);
    QVERIFY(t);
    // getScale() returns the lengths of the axes and so loses the sign. The size of x is compared
    // as an absolute value here, and its sign is read from the matrix itself just below.
    QVERIFY((t->getMatrix().getScale() - osg::Vec3d(std::fabs(scale.x()), scale.y(), scale.z())).length() < 1e-6);
    QCOMPARE(t->getMatrix()(0, 0) < 0, scale.x() < 0);
    // A unit without mirroring may have no state set at all, which counts as no cull setting.
    const auto *cull = m->getStateSet()
                           ? dynamic_cast<const osg::CullFace *>(
                                 m->getStateSet()->getAttribute(osg::StateAttribute::CULLFACE))
                           : nullptr;
    QCOMPARE(cull != nullptr, cullFront);
    if (cull)
        QCOMPARE(cull->getMode(), osg::CullFace::FRONT);

    QVERIFY(m->rebuild()); // the old model goes, one stays
    int transforms = 0;
    for (unsigned i = 0; i < m->getNumChildren(); ++i)
        transforms += dynamic_cast<osg::MatrixTransform *>(m->getChild(i)) != nullptr;
    QCOMPARE(transforms, 1);
}

// Checks how a type, given as a number or a name, decides the unit's name and whether its model is
// shown, and which type names are refused.
void TestModelUnits::ironwareTypes()
{
    osg::ref_ptr<Ironware> hinge = new Ironware;
    hinge->set_modelFile("data\\model\\box.IVE");
    hinge->getParamData()->setProperty("type", "5");
    QVERIFY(hinge->rebuild());
    // The number 5 in the data has become a type with a readable name, and the unit and its data
    // have both taken the Chinese name of that type.
    QCOMPARE(hinge->get_IronwareType(""), std::string("Hinge"));
    QCOMPARE(hinge->getType(), IronwareType(IronwareType::Hinge));
    QCOMPARE(hinge->getParamData()->getName(), std::string("铰链"));
    QCOMPARE(hinge->getName(), std::string("铰链"));
    QCOMPARE(hinge->get_modelFile(""), std::string("data\\model\\box.IVE"));
    QVERIFY(modelTransform(*hinge));
    QCOMPARE(hinge->getStateSet()->getMode(GL_BLEND), osg::StateAttribute::OFF);
    // Children see the unit's size as W, D and H.
    QCOMPARE(hinge->computeFormulaSelf("W+D+H", -1), 0.0f);

    osg::ref_ptr<Ironware> u = new Ironware;
    u->set_IronwareType("UConnection");
    u->set_modelFile("data\\model\\box.IVE");
    QVERIFY(u->rebuild());
    QCOMPARE(u->get_modelFile("x"), std::string());
    // The file set above is readable, yet a unit of this type drops it during rebuild() and shows
    // no model.
    QVERIFY(!modelTransform(*u));
    QCOMPARE(u->getName(), std::string("U型连接件"));

    osg::ref_ptr<Ironware> unknown = new Ironware;
    unknown->getorCreateParamData()->setProperty("type", "99");
    unknown->getParamData()->setName("x");
    QVERIFY(unknown->rebuild());
    QCOMPARE(unknown->get_IronwareType(""), std::string("IronwareNull"));
    // One line in total since init(), so the hinge and the U connection above are included in this
    // count.
    QCOMPARE(m_capture->lines.count(), 1);

    osg::ref_ptr<Ironware> bad = new Ironware;
    bad->set_IronwareType("hinge");
    // Setting the lower-case name is accepted; it is rebuild() that throws. The all-capital
    // spelling below is recognised.
    QVERIFY_EXCEPTION_THROWN(bad->rebuild(), std::runtime_error);

    osg::ref_ptr<Ironware> byType = new Ironware;
    byType->set_IronwareType("TRIPLECONNECTION");
    byType->setModelFileByType();
    QCOMPARE(byType->getType(), IronwareType(IronwareType::TripleConnection));
    QCOMPARE(byType->get_modelFile(""), std::string("data\\model\\三合一连接件.IVE"));
    QCOMPARE(Ironware::GetDefaultModelFile(IronwareType::DrawerGuide),
             std::string(".\\data\\model\\三节导轨.IVE"));
    QVERIFY(Ironware::GetDefaultModelFile(IronwareType::GasBrace).empty());
    QVERIFY(Ironware::GetDefaultModelFile(IronwareType::IronwareNull).empty());

    osg::ref_ptr<Ironware> sized = new Ironware;
    sized->set_width("30");
    sized->set_depth("40");
    // Neither a type nor a model file is needed for rebuild() to succeed and to define the sizes:
    // 30 * 40 = 1200.
    QVERIFY(sized->rebuild());
    QCOMPARE(sized->computeFormulaSelf("W*D", -1), 1200.0f);
}

// A rail builds its own three children, two end brackets and a bar between them. The crop cut is
// taken off the bar's length and split over both ends: for width 1000 and cut 20 the bar starts at
// 10 and is 980 long.
void TestModelUnits::clothesRail()
{
    osg::ref_ptr<HangingClothes> rail = new HangingClothes;
    // With nothing set yet, rebuild() has no rail to make and reports false.
    QVERIFY(!rail->rebuild());
    rail->set_width("1000");
    rail->updateCropCut(20);
    QCOMPARE(rail->get_width(""), std::string("1000"));
    QCOMPARE(rail->getProperty("cropCut", ""), std::string("20"));
    // A described child added by hand must not survive, because rebuild() empties that list.
    rail->getParamData()->addParamData(describe("TestUnit", "gone").get());
    QVERIFY(rail->rebuild());
    QVERIFY(rail->getParamData()->getParamDataList().empty());
    QCOMPARE(rail->getCropCut(), 20);
    QCOMPARE(int(rail->getNumChildren()), 3);
    auto *left = dynamic_cast<Ironware *>(rail->getChild(0));
    auto *bar = dynamic_cast<Ironware *>(rail->getChild(1));
    auto *right = dynamic_cast<Ironware *>(rail->getChild(2));
    QVERIFY(left && bar && right);
    QCOMPARE(left->getPosition(), osg::Vec3d());
    // The bracket files end in .l and .r, but the unit's name carries no side.
    QCOMPARE(left->getName(), std::string("衣托"));
    QCOMPARE(bar->getPosition(), osg::Vec3d(10, 0, 0));
    QCOMPARE(bar->getWidth(), 980.0f);
    // The computed place is also written back to the bar's own data, as text with six decimals.
    QCOMPARE(bar->get_pos_x(""), std::string("10.000000"));
    QVERIFY(std::fabs(modelTransform(*bar)->getMatrix().getScale().x() - 980.0 / 500) < 1e-6);
    QCOMPARE(modelTransform(*bar)->getMatrix().getScale().y(), 1.0);
    QCOMPARE(right->getPosition(), osg::Vec3d(1000, 0, 0));

    rail->getParamData()->setProperty("cropCut", "25");
    QVERIFY(rail->rebuild());
    QCOMPARE(int(rail->getNumChildren()), 3);
    // Half of 25 is taken in whole numbers, so the bar starts at 12 and not at 12.5. The new cut
    // is picked up from the property, and the three old children are replaced, not added to.
    QCOMPARE(static_cast<Ironware *>(rail->getChild(1))->getPosition(), osg::Vec3d(12, 0, 0));
}

// The plain copy constructor keeps the crop cut and the hardware type, while clone() starts them
// afresh at 0 and IronwareNull, even for a deep copy. The second half checks which overloads each
// kind of unit reaches.
void TestModelUnits::copiesAndVisitor()
{
    osg::ref_ptr<HangingClothes> rail = new HangingClothes;
    rail->updateCropCut(20);
    osg::ref_ptr<HangingClothes> plain = new HangingClothes(*rail);
    QCOMPARE(plain->getCropCut(), 20);
    osg::ref_ptr<HangingClothes> op = static_cast<HangingClothes *>(rail->clone(osg::CopyOp::SHALLOW_COPY));
    QCOMPARE(op->getCropCut(), 0);
    osg::ref_ptr<Ironware> hinge = new Ironware;
    hinge->set_IronwareType("Hinge");
    QVERIFY(hinge->rebuild());
    osg::ref_ptr<Ironware> hingeCopy = new Ironware(*hinge);
    QCOMPARE(hingeCopy->getType(), IronwareType(IronwareType::Hinge));
    osg::ref_ptr<Ironware> reset = static_cast<Ironware *>(hinge->clone(osg::CopyOp::DEEP_COPY_ALL));
    QCOMPARE(reset->getType(), IronwareType(IronwareType::IronwareNull));

    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(new Model);
    root->addChild(hinge.get());
    // This rail was never rebuilt, so it has no brackets or bar that would add further entries to
    // the lists.
    root->addChild(rail.get());
    IronwareCounter counter;
    root->accept(counter);
    QCOMPARE(counter.seen, (std::vector<std::string>{"Ironware", "HangingClothes"}));
    QCOMPARE(counter.models, (std::vector<std::string>{"Model", "Ironware", "HangingClothes"}));
}

// A hardware unit's own W, D and H (600, 20, 10) reach every way of evaluating through
// it, however late it is first asked, and its copies.
void TestModelUnits::ironwareFormulas_data()
{
    // The text here selects the branch in ironwareFormulas(), so the two have to match exactly;
    // the row's title is free.
    QTest::addColumn<QString>("way");
    QTest::addColumn<float>("expected");
    QTest::newRow("own formula") << "own formula" << 630.0f;
    QTest::newRow("condition") << "condition" << 1.0f;
    QTest::newRow("parser link") << "parser link" << 600.0f;
    QTest::newRow("made parser") << "made parser" << 600.0f;
    QTest::newRow("described child") << "described child" << 300.0f;
    QTest::newRow("shallow copy, one parser") << "shallow copy" << 600.0f;
    QTest::newRow("deep copy, its own parser") << "deep copy" << 600.0f;
    QTest::newRow("rebuilt 450 wide") << "rebuilt" << 450.0f;
    QTest::newRow("given parser") << "given parser" << 5.0f;
}

// Builds one unit and evaluates through the chosen way. The getParser() link does not own the
// parser, so it is locked before use and a successful lock shows that someone else keeps it alive.
void TestModelUnits::ironwareFormulas()
{
    QFETCH(QString, way);
    QFETCH(float, expected);
    const TestKinds kinds;
    osg::ref_ptr<Ironware> unit = new Ironware;
    ParamData *data = unit->getorCreateParamData();
    data->setProperty("width", std::string("600"));
    data->setProperty("depth", std::string("20"));
    data->setProperty("height", std::string("10"));
    // The child has to be described before rebuild(), which makes the unit for it. Its W is the
    // parent's width, so W/2 gives 300.
    if (way == "described child") {
        osg::ref_ptr<ParamData> child = describe("TestUnit", "c");
        child->setProperty("width", std::string("W/2"));
        data->addParamData(child.get());
    }
    QVERIFY(unit->rebuild());

    // No row expects -1, so a way that matches no branch fails at the final comparison.
    float value = -1;
    if (way == "own formula") {
        value = unit->computeFormulaSelf("W+D+H", -1);
    } else if (way == "condition") {
        value = unit->computeCondition("W==600 && D==20 && H==10", nullptr) ? 1.0f : 0.0f;
    } else if (way == "parser link") {
        value = BaseUnit::computeFormula("W", unit->getParser(), -1);
    } else if (way == "made parser") {
        const std::shared_ptr<mup::ParserX> parser = unit->getOrCreateParser();
        // Asking for a parser after rebuild() returns the existing one instead of making a second.
        QCOMPARE(parser, unit->getParser().lock());
        value = BaseUnit::computeFormula("W", parser, -1);
    } else if (way == "described child") {
        const std::vector<BaseUnit *> children = unit->getBaseUnitChildren(false);
        QCOMPARE(children.size(), size_t(1));
        value = children.front()->getWidth();
    } else if (way == "shallow copy") {
        osg::ref_ptr<Ironware> copy = new Ironware(*unit);
        QVERIFY(copy->getParser().lock());
        QCOMPARE(copy->getParser().lock(), unit->getParser().lock());
        value = copy->computeFormulaSelf("W", -1);
    } else if (way == "deep copy") {
        osg::ref_ptr<Ironware> copy = static_cast<Ironware *>(unit->clone(osg::CopyOp::DEEP_COPY_ALL));
        QVERIFY(copy->getParser().lock());
        // A deep copy has a separate parser, yet W is still defined in it as 600.
        QVERIFY(copy->getParser().lock() != unit->getParser().lock());
        value = copy->computeFormulaSelf("W", -1);
    } else if (way == "rebuilt") {
        // Held weakly on purpose: a strong pointer would keep the old parser alive and expired()
        // could never become true. A rebuild replaces the parser, so links taken earlier do not
        // outlast it.
        const std::weak_ptr<mup::ParserX> before = unit->getParser();
        data->setProperty("width", std::string("450"));
        QVERIFY(unit->rebuild());
        QVERIFY(before.expired());
        value = unit->computeFormulaSelf("W", -1);
    } else if (way == "given parser") {
        // The local pointer owns this parser until the branch ends. Its W of 5 has to win over the
        // unit's own width of 600.
        auto parser = std::make_shared<mup::ParserX>(mup::pckALL_COMPLEX);
        parser->DefineConst("W", mup::Value(5.0));
        unit->setParser(parser);
        QCOMPARE(unit->getParser().lock(), parser);
        value = unit->computeFormulaSelf("W", -1);
    }
    QCOMPARE(value, expected);
}

// Starts without a graphical session. The moc output is included after it because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestModelUnits)
#include "tst_modelunits.moc"
