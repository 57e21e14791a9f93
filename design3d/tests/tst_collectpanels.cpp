#include "CabinetFixture.h"
#include "DesignFixture.h"
#include "MachiningSettings.h"
#include "NotifyCapture.h"
#include "PanelFixtures.h"

#include "machining/CollectIronwareVisitor.h"
#include "machining/CollectPanelVisitor.h"
#include "machining/ConnectIronwareCreater.h"
#include "machining/HoldCollecter.h"
#include "machining/NumberVisitor.h"
#include "machining/PanelCollecter.h"
#include "machining/SlotCollecter.h"
#include "machining/USlotCollecter.h"
#include "model/DoorGroup.h"
#include "model/ProduceNode.h"
#include "machining/UnitTVisitor.h"
#include "machining/ConfigInfo.h"
#include "machining/ConnectIronware.h"
#include "io/SceneDocument_p.h"
#include "model/UnitGroup.h"

#include "testsupport/PythonRun.h"

#include "Circle.h"

#include <json/json.h>
#include <osg/Notify>

#include <QFile>
#include <QTest>

#include <functional>

using namespace braskod;

Q_DECLARE_METATYPE(osg::Vec3f)

namespace {

osg::ref_ptr<Panel> namedPanel(const std::string &name)
{
    osg::ref_ptr<Panel> p = makePanel("600", "400", "18");
    p->getParamData()->setName(name);
    p->rebuild();
    p->setName(name);
    return p;
}

template <class T>
osg::ref_ptr<T> cupboard(const std::string &name, const char *stype = nullptr, const char *material = nullptr)
{
    osg::ref_ptr<T> c = new T;
    ExpressionData *data = c->getorCreateParamData();
    data->setName(name);
    if (stype)
        data->setProperty("stype", std::string(stype));
    if (material)
        data->setProperty("baseMaterial", std::string(material));
    c->setName(name);
    return c;
}

QStringList column(const Json::Value &result, const char *key)
{
    QStringList out;
    for (const Json::Value &record : result["List"])
        out << QString::fromStdString(record[key].asString());
    return out;
}

// Runs `holes` over every hole node under `root`, as a cut list does.
void runHolesUnder(HoldCollecter &holes, osg::Node *root)
{
    const std::vector<HoldProduceNode *> nodes = HoldCollecter::GetHoldProduceNodes(root);
    holes.setHolds(HoldCollecter::HoldSet(nodes.begin(), nodes.end()));
    holes.run();
}

// A cabinet's cut list as one is made: its connectors placed by the hole-set rules (each
// then handed to `adjust`, when given), their holes run, every panel collected with its holes.
struct DrilledCutList
{
    explicit DrilledCutList(osg::Node *cabinet, const std::function<void(ConnectIronware &)> &adjust = {})
        : root(velmor::test::sceneOf(cabinet))
    {
        rulesRead = ConfigInfo::ReadConfigInfo(rules, "");
        root->accept(panels);
        creater.initConfig(rules);
        creater.setPanels({panels.nodes.begin(), panels.nodes.end()});
        placed = !creater.installAll().empty();
        if (adjust) {
            UnitTVisitor<ConnectIronware> connectors;
            root->accept(connectors);
            for (ConnectIronware *connector : connectors.nodes)
                adjust(*connector);
        }
        holes.setPanels({panels.nodes.begin(), panels.nodes.end()});
        runHolesUnder(holes, root.get());
        visitor.setFileId("F");
        visitor.getOrCreateCollecter()->setHoldCollecter(&holes);
        root->accept(visitor);
    }

    osg::ref_ptr<osg::Group> root;
    ConfigInfo rules;
    bool rulesRead = false;
    UnitTVisitor<Panel> panels;
    ConnectIronwareCreater creater;
    bool placed = false; // the rules placed connectors
    HoldCollecter holes;
    CollectPanelVisitor visitor;
};

// The cut list of the small cabinet without doors, every connector of `kind` given the record
// `text`: one row of sorted holes ("<diameter>x<depth>@<pos>") per panel, the walk's problem
// lines into `problems`.
QStringList drilledWith(const QString &kind, const std::string &text, QStringList &problems)
{
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    const DrilledCutList cut(cabinet.get(), [&](ConnectIronware &connector) {
        if (QString::fromStdString(connector.get_IronwareType("")) != kind)
            return;
        connector.set_connectionInfo(text);
        connector.rebuild();
    });
    for (const std::string &line : cut.visitor.getProblems())
        problems << QString::fromStdString(line);
    QStringList rows;
    for (const Json::Value &panel : cut.visitor.getResult()["List"]) {
        QStringList drilled;
        for (const Json::Value &hole : panel["HoleList"])
            drilled << QString("%1x%2@%3").arg(hole["Diameter"].asDouble()).arg(hole["Depth"].asDouble())
                           .arg(QString::fromStdString(hole["Pos"].asString()));
        drilled.sort();
        rows << QString::fromStdString(panel["Pid"].asString()) + ": " + drilled.join(", ");
    }
    return rows;
}

int holeCount(const QStringList &rows)
{
    return rows.join(' ').count('@');
}

} // namespace

class TestCollectPanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { osg::setNotifyLevel(osg::FATAL); }
    void emptyDesign();
    void numbersInWalkOrder();
    void externalCupboards();
    void outlineErrorLeavesTheWalk();
    void cupboardWithoutExpressionData();
    void smallCabinet();
    void smallCabinetEndToEnd();
    void groovedBack();
    void externalCabinetLabels();
    void impossibleCut_data();
    void impossibleCut();
    void unbuildablePanel_data();
    void unbuildablePanel();
    void connectorRecords_data();
    void connectorRecords();
    void problemsNameTheUnit_data();
    void problemsNameTheUnit();
    void refusedPlacesInDesignFiles_data();
    void refusedPlacesInDesignFiles();
    void refusedSettingKeys_data();
    void refusedSettingKeys();
    void ruleThatLaysNothing_data();
    void ruleThatLaysNothing();
    void connectorValuesReachTheList_data();
    void connectorValuesReachTheList();
    void holeWarnings_data();
    void holeWarnings();
    void thinBoardHoles();
    void pidsOfDigitEndedFileIds_data();
    void pidsOfDigitEndedFileIds();
};

void TestCollectPanels::emptyDesign()
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    CollectPanelVisitor visitor;
    root->accept(visitor);
    QCOMPARE(Json::writeString(Json::StreamWriterBuilder(), visitor.getResult()), std::string("{\n\t\"List\" : null\n}"));
    QVERIFY(visitor.getList().empty());
}

void TestCollectPanels::numbersInWalkOrder()
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(namedPanel("散板"));
    for (const char *name : {"柜A", "柜B"}) {
        osg::ref_ptr<Cupboard> c = cupboard<Cupboard>(name, nullptr, "多层板");
        for (const char *p : {"左侧板", "顶板", "右侧板"})
            c->addChild(namedPanel(p));
        root->addChild(c);
    }
    osg::ref_ptr<Panel> skipped = namedPanel("外挂板");
    skipped->getParamData()->setProperty("stype", std::string("1"));
    static_cast<osg::Group *>(root->getChild(1))->insertChild(1, skipped.get());

    CollectPanelVisitor visitor;
    visitor.setFileId("F");
    root->accept(visitor);
    const Json::Value result = visitor.getOrMoveResult();
    QCOMPARE(column(result, "Pid"), (QStringList{"F1", "F2", "F3", "F4", "F5", "F6", "F7"}));
    QCOMPARE(column(result, "CstName"), (QStringList{"", "柜A", "柜A", "柜A", "柜B", "柜B", "柜B"}));
    QCOMPARE(column(result, "Texture").mid(0, 2), (QStringList{"-", "多层板-"}));
    QCOMPARE(visitor.getList().size(), size_t(8));
    QCOMPARE(skipped->getPid(), std::string());
    QVERIFY(visitor.getResult().isNull());

    // A second walk starts a new list; the numbers go on.
    root->accept(visitor);
    QCOMPARE(column(visitor.getResult(), "Pid").first(), QStringLiteral("F8"));
    QCOMPARE(visitor.getResult()["List"].size(), 7u);
}

