/*
 * Tests the packing-list export by writing real workbooks and reading them back. exportPackingList
 * takes the cabinets, the packs and a map from pack ID to parts, and writes one sheet per pack in
 * the layout of the template; the tests look up the result through inspect. The helpers build
 * small models whose values can be told apart in the cells, and init reinstalls the template,
 * clears the Report folder and sets up the configuration and two cabinets before each test.
 * Quantities, fallback texts, sheet and file names, and failures are checked.
 */
#include "CommonConfig.h"
#include "ListTestSupport.h"
#include "PackingList.h"
#include "PackingList_p.h"
#include "common/SafePath.h"

#include <QRegularExpression>
#include <QTest>

using namespace listtest;
using namespace PRODENTITY;

namespace {

// Builds a panel with its Uid derived from the part ID, so a cell showing the Uid can be told from
// one showing the ID. The materials, sizes and craft mark are the same for each panel.
QSharedPointer<CPanel> panel(const QString &partId, const QString &name, const QString &id)
{
    auto p = QSharedPointer<CPanel>::create();
    p->set_PartID(partId);
    p->set_Name(name);
    p->set_ID(id);
    p->set_Uid(QStringLiteral("uid-") + partId);
    p->set_BasicMaterial(QStringLiteral("颗粒板"));
    p->set_Material(QStringLiteral("白"));
    p->set_Length(600.5);
    // Seven digits are one more than the six significant digits of the default number format, so
    // the list shows 1.23457e+06.
    p->set_Width(1234567);
    p->set_Thickness(18);
    p->set_CraftMark(QStringLiteral("封边"));
    return p;
}

// No ID is set, so the list has to fall back to the part ID in column E.
QSharedPointer<CMetal> metal(const QString &partId, int num)
{
    auto m = QSharedPointer<CMetal>::create();
    m->set_PartID(partId);
    m->set_Name(QStringLiteral("铰链"));
    m->set_Style(QStringLiteral("35mm"));
    m->set_Num(num);
    return m;
}

// orderCount multiplies the quantities taken from the cabinets: with 2, a panel counts 2 and a
// metal of 3 counts 6.
QSharedPointer<CCabinet> cabinet(const QString &uid, const QString &name, int orderCount)
{
    auto c = QSharedPointer<CCabinet>::create();
    c->set_Uid(uid);
    c->set_Name(name);
    c->set_OrderNo(QStringLiteral("D100"));
    c->set_OrderName(QStringLiteral("王宅"));
    c->set_Customer(QStringLiteral("王"));
    c->set_Tel(QStringLiteral("138"));
    c->set_CustomAddress(QStringLiteral("路1号"));
    c->set_OrderCount(orderCount);
    return c;
}

// In these tests type 0 goes with panels and 1 with metals. The name and id are made unlike those
// in the cabinets, so a cell filled from this record instead of from the cabinet's part is easy to
// tell.
QSharedPointer<PartModel> part(const QString &partId, int type)
{
    auto p = QSharedPointer<PartModel>::create();
    p->partID = partId;
    p->partType = type;
    p->partName = QStringLiteral("名-") + partId;
    p->id = QStringLiteral("id-") + partId;
    return p;
}

// id is the key into the parts map, no goes into the sheet name and cell B5, and seq into G5.
QSharedPointer<PackModel> packOf(const QString &id, const QString &no, int seq)
{
    auto p = QSharedPointer<PackModel>::create();
    p->packID = id;
    p->packNo = no;
    p->packSeq = seq;
    return p;
}

} // namespace

class TestPackingList : public QObject
{
    Q_OBJECT

private:
    QString m_template;
    QList<QSharedPointer<CCabinet>> m_cabinets;

    // A read error is only logged, since QVERIFY needs a function returning void; the caller's
    // comparisons have to catch it.
    QJsonObject book(const QString &path)
    {
        QString error;
        const QJsonObject b = inspect(path, &error);
        if (!error.isEmpty())
            qWarning().noquote() << error;
        return b;
    }

