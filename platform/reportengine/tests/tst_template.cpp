// Templates: load, save and load again; bad files; the templates that ship.

#include "FileBytes.h"
#include "LabelFixture.h"
#include "ReportEngine.h"
#include "ToolRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QTest>
#include <QRegularExpression>

using velmor::test::readFile;
using velmor::test::writeFile;
using LimeReport::ReportEngine;

namespace {

// Elements with sorted attributes and their non-blank texts, one per line: what a
// template means, without its indentation.
QStringList xmlTree(const QByteArray &xml)
{
    // path holds the names from the root down to the current element, so each start tag is written
    // with its full place in the tree. For <a y="1" x="2">t</a> the result is "a x=2 y=1" and then
    // "  text: t". Comments, processing instructions and blank text match none of the three
    // branches and do not count as a difference.
    QStringList out;
    QXmlStreamReader reader(xml);
    QStringList path;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            path << reader.name().toString();
            QStringList attrs;
            for (const QXmlStreamAttribute &a : reader.attributes())
                attrs << a.name().toString() + QLatin1Char('=') + a.value().toString();
            // Attribute order means nothing in XML and a writer may change it, so both sides of a
            // comparison are put in one order.
            attrs.sort();
            out << path.join(QLatin1Char('/')) + QLatin1Char(' ') + attrs.join(QLatin1Char(' '));
        } else if (reader.isEndElement()) {
            // Cannot run on an empty list: the reader reports an end tag only when it closes an
            // element that was opened.
            path.removeLast();
        } else if (reader.isCharacters() && !reader.isWhitespace()) {
            out << QStringLiteral("  text: ") + reader.text().toString();
        }
    }
    // A syntax error ends the loop early. This extra line keeps a damaged document from comparing
    // equal to a sound one that happens to have the same lines up to that point.
    if (reader.hasError())
        out << QStringLiteral("error: ") + reader.errorString();
    return out;
}

// A model whose header row names the columns, as a SQL model's does.
QStandardItemModel *table(QObject *parent, const QStringList &columns, const QList<QStringList> &rows)
{
    // The parent owns the model. Callers pass the test object, so a model outlives the engine that
    // a test function keeps on its stack.
    auto *m = new QStandardItemModel(rows.size(), columns.size(), parent);
    m->setHorizontalHeaderLabels(columns);
    // value(c) gives an empty string where a row is shorter than the header, while at(c) would
    // assert.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c)
            m->setItem(r, c, new QStandardItem(rows.at(r).value(c)));
    return m;
}

// File-level because qInstallMessageHandler takes a plain function pointer, which cannot carry
// state. The handler below needs both the list it fills and the handler it replaced.
QtMessageHandler previousHandler = nullptr;
QStringList engineWarnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Filtered by category, so that a message from Qt itself, about a font for example, cannot
    // fail a template test. A message without a category compares as an empty array and is not
    // collected.
    if (type >= QtWarningMsg && QByteArray(context.category) == "velmor.reportengine")
        engineWarnings << message;
    // Everything is passed on, collected or not, so the test log still shows it.
    previousHandler(type, context, message);
}

} // namespace

// Each test makes its own engine, while the two models and the directory are shared by the whole
// run. Tests must therefore leave the models as they found them and clear or overwrite the files
// whose names they reuse between data rows.
class TemplateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void savedTemplateLoadsToTheSameTree();
    void badTemplateKeepsTheLoadedOne_data();
    void badTemplateKeepsTheLoadedOne();
    void shippedTemplatesRenderEveryField_data();
    void packageLabelReadsAsItsData_data();
    void packageLabelReadsAsItsData();
    void shippedTemplatesRenderEveryField();
    void scratch();

private:
    QImage firstPage(ReportEngine &engine);
    // File names in here are fixed, so a later data row meets the files of the rows before it.
    QTemporaryDir m_dir;
    // This and m_lines are filled once in initTestCase and owned by the test object. firstPage
    // hands the same two to each engine, so two pages can differ only through the template.
    QStandardItemModel *m_package = nullptr;
    QStandardItemModel *m_lines = nullptr;
};