void TestCollectPanels::externalCupboards()
{
    osg::ref_ptr<Cupboard> outer = cupboard<Cupboard>("外柜", "1");
    outer->addChild(namedPanel("左面板"));
    outer->addChild(namedPanel("层板"));
    osg::ref_ptr<DoorGroup> doors = cupboard<DoorGroup>("门组");
    doors->addChild(namedPanel("左面板"));
    doors->addChild(namedPanel("门"));
    outer->addChild(doors);
    CollectPanelVisitor visitor;
    outer->accept(visitor);
    QCOMPARE(column(visitor.getResult(), "PanelName"), (QStringList{"层板", "门组_左面板", "门组_门"}));
    // A door group's panels are named after the door group's parent.
    QCOMPARE(column(visitor.getResult(), "CstName"), (QStringList{"外柜", "外柜", "外柜"}));
    QCOMPARE(visitor.getList().size(), size_t(4));
}

void TestCollectPanels::outlineErrorLeavesTheWalk()
{
    osg::ref_ptr<Cupboard> c = cupboard<Cupboard>("柜");
    c->addChild(namedPanel("好板"));
    osg::ref_ptr<Panel> broken = new Panel;
    broken->setName("坏板");
    c->addChild(broken.get());
    c->addChild(namedPanel("后板"));
    CollectPanelVisitor visitor;
    QVERIFY_EXCEPTION_THROWN(c->accept(visitor), std::logic_error);
    QCOMPARE(visitor.getList().size(), size_t(2));
    QCOMPARE(column(visitor.getResult(), "Pid"), QStringList{"1"});
}

// A cabinet whose data is plain (no expression data) opens a level but keeps the context
// of the cabinet around it.
void TestCollectPanels::cupboardWithoutExpressionData()
{
    osg::ref_ptr<Cupboard> outer = cupboard<Cupboard>("柜A", nullptr, "多层板");
    osg::ref_ptr<Cupboard> inner = new Cupboard;
    inner->BaseUnit::setParamData(new ParamData("Cupboard"));
    inner->setName("内柜");
    inner->addChild(namedPanel("层板"));
    outer->addChild(inner.get());
    outer->addChild(namedPanel("顶板"));
    CollectPanelVisitor visitor;
    outer->accept(visitor);
    QCOMPARE(column(visitor.getResult(), "CstName"), (QStringList{"柜A", "柜A"}));
    QCOMPARE(column(visitor.getResult(), "Texture"), (QStringList{"多层板-", "多层板-"}));
}

// The small cabinet, collected with file id "F": its five carcass panels, then the two
// doors, numbered in walk order; the doors' context is the cabinet.
void TestCollectPanels::smallCabinet()
{
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet();
    osg::ref_ptr<osg::Group> root = velmor::test::sceneOf(cabinet.get());
    CollectPanelVisitor visitor;
    visitor.setFileId("F");
    root->accept(visitor);
    const Json::Value result = visitor.getResult();
    QCOMPARE(column(result, "Pid"), (QStringList{"F1", "F2", "F3", "F4", "F5", "F6", "F7"}));
    QCOMPARE(column(result, "PanelName"),
             (QStringList{"左侧板", "右侧板", "顶板", "底板", "层板", "门组_左门", "门组_右门"}));
    QCOMPARE(column(result, "CstName").join(' '), QStringLiteral("柜1 柜1 柜1 柜1 柜1 柜1 柜1"));
    // Read back by Python's json.
    QByteArray out;
    QString error;
    QVERIFY2(velmor::test::runPython({"-c", "import sys, json; r = json.load(sys.stdin); "
                                            "print(' '.join(p['Pid'] + ':' + str(p['Length']) for p in r['List']))"},
                                     QByteArray::fromStdString(Json::writeString(Json::StreamWriterBuilder(), result)),
                                     &out, &error),
             qPrintable(error));
    QCOMPARE(QString::fromUtf8(out).trimmed(),
             QStringLiteral("F1:720.0 F2:720.0 F3:564.0 F4:564.0 F5:564.0 F6:300.0 F7:300.0"));
}

