// The packing page's pack completion, repack, deletion, part removal and finishing an order.
#include "PackingPageFixture.h"
#include "PendingLabels.h"

using namespace packingtest;

// Drives the packing page as an operator would, with scans and button clicks, against a fake
// platform cloud and a fake gateway. The fixture holds the shared state: the page, the fakes and
// the recorded message boxes. A test puts its order, settings and back end in place first, then
// scans parts into an open pack and completes it with 00000000. It then compares what the page
// shows, in tables, counters, boxes and toasts, with the requests the fakes recorded and the packs
// they keep. Boxes and toasts pile up until taken or cleared, so tests empty them before the step
// they check.
class TestPackOperations : public QObject, public PackingPageFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { startFixture(); }
    // Qt Test runs init and cleanup around each data row, not just each test function, so packs,
    // settings and faults of one row are not meant to reach the next. cleanup also runs after a
    // failed check.
    void init() { resetFixture(); }
    void cleanup() { endFixture(); }
    // Qt Test pairs a slot with the slot of the same name plus _data by name alone; renaming one
    // of the two leaves the test without its rows.
    void completionQuantities_data();
    void completionQuantities();
    void autoPrint_data();
    void autoPrint();
    void storeFailures_data();
    void storeFailures();
    void renumbering_data();
    void renumbering();
    void repack_data();
    void repack();
    void packRefusals();
    void partRemoval_data();
    void partRemoval();
    void countersAfterDeletion();
    void finishUnfinished();
    void finishWithReport();
    void finishWholeLine();
};

// Q-P1 has 3 units and Q-P2 has 1. By units, two scans of Q-P1 and one of Q-P2 give 2 + 1 = 3. By
// rows, one scan of each takes the whole part: 2 rows of count 1, yet 3 + 1 = 4 units in the
// total.
void TestPackOperations::completionQuantities_data()
{
    QTest::addColumn<int>("backEnd");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("codes"); // scanned before 00000000
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<QString>("total"); // 包内部件总数: the units in the pack, on every back end
    const QString platform = QStringLiteral("/api/torvik/packPart");
    QTest::newRow("units (whole line)") << 3 << mesApi + "packPart" << QStringList{"Q-P1", "Q-P1", "Q-P2"} << 3
                                        << QStringList{"2", "1"} << "3";
    QTest::newRow("rows (platform)") << 0 << platform << QStringList{"Q-P1", "Q-P2"} << 2 << QStringList{"1", "1"}
                                     << "4";
    // A hinge counted 2: booked as one row outside the units mode, as 2 units in it.
    QTest::newRow("hardware of 2, rows (platform)") << 0 << platform << QStringList{"Q-M1"} << 1 << QStringList{"1"}
                                                    << "2";
    QTest::newRow("hardware of 2, units (whole line)") << 3 << mesApi + "packPart" << QStringList{"Q-M1"} << 2
                                                       << QStringList{"2"} << "2";
}

// Completes one pack and checks the same quantities in three places: the total label, the saved
// request and the pack's table row.
void TestPackOperations::completionQuantities()
{
    QFETCH(int, backEnd);
    QFETCH(QString, path);
    QFETCH(QStringList, codes);
    QFETCH(int, quantity);
    QFETCH(QStringList, counts);
    QFETCH(QString, total);
    addOrder("Q-1", unitsOrder);
    // On for both back ends. The platform rows still expect whole parts to be booked, so the
    // setting alone does not bring the units mode; the back end counts too.
    CommonConfig::instance()->setProjListConfig(true);
    useBackEnd(backEnd);
    for (const QString &code : codes)
        scan(code);
    // Read before completion, from the open pack; the same label is read again below, once the
    // pack is finished.
    QCOMPARE(label("lbl_panelCount"), total);
    scan("00000000");
    const FakeHttpService &service = backEnd == 0 ? m_cloud.platform : m_cloud.gateway;
    // A failed QCOMPARE leaves the test function, so first() below is never called on an empty
    // list.
    QCOMPARE(service.requests(path).size(), 1);
    const QJsonObject pack = service.requests(path).first().json().value("packList").toArray().first().toObject();
    QCOMPARE(pack.value("packQty").toInt(), quantity);
    QStringList sent;
    // partNum has to be a JSON string: toString() gives an empty string for a number, and the
    // comparison would fail.
    for (const QJsonValue &item : pack.value("partItems").toArray())
        sent << item.toObject().value("partNum").toString();
    QCOMPARE(sent, counts);
    QCOMPARE(cell("tableWidget_Package", 0, 5), QStringLiteral("已包装"));
    // The finished pack, shown again from what the fake keeps: the same total.
    QCOMPARE(label("lbl_panelCount"), total);
    // This column follows the booked quantity, not the unit total: the platform's pack with the
    // hinge shows 1 here while the label says 2.
    QCOMPARE(cell("tableWidget_Package", 0, 3), QString::number(quantity));
}

