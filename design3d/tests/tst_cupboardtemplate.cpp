/*
 * Follows a template from an enciphered file into a cabinet or drawer and checks which values
 * survive the merge. Tests that need a template write it below the base folder through the openssl
 * program, and the model then reads it back. Values set on the unit beforehand win over those in
 * the template, while the template decides which parameters and parts exist. When no template can
 * be loaded, the unit must keep its old description.
 */
#include "UnitTestKinds.h"
#include "io/EncryptedDesignFile.h"
#include "io/braskodIO.h"
#include "model/Cupboard.h"
#include "model/Drawer.h"
#include "panel/Panel.h"

#include "common/BaseFolder.h"
#include "common/DefaultsFile.h"

#include <QProcess>
#include <QTest>

#include <stdexcept>

namespace {

// The template as the product stores it, enciphered by openssl with the defaults file's
// design key and vector, written as upper-case hex.
QString writeTemplate(const QString &relative, const QByteArray &xml)
{
    // An empty return path signals any failure in this helper, and callers check for it before
    // they go on.
    const velmor::DefaultsValue key = velmor::defaultsValue("Crypto", "DesignKeyText");
    const velmor::DefaultsValue iv = velmor::defaultsValue("Crypto", "DesignIVText");
    if (!key.ok || !iv.ok)
        return QString();
    QProcess openssl;
    // The openssl options -K and -iv take hexadecimal, so the UTF-8 bytes of both texts are
    // converted first.
    openssl.start("openssl", {"enc", "-aes-256-cfb", "-K", QString(key.value.toUtf8().toHex()), "-iv",
                              QString(iv.value.toUtf8().toHex())});
    openssl.write(xml);
    // Closing the channel marks the end of input; otherwise openssl would wait for more data and
    // waitForFinished() would time out.
    openssl.closeWriteChannel();
    if (!openssl.waitForFinished() || openssl.exitCode() != 0)
        return QString();
    const QByteArray cipher = openssl.readAllStandardOutput();
    // CFB adds no padding, so the output must be exactly as long as the input. A different length
    // means that the run went wrong.
    if (cipher.size() != xml.size())
        return QString();
    // The relative path may name folders that do not exist yet, so they are created before the
    // file is opened.
    const QString path = velmor::baseFolder() + "/" + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(cipher.toHex().toUpper()) != cipher.size() * 2)
        return QString();
    return path;
}

// W occurs twice, as a property with 900 and as a parameter with 600, so a host value of 800 can
// be told apart from both. D comes from the template alone, and the panel width depends on W.
const QByteArray CabinetTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<Cupboard Name="模板柜" Condition="1">
  <Property><veneer Value="模板木纹"/><W Value="900"/></Property>
  <ParameterList Name="参数列表"><W Name="柜宽" Value="600" Max="9999" Min="0"/><D Name="柜深" Value="560" Max="9999" Min="0"/></ParameterList>
  <Panel Name="顶板" Condition="1"><Property><width Value="W"/><depth Value="D"/><height Value="18"/></Property></Panel>
</Cupboard>
)";

// The zeros are placeholders that the drawer's own values should replace, while dw holds a formula
// that nobody overrides. The two panels and the handle differ in how they receive a veneer.
const QByteArray DrawerTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<Drawer Name="模板抽屉">
  <Property><veneer Value="t"/></Property>
  <ParameterList Name="参数列表"><dw Value="W0"/><dh Value="0"/><dt Value="0"/><sd Value="0"/><st Value="0"/></ParameterList>
  <Panel Name="抽屉面板"/><Panel Name="抽屉后板"/><Model Name="面板拉手"/>
</Drawer>
)";

// W is set as a property and H as a parameter, because a reload treats them differently: the
// property overrides the template's W, while the H parameter disappears. The unnamed panel gives
// the reload something to replace.
osg::ref_ptr<Cupboard> hostCabinet()
{
    osg::ref_ptr<Cupboard> c = new Cupboard;
    ExpressionData *d = c->getorCreateParamData();
    d->setName("主柜");
    d->setProperty("W", std::string("800"));
    d->setProperty("host", std::string("kept"));
    PushParameter h;
    h.expression = "H";
    h.value = "720";
    d->setExpression(h);
    d->addParamData(new ParamData("Panel"));
    return c;
}

} // namespace

class TestCupboardTemplate : public QObject
{
    Q_OBJECT

private slots:
    void loadEnciphered();
    void reloadKeepsHostValues();
    void emptyTemplate_data();
    void emptyTemplate();
    void drawerPushesValues();
    void drawerWithoutTemplate();
};