// The road of the small cabinet to its production data: connectors placed by the rules
// (two cams centred on each 400 joint of top and bottom, the shelf's pins on its 380
// joints), the hole, slot and U-slot collectors run, every panel's record numbered F1 to
// F7, the list read back by Python's json; then its numbers and its hardware list.
void TestCollectPanels::smallCabinetEndToEnd()
{
    QVERIFY(velmor::test::writeSplitSet());
    QVERIFY(velmor::test::writeHoleSet());
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet();
    osg::ref_ptr<osg::Group> root = velmor::test::sceneOf(cabinet.get());

    ConfigInfo rules;
    QVERIFY(ConfigInfo::ReadConfigInfo(rules, ""));
    ConnectIronwareCreater creater(rules);
    ConnectIronwareCreater::PanelSet carcass;
    for (const char *name : {"左侧板", "右侧板", "顶板", "底板", "层板"})
        carcass.insert(cabinet->getPanelByName(name));
    creater.setPanels(carcass);
    QCOMPARE(creater.installAll().size(), size_t(12));

    UnitTVisitor<Panel> panels;
    root->accept(panels);
    const std::set<const Panel *> all(panels.nodes.begin(), panels.nodes.end());
    HoldCollecter holes(all);
    runHolesUnder(holes, root.get());
    SlotCollecter grooves;
    grooves.setPanels(all);
    grooves.run();
    USlotCollecter uslots(all);
    uslots.run();

    CollectPanelVisitor visitor;
    visitor.setFileId("F");
    visitor.getOrCreateCollecter()->setHoldCollecter(&holes);
    visitor.getOrCreateCollecter()->setSlotCollecter(&grooves);
    visitor.getOrCreateCollecter()->setUslotCollecter(&uslots);
    root->accept(visitor);

    const QString listFile = velmor::baseFolder() + "/panels.json";
    QVERIFY(velmor::test::writeFile(listFile, QByteArray::fromStdString(
                                                  Json::writeString(Json::StreamWriterBuilder(), visitor.getResult()))));
    QByteArray out;
    QString error;
    const char *script = R"(import json, sys
r = json.load(open(sys.argv[1], encoding='utf-8'))
for p in r['List']:
    pos = lambda text: ' '.join('%g' % (round(float(c), 3) + 0.0) for c in text.split())
    holes = sorted('%g/%g@%s' % (h['Diameter'], h['Depth'], pos(h['Pos'])) for h in (p['HoleList'] or []))
    print(p['Pid'], p['PanelName'], '%g %g cut %g %g' % (p['Length'], p['Width'], p['Length_Stuff'], p['Width_Stuff']),
          'edges', ' '.join('%g' % e for e in p['Edge']), 'holes', len(holes), ' '.join(holes)))";
    QVERIFY2(velmor::test::runPython({"-c", script, listFile}, {}, &out, &error), qPrintable(error));
    const QStringList lines = QString::fromUtf8(out).trimmed().split('\n');
    // Holes from the top-left corner of each cut outline (here the panel's own: no gaps
    // and no band on the back and the ends), y down: the sides' dowels 9 and 711 along
    // the height, 40 and 360 from the back, their shelf pins 2.5 below the shelf (348.5),
    // 46 and 334 from the back (354 and 66 from the front); the cams 34 from the ends of
    // top and bottom, drilled from the inside face, and the bolts' holes in their ends.
    const QStringList expected{
        "F1 左侧板 720 400 cut 720 399.5 edges 1 0.5 0.5 0.5 holes 6 10/11@711 360 0 10/11@711 40 0 "
        "10/11@9 360 0 10/11@9 40 0 5/7@348.5 334 0 5/7@348.5 46 0",
        "F2 右侧板 720 400 cut 720 399.5 edges 1 0.5 0.5 0.5 holes 6 10/11@711 360 18 10/11@711 40 18 "
        "10/11@9 360 18 10/11@9 40 18 5/7@348.5 334 18 5/7@348.5 46 18",
        "F3 顶板 564 400 cut 564 399.5 edges 1 0.5 0.5 0.5 holes 8 15/13@34 360 0 15/13@34 40 0 15/13@530 360 0 "
        "15/13@530 40 0 8/34@0 360 9 8/34@0 40 9 8/34@564 360 9 8/34@564 40 9",
        "F4 底板 564 400 cut 564 399.5 edges 1 0.5 0.5 0.5 holes 8 15/13@34 360 18 15/13@34 40 18 15/13@530 360 18 "
        "15/13@530 40 18 8/34@0 360 9 8/34@0 40 9 8/34@564 360 9 8/34@564 40 9",
        "F5 层板 564 380 cut 560.4 358.2 edges 2 0.8 0.8 0.8 holes 0",
        "F6 门组_左门 300 720 cut 299 719 edges 1 1 1 1 holes 0",
        "F7 门组_右门 300 720 cut 299 719 edges 1 1 1 1 holes 0"};
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lines[i].trimmed(), expected[i]);
    // On 18 mm board every hole fits its panel.
    QCOMPARE(visitor.getProblems(), std::vector<std::string>());
    // Positions carry the list's precision, not the float noise of the transforms.
    for (const Json::Value &record : visitor.getResult()["List"])
        for (const char *list : {"HoleList", "HoleList_ex"})
            for (const Json::Value &hole : record[list])
                for (const char *key : {"Pos", "Dir"})
                    QVERIFY2(!QString::fromStdString(hole[key].asString()).contains('e'), hole[key].asCString());
    // and the numbers too: the shelf's 0.8 bands are 0.8, not 0.800000011920929.
    QCOMPARE(visitor.getResult()["List"][4]["Edge"][1].asDouble(), 0.8);

    // Numbers: the five carcass panels one by one, the door group the range of its doors.
    NumberVisitor numbers;
    root->accept(numbers);
    QStringList ranges;
    for (Panel *p : panels.nodes) {
        const auto found = numbers.getNumberRanges().find(p);
        if (found != numbers.getNumberRanges().end())
            ranges << QString("%1(%2,%3)").arg(QString::fromStdString(p->getName())).arg(found->second.first).arg(found->second.second);
    }
    UnitTVisitor<DoorGroup> groups;
    root->accept(groups);
    QCOMPARE(groups.nodes.size(), size_t(1));
    const auto group = numbers.getNumberRanges().find(groups.nodes.front());
    QVERIFY(group != numbers.getNumberRanges().end());
    ranges << QString("门组(%1,%2)").arg(group->second.first).arg(group->second.second);
    QCOMPARE(ranges.join(' '), QStringLiteral("左侧板(1,1) 右侧板(2,2) 顶板(3,3) 底板(4,4) 层板(5,5) 门组(7,6)"));
    QCOMPARE(numbers.getNumberRanges().size(), size_t(6));

    // Hardware: the four hinges of the overlay doors, the cams and the pins by name.
    CollectIronwareVisitor hardware;
    root->accept(hardware);
    const auto &result = hardware.getResult();
    QCOMPARE(result.size(), size_t(3));
    QCOMPARE(result.at("铰链").at("外盖式"), 4u);
    QCOMPARE(result.at("三合一连接件").at(""), 8u);
    QCOMPARE(result.at("活动层板销").at(""), 4u);
}

// "柜2" with an 8 mm back grooved 10 deep into both sides (x 8..592, y -10..-2): the back
// keeps its whole face, each side gets one groove along its height, top and bottom none.
void TestCollectPanels::groovedBack()
{
    QVERIFY(velmor::test::writeSplitSet());
    osg::ref_ptr<Cupboard> cabinet = new Cupboard;
    ExpressionData *data = velmor::test::cabinetData(cabinet.get(), "柜2", "600", "400", "1100");
    data->addParamData(velmor::test::panelData({"左侧板", "zuoceban", "X", "0", "-D", "0", "CT", "D", "H"}).get());
    data->addParamData(velmor::test::panelData({"右侧板", "youceban", "X", "W-CT", "-D", "0", "CT", "D", "H"}).get());
    data->addParamData(velmor::test::panelData({"顶板", "dingban", "Z", "CT", "0", "H-CT", "W-2*CT", "D", "CT"}).get());
    data->addParamData(velmor::test::panelData({"底板", "diban", "Z", "CT", "0", "0", "W-2*CT", "D", "CT"}).get());
    osg::ref_ptr<ParamData> back =
        velmor::test::panelData({"背板", "beiban", "Y", "CT-10", "-10", "CT", "W-2*CT+20", "8", "H-2*CT"});
    back->setProperty("isCreateSlot", std::string("1"));
    data->addParamData(back.get());
    cabinet->rebuild();
    osg::ref_ptr<osg::Group> root = velmor::test::sceneOf(cabinet.get());

    UnitTVisitor<Panel> panels;
    root->accept(panels);
    UnitTVisitor<SlotProduceNode> nodes;
    root->accept(nodes);
    QCOMPARE(nodes.nodes.size(), size_t(1));
    SlotCollecter grooves;
    grooves.setPanels({panels.nodes.begin(), panels.nodes.end()});
    grooves.setSlotNodes({nodes.nodes.begin(), nodes.nodes.end()});
    grooves.run();

    CollectPanelVisitor visitor;
    visitor.getOrCreateCollecter()->setSlotCollecter(&grooves);
    root->accept(visitor);
    QStringList grooveRows;
    for (const Json::Value &record : visitor.getResult()["List"]) {
        QStringList cuts;
        for (const Json::Value &slot : record["SlotList"])
            cuts << QString("%1x%2 %3..%4").arg(slot["Width"].asDouble()).arg(slot["Depth"].asDouble())
                        .arg(QString::fromStdString(slot["sPos"].asString()))
                        .arg(QString::fromStdString(slot["ePos"].asString()));
        grooveRows << QString::fromStdString(record["PanelName"].asString()) + ": " + cuts.join(", ");
    }
    // Each side: 9 wide (the back and its clearance), 10 deep, along its whole height
    // between top and bottom (x 1082 to 18 of its outline), from its inner face.
    QCOMPARE(grooveRows, (QStringList{"左侧板: 9x10 1082 5.5 0..18 5.5 0", "右侧板: 9x10 1082 5.5 18..18 5.5 18",
                                      "顶板: ", "底板: ", "背板: "}));
}