    QStringList column(const QJsonObject &sheet, QChar col, int first, int last)
    {
        QStringList out;
        for (int r = first; r <= last; ++r)
            out << text(sheet, QString(col) + QString::number(r));
        return out;
    }

private slots:
    void init()
    {
        m_template = installTemplate(QStringLiteral("包装清单.xlsx"));
        // Several tests count the files in this folder, so the lists of earlier tests must be
        // gone.
        QDir(reportFolder()).removeRecursively();
        CommonConfig::instance()->setCurOrderNo(QStringLiteral("D100"));
        CommonConfig::instance()->setSystemConfig(0);
        CommonConfig::instance()->setNetPackageFlag(false);

        auto c1 = cabinet(QStringLiteral("C1"), QStringLiteral("柜1"), 2);
        c1->AddPanels(panel(QStringLiteral("p1"), QStringLiteral("左侧板"), QStringLiteral("P-1")));
        c1->AddPanels(panel(QStringLiteral("p2"), QStringLiteral("右侧板"), QString()));
        c1->AddPanels(panel(QStringLiteral("p3"), QStringLiteral("顶板"), QStringLiteral("P-3")));
        c1->AddMetals(metal(QStringLiteral("m1"), 3));
        // A different order number and order count show which values the list takes from the first
        // cabinet: its rows show 2, not 7.
        auto c2 = cabinet(QStringLiteral("C2"), QStringLiteral("柜2"), 7);
        c2->set_OrderNo(QStringLiteral("D200"));
        c2->AddPanels(panel(QStringLiteral("p4"), QStringLiteral("背板"), QStringLiteral("P-4")));
        m_cabinets = {c1, c2};
    }