void TestCupboardTemplate::loadEnciphered()
{
    const QString path = writeTemplate("data/Template/c.qzt", CabinetTemplate);
    QVERIFY(!path.isEmpty());
    tinyxml2::XMLDocument document;
    QVERIFY(osgUtilEx::loadEncryptXMLFile(path.toStdString(), document));
    QCOMPARE(std::string(document.RootElement()->Attribute("Name")), std::string("模板柜"));

    // The same XML in plain form is refused although it is well formed, so the loader does not
    // fall back to reading unenciphered files.
    QFile plain(velmor::baseFolder() + "/plain.xml");
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write(CabinetTemplate);
    plain.close();
    tinyxml2::XMLDocument other;
    QVERIFY(!osgUtilEx::loadEncryptXMLFile(plain.fileName().toStdString(), other));
    QVERIFY(!osgUtilEx::loadEncryptXMLFile((velmor::baseFolder() + "/missing.qzt").toStdString(), other));
    QVERIFY(other.Error());
}

void TestCupboardTemplate::reloadKeepsHostValues()
{
    const QString path = writeTemplate("data/Template/c.qzt", CabinetTemplate);
    QVERIFY(!path.isEmpty());
    osg::ref_ptr<Cupboard> c = hostCabinet();
    // Parts must exist before the reload, or the later check for zero children would prove
    // nothing.
    QVERIFY(c->rebuild());
    QVERIFY(c->getNumChildren() > 0);
    ReLoadTemplate(c.get(), path.toStdString(), false);

    QCOMPARE(c->getNumChildren(), 0u);
    // Fetched after the reload, since the unit may hold a different description object by then.
    ExpressionData *d = c->getParamData();
    QCOMPARE(d->getName(), std::string("主柜"));
    QCOMPARE(d->getProperty("host"), std::string("kept"));
    QCOMPARE(d->getProperty("veneer"), std::string("模板木纹"));
    // The host's property 800 replaces the template's parameter value 600.
    QCOMPARE(d->getExpression("W")->value, std::string("800"));
    QCOMPARE(d->getExpression("D")->value, std::string("560"));
    // H existed only on the host; a parameter that the template does not list is not carried over.
    QVERIFY(!d->getExpression("H"));
    // One entry, not two: the template's panel takes the place of the host's and is not appended
    // to it.
    QCOMPARE(d->getParamDataList().size(), size_t(1));

    // The reload drops the old parts without building new ones, so a rebuild is needed before the
    // panel can be found with its width W = 800.
    QVERIFY(c->rebuild());
    QCOMPARE(c->getPanelByName("顶板")->getWidth(), 800.0f);
}

void TestCupboardTemplate::emptyTemplate_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("enciphered");
    // This file deciphers properly but has no root element, so it covers an empty template as
    // opposed to one that cannot be opened.
    QTest::newRow("declaration only") << QByteArray("<?xml version=\"1.0\"?>\n") << true;
    QTest::newRow("missing file") << QByteArray() << false;
}

void TestCupboardTemplate::emptyTemplate()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, enciphered);
    const QString path = enciphered ? writeTemplate("e.qzt", content) : velmor::baseFolder() + "/none.qzt";
    QVERIFY(!path.isEmpty());
    osg::ref_ptr<Cupboard> c = hostCabinet();
    QVERIFY(c->rebuild());
    const unsigned children = c->getNumChildren();
    // Holding a reference keeps the old description alive, so the pointer comparisons below cannot
    // match a new object at a reused address.
    osg::ref_ptr<ExpressionData> data = c->getParamData();

    // With true as the last argument the failure passes silently; with false it throws
    // std::logic_error. In both cases the description and the built children stay as they were.
    ReLoadTemplate(c.get(), path.toStdString(), true);
    QCOMPARE(c->getParamData(), data.get());
    QCOMPARE(c->getNumChildren(), children);

    try {
        ReLoadTemplate(c.get(), path.toStdString(), false);
        QFAIL("no exception");
    } catch (const std::logic_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QString("模板为空"));
    }
    QCOMPARE(c->getParamData(), data.get());
    QCOMPARE(c->getNumChildren(), children);
}