// An external cabinet ("stype" 1) lists no face panels ("面板"): the numbers its labels
// show are the panels' Pids, a door group's range those of its doors.
void TestCollectPanels::externalCabinetLabels()
{
    osg::ref_ptr<Cupboard> outer = cupboard<Cupboard>("外柜", "1");
    outer->addChild(namedPanel("左面板"));
    outer->addChild(namedPanel("层板"));
    outer->addChild(namedPanel("顶板"));
    osg::ref_ptr<DoorGroup> doors = cupboard<DoorGroup>("门组");
    doors->addChild(namedPanel("门"));
    doors->addChild(namedPanel("右门"));
    outer->addChild(doors);
    outer->addChild(namedPanel("右面板"));
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(namedPanel("散板"));
    root->addChild(outer);

    CollectPanelVisitor visitor;
    root->accept(visitor);
    QStringList pids;
    for (const Json::Value &record : visitor.getResult()["List"])
        pids << QString::fromStdString(record["PanelName"].asString() + "=" + record["Pid"].asString());
    QCOMPARE(pids.join(' '), QStringLiteral("散板=1 层板=2 顶板=3 门组_门=4 门组_右门=5"));

    NumberVisitor numbers;
    root->accept(numbers);
    QStringList labels;
    for (const auto *unit : std::initializer_list<const osg::Node *>{root->getChild(0), outer->getChild(0),
                                                                      outer->getChild(1), outer->getChild(2),
                                                                      doors.get(), outer->getChild(4)}) {
        const auto found = numbers.getNumberRanges().find(const_cast<BaseUnit *>(dynamic_cast<const BaseUnit *>(unit)));
        labels << QString::fromStdString(unit->getName()) + "="
                      + (found == numbers.getNumberRanges().end()
                             ? QString("-")
                             : QString("%1~%2").arg(found->second.second).arg(found->second.first));
    }
    QCOMPARE(labels.join(' '), QStringLiteral("散板=1~1 左面板=- 层板=2~2 顶板=3~3 门组=4~5 右面板=-"));
    QCOMPARE(numbers.getCount(), 5u);
}

// Gaps and bands that leave nothing of a panel: it is listed with its error and without a
// size to cut, and the walk tells the caller; the other panels are untouched.
void TestCollectPanels::impossibleCut_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("shelf 15 deep, Hback 20") << "depth" << "15" << "F5 柜1 层板: 无法裁切：裁切尺寸 561.4 × -6.8";
    QTest::newRow("bands wider than the panel") << "edgeL" << "600" << "F5 柜1 层板: 无法裁切：裁切尺寸 -38 × 359";
}

void TestCollectPanels::impossibleCut()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, error);
    QVERIFY(velmor::test::writeSplitSet());
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    Panel *shelf = cabinet->getPanelByName("层板");
    if (key.startsWith("edge"))
        for (const char *side : {"edgeF", "edgeB", "edgeL", "edgeR"})
            shelf->getParamData()->setProperty(side, std::string("1"));
    shelf->getParamData()->setProperty(key.toStdString(), value.toStdString());
    shelf->rebuild();
    osg::ref_ptr<osg::Group> root = velmor::test::sceneOf(cabinet.get());
    CollectPanelVisitor visitor;
    visitor.setFileId("F");
    root->accept(visitor);
    const Json::Value &list = visitor.getResult()["List"];
    QCOMPARE(list.size(), 5u);
    for (const Json::Value &record : list) {
        const bool broken = record["PanelName"].asString() == "层板";
        QCOMPARE(record.isMember("Error"), broken);
        QCOMPARE(record["Length_Stuff"].isNull(), broken);
        QCOMPARE(record["Width_Stuff"].isNull(), broken);
        QCOMPARE(record["OutShape"].asString().empty(), broken);
    }
    QCOMPARE(visitor.getProblems().size(), size_t(1));
    QCOMPARE(QString::fromStdString(visitor.getProblems().front()), error);
}

// A shelf whose size is no positive number is not built: a cabinet's rebuild folds it back
// and tells the walk why; a shelf rebuilt on its own stays in the scene and is listed
// with the error, never with its earlier outline. A size of 0 leaves it out in silence.
void TestCollectPanels::unbuildablePanel_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("wholeCabinet");
    QTest::addColumn<QString>("problem");
    for (const bool whole : {true, false}) {
        const QString who = whole ? "柜1 层板: " : "F5 柜1 层板: ";
        const auto row = [&](const char *name, const char *key, const char *value, const QString &problem) {
            QTest::newRow(qPrintable(QString("%1, %2").arg(name, whole ? "cabinet rebuilt" : "shelf rebuilt")))
                << key << value << whole << (problem.isEmpty() ? problem : who + problem);
        };
        row("depth 0", "depth", "0", {});
        row("width 0", "width", "0", {});
        row("depth -5", "depth", "-5", "板件尺寸错误（宽 564，深 -5，高 18）");
        row("width -5", "width", "-5", "板件尺寸错误（宽 -5，深 380，高 18）");
        row("depth 0/0", "depth", "0/0", "板件尺寸错误（宽 564，深 nan，高 18）");
        row("width nan", "width", "nan", "板件尺寸公式无法计算（宽 nan）");
        row("depth W-", "depth", "W-", "板件尺寸公式无法计算（深 W-）");
        row("depth 1e40", "depth", "1e40", "板件尺寸错误（宽 564，深 inf，高 18）");
        row("thickness -18", "height", "-18", "板件尺寸错误（宽 564，深 380，高 -18）");
        row("thickness 0/0", "height", "0/0", "板件尺寸错误（宽 564，深 380，高 nan）");
        // Below a float's reach a size is 0 and absent; beyond it, an error.
        row("depth -0", "depth", "-0", {});
        row("width 1e-310", "width", "1e-310", {});
        row("thickness 0", "height", "0", {});
        row("width 1e308", "width", "1e308", "板件尺寸错误（宽 inf，深 380，高 18）");
        row("width -inf", "width", "-inf", "板件尺寸公式无法计算（宽 -inf）");
        row("thickness 1e308", "height", "1e308", "板件尺寸错误（宽 564，深 380，高 inf）");
        // No real number: a complex value reads as its real part, a text as 0.
        row("width sqrt(-1)", "width", "sqrt(-1)", "板件尺寸不是实数（宽 sqrt(-1)）");
        row("depth sqrt(-4)", "depth", "sqrt(-4)", "板件尺寸不是实数（深 sqrt(-4)）");
        row("depth \"abc\"", "depth", "\"abc\"", "板件尺寸不是实数（深 \"abc\"）");
        row("width i", "width", "i", "板件尺寸不是实数（宽 i）");
        row("depth 5+2*i", "depth", "5+2*i", "板件尺寸不是实数（深 5+2*i）");
        row("thickness W*i", "height", "W*i", "板件尺寸不是实数（高 W*i）");
        // No finite place: its pin holes would enter no side.
        row("z 1e40", "pos_z", "1e40", "板件位置错误（x 18，y 400，z inf）");
        row("z by a 0 parameter", "pos_z", "H/(W-600)", "板件位置错误（x 18，y 400，z inf）");
        row("x 0/0", "pos_x", "0/0", "板件位置错误（x nan，y 400，z 351）");
        // A place that is no real number or cannot be computed is no place at 0.
        row("x sqrt(-1)", "pos_x", "sqrt(-1)", "板件位置不是实数（x sqrt(-1)）");
        row("y 5+2*i", "pos_y", "5+2*i", "板件位置不是实数（y 5+2*i）");
        row("z 351abc", "pos_z", "351abc", "板件位置错误（x 18，y 400，z nan）");
    }
}

