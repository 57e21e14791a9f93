#include "CabinetFixture.h"
#include "PanelFixtures.h"

#include "machining/CollectPanelVisitor.h"
#include "model/DoorGroup.h"

#include "testsupport/PythonRun.h"

#include <json/json.h>
#include <osg/Notify>

#include <QtTest>

using namespace braskod;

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
    void smallCabinet();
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

QTEST_GUILESS_MAIN(TestCollectPanels)
#include "tst_collectpanels.moc"