// Unknown to the engine: a data source with SQL (never run), a style property and a shape item.
static const char kUnknownParts[] = R"(<item ClassName="ShapeItem" Type="Object">
         <objectName Type="QString">Frame</objectName>
         <geometry Type="QRect" x="0" y="0" width="960" height="780"/>
         <shapeType Type="enumAndFlags">Rectangle</shapeType>
        </item>
        <item ClassName="TextItem" Type="Object">
         <objectName Type="QString">Styled</objectName>
         <geometry Type="QRect" x="0" y="130" width="500" height="60"/>
         <backgroundColor Type="QColor">#ffeecc</backgroundColor>
         <content Type="QString">包装 &amp; 发货 &lt;$D{Package.id_包ID}&gt;</content>
        </item>)";

void TemplateTest::initTestCase()
{
    // The test files are written below this directory, so without it the failures that follow
    // would be misleading.
    QVERIFY(m_dir.isValid());
    // Column names must match the template's fields to the letter, Chinese suffix included:
    // $D{Package.id_包ID} needs the column "id_包ID". The panel row below carries the same ID as
    // this package.
    m_package = table(this, {"pageIndex_标签页索引", "id_包ID", "orderNo_订单号", "customerName_客户名称", "remarks_备注"},
                      {{"1", "PKG-0001", "DD-1", "张三", "门板"}});
    m_lines = table(this, {"id_包ID", "name_板件名称", "count_数量"}, {{"PKG-0001", "侧板", "2"}});
}

// Renders the engine's template with the shared models to a PNG and reads that back. The image is
// null when saving fails or when no file has the expected name. Two null images compare equal, so
// a caller has to check one of them before comparing.
QImage TemplateTest::firstPage(ReportEngine &engine)
{
    engine.dataManager()->addModel(QStringLiteral("Package"), m_package, false);
    engine.dataManager()->addModel(QStringLiteral("Package_Panel"), m_lines, false);
    engine.setCurrentUseSqlTableName(QStringLiteral("Package"));
    const QString folder = m_dir.filePath(QStringLiteral("pages/"));
    // The folder is emptied before each call. Otherwise an image left by an earlier engine could
    // be read as the result of one that wrote nothing.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (!engine.saveAllLabelImage(folder, QStringLiteral("png"), 4, QImage::Format_RGB32))
        return QImage();
    // The image is looked up under the package's ID, which ties this function to the row built in
    // initTestCase.
    return QImage(folder + QStringLiteral("PKG-0001.png"));
}

// Goes round twice: the hand-made file is loaded and saved, then that output is loaded and saved
// by a second engine. Both results are compared with the source and not just with each other, so a
// part dropped on the first pass cannot go unnoticed because the second pass agrees.
void TemplateTest::savedTemplateLoadsToTheSameTree()
{
    QByteArray original = fixture::packageTemplate(QString::fromUtf8(kUnknownParts));
    // The data source goes in just before the pages. The replacement does nothing if the fixture's
    // markup differs from this string, which the contains checks below would show.
    original.replace("<pages Type=\"Collection\">",
                     "<datasources Type=\"Collection\"><item ClassName=\"LimeReport::QueryDesc\" Type=\"Object\">"
                     "<queryText Type=\"QString\">DELETE FROM Package</queryText></item></datasources>\n"
                     "  <pages Type=\"Collection\">");
    const QString source = m_dir.filePath(QStringLiteral("hand.lrxml"));
    const QString first = m_dir.filePath(QStringLiteral("first.lrxml"));
    const QString second = m_dir.filePath(QStringLiteral("second.lrxml"));
    QVERIFY(writeFile(source, original));

    ReportEngine a;
    QVERIFY(a.loadFromFile(source, false));
    QVERIFY(a.saveToFile(first));
    ReportEngine b;
    QVERIFY(b.loadFromFile(first, false));
    QVERIFY(b.saveToFile(second));

    const QStringList tree = xmlTree(original);
    // These two checks prove that the unknown parts reached the source. Without them the tree
    // comparisons could pass on a template that never held any.
    QVERIFY(tree.contains(QStringLiteral("  text: DELETE FROM Package")));
    QVERIFY(tree.contains(QStringLiteral("  text: #ffeecc")));
    QCOMPARE(xmlTree(readFile(first)), tree);
    QCOMPARE(xmlTree(readFile(second)), tree);
    // The template's SQL was kept, not run: the table still has its row.
    QCOMPARE(m_package->rowCount(), 1);

    // Both engines read the same items from it.
    const QImage pageA = firstPage(a);
    // Checked before the comparison, because two failed renderings would count as equal.
    QVERIFY(!pageA.isNull());
    QCOMPARE(firstPage(b), pageA);
}

