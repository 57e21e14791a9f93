/*
 * Runs exportDeliveryList against the 发货清单.xlsx template and reads the written workbook back as
 * JSON to check cells, merges, sizes and file names. The export draws its header from the
 * OrderDataCache singleton as well as from its arguments, so init clears that cache, reinstalls
 * the template and removes the report folder before a test runs. A test then fills the cache if it
 * needs a header, calls the export, and inspects either the sheet or the folder. The failure tests
 * damage the template or the target and check that the folder and earlier files stay as they were.
 */
#include "DeliveryList.h"
#include "ListTestSupport.h"
#include "OrderDataCache.h"
#include "common/SafePath.h"

#include <QCryptographicHash>
#include <QTest>

using namespace listtest;

namespace {

// Only order, barcode and count vary; the pack type and the K-01 location are fixed. The count is
// text, so a test can pass something that is not a number.
OutboundPackRow pack(const QString &order, const QString &barcode, const QString &count)
{
    OutboundPackRow r;
    r.orderNo = order;
    r.packType = QStringLiteral("板件包");
    r.packBarcode = barcode;
    r.partCount = count;
    r.storageLocation = QStringLiteral("K-01");
    return r;
}

// The suffix ends up in each field but the number, so a cell shows which record and field it came
// from: suffix 1 gives 订单1, 收货1 and 1391.
OrderRowRecord order(const QString &no, const QString &suffix)
{
    OrderRowRecord r;
    r.orderNo = no;
    r.orderName = QStringLiteral("订单") + suffix;
    r.customerName = QStringLiteral("客户") + suffix;
    r.customerPhone = QStringLiteral("138") + suffix;
    r.customerAddress = QStringLiteral("地址") + suffix;
    r.receiverName = QStringLiteral("收货") + suffix;
    r.receiverPhone = QStringLiteral("139") + suffix;
    r.receiverAddress = QStringLiteral("收址") + suffix;
    return r;
}

} // namespace

class TestDeliveryList : public QObject
{
    Q_OBJECT

private:
    // Set by init; the failure tests delete or overwrite the file at this path.
    QString m_template;

    // A read error is only logged. The result is then an empty object when Sheet1 is absent, and
    // the caller's comparisons fail on it.
    QJsonObject sheetOf(const QString &path)
    {
        QString error;
        const QJsonObject book = inspect(path, &error);
        if (!error.isEmpty())
            qWarning() << error;
        return book.value(QStringLiteral("Sheet1")).toObject();
    }

private slots:
    // Qt Test calls this before each test function and again for each data row.
    void init()
    {
        m_template = installTemplate(QStringLiteral("发货清单.xlsx"));
        // Files left by an earlier test would break the exact folder listing in
        // listNumberNamesTheList.
        QDir(reportFolder()).removeRecursively();
        OrderDataCache &cache = OrderDataCache::instance();
        // The cache outlives a single test, so a selection or record left behind would show up in
        // the next list's header.
        cache.clearSelectedOrders();
        cache.setSelectedOrderRecords({});
        cache.clearThirdMap();
    }

    // Input order B, A, B becomes A in row 8 and B in rows 9 and 10, with the total in row 11.
    void rowsSortedMergedAndTotalled()
    {
        const QByteArray before = hashOf(m_template);
        OrderDataCache &cache = OrderDataCache::instance();
        cache.setSelectedOrderRecords({{QStringLiteral("L1"), order(QStringLiteral("L1"), QStringLiteral("1"))}});

        // The count x is deliberate: it must be printed as given and add nothing to the total.
        const QList<OutboundPackRow> rows{pack(QStringLiteral("B"), QStringLiteral("b1"), QStringLiteral("3")),
                                          pack(QStringLiteral("A"), QStringLiteral("a1"), QStringLiteral("x")),
                                          pack(QStringLiteral("B"), QStringLiteral("b2"), QStringLiteral("4"))};
        QVERIFY(exportDeliveryList(reportFolder(), QStringLiteral("L1"), QStringLiteral("L1"), rows, 2, false));
        const QString file = reportFolder() + QStringLiteral("出库单-L1.xlsx");
        QVERIFY(QFile::exists(file));
        // The template is only a source; its bytes must be the same after the export.
        QCOMPARE(hashOf(m_template), before);

        const QJsonObject s = sheetOf(file);
        QVERIFY(!s.isEmpty());
        // No selected orders: the header is the record under the key.
        QCOMPARE(text(s, "B3"), QStringLiteral("订单1"));
        // The 2 is the count argument, not the number of rows, which is 3 and appears in F6. It is
        // stored as a text cell.
        QCOMPARE(text(s, "F3"), QStringLiteral("2"));
        QCOMPARE(kind(s, "F3"), QStringLiteral("text"));
        QCOMPARE(text(s, "F5"), QStringLiteral("收货1/1391"));
        QCOMPARE(text(s, "F6"), QStringLiteral("3"));

        // Column A numbers the rows after sorting, so the A row, second in the input, gets 1.
        QCOMPARE(text(s, "A8"), QStringLiteral("1"));
        QCOMPARE(text(s, "F8"), QStringLiteral("A"));
        QCOMPARE(text(s, "E8"), QStringLiteral("x"));
        QCOMPARE(text(s, "C9"), QStringLiteral("b1"));
        QCOMPARE(text(s, "C10"), QStringLiteral("b2"));
        QCOMPARE(text(s, "A10"), QStringLiteral("3"));
        QCOMPARE(text(s, "D9"), QStringLiteral("K-01"));
        QVERIFY(cell(s, "C9").value("border").toArray().at(0).toString() == QLatin1String("thin"));
        QVERIFY(!cell(s, "C9").value("bold").toBool());

        // F and G are merged over a run of rows with the same order: B fills rows 9 and 10, giving
        // F9:G10.
        const QStringList m = merged(s);
        QVERIFY(m.contains(QStringLiteral("F8:G8")));   // a single row followed by another order
        QVERIFY(m.contains(QStringLiteral("F9:G10")));
        QVERIFY(m.contains(QStringLiteral("F11:G11"))); // total row

        QCOMPARE(text(s, "A11"), QStringLiteral("合计"));
        // 3 + 4 = 7, with x counted as zero.
        QCOMPARE(text(s, "E11"), QStringLiteral("7"));
        QVERIFY(cell(s, "A11").value("bold").toBool());
        QVERIFY(cell(s, "E11").value("bold").toBool());

        // Heights are keyed by row number as text. A missing key converts to 0.0, so a row without
        // a set height fails too.
        const QJsonObject heights = s.value("heights").toObject();
        for (const char *r : {"8", "9", "10"})
            QCOMPARE(heights.value(r).toDouble(), 20.0);

        // The template's widths and page set-up.
        const QJsonObject widths = s.value("widths").toObject();
        QCOMPARE(widths.value("C").toDouble(), 24.0);
        QCOMPARE(widths.value("E").toDouble(), 16.0);
        QCOMPARE(s.value("scale").toInt(), 76);
        QCOMPARE(s.value("paperSize").toInt(), 9);
        QCOMPARE(s.value("orientation").toString(), QStringLiteral("portrait"));
    }