void TestCupboardTemplate::drawerPushesValues()
{
    QVERIFY(!writeTemplate("data/Template/drawer.qzt", DrawerTemplate).isEmpty());
    osg::ref_ptr<Cupboard> host = hostCabinet();
    // The host is rebuilt first so that its parser knows H before the drawer's formula uses it.
    QVERIFY(host->rebuild());

    osg::ref_ptr<Drawer> drawer = new Drawer;
    ExpressionData *d = drawer->getorCreateParamData();
    d->setName("抽屉1");
    d->setProperty("xmlFileOrigin", std::string("data\\Template\\drawer.qzt"));
    // Evaluated with the host's parameters when pushed: 720 - 20 = 700.
    d->setProperty("dh", std::string("H-20"));
    d->setProperty("sd", std::string("500"));
    d->setProperty("dt", std::string("18"));
    d->setProperty("co", std::string("3"));
    d->setProperty("dveneer", std::string("V"));
    host->addChild(drawer.get());
    drawer->setParentParser(host->getParser());
    QVERIFY(drawer->rebuild());
    QCOMPARE(drawer->getTemplatePath(), std::string("data\\Template\\drawer.qzt"));

    QVERIFY(drawer->pushParameter());
    // Pushing swaps in the template's description, so the pointer d from above is not used for the
    // checks.
    ExpressionData *t = drawer->getParamData();
    QCOMPARE(t->getName(), std::string("抽屉1"));
    QCOMPARE(t->getDataType(), std::string("Drawer"));
    QCOMPARE(t->getExpression("dh")->value, std::string("700"));
    // The drawer sets no dw, so the template's own text remains, unevaluated.
    QCOMPARE(t->getExpression("dw")->value, std::string("W0"));
    QCOMPARE(t->getExpression("sd")->value, std::string("500"));
    QCOMPARE(t->getExpression("dt")->value, std::string("18"));
    QCOMPARE(t->getExpression("st")->value, std::string("0"));
    // Only parameters that the template lists receive values; co is not among them and is not
    // added.
    QVERIFY(!t->getExpression("co"));
    QCOMPARE(drawer->getHeight(), 700.0f);
    // The depth is sd plus dt: 500 + 18 = 518.
    QCOMPARE(drawer->getDepth(), 518.0f);
    // The original formula is kept beside the computed 700, so the drawer's link to the host's
    // height is not lost.
    QCOMPARE(drawer->getPushParamData()->getProperty("dh"), std::string("H-20"));

    QStringList veneers;
    // The dash marks a missing property, as distinct from an empty one: the handle gets no veneer,
    // the front panel takes V from dveneer, and the back panel gets an empty text in place of one.
    for (const osg::ref_ptr<ParamData> &child : t->getParamDataList())
        veneers << QString::fromStdString(child->getName() + "=" + child->getProperty("veneer", "-"));
    QCOMPARE(veneers, QStringList({"面板拉手=-", "抽屉面板=V", "抽屉后板="}));
}

void TestCupboardTemplate::drawerWithoutTemplate()
{
    osg::ref_ptr<Drawer> drawer = new Drawer;
    drawer->getorCreateParamData()->setProperty("xmlFileOrigin", std::string("data/none.qzt"));
    QVERIFY(drawer->rebuild());
    osg::ref_ptr<ExpressionData> data = drawer->getParamData();

    osg::ref_ptr<NotifyCapture> capture = new NotifyCapture;
    // The reference keeps the earlier handler alive while the capturing one is installed.
    osg::ref_ptr<osg::NotifyHandler> previous = osg::getNotifyHandler();
    osg::setNotifyHandler(capture.get());
    // The result is stored and checked later, because a failing QVERIFY returns at once and would
    // leave the capturing handler in place for other tests.
    const bool loaded = drawer->pushParameter();
    // A path that leads out of the base folder is not opened.
    drawer->getParamData()->setProperty("xmlFileOrigin", std::string("..\\..\\etc\\passwd"));
    QVERIFY(drawer->rebuild());
    const bool outside = drawer->pushParameter();
    osg::setNotifyHandler(previous.get());

    QVERIFY(!loaded);
    QVERIFY(!outside);
    // Neither failed attempt may replace the description.
    QCOMPARE(drawer->getParamData(), data.get());
    // One message per attempt, quoting the path exactly as it was set, backslashes included.
    QCOMPARE(capture->lines, QStringList({"drawer could not load :data/none.qzt",
                                          "drawer could not load :..\\..\\etc\\passwd"}));
}

QTEST_GUILESS_MAIN(TestCupboardTemplate)
#include "tst_cupboardtemplate.moc"