// Each row gives the bytes to write, whether to leave the file out altogether, and a size to
// stretch it to, where 0 means leave it as written.
void TemplateTest::badTemplateKeepsTheLoadedOne_data()
{
    const QByteArray good = fixture::packageTemplate();
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<qint64>("padTo");      // a sparse file of that size
    QTest::newRow("missing file") << QByteArray() << true << qint64(0);
    // The front of the file is a whole good template. 65 * 1024 * 1024 is 68,157,440 bytes, just
    // past the 67,108,864 of 64 MB.
    QTest::newRow("larger than 64 MB") << good << false << qint64(65) * 1024 * 1024;
    QTest::newRow("not XML") << QByteArray("PK\x03\x04 this is a zip, not a template") << false << qint64(0);
    // Half of a good template ends with its elements still open.
    QTest::newRow("truncated") << good.left(good.size() / 2) << false << qint64(0);
    QTest::newRow("empty") << QByteArray() << false << qint64(0);
    QTest::newRow("other root") << QByteArray("<html><body/></html>") << false << qint64(0);
    // From here on the small documents are well-formed XML under the right root, so a syntax check
    // alone would let them through.
    QTest::newRow("no page") << QByteArray("<Report><object><pages/></object></Report>") << false << qint64(0);
    QTest::newRow("page without size")
        << QByteArray("<Report><object><pages><item><pageItem><geometry width=\"0\" height=\"-5\"/>"
                      "</pageItem></item></pages></object></Report>") << false << qint64(0);
    QByteArray deep = good;
    // Opening and closing tags balance, so the document stays well-formed. The addition is only
    // 8,000 * 3 + 8,000 * 4 = 56,000 bytes, which leaves the depth as the unusual thing about it.
    deep.replace("</Report>", QByteArray("<x>").repeated(8000) + QByteArray("</x>").repeated(8000) + "</Report>");
    QTest::newRow("8,000 nested unknown elements") << deep << false << qint64(0);
    // One unbalanced '[' once hid all levels behind it from the depth check.
    QByteArray hidden = deep;
    // Only the first "<Report" is replaced, which puts the DOCTYPE in front of the root element,
    // where XML wants it. The '[' sits in a comment inside the DTD, so it is legal there and has
    // no partner.
    hidden.replace(hidden.indexOf("<Report"), 7, "<!DOCTYPE Report [<!-- [ -->]><Report");
    QTest::newRow("8,000 levels behind an unbalanced '['") << hidden << false << qint64(0);
    QByteArray entities = good;
    // The entity is declared once here and used in the root below. About 300,000 bytes of
    // references would expand to 4,000 * 100,000 = 400,000,000 characters, so the size of the file
    // says little about the cost of reading it.
    entities.replace(entities.indexOf("<Report"), 7,
                     "<!DOCTYPE Report [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><Report");
    entities.replace("</Report>", "<x>" + QByteArray("&e;").repeated(100000) + "</x></Report>");
    QTest::newRow("an entity of 4,000 characters used 100,000 times") << entities << false << qint64(0);
    // Geometry is in tenths of a millimetre: 100000 is 10,000 mm, or 10 m.
    QTest::newRow("page of 10 m")
        << QByteArray("<Report><object><pages><item><pageItem><geometry width=\"100000\" height=\"800\"/>"
                      "</pageItem></item></pages></object></Report>") << false << qint64(0);
}

// A refused load must leave the engine as it was. The page is rendered before the bad load, and
// afterwards both the saved template and a new rendering are compared, since the document could
// survive while what is drawn from it does not, or the other way round.
void TemplateTest::badTemplateKeepsTheLoadedOne()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, missing);
    QFETCH(qint64, padTo);
    const QString good = m_dir.filePath(QStringLiteral("good.lrxml"));
    QVERIFY(writeFile(good, fixture::packageTemplate()));
    ReportEngine engine;
    QVERIFY(engine.loadFromFile(good, false));
    const QImage before = firstPage(engine);
    QVERIFY(!before.isNull());

    const QString bad = m_dir.filePath(QStringLiteral("bad.lrxml"));
    // The name is reused by each row. Without the removal, "missing file" could find a file left
    // by another row.
    QFile::remove(bad);
    if (!missing)
        QVERIFY(writeFile(bad, content));
    if (padTo > 0)
        QVERIFY(QFile::resize(bad, padTo));
    // The pattern matches a warning with any text. QTest also fails a test when an announced
    // message does not arrive, so this line demands that each refusal is logged. It has to come
    // before the load.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    QVERIFY(!engine.loadFromFile(bad, false));

    const QString saved = m_dir.filePath(QStringLiteral("kept.lrxml"));
    QVERIFY(engine.saveToFile(saved));
    QCOMPARE(xmlTree(readFile(saved)), xmlTree(fixture::packageTemplate()));
    QCOMPARE(firstPage(engine), before);
}