// With printTime 0 a pack's label prints when that pack completes; with 1 nothing prints until the
// order's last pack, and then both labels do.
void TestPackOperations::autoPrint_data()
{
    // One panel in each cabinet, so the first pack finishes a cabinet but not the order.
    const QByteArray twoCabinets =
        "<Root><Cabinet Name=\"柜一\" Uid=\"AC1\" OrderNo=\"A-1\"><Panels>"
        "<Panel ID=\"A-P1\" panelID=\"A-P1\" Name=\"甲\" Length=\"10\" Width=\"10\"/></Panels></Cabinet>"
        "<Cabinet Name=\"柜二\" Uid=\"AC2\" OrderNo=\"A-1\"><Panels>"
        "<Panel ID=\"A-P2\" panelID=\"A-P2\" Name=\"乙\" Length=\"10\" Width=\"10\"/></Panels></Cabinet></Root>";
    // One cabinet with a panel and a hinge: after the first pack no panel waits, but the order is
    // still not complete.
    const QByteArray panelAndHinge =
        "<Root><Cabinet Name=\"柜一\" Uid=\"AC1\" OrderNo=\"A-1\"><Panels>"
        "<Panel ID=\"A-P1\" panelID=\"A-P1\" Name=\"甲\" Length=\"10\" Width=\"10\"/></Panels>"
        "<Metals><Metal Id=\"A-M1\" metalID=\"A-M1\" Name=\"铰链\" Num=\"2\" Style=\"35mm杯\"/></Metals>"
        "</Cabinet></Root>";
    QTest::addColumn<QByteArray>("order");
    QTest::addColumn<QString>("second"); // scanned for the second pack
    QTest::addColumn<int>("filter");     // the type filter when the first pack completes; -1 as the scan left it
    QTest::addColumn<bool>("autoPrint");
    QTest::addColumn<int>("printTime");
    QTest::addColumn<QStringList>("afterFirst"); // the packs whose labels print, by bar code
    QTest::addColumn<QStringList>("afterLast");
    QTest::addColumn<int>("printAllClicks");
    QTest::newRow("each pack") << twoCabinets << "A-P2" << -1 << true << 0 << QStringList{"PK000001"}
                               << QStringList{"PK000002"} << 0;
    QTest::newRow("once the order is packed")
        << twoCabinets << "A-P2" << -1 << true << 1 << QStringList() << QStringList{"PK000001", "PK000002"} << 1;
    QTest::newRow("off") << twoCabinets << "A-P2" << -1 << false << 0 << QStringList() << QStringList() << 0;
    // The panels all packed while the hinges wait: the order ends with the hinges' pack.
    const char *filters[] = {"全部", "板件", "五金"};
    // The loop value is the index set in combo_Type, and the name only labels the row. The
    // expected result is the same for all three, because what the page currently lists must not
    // decide whether the order is finished.
    for (int filter = 0; filter < 3; ++filter)
        QTest::addRow("hardware waits, filter %s", filters[filter])
            << panelAndHinge << "A-M1" << filter << true << 1 << QStringList() << QStringList{"PK000001", "PK000002"}
            << 1;
}