void TestCollectPanels::unbuildablePanel()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, wholeCabinet);
    QFETCH(QString, problem);
    QVERIFY(velmor::test::writeSplitSet());
    // The cut list: Pid, name, and the size to cut or the error.
    const auto listed = [](osg::Group *root, std::vector<std::string> &problems) {
        CollectPanelVisitor visitor;
        visitor.setFileId("F");
        root->accept(visitor);
        problems = visitor.getProblems();
        QStringList rows;
        for (const Json::Value &record : visitor.getResult()["List"]) {
            QString row = QString::fromStdString(record["Pid"].asString() + " " + record["PanelName"].asString());
            if (record.isMember("Error"))
                row += " Error";
            else
                row += QString(" %1x%2x%3").arg(record["Length_Stuff"].asDouble())
                           .arg(record["Width_Stuff"].asDouble()).arg(record["Thick"].asDouble());
            rows << row;
        }
        return rows;
    };
    std::vector<std::string> lines;
    QStringList expected = listed(velmor::test::sceneOf(velmor::test::smallCabinet(false).get()), lines);
    QCOMPARE(expected.size(), 5);
    QVERIFY(lines.empty());
    expected.removeLast(); // the shelf

    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    Panel *shelf = cabinet->getPanelByName("层板");
    QVERIFY(shelf);
    shelf->getParamData()->setProperty(key.toStdString(), value.toStdString());
    if (wholeCabinet)
        QVERIFY(cabinet->rebuild());
    else
        QVERIFY(!shelf->rebuild());
    // The carcass panels as they were; the shelf only with its error.
    if (!problem.isEmpty() && !wholeCabinet)
        expected << "F5 层板 Error";
    QCOMPARE(listed(velmor::test::sceneOf(cabinet.get()), lines), expected);
    QCOMPARE(int(lines.size()), problem.isEmpty() ? 0 : 1);
    if (!problem.isEmpty())
        QCOMPARE(QString::fromStdString(lines.front()), problem);
}

// The small cabinet's connectors with the record a design file gives them: a value the
// record refuses is drilled as the kind's default and said at the panel that carries it;
// a record that does not read drills nothing and says so.
void TestCollectPanels::connectorRecords_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("drilledAsRules");
    QTest::addColumn<QStringList>("said");
    const QString good = R"({"A":34,"C":11,"D":15,"H":13,"OF":9,"d0":10,"d1":8})";
    QTest::newRow("as the rules") << good << true << QStringList{};
    QTest::newRow("cam -15, dowel -11")
        << R"({"A":34,"C":-11,"D":-15,"H":13,"OF":9,"d0":10,"d1":8})" << true
        << QStringList{"connectionInfo: C = -11 不可用（应在 0.005 与 10000 之间），保留原值",
                       "connectionInfo: D = -15 不可用（应在 0.005 与 10000 之间），保留原值"};
    QTest::newRow("bolt 1e39") << R"({"A":34,"C":11,"D":15,"H":13,"OF":9,"d0":10,"d1":1e39})" << true
                               << QStringList{"connectionInfo: d1 = 1e+39 不可用（应在 0.005 与 10000 之间），保留原值"};
    // Beyond a double: the JSON reader refuses the whole text.
    QTest::newRow("bolt 1e400") << R"({"A":34,"C":11,"D":15,"H":13,"OF":9,"d0":10,"d1":1e400})" << false
                                << QStringList{"connectionInfo 无法读取，不钻孔"};
    QTest::newRow("offset -9") << R"({"A":34,"C":11,"D":15,"H":13,"OF":-9,"d0":10,"d1":8})" << true
                               << QStringList{"connectionInfo: OF = -9 不可用（应在 0 与 10000 之间），保留原值"};
    QTest::newRow("torn record") << R"({"A":34,"C":11,"D")" << false << QStringList{"connectionInfo 无法读取，不钻孔"};
    QTest::newRow("dowel as text") << R"({"A":34,"C":11,"D":15,"H":13,"OF":9,"d0":"10mm","d1":8})" << true
                                   << QStringList{"connectionInfo: d0 = \"10mm\" 不可用（应在 0.005 与 10000 之间），保留原值"};
}

void TestCollectPanels::connectorRecords()
{
    QFETCH(QString, record);
    QFETCH(bool, drilledAsRules);
    QFETCH(QStringList, said);
    QVERIFY(velmor::test::writeSplitSet());
    QVERIFY(velmor::test::writeHoleSet());
    const auto listed = [](const std::string &text, QStringList &problems) {
        return drilledWith("TripleConnection", text, problems);
    };
    QStringList none;
    const QStringList rules = listed(R"({"A":34,"C":11,"D":15,"H":13,"OF":9,"d0":10,"d1":8})", none);
    QVERIFY(none.isEmpty());
    QCOMPARE(rules.size(), 5);
    QVERIFY2(rules.join(' ').count('@') >= 16, qPrintable(rules.join('\n'))); // 4 connectors: cam, bolt, dowel each

    QStringList problems;
    const QStringList rows = listed(record.toStdString(), problems);
    if (drilledAsRules)
        QCOMPARE(rows, rules);
    else
        QVERIFY(rows.join(' ').count('@') < rules.join(' ').count('@'));
    // Each line once at each panel that carries the connectors (top and bottom).
    QStringList expected;
    for (const char *carrier : {"F3 柜1 顶板: ", "F4 柜1 底板: "})
        for (const QString &line : said)
            expected << carrier + line;
    problems.sort();
    expected.sort();
    QCOMPARE(problems, expected);
}

// A part of a unit inside the cabinet (a door of the door group) that cannot be built is
// named with its unit, as the list names the unit's panels; a unit at no real, finite
// place is not built at all and named, its panels listed nowhere.
void TestCollectPanels::problemsNameTheUnit_data()
{
    QTest::addColumn<QString>("part"); // the door group or its left door
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("problem");
    QTest::newRow("door width sqrt(-1)") << "左门" << "width" << "sqrt(-1)" << "柜1 门组_左门: 板件尺寸不是实数（宽 sqrt(-1)）";
    QTest::newRow("group x 1e40") << "门组" << "pos_x" << "1e40" << "柜1 门组: 位置错误（x inf，y -18，z 0）";
    QTest::newRow("group y 0/0") << "门组" << "pos_y" << "0/0" << "柜1 门组: 位置错误（x 0，y nan，z 0）";
    QTest::newRow("group z sqrt(-1)") << "门组" << "pos_z" << "sqrt(-1)" << "柜1 门组: 位置不是实数（z sqrt(-1)）";
    QTest::newRow("group z 0abc") << "门组" << "pos_z" << "0abc" << "柜1 门组: 位置错误（x 0，y -18，z nan）";
}

void TestCollectPanels::problemsNameTheUnit()
{
    QFETCH(QString, part);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, problem);
    QVERIFY(velmor::test::writeSplitSet());
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(true);
    UnitTVisitor<DoorGroup> groups;
    cabinet->accept(groups);
    QCOMPARE(groups.nodes.size(), size_t(1));
    BaseUnit *unit = groups.nodes.front();
    for (BaseUnit *child : groups.nodes.front()->getBaseUnitChildren(false))
        if (child->getName() == part.toStdString())
            unit = child;
    QCOMPARE(QString::fromStdString(unit->getName()), part);
    unit->getParamData()->setProperty(key.toStdString(), value.toStdString());
    QVERIFY(cabinet->rebuild());
    osg::ref_ptr<osg::Group> root = velmor::test::sceneOf(cabinet.get());
    CollectPanelVisitor visitor;
    visitor.setFileId("F");
    root->accept(visitor);
    QStringList listed{"左侧板", "右侧板", "顶板", "底板", "层板"};
    if (part == "左门")
        listed << "门组_右门";
    QCOMPARE(column(visitor.getResult(), "PanelName"), listed);
    QCOMPARE(visitor.getProblems(), std::vector<std::string>{problem.toStdString()});
}

