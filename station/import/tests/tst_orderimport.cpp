/*
 * Tests order import from XML and CSV files into cabinets: grouping, duplicate panel IDs, damaged
 * or unreadable input, board-sort filtering, the file cache and saving back to XML. Small
 * documents built in memory are written to the orders folder, imported by path, and compared by
 * their panel IDs and error text. Two things are shared across calls: the CommonConfig singleton,
 * which init resets before each test, and lastRemovedPanelIds(), which the latest import sets, so
 * it has to be read before the next import.
 */
#include "CommonConfig.h"
#include "OrderImport.h"
#include "XmlStream.h"
#include "common/BaseFolder.h"
#include "common/OutsideXml.h"

#include "DamagedUtf8.h"

#include <QRegularExpression>
#include <QTest>

using namespace PRODENTITY;

namespace {

// Writes a file under the orders folder and returns its path. An existing file of that name is
// replaced, which lets a test change a file in place; the QFile destructor flushes and closes it
// on return, before the import reads it.
QString writeFile(const QString &name, const QByteArray &data)
{
    const QString folder = velmor::baseSubFolder(QStringLiteral("orders"));
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
    return path;
}

// Wraps a fragment in a UTF-8 declaration and a Root element, so the fixtures hold only the part
// under test.
QByteArray order(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>" + body + "</Root>";
}

// Three cabinets sit in a group and one stands alone, so four are expected. The third already
// carries its own group UID and name, to show that the enclosing group does not overwrite them.
const QByteArray Group = order(R"(
<GroupCabinet Name="组合柜">
  <Cabinet Name="上柜"><Panels><Panel ID="g1"/></Panels></Cabinet>
  <Cabinet Name="下柜"><Panels><Panel ID="g2"/></Panels></Cabinet>
  <Cabinet Name="旧柜" GroupCabinetUID="keep" GroupCabinetName="旧组"><Panels><Panel ID="g3"/></Panels></Cabinet>
</GroupCabinet>
<Cabinet Name="单柜"><Panels><Panel ID="s1"/></Panels></Cabinet>
<Other/>)");

// A parent with three children, an outsourced panel and a plain one.
const QByteArray Family = order(R"(
<Cabinet Name="衣柜"><Panels>
  <Panel ID="parent" IsOutsourcing="true">
    <Panels><Panel ID="c1"/><Panel ID="c2"/><Panel ID="c3"/></Panels>
  </Panel>
  <Panel ID="out" IsOutsourcing="true"/>
  <Panel ID="plain"/>
</Panels></Cabinet>)");

// Lists the panels directly in each cabinet, in order, and does not descend into nested panels. A
// child therefore shows up only after the import has moved it up to its cabinet.
QStringList panelIds(const CabinetList &cabinets)
{
    QStringList ids;
    for (const auto &c : cabinets)
        for (const auto &p : c->get_Panels())
            ids << p->get_ID();
    return ids;
}

} // namespace

class TestOrderImport : public QObject
{
    Q_OBJECT

private slots:
    // CommonConfig outlives each test, so settings left by a board-sort row would otherwise leak
    // into the next. With IsOutsourceSort on, outsourced panels are kept.
    void init()
    {
        CommonConfig::instance()->setSystemConfig(0);
        BoardSortConfig sort;
        sort.IsOutsourceSort = true;
        CommonConfig::instance()->setBoardSortSetting(sort);
    }

    void groupCabinets()
    {
        CabinetList cabinets;
        QString error;
        QVERIFY(importOrderFiles({writeFile("group.xml", Group)}, cabinets, error));
        QVERIFY(error.isEmpty());
        QCOMPARE(cabinets.size(), 4);
        QCOMPARE(cabinets.at(0)->get_Name(), QStringLiteral("上柜"));
        const QString uid = cabinets.at(0)->get_GroupCabinetUID();
        // The group element has no UID of its own, so the import makes one: 32 lower-case hex
        // digits, shared by the members that have none.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(uid).hasMatch());
        QCOMPARE(cabinets.at(1)->get_GroupCabinetUID(), uid);
        QCOMPARE(cabinets.at(0)->get_GroupCabinetName(), QStringLiteral("组合柜"));
        QCOMPARE(cabinets.at(2)->get_GroupCabinetUID(), QStringLiteral("keep"));
        QCOMPARE(cabinets.at(2)->get_GroupCabinetName(), QStringLiteral("旧组"));
        QVERIFY(cabinets.at(3)->get_GroupCabinetUID().isEmpty());

        // A second import makes a new group identifier.
        CabinetList again;
        QVERIFY(importOrderFiles({writeFile("group.xml", Group)}, again, error));
        QVERIFY(again.at(0)->get_GroupCabinetUID() != uid);
    }