// Packs an order in two packs and checks after each one which labels were printed and which are
// still owed.
void TestPackOperations::autoPrint()
{
    QFETCH(QByteArray, order);
    QFETCH(QString, second);
    QFETCH(int, filter);
    QFETCH(bool, autoPrint);
    QFETCH(int, printTime);
    QFETCH(QStringList, afterFirst);
    QFETCH(QStringList, afterLast);
    QFETCH(int, printAllClicks);
    addOrder("A-1", order);
    PrintSetting print;
    print.autoPrint = autoPrint;
    print.printTime = printTime;
    CommonConfig::instance()->setPrintSetting(print);
    FunctionnalConfig functions;
    functions.PackCondition = 2;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    // The settings are stored before the page is hidden and shown again, so whatever it does on
    // being shown already finds them.
    m_page->hide();
    m_page->show();
    // A spy counts only from its creation, so it stands before the first scan. The test itself
    // does not press this button; a click counted here comes from the page.
    QSignalSpy printAll(m_page->findChild<QPushButton *>("btn_printLable"), &QPushButton::clicked);
    // The pack IDs of each print job, as bar codes.
    auto jobs = [this] {
        QStringList codes;
        // The second call below expects the second pack's label alone, so printed() has to hand
        // over just the jobs since the previous call. An ID with no stored pack adds nothing to
        // the list.
        for (const QString &id : printed())
            for (const FakePack &pack : m_cloud.cloud->store().packs("A-1"))
                if (pack.packID == id)
                    codes << pack.packNo;
        return codes;
    };
    // The packs still owed a label. No label template is installed here, so every print
    // fails and leaves its packs owed: what a save owes shows as it is.
    auto owed = [] {
        QStringList packNos;
        QString error;
        // A failed read returns its error text as the list, so the comparison fails and prints the
        // reason instead of passing as "nothing owed".
        if (!PendingLabels("A-1").read(&packNos, &error))
            return QStringList{error};
        // Sorted, so the order in which the labels were noted does not matter.
        packNos.sort();
        return packNos;
    };

    scan("A-P1");
    takeToasts(); // the cabinet's last waiting part
    // Set after the scan, since a scan may move the filter itself, and before 00000000, so that
    // the completion runs under it.
    if (filter >= 0)
        m_page->findChild<QComboBox *>("combo_Type")->setCurrentIndex(filter);
    scan("00000000");
    QCOMPARE(jobs(), afterFirst);
    // Taking the toasts here also empties them, so the same text found after the second pack can
    // only come from that pack.
    QVERIFY(!takeToasts().contains("所有部件已经打包完毕!"));
    // Not the order's last pack: no label is owed for the order's end.
    QCOMPARE(owed(), afterFirst);
    scan(second);
    scan("00000000");
    QCOMPARE(jobs(), afterLast);
    QCOMPARE(printAll.size(), printAllClicks);
    QVERIFY(takeToasts().contains("所有部件已经打包完毕!"));
    // With printTime 1 both labels become owed at the end, and afterLast already names both.
    // Otherwise the first pack's label is still owed from before: PK000001 plus PK000002, or
    // nothing at all when printing is off.
    QCOMPARE(owed(), printTime == 1 ? afterLast : afterFirst + afterLast);
}

// Refuse leaves the source without the pack, DropReply leaves it with the pack but the page
// without an answer. The page must treat both as not saved and be able to repeat the save.
void TestPackOperations::storeFailures_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("text"); // what the message starts with
    QTest::newRow("refused") << int(FakeCloud::PackingFault::Refuse) << "提示|保存包件信息失败:库存已锁";
    // The fake books the pack and drops the reply: the retry books it once.
    QTest::newRow("reply lost") << int(FakeCloud::PackingFault::DropReply) << "提示|保存包件信息失败:";
}

// Fails a save, checks that the open pack is untouched, then completes it again without rescanning
// its parts.
void TestPackOperations::storeFailures()
{
    QFETCH(int, fault);
    QFETCH(QString, text);
    // No order scan is needed first: scanning a part brings up its order as well.
    scan("1001");
    scan("1002");
    m_cloud.cloud->setRouteFault("/api/torvik/packPart", FakeCloud::PackingFault(fault), "库存已锁");
    m_boxes->seen.clear();
    scan("00000000");
    QCOMPARE(m_boxes->seen.size(), 1);
    // Only the start is compared, because the reason after a lost reply is not fixed by the test
    // data.
    QVERIFY2(m_boxes->texts().first().startsWith(text), qPrintable(m_boxes->texts().first()));
    // The pack stays open with its parts.
    QCOMPARE(rows("tableWidget_temp"), 2);
    QCOMPARE(cell("tableWidget_Package", 0, 5), QStringLiteral("未包装"));
    QCOMPARE(takeToasts(), QStringList());

    m_cloud.cloud->setRouteFault("/api/torvik/packPart", FakeCloud::PackingFault::None);
    scan("00000000");
    // Each entry is bar code=pack number. A single entry shows that the retry used the first
    // attempt's number and did not book a second pack.
    QCOMPARE(storedNumbers(), QStringList{"PK000001=1"});
    QCOMPARE(m_cloud.cloud->store().packs("DEMO-0001").first().partItems.size(), 2);
    QCOMPARE(rows("tableWidget_Package"), 1);
    QCOMPARE(cell("tableWidget_Package", 0, 5), QStringLiteral("已包装"));
    QCOMPARE(label("label_scandedtxt"), QStringLiteral("2"));
}