    // Two A rows fill 8 and 9, and the single C row lands on 10. As the last order with one row it
    // gets no merge, unlike a single row that another order follows.
    void lastSingleRowUnmerged()
    {
        const QList<OutboundPackRow> rows{pack(QStringLiteral("A"), QStringLiteral("a1"), QStringLiteral("1")),
                                          pack(QStringLiteral("A"), QStringLiteral("a2"), QStringLiteral("1")),
                                          pack(QStringLiteral("C"), QStringLiteral("c1"), QStringLiteral("1"))};
        QVERIFY(exportDeliveryList(reportFolder(), QStringLiteral("L2"), QStringLiteral("L2"), rows, 2, false));
        const QJsonObject s = sheetOf(reportFolder() + QStringLiteral("出库单-L2.xlsx"));
        const QStringList m = merged(s);
        QVERIFY(m.contains(QStringLiteral("F8:G9")));
        // Matching on the start of the range rejects a merge from F10 whatever its end cell.
        for (const QString &range : m)
            QVERIFY2(!range.startsWith(QLatin1String("F10")), qPrintable(range));
        QCOMPARE(text(s, "F10"), QStringLiteral("C"));
    }

    // With orders selected, the header joins the values of their records with slashes instead of
    // using the record under the list number; L3 has none here.
    void selectedOrdersJoined()
    {
        OrderDataCache &cache = OrderDataCache::instance();
        cache.addSelectedOrder(QStringLiteral("O1"));
        cache.addSelectedOrder(QStringLiteral("O2"));
        cache.setSelectedOrderRecords({{QStringLiteral("O1"), order(QStringLiteral("O1"), QStringLiteral("1"))},
                                       {QStringLiteral("O2"), order(QStringLiteral("O2"), QStringLiteral("2"))}});
        QVERIFY(exportDeliveryList(reportFolder(), QStringLiteral("L3"), QStringLiteral("L3"),
                                   {pack(QStringLiteral("O1"), QStringLiteral("p"), QStringLiteral("2"))}, 2, false));
        const QJsonObject s = sheetOf(reportFolder() + QStringLiteral("出库单-L3.xlsx"));
        const QString names = text(s, "B3");
        // Both sequences are accepted, so the test does not depend on the order in which the
        // selection is walked.
        QVERIFY2(names == QStringLiteral("订单1/订单2") || names == QStringLiteral("订单2/订单1"), qPrintable(names));
        QCOMPARE(text(s, "B4").count(QLatin1Char('/')), 1);
        // Name and phone of two receivers make four parts, hence three slashes; B4 holds two parts
        // and one slash.
        QCOMPARE(text(s, "F5").count(QLatin1Char('/')), 3);
        QVERIFY(!text(s, "B6").endsWith(QLatin1Char('/')));
        // A last order with one row: F and G not merged on it.
        QVERIFY(!merged(s).contains(QStringLiteral("F8:G8")));
    }