namespace {

osg::ref_ptr<UnitGroup> unitGroup(const std::string &name, const std::string &x)
{
    osg::ref_ptr<UnitGroup> group = new UnitGroup;
    ExpressionData *data = group->getorCreateParamData();
    data->setName(name);
    data->setProperty("width", std::string("600"));
    data->setProperty("depth", std::string("400"));
    data->setProperty("height", std::string("720"));
    data->setProperty("pos_x", x);
    return group;
}

// The room "设计": the cabinet 外柜 and the group 组A at x 700 holding the cabinet 内柜 and
// the group 组B with its panel 组B板; 11 panels. 外柜 and 组B carry a free dimension each.
osg::ref_ptr<osg::Group> roomDesign()
{
    osg::ref_ptr<osg::Group> room = new osg::Group;
    room->setName("设计");
    const auto cabinet = [](const std::string &name) {
        osg::ref_ptr<Cupboard> c = velmor::test::smallCabinet(false);
        c->getParamData()->setName(name);
        c->rebuild();
        return c;
    };
    osg::ref_ptr<Cupboard> outer = cabinet("外柜");
    outer->addChild(velmor::test::freeDimension("宽", {0, 0, 0}, {600, 0, 0}, {0, 0, 740}).get());
    room->addChild(outer.get());
    osg::ref_ptr<UnitGroup> a = unitGroup("组A", "700");
    osg::ref_ptr<UnitGroup> b = unitGroup("组B", "0");
    b->getParamData()->addParamData(velmor::test::panelData({"组B板", "cengban", "Z", "0", "400", "0", "600", "400", "18"}).get());
    b->rebuild();
    b->addChild(velmor::test::freeDimension("组B宽", {0, 0, 0}, {600, 0, 0}, {0, 0, -20}).get());
    a->rebuild();
    a->addChild(cabinet("内柜").get());
    a->addChild(b.get());
    room->addChild(a.get());
    return room;
}

} // namespace

// A cabinet or a group that a design file places at no real, finite place within a
// kilometre, at the top of the design or inside a group: named in a problem line, its
// panels in neither the list nor the scene, the scene's matrices finite; saved again, the
// file still describes it, free dimensions included. A far but real place is kept.
void TestCollectPanels::refusedPlacesInDesignFiles_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("listed");
    const struct
    {
        const char *unit;
        const char *named; // as the list names it
        int left;          // panels listed without it
    } units[] = {{"外柜", "外柜", 6}, {"组A", "组A", 5}, {"内柜", "设计 组A_内柜", 6}, {"组B", "设计 组A_组B", 10}};
    const char *const values[][3] = {{"NaN", "nan", "位置错误（x nan，y 0，z 0）"},
                                     {"+inf", "1e40", "位置错误（x inf，y 0，z 0）"},
                                     {"-inf", "-1/0", "位置错误（x -inf，y 0，z 0）"},
                                     {"0/0", "0/0", "位置错误（x nan，y 0，z 0）"},
                                     {"sqrt(-1)", "sqrt(-1)", "位置不是实数（x sqrt(-1)）"},
                                     // Finite, but no room reaches there.
                                     {"1e30", "1e30", "位置错误（x 1e+30，y 0，z 0）"},
                                     {"-1e30", "-1e30", "位置错误（x -1e+30，y 0，z 0）"},
                                     {"1e8", "1e8", "位置错误（x 1e+08，y 0，z 0）"},
                                     {"1e5 kept", "1e5", ""}};
    for (const auto &unit : units)
        for (const auto &value : values)
            QTest::addRow("%s at %s", unit.unit, value[0])
                << QString::fromUtf8(unit.unit) << QString::fromUtf8(value[1])
                << (*value[2] ? QString::fromUtf8(unit.named) + ": " + QString::fromUtf8(value[2]) : QString())
                << (*value[2] ? unit.left : 11);
}

void TestCollectPanels::refusedPlacesInDesignFiles()
{
    QFETCH(QString, unit);
    QFETCH(QString, value);
    QFETCH(QString, problem);
    QFETCH(int, listed);
    QVERIFY(velmor::test::writeSplitSet());
    osg::ref_ptr<osg::Group> room = roomDesign();
    UnitTVisitor<BaseUnit> units;
    room->accept(units);
    const auto named = std::find_if(units.nodes.begin(), units.nodes.end(),
                                    [&unit](BaseUnit *u) { return u->getName() == unit.toStdString(); });
    QVERIFY(named != units.nodes.end());
    (*named)->getParamData()->setProperty("pos_x", value.toStdString());
    const QString file = velmor::baseFolder() + "/room.xml";
    QVERIFY(velmor::design3d::saveDesignXml(room.get(), file.toUtf8().constData(), nullptr));

    const osg::ref_ptr<osg::Node> opened = velmor::design3d::loadDesignXml(file.toUtf8().constData());
    QVERIFY(opened);
    CollectPanelVisitor visitor;
    visitor.setFileId("F");
    opened->accept(visitor);
    QCOMPARE(visitor.getProblems(),
             problem.isEmpty() ? std::vector<std::string>() : std::vector<std::string>{problem.toStdString()});
    QCOMPARE(int(visitor.getResult()["List"].size()), listed);
    UnitTVisitor<Panel> shown;
    opened->accept(shown);
    QCOMPARE(int(shown.nodes.size()), listed);
    const osg::BoundingSphere bound = opened->getBound();
    QVERIFY(bound.valid() && std::isfinite(bound.center().x()) && std::isfinite(bound.radius()));

    // Nothing of it is lost: saved again and placed at 0, all 11 panels and both free
    // dimensions are back.
    QVERIFY(velmor::design3d::saveDesignXml(opened.get(), file.toUtf8().constData(), nullptr));
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QByteArray bytes = saved.readAll();
    saved.close();
    QCOMPARE(bytes.count("\"" + value.toUtf8() + "\""), 1);
    bytes.replace("\"" + value.toUtf8() + "\"", "\"0\"");
    QVERIFY(velmor::test::writeFile(file, bytes));
    const osg::ref_ptr<osg::Node> placed = velmor::design3d::loadDesignXml(file.toUtf8().constData());
    QVERIFY(placed);
    UnitTVisitor<Panel> all;
    placed->accept(all);
    QCOMPARE(int(all.nodes.size()), 11);
    UnitTVisitor<dimension::FreeEditDimension> dimensions;
    placed->accept(dimensions);
    QStringList texts;
    for (dimension::FreeEditDimension *d : dimensions.nodes)
        texts << QString::fromStdString(d->getDisplayStr());
    texts.sort();
    QCOMPARE(texts, (QStringList{"宽", "组B宽"}));
}

namespace {

// The small cabinet's cut list as rows: each panel's cut sizes and its sorted holes.
QStringList cutRows(const DrilledCutList &cut)
{
    QStringList rows;
    for (const Json::Value &panel : cut.visitor.getResult()["List"]) {
        QStringList drilled;
        for (const Json::Value &hole : panel["HoleList"])
            drilled << QString("%1x%2@%3").arg(hole["Diameter"].asDouble()).arg(hole["Depth"].asDouble())
                           .arg(QString::fromStdString(hole["Pos"].asString()));
        drilled.sort();
        rows << QString("%1 %2 %3x%4: %5")
                    .arg(QString::fromStdString(panel["Pid"].asString()), QString::fromStdString(panel["PanelName"].asString()))
                    .arg(panel["Length_Stuff"].asDouble())
                    .arg(panel["Width_Stuff"].asDouble())
                    .arg(drilled.join(", "));
    }
    return rows;
}

} // namespace