// State 1 is a packed pack, 2 a stored one, whose number must not change. Deleting PKT2 of five
// with PKT4 stored leaves 1, 3, 4, 5: PKT3 moves to 2, PKT4 keeps 4 and PKT5 takes the free 3.
// With only stored packs behind the gap, the gap stays and no request goes out.
void TestPackOperations::renumbering_data()
{
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<int>("renumberings");
    QTest::newRow("1-5, 4 stored, delete 2") << QList<int>{1, 1, 1, 2, 1} << 1
                                             << QStringList{"PKT1=1", "PKT3=2", "PKT4=4", "PKT5=3"} << 1;
    QTest::newRow("1-4, 3 stored, delete 1") << QList<int>{1, 1, 2, 1} << 0
                                             << QStringList{"PKT2=1", "PKT3=3", "PKT4=2"} << 1;
    QTest::newRow("last row") << QList<int>{1, 1, 1} << 2 << QStringList{"PKT1=1", "PKT2=2"} << 0;
    QTest::newRow("only stored packs behind") << QList<int>{1, 1, 2} << 1 << QStringList{"PKT1=1", "PKT3=3"} << 0;
}

// Deletes one pack through the button in column 0 of its row, then compares the source and the
// page with the expected numbers.
void TestPackOperations::renumbering()
{
    QFETCH(QList<int>, states);
    QFETCH(int, row);
    QFETCH(QStringList, numbers);
    QFETCH(int, renumberings);
    putPacks(states);
    scan("DEMO-0001");
    QCOMPARE(rows("tableWidget_Package"), states.size());
    clickRowButton("tableWidget_Package", row, 0);
    QCOMPARE(storedNumbers(), numbers);
    // All moved packs go in one updatePackSeq request, and none is sent when no number changes.
    QCOMPARE(m_cloud.platform.requests("/api/torvik/updatePackSeq").size(), renumberings);
    // The page shows the source's packs in their new order.
    QCOMPARE(rows("tableWidget_Package"), states.size() - 1);
    QStringList shown;
    for (int r = 0; r < rows("tableWidget_Package"); ++r)
        shown << cell("tableWidget_Package", r, 2) + "=" + cell("tableWidget_Package", r, 1);
    // Sorted by bar code like the expected list, so this checks which number each pack has, not
    // the row it stands in.
    shown.sort();
    QCOMPARE(shown, numbers);
}

// Both back ends keep pack number 3. The platform gives a new bar code and lists the pack in its
// old place, row 2; the whole line keeps PKT3 and lists it last, in row 4.
void TestPackOperations::repack_data()
{
    QTest::addColumn<int>("backEnd");
    QTest::addColumn<QString>("newCode");
    QTest::addColumn<int>("row"); // where the new pack is listed
    QTest::newRow("platform: first gap, new code") << 0 << "PK000001" << 2;
    QTest::newRow("whole line: old number and code") << 3 << "PKT3" << 4;
}