namespace {

// Used both for the hardware label's own list and for the hardware list that follows the panels on
// the package label, so the two stay in step.
QStringList metalColumns()
{
    return {"id_包ID", "name_五金名称", "style_样式", "count_数量"};
}

} // namespace

void TemplateTest::shippedTemplatesRenderEveryField_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("listTable");
    QTest::addColumn<QStringList>("listColumns");
    QTest::addColumn<QString>("listText");
    QTest::addColumn<bool>("hardwareToo"); // the panel list is followed by the hardware list
    QTest::newRow("package label") << "Label.lrxml" << "Package_Panel"
                                   << QStringList{"id_包ID", "material_材质", "name_板件名称", "width_宽度", "length_长度",
                                                  "thickness_厚度", "basicMaterial_基础材质", "count_数量", "panelId_板件ID"}
                                   << "name_板件名称" << true;
    QTest::newRow("hardware label") << "wjLabel.lrxml" << "Package_Metal" << metalColumns() << "name_五金名称" << false;
}

// Gives the template a value for each listed column and saves it as PDF. The test passes when
// saving succeeds and the engine logs nothing that collectWarnings keeps.
void TemplateTest::shippedTemplatesRenderEveryField()
{
    QFETCH(QString, file);
    QFETCH(QString, listTable);
    QFETCH(QStringList, listColumns);
    QFETCH(bool, hardwareToo);
    // The templates are read from beside the test binary, so the build has to have put them there.
    // The path is printed when it has not.
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/Config/LabelConfig/") + file;
    QVERIFY2(QFile::exists(path), qPrintable(path));

    const QStringList packageColumns{
        "pageIndex_标签页索引", "id_包ID", "cabinetName_柜体名称", "orderName_订单名称", "orderNo_订单号",
        "customerName_客户名称", "mobile_联系方式", "customAddress_客户地址", "disOrderNickName_拆单人员",
        "currentUser_包装人员", "createTime_包装时间", "pkgCategory_包装类型", "pkgNo_包号", "pkgCount_总包数",
        "pkgPanelNumber_包内板件数量", "panelPkgCount_板件包总包数", "metalPkgCount_五金包总包数", "remarks_备注",
        "contactRealName_收货人", "contactAddress_收货地址", "contactWay_收货人电话", "batchNo_批次号",
        "diyOrderNo_自定义单号", "roomName_房间名称"};
    // Each cell gets the Latin part of its own column name: "orderNo_订单号" becomes "orderNo". A
    // value in the wrong place can then be recognised in the output.
    QStringList row;
    for (const QString &c : packageColumns)
        row << c.section(QLatin1Char('_'), 0, 0);
    // Relies on the page index and the package ID being the first two columns above. These need
    // real values: a number, and the ID that saveToPdf is asked for.
    row[0] = QStringLiteral("1");
    row[1] = QStringLiteral("PKG-9");
    QStringList line;
    for (const QString &c : listColumns)
        line << c.section(QLatin1Char('_'), 0, 0);
    // The ID is the first column in both list layouts. It has to equal the package's ID for the
    // lines to belong to that package.
    line[0] = QStringLiteral("PKG-9");

    ReportEngine engine;
    QVERIFY(engine.loadFromFile(path, false));
    engine.dataManager()->addModel(QStringLiteral("Package"), table(this, packageColumns, {row}), true);
    engine.dataManager()->addModel(listTable, table(this, listColumns, {line, line}), true);
    if (hardwareToo)
        engine.dataManager()->addModel(QStringLiteral("Package_Metal"),
                                       table(this, metalColumns(), {{"PKG-9", "铰链", "35mm杯", "2"}}), true);
    engine.setCurrentUseSqlTableName(QStringLiteral("Package"));

    // The list lives as long as the process, so without this the messages of one data row would
    // fail the next.
    engineWarnings.clear();
    previousHandler = qInstallMessageHandler(collectWarnings);
    const QString pdf = m_dir.filePath(file + QStringLiteral(".pdf"));
    QMap<QString, QStringList> files{{pdf, {"PKG-9"}}};
    // The result is kept and checked only after the old handler is back. QVERIFY returns from the
    // function when it fails, which would leave the collector installed for the tests that follow.
    const bool saved = engine.saveToPdf(files);
    qInstallMessageHandler(previousHandler);
    QVERIFY(saved);
    QVERIFY2(engineWarnings.isEmpty(), qPrintable(engineWarnings.join('\n')));
}