// A settings entry whose key is no whole number is skipped and told; keyed by the reader's
// fallback it would replace the entry that the fallback keys (the shelves' bands, type 0).
// The list is the one of the files without it: the shelf is cut 560.4 x 358.2.
void TestCollectPanels::refusedSettingKeys_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("warning");
    QTest::newRow("shelf band type 1x") << "splitset.xml" << R"(<Parameter Name="cengban" type="1x" val_b="2" val_h="3"/>)"
                                        << "Parameter type = \"1x\" 不是整数，跳过此项";
    QTest::newRow("shelf band type 0.5") << "splitset.xml" << R"(<Parameter Name="cengban" type="0.5" val_b="2" val_h="3"/>)"
                                         << "Parameter type = \"0.5\" 不是整数，跳过此项";
    QTest::newRow("rule length 600mm")
        << "holeset.xml" << R"(<Parameter Length="600mm" ConnectionTypeStr="MovablePin" ConnectionCount="5" Center="true"/>)"
        << "Parameter Length = \"600mm\" 不是整数，跳过此项";
}

void TestCollectPanels::refusedSettingKeys()
{
    QFETCH(QString, file);
    QFETCH(QString, entry);
    QFETCH(QString, warning);
    QVERIFY(velmor::test::writeSplitSet());
    QVERIFY(velmor::test::writeHoleSet());
    osg::ref_ptr<Cupboard> clean = velmor::test::smallCabinet(false);
    const QStringList rows = cutRows(DrilledCutList(clean.get()));
    QVERIFY2(rows.filter("层板 560.4x358.2:").size() == 1, qPrintable(rows.join('\n')));

    QFile settings(velmor::test::configFile(file));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QByteArray bytes = settings.readAll();
    settings.close();
    const QByteArray end = file == "splitset.xml" ? "</Edge>" : "</Layout>";
    QCOMPARE(bytes.count(end), 1);
    bytes.replace(end, entry.toUtf8() + end);
    QVERIFY(velmor::test::writeFile(velmor::test::configFile(file), bytes));
    const velmor::test::CatchNotices notices(osg::WARN);
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    QCOMPARE(cutRows(DrilledCutList(cabinet.get())), rows);
    QVERIFY2(notices.catcher->lines.filter(warning).size() >= 1, qPrintable(notices.catcher->lines.join('\n')));
}

// A hole-set rule that lays no connector out on a joint (no margin from the start and not
// centred) drills nothing there: each such joint is a problem line naming the cabinet, the
// panel and the joint.
void TestCollectPanels::ruleThatLaysNothing_data()
{
    QTest::addColumn<QString>("margins");
    QTest::newRow("Margin 0") << R"(Margin="0")";
    QTest::newRow("no Margin") << "";
    QTest::newRow("Margin 0, MarginEnd 0") << R"(Margin="0" MarginEnd="0")";
}

void TestCollectPanels::ruleThatLaysNothing()
{
    QFETCH(QString, margins);
    QVERIFY(velmor::test::writeSplitSet());
    QVERIFY(velmor::test::writeFile(velmor::test::configFile("holeset.xml"), QString(R"(<Setting>
  <LayoutSet isDefault="true" Plywood="-1" direction="1" Dis="32">
    <Layout Type="DefaultConfig">
      <Parameter Length="1200" ConnectionTypeStr="TripleConnection" ConnectionCount="2" Center="false" %1/>
    </Layout>
  </LayoutSet>
</Setting>)").arg(margins).toUtf8()));
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false);
    const velmor::test::CatchNotices notices(osg::NOTICE);
    const DrilledCutList cut(cabinet.get());
    QVERIFY(!cut.placed);
    QVERIFY(notices.catcher->text.contains("非法连接按位置"));
    QStringList told;
    for (const std::string &line : cut.creater.getProblems())
        told << QString::fromStdString(line);
    told.sort();
    QStringList expected;
    for (const char *joint : {"层板: 与 右侧板 的接合（长 380）", "层板: 与 左侧板 的接合（长 380）",
                              "底板: 与 右侧板 的接合（长 400）", "底板: 与 左侧板 的接合（长 400）",
                              "顶板: 与 右侧板 的接合（长 400）", "顶板: 与 左侧板 的接合（长 400）"})
        expected << QStringLiteral("柜1 ") + QString::fromUtf8(joint)
                        + QStringLiteral("按规则排不出连接件（TripleConnection，个数 2，边距 0，端距 0，不居中），不钻孔");
    QCOMPARE(told, expected);
}

// Every key of every connector kind with the values a range check of [0, max] let through
// (0, -0, a denormal), beyond any panel (1e30, near the float limit) and empty, through
// placement, the hole collector and the cut list: the holes stay as the kind's defaults
// drill them and the refusal is told, or, where the value is taken (an offset of 0), any
// hole that no longer reaches a panel is told. An empty record drills nothing and says so.
void TestCollectPanels::connectorValuesReachTheList_data()
{
    QTest::addColumn<QString>("rulesKind"); // what the hole-set rules place on the joints
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");       // empty: the whole record text is empty
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("offset");       // 0 is a value the key may take
    struct Kind
    {
        const char *rules;
        const char *kind;
        QStringList sizes;
        QStringList offsets;
    };
    const Kind kinds[] = {
        {"TripleConnection", "TripleConnection", {"A", "D", "H", "d1", "d0", "C"}, {"OF"}},
        {"ComboConnection", "ComboConnection", {"A", "D", "H", "d", "C"}, {"OF"}},
        {"WoodenTenon", "WoodenTenon", {"D", "C1", "C2"}, {}},
        {"UConnection", "UConnection", {"W", "dw", "dn", "cw", "cn", "HD", "HC"}, {"OF"}},
        {"TConnection", "TConnection", {"SL", "SW", "SD", "HD", "D", "C"}, {"ML", "HC", "OF"}},
        // A count of 0 is a row of one, as the default.
        {"TripleConnection", "MovablePin", {"d", "C", "Dis"}, {"K", "F", "Num"}},
    };
    const char *const values[][2] = {{"0", "0"},          {"-0", "-0.0"},       {"denormal", "1e-320"},
                                     {"float denormal", "1e-45"}, {"1e30", "1e30"}, {"near FLT_MAX", "3.4028e38"},
                                     {"empty", "\"\""}};
    for (const Kind &kind : kinds) {
        for (const bool offset : {false, true})
            for (const QString &key : offset ? kind.offsets : kind.sizes)
                for (const auto &value : values)
                    QTest::newRow(qPrintable(QString("%1 %2 %3").arg(kind.kind, key, value[0])))
                        << kind.rules << kind.kind << key << value[1] << offset;
        QTest::newRow(qPrintable(QString("%1 empty record").arg(kind.kind)))
            << kind.rules << kind.kind << QString() << QString() << false;
    }
}

void TestCollectPanels::connectorValuesReachTheList()
{
    QFETCH(QString, rulesKind);
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, offset);
    QVERIFY(velmor::test::writeSplitSet());
    QVERIFY(velmor::test::writeHoleSet(rulesKind));
    QStringList told;
    const QStringList defaults = drilledWith(kind, "{}", told);
    QVERIFY2(told.isEmpty(), qPrintable(told.join('\n')));
    QVERIFY2(holeCount(defaults) >= 4, qPrintable(defaults.join('\n')));

    const std::string record = key.isEmpty() ? std::string() : QString("{\"%1\": %2}").arg(key, value).toStdString();
    const QStringList rows = drilledWith(kind, record, told);
    const QString seen = rows.join('\n') + "\n--\n" + told.join('\n');
    if (key.isEmpty()) {
        QVERIFY2(holeCount(rows) < holeCount(defaults), qPrintable(seen));
        QVERIFY2(!told.isEmpty(), qPrintable(seen));
        for (const QString &line : told)
            QVERIFY2(line.endsWith("connectionInfo 为空，不钻孔") && line.contains("柜1 "), qPrintable(seen));
        return;
    }
    const bool taken = offset && value != "3.4028e38" && value != "1e30" && value != "\"\"";
    if (!taken) {
        // Refused: drilled as the defaults, and told at each panel that carries the kind.
        QCOMPARE(rows, defaults);
        QVERIFY2(!told.isEmpty(), qPrintable(seen));
        for (const QString &line : told)
            QVERIFY2(line.contains(QString(": %1 = ").arg(key)) && line.contains("柜1 "), qPrintable(seen));
        return;
    }
    // Taken: a hole may move, none may go unseen.
    int undrilled = 0;
    for (const QString &line : told)
        undrilled += line.contains("未钻入任何板件") ? 1 : 0;
    QVERIFY2(holeCount(rows) + undrilled >= holeCount(defaults), qPrintable(seen));
}