// Repacks the third of five packs through the button in column 6, then completes it again.
void TestPackOperations::repack()
{
    QFETCH(int, backEnd);
    QFETCH(QString, newCode);
    QFETCH(int, row);
    putPacks({1, 1, 1, 1, 1});
    useBackEnd(backEnd);
    scan("DEMO-0001");
    // The filter shows hardware only; the repack lists every part first.
    m_page->findChild<QComboBox *>("combo_Type")->setCurrentIndex(2);
    clickRowButton("tableWidget_Package", 2, 6);
    // The old pack is gone from the source as soon as repacking starts; its part now lies in the
    // open pack only, until 00000000 saves it.
    QCOMPARE(m_cloud.cloud->store().packs("DEMO-0001").size(), 4);
    QCOMPARE(rowOfState("未包装"), row);
    QCOMPARE(cell("tableWidget_Package", row, 1), QStringLiteral("3"));
    QCOMPARE(cell("tableWidget_Package", row, 2), newCode);
    QCOMPARE(rows("tableWidget_temp"), 1);
    QCOMPARE(cell("tableWidget_temp", 0, 1), QStringLiteral("1003"));
    scan("00000000");
    QCOMPARE(m_cloud.cloud->store().packs("DEMO-0001").size(), 5);
    QCOMPARE(m_cloud.cloud->store().pack(newCode).packSeq, 3);
    // rowOfState gives -1 when no row has the state, so no pack is left open.
    QCOMPARE(rowOfState("未包装"), -1);
}

// Goes through the refusals in turn: another pack is open, the pack's state forbids it, the source
// declines. After each, the four stored packs must still be there.
void TestPackOperations::packRefusals()
{
    putPacks({1, 2, 3, 1});
    scan("DEMO-0001");
    scan("1005"); // opens pack 5
    // The four stored packs fill rows 0 to 3, so the open one is in row 4.
    const int open = rowOfState("未包装");
    QCOMPARE(open, 4);
    m_boxes->seen.clear();
    // Column 6 repacks and column 0 deletes; both are tried on a finished pack while another is
    // open, hence the same message twice.
    clickRowButton("tableWidget_Package", 0, 6);
    clickRowButton("tableWidget_Package", 0, 0);
    QCOMPARE(m_boxes->texts(), (QStringList{"提示|请先完成正在进行的打包操作!", "提示|请先完成正在进行的打包操作!"}));
    QCOMPARE(m_cloud.cloud->store().packs("DEMO-0001").size(), 4);
    // The open pack itself may go; its part waits again.
    clickRowButton("tableWidget_Package", open, 0);
    QCOMPARE(rows("tableWidget_Package"), 4);
    QCOMPARE(rows("tableWidget_temp"), 0);
    QCOMPARE(rowOfState("未包装"), -1);
    // The four stored packs hold one part each. The part of the deleted open pack no longer
    // counts.
    QCOMPARE(label("label_scandedtxt"), QStringLiteral("4"));

    auto *packs = m_page->findChild<QTableWidget *>("tableWidget_Package");
    m_boxes->seen.clear();
    // These two calls act on the table's current row, so the cell is set before each: row 2 is the
    // shipped pack (state 3), row 1 the stored one (state 2).
    packs->setCurrentCell(2, 1);
    m_page->slot_packageDel_clicked();
    packs->setCurrentCell(1, 1);
    m_page->rePackAction();
    QCOMPARE(m_boxes->texts(), (QStringList{"提示|当前包:已发货，不能删除！", "提示|当前包:已入库，不能重新打包！"}));
    QCOMPARE(m_cloud.cloud->store().packs("DEMO-0001").size(), 4);

    // Refusals of the source are named; the pack stays.
    m_cloud.cloud->setRouteFault("/api/torvik/packDelete", FakeCloud::PackingFault::Refuse, "包件已锁定");
    m_boxes->seen.clear();
    clickRowButton("tableWidget_Package", 3, 0);
    QCOMPARE(m_boxes->texts(), QStringList{"提示|包删除失败：包件已锁定！"});
    QCOMPARE(m_cloud.cloud->store().packs("DEMO-0001").size(), 4);
    // The fault stays set until it is cleared, and would refuse the deletion below as well.
    m_cloud.cloud->setRouteFault("/api/torvik/packDelete", FakeCloud::PackingFault::None);

    // A deletion after the refusals works.
    clickRowButton("tableWidget_Package", 0, 0);
    // PKT1 is gone. PKT2 is stored and PKT3 shipped, so they keep 2 and 3, and PKT4 moves past
    // them to the free 1.
    QCOMPARE(storedNumbers(), (QStringList{"PKT2=2", "PKT3=3", "PKT4=1"}));
}