    // The two numbers differ here, which shows that a reissue takes its file name from the second,
    // K9, and adds (补) to the prefix.
    void reissueName()
    {
        OrderDataCache &cache = OrderDataCache::instance();
        QVERIFY(exportDeliveryList(reportFolder(), QStringLiteral("L4"), QStringLiteral("K9"),
                                   {pack(QStringLiteral("O1"), QStringLiteral("p"), QStringLiteral("2"))}, 1, true));
        QVERIFY(QFile::exists(reportFolder() + QStringLiteral("出库单(补)-K9.xlsx")));
        QVERIFY(!QFile::exists(reportFolder() + QStringLiteral("出库单-L4.xlsx")));
        // The reissue reads the cached order records, which the look-up fills with an empty one.
        QVERIFY(cache.orderRecords().contains(QStringLiteral("K9")));
    }

    // The numbers in one row must end up as separate files, even where they look alike once made
    // fit for a path.
    void listNumberNamesTheList_data()
    {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<bool>("reissue");
        QTest::newRow("up folders") << QStringList{"../../x"} << false;
        // Turning slash and colon into an underscore alone would give all three numbers the name
        // L_1.
        QTest::newRow("slashes and colons") << QStringList{"L/1", "L:1", "L_1"} << false;
        // Both are too long for a usual 255-byte file name and share their first 299 characters,
        // so cutting them short alone would make them collide.
        QTest::newRow("300 bytes") << QStringList{QString(300, QLatin1Char('9')), QString(299, QLatin1Char('9'))} << false;
        QTest::newRow("reissue, slashes and colons") << QStringList{"K/1", "K:1"} << true;
    }

    // Each list number its own file, named by the rule for order numbers.
    void listNumberNamesTheList()
    {
        QFETCH(QStringList, numbers);
        QFETCH(bool, reissue);
        QStringList expected;
        for (const QString &number : numbers) {
            // An empty row list with count 0 still produces a workbook.
            QVERIFY(exportDeliveryList(reportFolder(), number, number, {}, 0, reissue));
            expected << (reissue ? QStringLiteral("出库单(补)-") : QStringLiteral("出库单-")) + velmor::orderPathName(number)
                    + QStringLiteral(".xlsx");
        }
        // entryList returns names sorted, so the expected names are sorted too. Comparing whole
        // lists also catches collisions, since two numbers sharing a file would leave fewer
        // entries than expected, and stray files.
        expected.sort();
        QCOMPARE(QDir(reportFolder()).entryList(QDir::Files, QDir::Name), expected);
        QVERIFY(!QFile::exists(reportFolder() + QStringLiteral("../../x.xlsx")));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("missing template") << "template";
        QTest::newRow("template not a workbook") << "badtemplate";
        QTest::newRow("missing Report folder") << "folder";
        QTest::newRow("target is a folder") << "targetfolder";
    }

    // In each case the export must return false and leave the folder listing unchanged, with no
    // partial file behind.
    void failures()
    {
        QFETCH(QString, failure);
        QString folder = reportFolder();
        if (failure == QLatin1String("template")) {
            QFile::remove(m_template);
        } else if (failure == QLatin1String("badtemplate")) {
            QFile::remove(m_template);
            QFile f(m_template);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // An xlsx file is a zip archive, so this template exists but cannot be opened as a
            // workbook.
            f.write("not a zip");
        } else if (failure == QLatin1String("folder")) {
            // This folder is never created; the check further down makes sure the export does not
            // create it either.
            folder = velmor::baseSubFolder(QStringLiteral("NoReport")) + QLatin1Char('/');
        } else {
            // A folder already holds the target name, so no file can be put there. It is made
            // before the listing is taken and counts as part of the earlier state.
            QVERIFY(QDir().mkpath(folder + QStringLiteral("出库单-F1.xlsx")));
        }
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QVERIFY(!exportDeliveryList(folder, QStringLiteral("F1"), QStringLiteral("F1"),
                                    {pack(QStringLiteral("O"), QStringLiteral("p"), QStringLiteral("1"))}, 1, false));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QVERIFY(!QDir(velmor::baseSubFolder(QStringLiteral("NoReport"))).exists());
        if (failure == QLatin1String("targetfolder"))
            QVERIFY(QFileInfo(folder + QStringLiteral("出库单-F1.xlsx")).isDir());
        // Clears the planted folder; in the other cases there is nothing to remove.
        QDir(folder + QStringLiteral("出库单-F1.xlsx")).removeRecursively();
    }

    // The second export has different rows from the first, so writing over the file before the
    // template is read would change its hash.
    void earlierListKeptOnFailure()
    {
        QVERIFY(exportDeliveryList(reportFolder(), QStringLiteral("L5"), QStringLiteral("L5"),
                                   {pack(QStringLiteral("O"), QStringLiteral("p"), QStringLiteral("1"))}, 1, false));
        const QString file = reportFolder() + QStringLiteral("出库单-L5.xlsx");
        const QByteArray before = hashOf(file);
        QFile::remove(m_template);
        QVERIFY(!exportDeliveryList(reportFolder(), QStringLiteral("L5"), QStringLiteral("L5"), {}, 0, false));
        QCOMPARE(hashOf(file), before);
    }
};

// The export needs no widgets, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestDeliveryList)
#include "tst_deliverylist.moc"