    void twoPacksTwoSheets()
    {
        // The template is hashed before and after the export, which must leave it unchanged.
        const QByteArray before = hashOf(m_template);
        const QList<QSharedPointer<PackModel>> packs{packOf(QStringLiteral("k1"), QStringLiteral("BAR1"), 1),
                                                     packOf(QStringLiteral("k2"), QStringLiteral("BAR2"), 2)};
        QMap<QString, QList<QSharedPointer<PartModel>>> parts;
        parts[QStringLiteral("k1")] = {part(QStringLiteral("p1"), 0), part(QStringLiteral("p2"), 0),
                                       part(QStringLiteral("p3"), 0), part(QStringLiteral("p4"), 0)};
        parts[QStringLiteral("k2")] = {part(QStringLiteral("p1"), 0), part(QStringLiteral("m1"), 1),
                                       part(QStringLiteral("zz"), 0)};
        QVERIFY(exportPackingList(reportFolder(), m_cabinets, packs, parts));
        QCOMPARE(hashOf(m_template), before);

        const QString file = reportFolder() + QStringLiteral("包装清单-D100.xlsx");
        const QJsonObject b = book(file);
        // The template's own sheet1 is no longer there; the pack sheets take its place and keep
        // the order of the packs.
        QCOMPARE(b.value("sheets").toArray().toVariantList(),
                 (QVariantList{QStringLiteral("包条码-BAR1"), QStringLiteral("包条码-BAR2")}));

        const QJsonObject s1 = b.value(QStringLiteral("包条码-BAR1")).toObject();
        QCOMPARE(text(s1, "A1"), QStringLiteral("订单装箱清单"));
        QCOMPARE(text(s1, "B2"), QStringLiteral("王宅"));
        const QString orderNos = text(s1, "G2");
        QVERIFY(orderNos == QStringLiteral("D100、D200") || orderNos == QStringLiteral("D200、D100"));
        QCOMPARE(text(s1, "B5"), QStringLiteral("BAR1"));
        QCOMPARE(kind(s1, "G5"), QStringLiteral("number"));
        QCOMPARE(text(s1, "G5"), QStringLiteral("1"));
        QCOMPARE(text(s1, "I5"), QStringLiteral("2"));
        QCOMPARE(column(s1, 'B', 7, 10), (QStringList{"1", "", "", "2"})); // merged cells read empty
        QCOMPARE(column(s1, 'A', 7, 10), (QStringList{"1", "2", "3", "4"}));
        const QStringList m1 = merged(s1);
        // p1 to p3 belong to cabinet C1 and fill rows 7 to 9, so the number and name cells of the
        // cabinet span them.
        QVERIFY(m1.contains(QStringLiteral("B7:B9")));
        QVERIFY(m1.contains(QStringLiteral("C7:C9")));
        // C2 has one row, and a merge of a single cell must not be written.
        QVERIFY(!m1.contains(QStringLiteral("B10:B10")));
        // The total follows the last part: four parts from row 7 on put it in row 11.
        QVERIFY(m1.contains(QStringLiteral("A11:E11")));
        QCOMPARE(text(s1, "C7"), QStringLiteral("柜1"));
        QCOMPARE(text(s1, "C10"), QStringLiteral("柜2"));
        QCOMPARE(text(s1, "D7"), QStringLiteral("左侧板"));
        QCOMPARE(text(s1, "E7"), QStringLiteral("P-1"));
        QCOMPARE(text(s1, "E8"), QStringLiteral("uid-p2")); // no ID: the Uid
        QCOMPARE(text(s1, "G7"), QStringLiteral("颗粒板白"));
        QCOMPARE(text(s1, "H7"), QStringLiteral("600.5*1.23457e+06*18"));
        QCOMPARE(text(s1, "I7"), QStringLiteral("封边"));
        // Order count 2 of the first cabinet; every panel row shows it.
        QCOMPARE(column(s1, 'F', 7, 10), (QStringList{"2", "2", "2", "2"}));
        QCOMPARE(text(s1, "A11"), QStringLiteral("合计"));
        QCOMPARE(text(s1, "F11"), QStringLiteral("8"));
        QVERIFY(cell(s1, "F11").value("bold").toBool());
        QCOMPARE(cell(s1, "F11").value("size").toDouble(), 12.0);
        QVERIFY(cell(s1, "B7").value("bold").toBool());
        QVERIFY(!cell(s1, "D7").value("bold").toBool());
        QCOMPARE(cell(s1, "D7").value("size").toDouble(), 10.0);
        QCOMPARE(s1.value("heights").toObject().value("7").toDouble(), 20.0);
        const QJsonObject w = s1.value("widths").toObject();
        QCOMPARE(w.value("B").toDouble(), 10.5);
        QCOMPARE(w.value("E").toDouble(), 20.0);
        QCOMPARE(w.value("G").toDouble(), 22.0);
        QCOMPARE(w.value("H").toDouble(), 16.0);
        QCOMPARE(s1.value("scale").toInt(), 70);

        const QJsonObject s2 = b.value(QStringLiteral("包条码-BAR2")).toObject();
        QCOMPARE(text(s2, "D8"), QStringLiteral("铰链"));
        QCOMPARE(text(s2, "E8"), QStringLiteral("m1")); // no Id: the part ID
        QCOMPARE(text(s2, "H8"), QStringLiteral("35mm"));
        QCOMPARE(text(s2, "F7"), QStringLiteral("2"));
        QCOMPARE(text(s2, "F8"), QStringLiteral("6"));
        // A part the cabinets do not know is still listed, from its own record.
        QCOMPARE(text(s2, "D9"), QStringLiteral("名-zz"));
        QCOMPARE(text(s2, "E9"), QStringLiteral("id-zz"));
        QCOMPARE(text(s2, "F9"), QStringLiteral("0"));
        // 2 + 6 + 0: the unknown part adds nothing to the total.
        QCOMPARE(text(s2, "F10"), QStringLiteral("8"));
    }