// Q-P1 has 3 units. By units, two scans leave 1 waiting; the removals then give pack 1 and waiting
// 2, then no pack row and waiting 3. With units off, one scan took all 3 and one removal returns
// them. The hinge of 2 goes back whole.
void TestPackOperations::partRemoval_data()
{
    QTest::addColumn<int>("backEnd");
    QTest::addColumn<bool>("projectList");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("scans");
    QTest::addColumn<QStringList>("packUnits"); // the pack row's units after each removal, "-": no row
    QTest::addColumn<QStringList>("waiting");   // the wait row's "数量" after each removal
    QTest::newRow("units: one back each time") << 3 << true << "Q-P1" << 2 << QStringList{"1", "-"}
                                               << QStringList{"2", "3"};
    QTest::newRow("units off: the whole part") << 3 << false << "Q-P1" << 1 << QStringList{"-"} << QStringList{"3"};
    QTest::newRow("hardware: whole") << 0 << false << "Q-M1" << 1 << QStringList{"-"} << QStringList{"2"};
}

// Takes parts out of a pack that was never completed, then scans them again to show that they are
// fully back.
void TestPackOperations::partRemoval()
{
    QFETCH(int, backEnd);
    QFETCH(bool, projectList);
    QFETCH(QString, code);
    QFETCH(int, scans);
    QFETCH(QStringList, packUnits);
    QFETCH(QStringList, waiting);
    addOrder("Q-1", unitsOrder);
    CommonConfig::instance()->setProjListConfig(projectList);
    useBackEnd(backEnd);
    for (int i = 0; i < scans; ++i)
        scan(code);
    const QString scannedBefore = label("label_scandedtxt");
    for (int i = 0; i < packUnits.size(); ++i) {
        clickRowButton("tableWidget_temp", 0, 0);
        // The table is empty once the last unit is out, so there is no cell to read; "-" stands
        // for that in the data.
        QCOMPARE(rows("tableWidget_temp") ? cell("tableWidget_temp", 0, 4) : QStringLiteral("-"), packUnits.at(i));
        QCOMPARE(waitingUnits(code), waiting.at(i));
    }
    // Guards the checks around it: if the counter had been 0 all along, both of them would hold
    // without any part having been counted.
    QVERIFY(scannedBefore != QLatin1String("0"));
    QCOMPARE(label("label_scandedtxt"), QStringLiteral("0"));
    // Nothing reached the source; the part packs again as before.
    QCOMPARE(m_cloud.cloud->store().packs("Q-1").size(), 0);
    for (int i = 0; i < scans; ++i)
        scan(code);
    QCOMPARE(label("label_scandedtxt"), scannedBefore);
}

// Deletes the open pack first and the finished one after it: the counter goes from 3 to 2 and then
// to 0.
void TestPackOperations::countersAfterDeletion()
{
    scan("1001");
    scan("1002");
    scan("00000000");
    QCOMPARE(label("label_scandedtxt"), QStringLiteral("2"));
    scan("1003"); // an open pack
    QCOMPARE(label("label_scandedtxt"), QStringLiteral("3"));
    // Row 1 is the open pack with 1003, row 0 the finished one with 1001 and 1002.
    clickRowButton("tableWidget_Package", 1, 0);
    QCOMPARE(label("label_scandedtxt"), QStringLiteral("2"));
    clickRowButton("tableWidget_Package", 0, 0);
    QCOMPARE(m_cloud.cloud->store().packs("DEMO-0001").size(), 0);
    // The filter still shows panels.
    QCOMPARE(label("label_scandedtxt"), QStringLiteral("0"));
    // All 12 panels wait again, in the counter as well as in the list.
    QCOMPARE(label("label_noScan"), QStringLiteral("12"));
    QCOMPARE(rows("tableWidget_Panel"), 12);
    // The parts pack again.
    scan("1001");
    QCOMPARE(rows("tableWidget_temp"), 1);
    QCOMPARE(label("label_scandedtxt"), QStringLiteral("1"));
}

