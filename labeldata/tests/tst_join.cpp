/*
 * Joins the panels of an order with the cut boards, both read from XML test data, and checks the
 * labels, boards and views that cIntegration builds. A test that needs input loads a Job of its
 * own, and results are compared with golden files or field by field. cIntegration is one shared
 * instance whose m_panelLabelInfoList and m_fromXmlOnly outlive a call, so a test must not rely on
 * what another left there. The last tests cover cPanelEx, the record behind the cPanel pointers:
 * its defaults, the values it refuses and how it copies.
 */
#include "Golden.h"
#include "LabelDump.h"
#include "TempHome.h"
#include "cBoardInfo.h"
#include "cCabinet.h"
#include "cIntegration.h"
#include "cPanelEx.h"

#include <QTest>

#include <type_traits>

// Records are destroyed as cPanelEx only.
static_assert(!std::is_destructible<cPanel>::value, "cPanel must not be deletable through the interface");
static_assert(std::is_destructible<cPanelEx>::value, "cPanelEx owns its data");

namespace {

struct Job
{
    QList<sCabinetInfo> cabinets;
    QList<sBoardInfo> boards;
    QList<sPackInfo> packs;
    QList<QSharedPointer<cPanel>> panels;
    QList<QSharedPointer<cBoard>> boardObjects;
    QList<QSharedPointer<cPanelView>> views;