    void files_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QByteArray>>("contents");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("panels");
        // The start of the expected error; %1 stands for the orders folder, which is known only at
        // run time.
        QTest::addColumn<QString>("message");

        const QByteArray dupOne = order(R"(<Cabinet Name="a"><Panels><Panel ID="d"/><Panel ID="d"/></Panels></Cabinet>)");
        const QByteArray a = order(R"(<Cabinet Name="a"><Panels><Panel ID="x"/></Panels></Cabinet>)");
        QTest::newRow("empty list") << QStringList() << QList<QByteArray>() << true << QStringList() << QString();
        QTest::newRow("duplicate panel ID in one file")
            << QStringList{"dup.xml"} << QList<QByteArray>{dupOne} << false << QStringList()
            << "文件[dup.xml]导入失败：文件【%1/dup.xml】存在相同的板件ID【d】，请检查拆单文件；.";
        // Across files importOrderFiles accepts a repeated ID and keeps both panels;
        // readSplitOrderXml, given both paths in one call, refuses it, as sameFileTwiceInOneCall
        // shows.
        QTest::newRow("one ID in two files")
            << QStringList{"a.xml", "b.xml"} << QList<QByteArray>{a, a} << true << QStringList{"x", "x"} << QString();
        // The suffix is matched without regard to case, and the txt file is skipped without
        // failing the import although its content is a good order: one x, not two.
        QTest::newRow("upper-case suffix, txt skipped")
            << QStringList{"ORDER.XML", "order.txt"} << QList<QByteArray>{a, a} << true << QStringList{"x"} << QString();
        // A file without cabinets does not fail the import; the call returns true and the message
        // alone tells the user.
        QTest::newRow("no Cabinet element")
            << QStringList{"none.xml"} << QList<QByteArray>{order("<Other/>")} << true << QStringList()
            << "文件[none.xml]不是Velmor拆单文件格式，请导入正确拆单文件；";
        // The last 26 bytes are the closing tags of Panels, Cabinet and Root; dropping 20 ends the
        // text six bytes into the first of them. The panel of a.xml, the file before, stays in the
        // result.
        QTest::newRow("truncated XML")
            << QStringList{"a.xml", "cut.xml"} << QList<QByteArray>{a, a.left(a.size() - 20)} << false
            << QStringList{"x"} << "文件[cut.xml]导入失败：XML格式错误";
        // The DOCTYPE goes between the XML declaration and Root, the place where XML allows it, so
        // the refusal is due to the entity declaration and not to broken syntax.
        QTest::newRow("entity declarations")
            << QStringList{"a.xml", "ent.xml"}
            << QList<QByteArray>{a, a.left(a.indexOf("<Root")) + "<!DOCTYPE Root [<!ENTITY e \"x\">]>" + a.mid(a.indexOf("<Root"))}
            << false << QStringList{"x"} << "文件[ent.xml]导入失败：XML文件含有DTD内部子集或实体声明，不予读取";
        QTest::newRow("cutting list without configuration")
            << QStringList{"list.csv"} << QList<QByteArray>{"1,2\n"} << false << QStringList()
            << "文件[list.csv]导入失败,详见日志！";
    }

    void files()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<QByteArray>, contents);
        QFETCH(bool, ok);
        QFETCH(QStringList, panels);
        QFETCH(QString, message);
        // The cutting-list row needs this configuration absent, and cuttingListWithoutParts
        // installs it in the same folder.
        QFile::remove(velmor::baseSubFolder(QStringLiteral("Config")) + QStringLiteral("/ExcelConfig.xml"));
        QStringList paths;
        for (int i = 0; i < names.size(); ++i)
            paths << writeFile(names.at(i), contents.at(i));
        CabinetList cabinets;
        QString error;
        QCOMPARE(importOrderFiles(paths, cabinets, error), ok);
        QCOMPARE(panelIds(cabinets), panels);
        message.replace(QStringLiteral("%1"), velmor::baseSubFolder(QStringLiteral("orders")));
        QVERIFY2(error.startsWith(message), qPrintable(error));
        if (!ok)
            QVERIFY(lastRemovedPanelIds().isEmpty());
        // Pages keep one error text across runs: the next run says the same, once.
        const QString first = error;
        CabinetList again;
        QCOMPARE(importOrderFiles(paths, again, error), ok);
        QCOMPARE(error, first);
    }

    // A cutting list that yields no part is refused by name, not reported as an empty order.
    void cuttingListWithoutParts_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("header only") << QByteArray("长度,宽度,厚度,数量,颜色,板件ID,部件名称,所属柜,订单编号,规格(五金),类型\n");
        QTest::newRow("columns of another list") << QByteArray("a,b\n1,2\n3,4\n");
    }

    void cuttingListWithoutParts()
    {
        QFETCH(QByteArray, content);
        const QString config = velmor::baseSubFolder(QStringLiteral("Config")) + QStringLiteral("/ExcelConfig.xml");
        QDir().mkpath(velmor::baseSubFolder(QStringLiteral("Config")));
        // QFile::copy refuses to overwrite, so a configuration left by the previous row has to go
        // first.
        QFile::remove(config);
        QVERIFY(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/station/import/config/ExcelConfig.xml"), config));
        CabinetList cabinets;
        QString error;
        QVERIFY(!importOrderFiles({writeFile("nothing.csv", content)}, cabinets, error));
        QCOMPARE(error, QStringLiteral("文件[nothing.csv]中没有读到任何板件或五金,请检查文件内容和导入列设置！"));
        QVERIFY(cabinets.isEmpty());
    }

    // readSplitOrderXml treats all its files as one set when it looks for duplicate IDs. The
    // message names the path once when both panels come from the same path, and joins the two
    // paths when they differ.
    void sameFileTwiceInOneCall()
    {
        const QString a = writeFile("a.xml", order(R"(<Cabinet Name="a"><Panels><Panel ID="x"/></Panels></Cabinet>)"));
        const QString b = writeFile("b.xml", order(R"(<Cabinet Name="b"><Panels><Panel ID="x"/></Panels></Cabinet>)"));
        CabinetList cabinets;
        QString error;
        QVERIFY(!readSplitOrderXml({a, a}, cabinets, error));
        QCOMPARE(error, QStringLiteral("文件【%1】存在相同的板件ID【x】，请检查拆单文件；").arg(a));
        error.clear();
        QVERIFY(!readSplitOrderXml({a, b}, cabinets, error));
        QCOMPARE(error, QStringLiteral("文件【%1和%2】存在相同的板件ID【x】，请检查拆单文件；").arg(a, b));
    }

    // An ERP that cuts fields by bytes cuts a character in half: read as GB18030, all 15
    // parts of the order were listed with garbled names and the import said OK.
    void damagedOrderFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QFile demo(QStringLiteral(VELMOR_SOURCE_DIR "/testsupport/fakecloud/fixtures/DEMO-0001.xml"));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        const QByteArray order = demo.readAll();
        for (const auto &copy : velmor::test::damagedUtf8Copies(order, QStringLiteral("左侧板")))
            QTest::newRow(copy.name) << copy.bytes << velmor::test::damagedLineText(copy.line);
        // Leaves the tag open: it gets 1,024 attributes, a0 to a1023, and is closed and repeated
        // 1,000 times further down, which puts over a million attributes before the end of Root.
        // The import has to refuse this file for its wide tags.
        QByteArray wide("<Other");
        for (int i = 0; i < 1024; ++i)
            wide += " a" + QByteArray::number(i) + "=\"1\"";
        QByteArray crowded = order;
        crowded.replace("</Root>", (wide + "/>").repeated(1000) + "</Root>");
        QTest::newRow("1,000 tags of 1,024 attributes") << crowded << velmor::xmlTooManyWideTagsText();
        // An empty reason means the import must succeed: the whole file is GB18030 although it
        // declares UTF-8, and its names must come out as in the original.
        QTest::newRow("GB18030 under a UTF-8 declaration") << velmor::test::gb18030Copy(order) << QString();
        // An order whose only Chinese is its colour: with 暖白 damaged it read as 鏆昼櫧, and the
        // label printed that.
        const QByteArray small("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root OrderNo=\"DEMO-0001\">\n"
                               "<Cabinet Name=\"C1\" OrderNo=\"DEMO-0001\">\n<Panels>\n"
                               "<Panel ID=\"1\" Name=\"P1\" Material=\"%1\" Length=\"720\" Width=\"560\" Thickness=\"18\"/>\n"
                               "</Panels>\n</Cabinet>\n</Root>\n");
        for (const auto &damage : velmor::test::shortValueDamages(small))
            QTest::newRow(damage.name.constData()) << damage.bytes << velmor::test::damagedLineText(damage.line);
    }

    void damagedOrderFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        const QString path = writeFile("DEMO-0001.xml", bytes);
        CabinetList cabinets;
        QString error;
        QCOMPARE(importOrderFiles({path}, cabinets, error), why.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The import only reads: whether it succeeds or fails, the bytes on disk stay as they
        // were.
        QVERIFY(file.readAll() == bytes);
        if (!why.isEmpty()) {
            QCOMPARE(error, QStringLiteral("文件[DEMO-0001.xml]导入失败：%1.").arg(why));
            QVERIFY(cabinets.isEmpty());
            return;
        }
        const auto names = [](const CabinetList &read) {
            QStringList out;
            for (const auto &cabinet : read)
                for (const auto &panel : cabinet->get_Panels())
                    out << cabinet->get_Name() + QLatin1Char('/') + panel->get_Name();
            return out;
        };
        CabinetList original;
        QVERIFY2(importOrderFiles({QStringLiteral(VELMOR_SOURCE_DIR "/testsupport/fakecloud/fixtures/DEMO-0001.xml")},
                                  original, error), qPrintable(error));
        QCOMPARE(names(cabinets), names(original));
        // Equal lists alone could both be garbled; the known panel name shows that the text was
        // decoded properly.
        QVERIFY(names(cabinets).join(QString()).contains(QStringLiteral("左侧板")));
    }

    void unreadableFile()
    {
        // A folder whose name ends in .xml gets past the suffix test but cannot be opened as a
        // file.
        const QString folder = velmor::baseSubFolder(QStringLiteral("orders/folder.xml"));
        QDir().mkpath(folder);
        CabinetList cabinets;
        QString error;
        QVERIFY(!importOrderFiles({folder}, cabinets, error));
        QVERIFY2(error.startsWith(QStringLiteral("文件[folder.xml]导入失败：无法读取文件")), qPrintable(error));
    }

    // Every row imports Family, where parent is outsourced and has children, out is outsourced
    // without children, and plain is neither. The removed column lists what the settings filter
    // out, in order.
    void boardSort_data()
    {
        QTest::addColumn<bool>("showChild");
        QTest::addColumn<bool>("showParent");
        QTest::addColumn<bool>("outsourceSort");
        QTest::addColumn<bool>("withParent");
        QTest::addColumn<int>("system");
        QTest::addColumn<QStringList>("panels");
        QTest::addColumn<QStringList>("removed");

        QTest::newRow("children hidden") << false << false << true << false << 0
                                         << QStringList{"parent", "out", "plain"} << QStringList{"c1", "c2", "c3"};
        // Shown children are appended after the cabinet's own panels instead of following their
        // parent, hence c1 to c3 at the end.
        QTest::newRow("children and parents") << true << true << true << false << 0
                                              << QStringList{"parent", "out", "plain", "c1", "c2", "c3"} << QStringList();
        // Only a panel that has children counts as a parent here, so out stays.
        QTest::newRow("children only") << true << false << true << false << 0
                                       << QStringList{"out", "plain", "c1", "c2", "c3"} << QStringList{"parent"};
        // The children carry no outsourcing mark of their own, so they stay when their outsourced
        // parent is dropped.
        QTest::newRow("outsourced dropped") << true << true << false << false << 0
                                            << QStringList{"plain", "c1", "c2", "c3"} << QStringList{"parent", "out"};
        // IsOutsourceWithParent makes c1 to c3 count as outsourced like their parent, so only
        // plain is left.
        QTest::newRow("outsourcing passed to children") << true << false << false << true << 0
                                                        << QStringList{"plain"}
                                                        << QStringList{"parent", "out", "c1", "c2", "c3"};
        // The same switches as in the row above, but with system 2: outsourced panels are no
        // longer dropped, and parent goes only because parents are hidden.
        QTest::newRow("back-end 2 keeps outsourced") << true << false << false << true << 2
                                                     << QStringList{"out", "plain", "c1", "c2", "c3"}
                                                     << QStringList{"parent"};
    }

    void boardSort()
    {
        QFETCH(bool, showChild);
        QFETCH(bool, showParent);
        QFETCH(bool, outsourceSort);
        QFETCH(bool, withParent);
        QFETCH(int, system);
        QFETCH(QStringList, panels);
        QFETCH(QStringList, removed);
        BoardSortConfig sort;
        sort.IsShowChildPanel = showChild;
        sort.IsShowParentPanel = showParent;
        sort.IsOutsourceSort = outsourceSort;
        sort.IsOutsourceWithParent = withParent;
        CommonConfig::instance()->setBoardSortSetting(sort);
        CommonConfig::instance()->setSystemConfig(system);
        CabinetList cabinets;
        QString error;
        QVERIFY(importOrderFiles({writeFile("family.xml", Family)}, cabinets, error));
        QCOMPARE(panelIds(cabinets), panels);
        QCOMPARE(lastRemovedPanelIds(), removed);
        // Whatever the settings, the result is flat; a shown child left nested as well would be
        // present twice.
        for (const auto &p : cabinets.first()->get_Panels())
            QVERIFY(p->get_Panels().isEmpty());

        // An empty list leaves the cabinets alone and empties the removed list.
        CabinetList none;
        QVERIFY(importOrderFiles({}, none, error));
        QVERIFY(none.isEmpty());
        QVERIFY(lastRemovedPanelIds().isEmpty());
    }

    // A reload reads the files again only when they or the board-sort settings changed.
    void filesCache()
    {
        OrderFilesCache cache;
        const QString path = writeFile("cached.xml", Family);
        CabinetList first;
        QString error;
        QVERIFY(cache.importOrderFiles({path}, first, error));
        QCOMPARE(lastRemovedPanelIds(), QStringList({"c1", "c2", "c3"}));

        // Unchanged: the same cabinets, and the removed panels named again after another import.
        CabinetList none;
        // This import overwrites the shared list of removed panels, so the cached call below has
        // to put it back itself.
        QVERIFY(importOrderFiles({}, none, error));
        QVERIFY(lastRemovedPanelIds().isEmpty());
        CabinetList again;
        QVERIFY(cache.importOrderFiles({path}, again, error));
        QCOMPARE(again, first);
        QCOMPARE(lastRemovedPanelIds(), QStringList({"c1", "c2", "c3"}));

        // Settings changed: read again under them.
        BoardSortConfig sort;
        sort.IsShowChildPanel = true;
        sort.IsShowParentPanel = true;
        sort.IsOutsourceSort = true;
        CommonConfig::instance()->setBoardSortSetting(sort);
        CabinetList shown;
        QVERIFY(cache.importOrderFiles({path}, shown, error));
        QCOMPARE(panelIds(shown), QStringList({"parent", "out", "plain", "c1", "c2", "c3"}));
        QVERIFY(lastRemovedPanelIds().isEmpty());

        // The file changed, even at the same size: its new content.
        QByteArray renamed = Family;
        // One letter changes case, so the length stays the same and a check of the file size alone
        // would miss the edit.
        renamed.replace("plain", "plaiN");
        writeFile("cached.xml", renamed);
        CabinetList changed;
        QVERIFY(cache.importOrderFiles({path}, changed, error));
        QCOMPARE(panelIds(changed), QStringList({"parent", "out", "plaiN", "c1", "c2", "c3"}));

        // A file gone is an error, not the last content.
        QVERIFY(QFile::remove(path));
        CabinetList gone;
        QVERIFY(!cache.importOrderFiles({path}, gone, error));
        QVERIFY(gone.isEmpty());
    }

    void saveAndReadBack()
    {
        CabinetList cabinets;
        QString error;
        QVERIFY(importOrderFiles({writeFile("group.xml", Group)}, cabinets, error));
        const QString path = velmor::baseSubFolder(QStringLiteral("saved.xml"));
        QVERIFY(saveCabinetsToXml(path, cabinets));
        CabinetList back;
        QVERIFY(readSplitOrderXml({path}, back, error));
        QCOMPARE(back.size(), 4);
        // The UID was made during the import, so it can match only if it was written to the file.
        QCOMPARE(back.at(0)->get_GroupCabinetUID(), cabinets.at(0)->get_GroupCabinetUID());
        QCOMPARE(panelIds(back), panelIds(cabinets));

        // An empty list still gives a complete document: an XML declaration and a Root without
        // children.
        QVERIFY(saveCabinetsToXml(path, {}));
        BaseModel root = XmlStream::DeserializeXml(path);
        QCOMPARE(root.get_Name(), QStringLiteral("Root"));
        QVERIFY(root.ChildNodes().isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("<?xml"));
    }
};

QTEST_GUILESS_MAIN(TestOrderImport)
#include "tst_orderimport.moc"