// Pressing the finish button with parts still waiting must end in a warning and send no report,
// though the settings allow one.
void TestPackOperations::finishUnfinished()
{
    FunctionnalConfig functions;
    functions.IsConfirmPacked = true;
    functions.IsReturnReportAssist = true;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    m_page->hide();
    m_page->show();
    scan("1001");
    scan("00000000");
    m_boxes->seen.clear();
    // click() does nothing on a disabled button, so the warning expected next also shows that the
    // button stays enabled for an incomplete order.
    m_page->findChild<QPushButton *>("btn_confirmPack")->click();
    QCOMPARE(m_boxes->texts(), QStringList{"警告|当前订单未完成全部部件的包装，无法进行该操作！"});
    QVERIFY(m_cloud.gateway.requests(packingReport).isEmpty());
}

// On the platform the finish button offers the report only. The test follows it from the question
// to the body sent, then through a refusal.
void TestPackOperations::finishWithReport()
{
    addOrder("F-1", finishOrder);
    FunctionnalConfig functions;
    functions.IsConfirmPacked = true;
    functions.IsReturnReportAssist = true;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    useBackEnd(0);
    scan("F-P1");
    scan("F-P2");
    scan("00000000");
    // After this scan the order has a second pack, the one with the hardware F-M1.
    scan("33333333");
    // Filtered to hardware the counts would be complete too; the button lists all first.
    auto *type = m_page->findChild<QComboBox *>("combo_Type");
    type->setCurrentIndex(2);
    takeToasts();
    m_boxes->seen.clear();
    m_page->findChild<QPushButton *>("btn_confirmPack")->click();
    QCOMPARE(type->currentIndex(), 0);
    // The question counts as accepted here, since no answer was set through accept; the report
    // below goes out because of that.
    QCOMPARE(m_boxes->texts(), QStringList{"提示|是否回传数据到Lunder?"});
    QCOMPARE(takeToasts(), QStringList{"包装数据回传Lunder成功。"});
    // The order's confirmation belongs to the whole-line service; on the platform it must not be
    // sent.
    QVERIFY(m_cloud.gateway.requests(mesApi + "updateFactoryOrderPackConfirm").isEmpty());

    const QList<RecordedRequest> reports = m_cloud.gateway.requests(packingReport);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(QString::fromUtf8(reports.first().header("access_user_token")), FakeCloud::ticketOf("U1"));
    const QJsonObject body = reports.first().json();
    QCOMPARE(body.value("orderNo").toString(), QStringLiteral("F-1"));
    const QJsonArray packs = body.value("packInfoList").toArray();
    QCOMPARE(packs.size(), 2);
    const QJsonObject panels = packs.at(0).toObject();
    QCOMPARE(panels.value("bizCode").toString(), QStringLiteral("PK000001"));
    QCOMPARE(panels.value("num").toInt(), 2);
    QCOMPARE(panels.value("operationType").toString(), QStringLiteral("板件"));
    // The area is in square metres from sizes in millimetres: F-P1 gives 0.6 × 0.4 = 0.24, and
    // F-P2 the other 0.5. A sum of doubles needs the small tolerance.
    QVERIFY(qAbs(panels.value("area").toDouble() - 0.74) < 1e-9);
    const QJsonArray details = panels.value("packDetailList").toArray();
    QCOMPARE(details.size(), 2);
    // Whole objects are compared, so a missing or an extra key fails too. The hardware below
    // carries no sizes, just its number and count.
    QCOMPARE(details.at(0).toObject(), (QJsonObject{{"partNumber", "F-P1"}, {"num", 1}, {"length", 600}, {"width", 400},
                                                    {"thickness", 18}}));
    const QJsonObject hardware = packs.at(1).toObject();
    QCOMPARE(hardware.value("operationType").toString(), QStringLiteral("五金"));
    QCOMPARE(hardware.value("area").toDouble(), 0.0);
    QCOMPARE(hardware.value("packDetailList").toArray(), (QJsonArray{QJsonObject{{"partNumber", "F-M1"}, {"num", 1}}}));

    // A refused report is named; the next press sends it again.
    m_cloud.cloud->refuseReports("F-1", "助手未开通");
    m_boxes->seen.clear();
    m_page->findChild<QPushButton *>("btn_confirmPack")->click();
    QCOMPARE(m_boxes->texts(), (QStringList{"提示|是否回传数据到Lunder?", "错误|包装数据回传Lunder失败：助手未开通\n"}));
    QCOMPARE(m_cloud.gateway.requests(packingReport).size(), 2);
}