// An empty family means the template is used as it ships. The last row differs from the second
// only in its address, which is spelt with radicals.
void TemplateTest::packageLabelReadsAsItsData_data()
{
    QTest::addColumn<bool>("printed");
    QTest::addColumn<QString>("family"); // the template's, when not as shipped
    QTest::addColumn<QString>("face");   // the PDF font Chinese is drawn in
    QTest::addColumn<QString>("address");
    QTest::newRow("saved as PDF") << false << "" << "NotoSansCJKsc" << "白云路1号";
    QTest::newRow("print job kept as PDF") << true << "" << "NotoSansCJKsc" << "白云路1号";
    QTest::newRow("Windows family 宋体") << false << "宋体" << "NotoSerifCJKsc" << "白云路1号";
    // One glyph draws ⼾ and 户, ⽩ and 白: the PDF can name one of them, the label's own.
    QTest::newRow("radicals in the data") << true << "" << "NotoSansCJKsc" << "⽩云路⼾1号";
}

// A PDF reader takes the shipped package label's text for the data's, Chinese included,
// drawn in a Simplified Chinese face. CJK fonts draw 白 角 示 用 户 with the glyphs of
// radicals (⽩ ⻆ ⽰ ⽤ ⼾), which a reader was given instead.
void TemplateTest::packageLabelReadsAsItsData()
{
    QFETCH(bool, printed);
    QFETCH(QString, family);
    QFETCH(QString, face);
    QFETCH(QString, address);
    // A missing tool fails the test instead of skipping it, so an incomplete machine does not look
    // like a pass.
    for (const char *t : {"pdftotext", "pdffonts"})
        QVERIFY2(tool::available(QString::fromLatin1(t)), t);
    QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/Config/LabelConfig/Label.lrxml");
    // The family is changed in a copy, so the installed template stays as it is for the other
    // rows. If the shipped file did not name Liberation Sans, nothing would be replaced and the
    // check for the serif face below would fail.
    if (!family.isEmpty()) {
        const QString copy = m_dir.filePath(QStringLiteral("family.lrxml"));
        QString xml = QString::fromUtf8(readFile(path));
        xml.replace(QStringLiteral("family=\"Liberation Sans\""), QStringLiteral("family=\"%1\"").arg(family));
        QVERIFY(writeFile(copy, xml.toUtf8()));
        path = copy;
    }
    ReportEngine engine;
    QVERIFY(engine.loadFromFile(path, false));
    engine.dataManager()->addModel(
        QStringLiteral("Package"),
        table(this,
              {"pageIndex_标签页索引", "id_包ID", "orderNo_订单号", "customerName_客户名称", "customAddress_客户地址",
               "cabinetName_柜体名称", "pkgNo_包号", "pkgCount_总包数", "currentUser_包装人员", "createTime_包装时间"},
              {{"1", "PK000001", "DEMO-0001", "演示用户", address, "转角地柜", "1", "2", "演示用户",
                "2026-12-18 10:00"}}),
        true);
    engine.dataManager()->addModel(
        QStringLiteral("Package_Panel"),
        table(this,
              {"id_包ID", "name_板件名称", "material_材质", "length_长度", "width_宽度", "thickness_厚度", "count_数量"},
              {{"PK000001", "左侧板", "暖白颗粒板", "720", "560", "18", "1"}}),
        true);
    engine.dataManager()->addModel(QStringLiteral("Package_Metal"),
                                   table(this, metalColumns(), {{"PK000001", "铰链", "角码用", "2"}}), true);
    engine.setCurrentUseSqlTableName(QStringLiteral("Package"));

    QString pdf = m_dir.filePath(QStringLiteral("readable.pdf"));
    // Both printed rows expect the name label-000001.pdf. A new directory for each row keeps one
    // from reading the other's file.
    QTemporaryDir jobs;
    QVERIFY(jobs.isValid());
    QStringList ids{"PK000001"};
    if (printed) {
        qputenv("VELMOR_LABEL_PDF_DIR", jobs.path().toUtf8());
        // Held in a variable so that the environment, which the whole process shares, is restored
        // before a failing QVERIFY can leave the function.
        const bool ok = engine.printPages(&ids);
        qunsetenv("VELMOR_LABEL_PDF_DIR");
        QVERIFY(ok);
        pdf = QDir(jobs.path()).filePath(QStringLiteral("label-000001.pdf"));
    } else {
        QMap<QString, QStringList> files{{pdf, ids}};
        QVERIFY(engine.saveToPdf(files));
    }
    QVERIFY(QFile::exists(pdf));

    const QString text = tool::pdfText(pdf, 1);
    // The address is compared only as far as 白云路. In the radicals row the data says ⽩云路, and the
    // ordinary 白 must still come out. The panel line reads length × width × thickness and then the
    // count.
    for (const char *expected : {"客户：演示用户", "地址：白云路", "柜体：转角地柜", "包装：演示用户 2026-12-18",
                                 "左侧板 暖白颗粒板 720×560×18 1", "铰链 角码用 - 2"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
    // U+2E80 to U+2FDF covers the CJK Radicals Supplement and the Kangxi Radicals. The radical ⽩
    // is U+2F69 and fails, while the character 白 is U+767D and passes. The range lies in the basic
    // plane, so looking at single QChars is enough.
    for (const QChar c : text)
        QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(text));
    const QString fonts = tool::run(QStringLiteral("pdffonts"), {pdf});
    QVERIFY2(fonts.contains(face), qPrintable(fonts));
    // The Japanese face draws some of the same code points in other forms, so correct text alone
    // would not show that the wrong face was used.
    QVERIFY2(!fonts.contains(QLatin1String("NotoSansCJKjp")), qPrintable(fonts));
}


void TemplateTest::scratch()
{
    // Does nothing in an ordinary run: without SCRATCH_OUT the test is skipped before it creates
    // an engine.
    const QString out = qEnvironmentVariable("SCRATCH_OUT");
    if (out.isEmpty())
        QSKIP("scratch");
    auto e = [](const char *n) { return qEnvironmentVariable(n); };
    ReportEngine engine;
    QVERIFY(engine.loadFromFile(QCoreApplication::applicationDirPath() + "/Config/LabelConfig/" + e("SCRATCH_TPL"), false));
    engine.dataManager()->addModel("Package", table(this,
              {"pageIndex_标签页索引", "id_包ID", "orderNo_订单号", "customerName_客户名称", "customAddress_客户地址",
               "cabinetName_柜体名称", "pkgNo_包号", "pkgCount_总包数", "currentUser_包装人员", "createTime_包装时间"},
              {{"1", "PK000001", e("S_ORDER"), e("S_CUST"), e("S_ADDR"), e("S_CAB"), "1", "2", e("S_USER"), "2026-12-18 10:00"}}), true);
    engine.dataManager()->addModel("Package_Panel", table(this,
              {"id_包ID", "name_板件名称", "material_材质", "length_长度", "width_宽度", "thickness_厚度", "count_数量"},
              {{"PK000001", e("S_PANEL"), e("S_MAT"), "720", "560", "18", "1"}}), true);
    engine.dataManager()->addModel("Package_Metal", table(this, metalColumns(), {{"PK000001", e("S_METAL"), e("S_STYLE"), "2"}}), true);
    engine.setCurrentUseSqlTableName("Package");
    QStringList ids{"PK000001"};
    QMap<QString, QStringList> files{{out + "/saved.pdf", ids}};
    QVERIFY(engine.saveToPdf(files));
    qputenv("VELMOR_LABEL_PDF_DIR", out.toUtf8());
    QVERIFY(engine.printPages(&ids));
    QVERIFY(engine.saveAllLabelImage(out, "png", 200, QImage::Format_RGB32));
}

// The moc include after this is needed because the Q_OBJECT class is defined in a .cpp file and
// not in a header.
QTEST_MAIN(TemplateTest)
#include "tst_template.moc"