    // The rows keep the order of the parts, and a cabinet that comes back does not open a second
    // group. p1 opens group 1 and p4 group 2; p2 belongs to C1 again, gets no new number, and its
    // row is merged into group 2.
    void cabinetGroupsFollowTheCurrentGroup()
    {
        QMap<QString, QList<QSharedPointer<PartModel>>> parts;
        parts[QStringLiteral("k1")] = {part(QStringLiteral("p1"), 0), part(QStringLiteral("p4"), 0),
                                       part(QStringLiteral("p2"), 0)};
        QVERIFY(exportPackingList(reportFolder(), m_cabinets, {packOf(QStringLiteral("k1"), QStringLiteral("B"), 1)},
                                  parts));
        const QJsonObject s = book(reportFolder() + QStringLiteral("包装清单-D100.xlsx"))
                                  .value(QStringLiteral("包条码-B")).toObject();
        QCOMPARE(column(s, 'B', 7, 9), (QStringList{"1", "2", ""}));
        const QStringList m = merged(s);
        QVERIFY(m.contains(QStringLiteral("B8:B9")));
        QVERIFY(m.contains(QStringLiteral("C8:C9")));
        QVERIFY(!m.contains(QStringLiteral("B7:B8")));
    }

    void serverQuantities_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<bool>("netPacking");
        QTest::addColumn<QStringList>("quantities");
        // Quantities come from the pack only with system 2 and net packing on together; this row
        // and the next each lack one of the two.
        QTest::newRow("platform") << 0 << true << QStringList{"2", "6"};
        QTest::newRow("gateway, net packing off") << 2 << false << QStringList{"2", "6"};
        QTest::newRow("gateway, net packing on") << 2 << true << QStringList{"5", "6"};
    }

    void serverQuantities()
    {
        QFETCH(int, system);
        QFETCH(bool, netPacking);
        QFETCH(QStringList, quantities);
        CommonConfig::instance()->setSystemConfig(system);
        CommonConfig::instance()->setNetPackageFlag(netPacking);
        auto pack = packOf(QStringLiteral("k1"), QStringLiteral("B"), 1);
        // The pack gives 5 for p1, which is taken as it is and not multiplied by the order count.
        // m1 has no entry, so it keeps 3 x 2 = 6 even then.
        pack->partItems.insert(QStringLiteral("p1"), 5);
        QMap<QString, QList<QSharedPointer<PartModel>>> parts;
        parts[QStringLiteral("k1")] = {part(QStringLiteral("p1"), 0), part(QStringLiteral("m1"), 1)};
        QVERIFY(exportPackingList(reportFolder(), m_cabinets, {pack}, parts));
        const QJsonObject s = book(reportFolder() + QStringLiteral("包装清单-D100.xlsx"))
                                  .value(QStringLiteral("包条码-B")).toObject();
        QCOMPARE(column(s, 'F', 7, 8), quantities);
    }

    void emptyPackAndNoCabinets()
    {
        QMap<QString, QList<QSharedPointer<PartModel>>> parts;
        // k9 has no entry in parts, and there are no cabinets: the sheet still comes out, with the
        // total directly in the first part row, 7, and a quantity of 0.
        QVERIFY(exportPackingList(reportFolder(), {}, {packOf(QStringLiteral("k9"), QStringLiteral("E"), 3)}, parts));
        const QJsonObject s = book(reportFolder() + QStringLiteral("包装清单-D100.xlsx"))
                                  .value(QStringLiteral("包条码-E")).toObject();
        QCOMPARE(text(s, "A7"), QStringLiteral("合计"));
        QCOMPARE(text(s, "F7"), QStringLiteral("0"));
        QVERIFY(merged(s).contains(QStringLiteral("A7:E7")));
        QCOMPARE(text(s, "G5"), QStringLiteral("3"));
    }

    void noPacksKeepsTemplateSheet()
    {
        QMap<QString, QList<QSharedPointer<PartModel>>> parts;
        // Without packs nothing replaces the template's sheet, so the file is still written with
        // sheet1 in it.
        QVERIFY(exportPackingList(reportFolder(), m_cabinets, {}, parts));
        const QJsonObject b = book(reportFolder() + QStringLiteral("包装清单-D100.xlsx"));
        QCOMPARE(b.value("sheets").toArray().toVariantList(), (QVariantList{QStringLiteral("sheet1")}));
    }

    void randomNameWithoutOrderNumber()
    {
        CommonConfig::instance()->setCurOrderNo(QString());
        QMap<QString, QList<QSharedPointer<PartModel>>> parts;
        const auto packs = QList<QSharedPointer<PackModel>>{packOf(QStringLiteral("k"), QStringLiteral("B"), 1)};
        QVERIFY(exportPackingList(reportFolder(), m_cabinets, packs, parts));
        QTest::qWait(2); // the digits are seeded by the millisecond
        QVERIFY(exportPackingList(reportFolder(), m_cabinets, packs, parts));
        const QStringList made = QDir(reportFolder()).entryList(QDir::Files);
        QCOMPARE(made.size(), 2);
        const QRegularExpression name(QStringLiteral("^包装清单-[0-9]{11}\\.xlsx$"));
        for (const QString &f : made)
            QVERIFY2(name.match(f).hasMatch(), qPrintable(f));
    }

    // A drawn name never replaces an earlier list, even when the draw repeats.
    void drawnNameNeverReplacesAList()
    {
        CommonConfig::instance()->setCurOrderNo(QString());
        QMap<QString, QList<QSharedPointer<PartModel>>> parts;
        const auto packs = QList<QSharedPointer<PackModel>>{packOf(QStringLiteral("k"), QStringLiteral("B"), 1)};
        // There is no wait between the runs, so several can fall in one millisecond and draw the
        // same digits; each must still leave its own file.
        for (int i = 0; i < 5; ++i)
            QVERIFY(exportPackingList(reportFolder(), m_cabinets, packs, parts));
        QCOMPARE(QDir(reportFolder()).entryList(QDir::Files).size(), 5);
    }

    // A value the workbook refuses fails the list; the template's sample text never ships.
    void refusedValueFailsTheList()
    {
        // 40,000 characters are over Excel's limit of 32,767 per cell. init rebuilds the cabinets,
        // so the change stays in this test.
        m_cabinets.first()->set_OrderName(QString(40000, u'王'));
        QMap<QString, QList<QSharedPointer<PartModel>>> parts;
        parts[QStringLiteral("k")] = {part(QStringLiteral("p1"), 0)};
        // Besides silencing the warning, ignoreMessage fails the test if the message does not
        // come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("longer than a cell holds")));
        QVERIFY(!exportPackingList(reportFolder(), m_cabinets, {packOf(QStringLiteral("k"), QStringLiteral("B"), 1)},
                                   parts));
        QCOMPARE(QDir(reportFolder()).entryList(QDir::Files), QStringList());
    }

    void orderNumberNamesTheList_data()
    {
        QTest::addColumn<QStringList>("orderNos");
        QTest::newRow("up and down folders") << QStringList{"../x/y"};
        // Three numbers that turn into the same text once slashes and colons become underscores;
        // each needs a file name of its own.
        QTest::newRow("slashes and colons") << QStringList{"XS/2024/001", "XS:2024:001", "XS_2024_001"};
        // Longer than the 255 bytes that common file systems allow for a name, and alike in the
        // first 299, so plain cutting would make them collide.
        QTest::newRow("300 bytes") << QStringList{QString(300, QLatin1Char('9')), QString(299, QLatin1Char('9'))};
        QTest::newRow("plain") << QStringList{"D100"};
    }

    // Each order its own list, named as the order's folder is named; none replaces another's.
    void orderNumberNamesTheList()
    {
        QFETCH(QStringList, orderNos);
        QStringList expected;
        for (const QString &orderNo : orderNos) {
            CommonConfig::instance()->setCurOrderNo(orderNo);
            QMap<QString, QList<QSharedPointer<PartModel>>> parts;
            QVERIFY(exportPackingList(reportFolder(), m_cabinets, {packOf(QStringLiteral("k"), QStringLiteral("B"), 1)},
                                      parts));
            expected << QStringLiteral("包装清单-") + velmor::orderPathName(orderNo) + QStringLiteral(".xlsx");
        }
        expected.sort();
        // AllEntries lists folders too, so a slash in an order number that created a folder here
        // would show up.
        QCOMPARE(QDir(reportFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), expected);
        QVERIFY(!QDir(velmor::baseFolder() + QStringLiteral("/x")).exists());
    }

    void sheetNames_data()
    {
        QTest::addColumn<QStringList>("packNos");
        QTest::addColumn<QStringList>("sheets");
        // Each character that Excel forbids in a sheet name becomes one underscore: the slash and
        // the colon give one each, and the last five characters give five.
        QTest::newRow("forbidden characters") << QStringList{"a/b:c*?[]\\"} << QStringList{"包条码-a_b_c_____"};
        // A sheet name holds 31 characters; the prefix takes 4 and leaves 27.
        QTest::newRow("long") << QStringList{QString(40, 'x')} << QStringList{"包条码-" + QString(27, 'x')};
        // Excel compares sheet names without regard to case, so b counts as a repeat of B and gets
        // the suffix.
        QTest::newRow("same barcode twice") << QStringList{"B", "b"} << QStringList{"包条码-B", "包条码-b(2)"};
        // The suffix has to fit in the 31 as well: 4 + 24 + 3.
        QTest::newRow("long twice") << QStringList{QString(40, 'x'), QString(41, 'x')}
                                    << QStringList{"包条码-" + QString(27, 'x'), "包条码-" + QString(24, 'x') + "(2)"};
        // Excel does not allow an apostrophe at either end of a sheet name.
        QTest::newRow("apostrophe at the end") << QStringList{"x'"} << QStringList{"包条码-x_"};
        // 31 UTF-16 units end inside the last emoji: the whole character goes.
        const QString emoji = QStringLiteral("\U0001F4E6");
        // 4 + 24 + 2 makes 30 units; the second emoji needs two more and only one is free, so it
        // is left out and the name ends at 30.
        QTest::newRow("cut inside a surrogate pair") << QStringList{QString(24, 'x') + emoji + emoji}
                                                     << QStringList{"包条码-" + QString(24, 'x') + emoji};
    }

    void sheetNames()
    {
        QFETCH(QStringList, packNos);
        QFETCH(QStringList, sheets);
        QList<QSharedPointer<PackModel>> packs;
        for (int i = 0; i < packNos.size(); ++i)
            packs << packOf(QStringLiteral("k%1").arg(i), packNos.at(i), i + 1);
        QMap<QString, QList<QSharedPointer<PartModel>>> parts;
        QVERIFY(exportPackingList(reportFolder(), m_cabinets, packs, parts));
        const QJsonObject b = book(reportFolder() + QStringLiteral("包装清单-D100.xlsx"));
        QStringList got;
        for (const auto v : b.value("sheets").toArray())
            got << v.toString();
        QCOMPARE(got, sheets);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("missing template") << "template";
        QTest::newRow("missing Report folder") << "folder";
        QTest::newRow("target is a folder") << "targetfolder";
    }

    void failures()
    {
        QFETCH(QString, failure);
        QString folder = reportFolder();
        // Each branch spoils one precondition: no template to start from, no folder to write to,
        // or a folder already sitting at the target's name.
        if (failure == QLatin1String("template"))
            QFile::remove(m_template);
        else if (failure == QLatin1String("folder"))
            folder = velmor::baseSubFolder(QStringLiteral("NoReport")) + QLatin1Char('/');
        else
            QVERIFY(QDir().mkpath(folder + QStringLiteral("包装清单-D100.xlsx")));
        QMap<QString, QList<QSharedPointer<PartModel>>> parts;
        parts[QStringLiteral("k")] = {part(QStringLiteral("p1"), 0)};
        QVERIFY(!exportPackingList(folder, m_cabinets, {packOf(QStringLiteral("k"), QStringLiteral("B"), 1)}, parts));
        QVERIFY(!QDir(velmor::baseSubFolder(QStringLiteral("NoReport"))).exists());
        // Only plain files are counted, so the folder put in the target's place does not disturb
        // the check.
        QCOMPARE(QDir(reportFolder()).entryList(QDir::Files), QStringList());
    }
};

QTEST_MAIN(TestPackingList)
#include "tst_packinglist.moc"