// On the whole line the button first confirms the order and then offers the report. The four
// presses are cancelled, refused, confirmed without the report, and confirmed with it.
void TestPackOperations::finishWholeLine()
{
    addOrder("F-1", finishOrder);
    FunctionnalConfig functions;
    functions.IsConfirmPacked = true;
    functions.IsReturnReportAssist = true;
    CommonConfig::instance()->setFunctionnalConfig(functions);
    useBackEnd(3);
    scan("F-P1");
    scan("F-P2");
    scan("00000000");
    scan("33333333");
    // No part may be waiting, or the button would answer with the warning for an unfinished order
    // instead of the question.
    QCOMPARE(rows("tableWidget_Panel"), 0);
    auto *button = m_page->findChild<QPushButton *>("btn_confirmPack");
    const QString confirmPath = mesApi + "updateFactoryOrderPackConfirm";
    const QString question = "询问|完成打包后无法再进行重新打包或删除包操作，请确认?";

    // Cancelled: nothing is sent.
    m_boxes->seen.clear();
    // accept decides each box that shows: false declines it, and a null accept lets it be agreed
    // to.
    m_boxes->accept = [](const stationtest::SeenBox &) { return false; };
    button->click();
    QCOMPARE(m_boxes->texts(), QStringList{question});
    QVERIFY(m_cloud.gateway.requests(confirmPath).isEmpty());

    // Refused by the gateway: no report is offered.
    m_boxes->accept = nullptr;
    m_cloud.cloud->setRouteFault(confirmPath, FakeCloud::PackingFault::Refuse, "订单未审核");
    m_boxes->seen.clear();
    button->click();
    // The list ends with the error: a failed confirmation stops the sequence before the report
    // question.
    QCOMPARE(m_boxes->texts(), (QStringList{question, "错误|更新订单完成包装状态失败：订单未审核"}));
    QVERIFY(m_cloud.gateway.requests(packingReport).isEmpty());
    m_cloud.cloud->setRouteFault(confirmPath, FakeCloud::PackingFault::None);

    // Confirmed: the packs can no longer be deleted or repacked; the report is declined.
    m_boxes->seen.clear();
    // The answer goes by title: the confirmation is titled 询问 and agreed to, the report question
    // 提示 and declined.
    m_boxes->accept = [](const stationtest::SeenBox &box) { return box.title != "提示"; };
    button->click();
    QCOMPARE(m_boxes->texts(), (QStringList{question, "提示|是否回传数据到Lunder?"}));
    // last() picks the request of this press, as the refused press before it used the same path.
    QCOMPARE(m_cloud.gateway.requests(confirmPath).last().json(), (QJsonObject{{"stringValue", "OID-F-1"}}));
    QVERIFY(takeToasts().contains("同步订单完成包件状态成功。"));
    auto *packs = m_page->findChild<QTableWidget *>("tableWidget_Package");
    QCOMPARE(packs->rowCount(), 2);
    for (int r = 0; r < packs->rowCount(); ++r) {
        // rowButton is empty where the row has no button: deleting (0) and repacking (6) are gone
        // after the confirmation, printing (7) stays.
        QCOMPARE(rowButton("tableWidget_Package", r, 0), QString());
        QCOMPARE(rowButton("tableWidget_Package", r, 6), QString());
        QCOMPARE(rowButton("tableWidget_Package", r, 7), QStringLiteral("打印标签"));
    }
    QVERIFY(m_cloud.gateway.requests(packingReport).isEmpty());

    // Agreed: the report goes with the gateway's token.
    m_boxes->accept = nullptr;
    button->click();
    const QList<RecordedRequest> reports = m_cloud.gateway.requests(packingReport);
    QCOMPARE(reports.size(), 1);
    // The whole line identifies itself with this header, where the platform's report carries the
    // user's ticket in access_user_token.
    QCOMPARE(reports.first().header("Hexaloom-Token"), QByteArray("GW-TOKEN"));
    QCOMPARE(reports.first().json().value("packInfoList").toArray().size(), 2);
}

// Supplies main() with a QApplication, which the page's widgets need. The moc file is included
// after it because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestPackOperations)
#include "tst_packoperations.moc"