// What the list says at a hole: one deeper than the panel from an edge as from a face, and
// one whose circle leaves a round outline that its box would hold.
void TestCollectPanels::holeWarnings_data()
{
    QTest::addColumn<bool>("round"); // a disc of radius 200 around (200, -200), else 600 × 400
    QTest::addColumn<float>("diameter");
    QTest::addColumn<float>("depth");
    QTest::addColumn<osg::Vec3f>("start");
    QTest::addColumn<osg::Vec3f>("dir");
    QTest::addColumn<QString>("warning");
    QTest::newRow("face hole") << false << 5.0f << 10.0f << osg::Vec3f(100, -100, 18) << osg::Vec3f(0, 0, -1) << "";
    QTest::newRow("edge hole 30 into 600") << false << 8.0f << 30.0f << osg::Vec3f(0, -100, 9) << osg::Vec3f(1, 0, 0) << "";
    QTest::newRow("edge hole 700 into 600")
        << false << 8.0f << 700.0f << osg::Vec3f(0, -100, 9) << osg::Vec3f(1, 0, 0) << "孔深超出板件（孔深 700，板件 600）";
    QTest::newRow("edge hole 450 into 400")
        << false << 8.0f << 450.0f << osg::Vec3f(300, 0, 9) << osg::Vec3f(0, -1, 0) << "孔深超出板件（孔深 450，板件 400）";
    QTest::newRow("disc, hole in the middle") << true << 20.0f << 10.0f << osg::Vec3f(200, -200, 18)
                                              << osg::Vec3f(0, 0, -1) << "";
    // 195 from the centre at 45 degrees: within the box, over the round edge.
    QTest::newRow("disc, hole over the edge") << true << 20.0f << 10.0f << osg::Vec3f(337.89f, -62.11f, 18)
                                              << osg::Vec3f(0, 0, -1) << "孔超出板面（直径 20）";
    QTest::newRow("disc, hole inside near the edge") << true << 20.0f << 10.0f << osg::Vec3f(320.2f, -79.8f, 18)
                                                     << osg::Vec3f(0, 0, -1) << "";
}

void TestCollectPanels::holeWarnings()
{
    QFETCH(bool, round);
    QFETCH(float, diameter);
    QFETCH(float, depth);
    QFETCH(osg::Vec3f, start);
    QFETCH(osg::Vec3f, dir);
    QFETCH(QString, warning);
    osg::ref_ptr<Panel> panel = makePanel(round ? "400" : "600", "400", "18");
    if (round)
        panel->setShape(Panel::ShapeList{new Shapeline::Circle(osg::Vec3d(200, -200, 0), 200)});
    QVERIFY(panel->rebuild());
    QCOMPARE(panel->isRectangle(), !round);
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(panel.get());
    osg::ref_ptr<HoldProduceNode> hole = new HoldProduceNode(diameter, depth, start, dir);
    hole->rebuild();
    root->addChild(hole.get());
    HoldCollecter holes({panel.get()});
    holes.setHolds({hole.get()});
    holes.run();
    QVERIFY(velmor::test::writeSplitSet());
    PanelCollecter collecter;
    collecter.setHoldCollecter(&holes);
    const Json::Value list = collecter.collectPanelInfo(panel.get())["HoleList"];
    QCOMPARE(list.size(), 1u);
    QCOMPARE(QString::fromStdString(list[0]["Warning"].asString()), warning);
}

// The small cabinet on 12 mm board with the connectors of the 18 mm rules: the cams of top
// and bottom (15 deep) go right through, and each panel's list says so at each hole.
void TestCollectPanels::thinBoardHoles()
{
    QVERIFY(velmor::test::writeSplitSet());
    QVERIFY(velmor::test::writeHoleSet());
    osg::ref_ptr<Cupboard> cabinet = velmor::test::smallCabinet(false, "400", "12");
    const DrilledCutList cut(cabinet.get());
    QVERIFY(cut.rulesRead);
    QVERIFY(cut.placed);
    const CollectPanelVisitor &visitor = cut.visitor;
    // Per panel: how many holes are listed and each warning with its count.
    QStringList rows;
    int marked = 0;
    for (const Json::Value &record : visitor.getResult()["List"]) {
        std::map<std::string, int> warnings;
        for (const Json::Value &hole : record["HoleList"])
            if (hole.isMember("Warning"))
                ++warnings[hole["Warning"].asString()];
        QString row = QString("%1 %2").arg(QString::fromStdString(record["Pid"].asString())).arg(record["HoleList"].size());
        for (const auto &[text, count] : warnings) {
            row += QString(" %1×%2").arg(QString::fromStdString(text)).arg(count);
            marked += count;
        }
        rows << row;
    }
    QCOMPARE(rows, (QStringList{"F1 6 孔超出板面（直径 10）×4", "F2 6 孔超出板面（直径 10）×4",
                                "F3 8 孔深超出板厚（孔深 13，板厚 12）×4 孔超出板面（直径 8）×4",
                                "F4 8 孔深超出板厚（孔深 13，板厚 12）×4 孔超出板面（直径 8）×4", "F5 0"}));
    QCOMPARE(int(visitor.getProblems().size()), marked);
    const auto &problems = visitor.getProblems();
    QVERIFY(std::find(problems.begin(), problems.end(), "F1 柜1 左侧板: 孔超出板面（直径 10） @ 717 40 0") != problems.end());
}

// File ids "1" and "11" both made "111" (the eleventh panel of one, the first of the
// other): an id ending in a digit takes a "-" before the count.

void TestCollectPanels::pidsOfDigitEndedFileIds_data()
{
    QTest::addColumn<QString>("fileId");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("eleventh");
    QTest::newRow("letter: as it was") << "F" << "F1" << "F11";
    QTest::newRow("1") << "1" << "1-1" << "1-11";
    QTest::newRow("11") << "11" << "11-1" << "11-11";
    QTest::newRow("order A7") << "A7" << "A7-1" << "A7-11";
    // "1-" + "1" would be "1" + "-" + "1".
    QTest::newRow("1-") << "1-" << "1--1" << "1--11";
    QTest::newRow("1--") << "1--" << "1---1" << "1---11";
    QTest::newRow("A-: as it was") << "A-" << "A-1" << "A-11";
    QTest::newRow("none") << "" << "1" << "11";
}

void TestCollectPanels::pidsOfDigitEndedFileIds()
{
    QFETCH(QString, fileId);
    QFETCH(QString, first);
    QFETCH(QString, eleventh);
    osg::ref_ptr<Cupboard> c = cupboard<Cupboard>("柜");
    for (int i = 0; i < 11; ++i)
        c->addChild(namedPanel("板" + std::to_string(i)));
    CollectPanelVisitor visitor;
    visitor.setFileId(fileId.toStdString());
    c->accept(visitor);
    const QStringList pids = column(visitor.getResult(), "Pid");
    QCOMPARE(pids.first(), first);
    QCOMPARE(pids.last(), eleventh);
}

QTEST_GUILESS_MAIN(TestCollectPanels)
#include "tst_collectpanels.moc"