    // Stops at the first reader that fails, so boards and packs stay empty when the order cannot
    // be read.
    bool load()
    {
        cCabinet order;
        cBoardInfo board;
        return order.readLabelData({testData("join_order.xml")}, &cabinets)
            && board.read(testData("join_boards.xml"), &boards, &packs);
    }
};

// The cast relies on the records being cPanelEx objects. The home path is replaced because it
// belongs to the temporary folder and would otherwise differ from the golden file.
QString dumpPanels(const QList<QSharedPointer<cPanel>> &panels, const QString &home)
{
    QStringList o;
    for (int i = 0; i < panels.size(); ++i) {
        o << QStringLiteral("label[%1]").arg(i);
        dump::put(o, QStringLiteral("  "), *static_cast<cPanelEx *>(panels[i].data())->getPanelData());
    }
    return o.join(QLatin1Char('\n')).replace(home, QStringLiteral("<home>")) + QLatin1Char('\n');
}

// Coordinates are rounded to hundredths to keep float noise out of the golden file. arg() fills
// the lowest place still open, so new values must be added in the order of their numbers.
QString dumpViews(const QList<QSharedPointer<cBoard>> &boards)
{
    QStringList o;
    for (const QSharedPointer<cBoard> &b : boards) {
        o << QStringLiteral("board %1 %2 %3 %4 index %5 parts distance %6 batch %7 order %8")
                 .arg(b->getBoardId(), b->getBoardSize(), b->getMaterial(), b->getPanelsCounts())
                 .arg(b->getTaskBoardIndex()).arg(double(b->getPartDistance())).arg(b->getBatchNo(), b->getOrderNo());
        for (cPanelView &v : b->getPanelViewList()) {
            QStringList pts;
            for (const sContourPoint &p : v.getContour().points)
                pts << QStringLiteral("%1,%2").arg(qRound(p.x * 100) / 100.0).arg(qRound(p.y * 100) / 100.0)
                        + (p.arc ? QStringLiteral("a%1").arg(p.arc) : QString());
            o << QStringLiteral("  view %1 no %2 %3 roll %4 at %5,%6 station %7 actual %8 parts %9 edges %10")
                     .arg(v.getStrID()).arg(v.getMachiningNo()).arg(v.getName()).arg(v.getRollAngle())
                     .arg(v.getOffsetX()).arg(v.getOffsetY()).arg(v.getAlignmentStation(), v.getActualSize())
                     .arg(v.getPartsContour().size()).arg(v.getEdgeStats().size());
            o << QStringLiteral("    outline shaped %1: %2").arg(v.getOutline().shaped).arg(pts.join(QLatin1Char(' ')));
        }
    }
    return o.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace

class TestJoin : public QObject
{
    Q_OBJECT
private slots:
    void twoBoardJob();
    void pageIndexesAndOrder();
    void missingOutputs();
    void nullAndEmpty();
    void fromXmlOnlyDropsBoardThumbnail();
    void record_data();
    void record();
    void recordCopies();

private:
    // A member, so the temporary home exists before the first test runs and lasts until the last
    // one is done, and thumbnail paths point into it.
    velmor::test::TempHome m_home;
};

void TestJoin::twoBoardJob()
{
    Job job;
    QVERIFY(job.load());
    QVERIFY(cIntegration::getInstance()->integrate(&job.cabinets, &job.boards, &job.panels, &job.boardObjects,
                                                   &job.views, true));
    QVERIFY(matchesGolden(dumpPanels(job.panels, m_home.path()), QStringLiteral("join_labels.golden")));
    QVERIFY(matchesGolden(dumpViews(job.boardObjects), QStringLiteral("join_boards.golden")));
    // The order of the names counts too, and a name may appear only once.
    QCOMPARE(cIntegration::getInstance()->m_panelLabelInfoList,
             QStringList({"k1", "shared", "大板_BoardID", "大板_BoardName", "大板_Color", "大板_GroupNo",
                          "大板_Length", "大板_Material", "大板_PartDistane", "大板_Thickness", "大板_UseRate",
                          "大板_Width", "k2", "大板_大板备注"}));
}

void TestJoin::pageIndexesAndOrder()
{
    Job job;
    QVERIFY(job.load());
    QVERIFY(cIntegration::getInstance()->integrate(&job.cabinets, &job.boards, &job.panels, &job.boardObjects,
                                                   &job.views, true));
    // Board B/1: 1001, 1002, leftover W1; board B2: the two placements of 1003 take the
    // two order panels of that id in turn, and the last placement (1001 again) still
    // gets its label.
    QStringList ids;
    for (const QSharedPointer<cPanel> &p : qAsConst(job.panels)) {
        sLabelDesign row;
        QVERIFY(p->getLabelDesginInfo(row));
        ids << QStringLiteral("%1:%2").arg(row.pageIndex_标签页索引).arg(p->getStrId());
    }
    // The page index starts at 1 and runs on across boards, so the second board begins at 4.
    QCOMPARE(ids, QStringList({"1:1001", "2:1002", "3:W1", "4:1003", "5:1003", "6:1001"}));
    // The leftover W1 has a view as well: 3 on the first board and 3 on the second.
    QCOMPARE(job.views.size(), 6);
    QCOMPARE(job.boardObjects.size(), 2);
    QCOMPARE(job.boardObjects.at(1)->getPanelViewList().size(), 3);
    QVERIFY(job.panels.at(2)->getPanelIsOddments() == false);
}

void TestJoin::missingOutputs()
{
    Job job;
    QVERIFY(job.load());
    // No label list: views and boards still come, leftovers do not crash.
    QVERIFY(cIntegration::getInstance()->integrate(&job.cabinets, &job.boards, nullptr, &job.boardObjects, nullptr,
                                                   true));
    QCOMPARE(job.boardObjects.size(), 2);
    QCOMPARE(job.boardObjects.first()->getPanelViewList().size(), 3);
    // No board list: labels only.
    QVERIFY(cIntegration::getInstance()->integrate(&job.cabinets, &job.boards, &job.panels, nullptr, nullptr, false));
    // The last argument is false here, so the leftover gets no label: 6 - 1 = 5. The same job is
    // joined a second time, so the first call must not have used up its input.
    QCOMPARE(job.panels.size(), 5);
}

void TestJoin::nullAndEmpty()
{
    cIntegration *join = cIntegration::getInstance();
    // A marker to tell the two cases apart: a null board list is refused and leaves the names
    // alone, while an empty list is accepted and clears them.
    join->m_panelLabelInfoList = QStringList{QStringLiteral("kept")};
    QVERIFY(!join->integrate(nullptr, nullptr, nullptr, nullptr, nullptr, false));
    QCOMPARE(join->m_panelLabelInfoList, QStringList{QStringLiteral("kept")});
    QList<sBoardInfo> none;
    QList<QSharedPointer<cBoard>> boards;
    QVERIFY(join->integrate(nullptr, &none, nullptr, &boards, nullptr, true));
    QVERIFY(join->m_panelLabelInfoList.isEmpty());
    QVERIFY(boards.isEmpty());
    QCOMPARE(cIntegration::getInstance(), join);

    // A board without placements keeps its size only; its leftovers still come.
    sBoardInfo bare;
    bare.boardId = QStringLiteral("X");
    bare.length = QStringLiteral("3000");
    bare.width = QStringLiteral("1500");
    sWasteInfo w;
    w.id = QStringLiteral("W");
    w.length = 800;
    w.width = 300;
    bare.wastes = {w};
    QList<sBoardInfo> list{bare};
    QList<QSharedPointer<cPanel>> panels;
    QVERIFY(join->integrate(nullptr, &list, &panels, &boards, nullptr, true));
    // The id is taken over only along with placements, so it stays empty here although the input
    // says X.
    QCOMPARE(boards.first()->getBoardId(), QString());
    QCOMPARE(boards.first()->getLength(), 3000.0f);
    QCOMPARE(panels.size(), 1);
    QList<sOutLineMsg> corners;
    QVERIFY(static_cast<cPanelEx *>(panels.first().data())->getOutLinesList(corners));
    QCOMPARE(corners.size(), 4);
    // The third corner is the one opposite the origin, so it carries the full length and width of
    // the leftover.
    QCOMPARE(corners[2].x, 800.0);
    QCOMPARE(corners[2].y, 300.0);
}

void TestJoin::fromXmlOnlyDropsBoardThumbnail()
{
    Job job;
    QVERIFY(job.load());
    cIntegration *join = cIntegration::getInstance();
    join->m_fromXmlOnly = true;
    QVERIFY(join->integrate(&job.cabinets, &job.boards, &job.panels, nullptr, nullptr, true));
    // The instance is shared with the other tests, so the flag has to be put back.
    join->m_fromXmlOnly = false;
    sLabelDesign row;
    job.panels.first()->getLabelDesginInfo(row);
    QVERIFY(row.boardThumbnail_大板缩略图.isEmpty());
    QVERIFY(row.panelThumbnail_板件缩略图.endsWith(QStringLiteral("/temp/thumbnail/Panel/1001.png")));
    // The third label is the leftover W1, which keeps its board thumbnail even with the flag set;
    // only the placed panel loses it.
    job.panels.at(2)->getLabelDesginInfo(row);
    QVERIFY(row.boardThumbnail_大板缩略图.endsWith(QStringLiteral("/temp/thumbnail/Board/W1.png")));
}

void TestJoin::record_data()
{
    QTest::addColumn<QString>("packageId");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty") << "" << 0;
    // The whole text must be a number: "12a" gives 0 and not 12.
    QTest::newRow("not a number") << "12a" << 0;
    // Read as decimal in spite of the leading zeros; as octal it would be 34.
    QTest::newRow("leading zeros") << "0042" << 42;
}

void TestJoin::record()
{
    QFETCH(QString, packageId);
    QFETCH(int, expected);
    sPanelData data;
    data.packageId = packageId;
    cPanelEx rec(data);
    QCOMPARE(rec.getPackageId(), expected);
}

void TestJoin::recordCopies()
{
    cPanelEx fresh;
    QCOMPARE(fresh.getId(), 0);
    QCOMPARE(fresh.getStrId(), QString());
    QCOMPARE(fresh.getEdgeBand(), 1);
    QVERIFY(fresh.getShapeBand());
    sLabelDesign row;
    // The row is filled before the call to show that every read overwrites it: the 9 must give way
    // to the default -1.
    row.pageIndex_标签页索引 = 9;
    QVERIFY(fresh.getLabelDesginInfo(row));
    QCOMPARE(row.pageIndex_标签页索引, -1);
    QCOMPARE(row.machingNo_板件开料顺序, -1);

    QVERIFY(fresh.setWorkStatue(3));
    // A refused status leaves the old one in place, so 3 is still read back.
    QVERIFY(!fresh.setWorkStatue(-1));
    QCOMPARE(fresh.getStatue(), 3);
    QVERIFY(!fresh.setStockInTime(QString()));
    // Only an empty time is refused; blanks are accepted and stored untrimmed.
    QVERIFY(fresh.setStockInTime(QStringLiteral("  ")));
    QCOMPARE(fresh.getStockInTime(), QStringLiteral("  "));
    double x = 5, y = 7;
    QVERIFY(fresh.updateOffsetPosOnBoard(x, y));
    // Cleared so that the values checked next can only come from the record.
    x = y = 0;
    fresh.getOffsetPosOnBoard(x, y);
    QCOMPARE(x, 5.0);
    QCOMPARE(y, 7.0);
    // The result is 1.0 although 2.5 goes in, so it must not be taken for the stored offset.
    QCOMPARE(fresh.setPouRingStore1HandToPanelSideOffset(2.5), 1.0);

    // Copies own their data: turning the copy must not turn the source, and after the assignment
    // both hold equal values behind different pointers.
    cPanelEx copy(fresh);
    copy.setRotatedAngle(90);
    QCOMPARE(fresh.getRotatedAangle(), 0.0);
    QCOMPARE(copy.getRotatedAangle(), 90.0);
    fresh = copy;
    QCOMPARE(fresh.getRotatedAangle(), 90.0);
    QVERIFY(fresh.getPanelData() != copy.getPanelData());

    sPanelData d;
    d.noEdgedLength = 596;
    d.noEdgedWidth = 396;
    d.thickness = 18;
    // Assigning plain panel data replaces the contents of the record; the actual size then comes
    // from the size without edge bands.
    copy = d;
    double l = 0, w = 0, t = 0;
    copy.getNoEdgedProduceSize(l, w, t);
    QCOMPARE(copy.getActualLength(), l);
    QCOMPARE(w, 396.0);
    // The shared pointer is built from a cPanelEx pointer and remembers how to delete that type,
    // which is what lets it hold a cPanel that cannot be deleted directly.
    QSharedPointer<cPanel> shared(new cPanelEx(d));
    QCOMPARE(shared->getActualWidth(), 396.0);
}

QTEST_GUILESS_MAIN(TestJoin)
#include "tst_join.moc"
