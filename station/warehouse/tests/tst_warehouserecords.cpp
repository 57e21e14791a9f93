// The warehouse pages' resume records: the pack JSON object, the journalled pack run record
// and the inbound record's operations, on real files in a temporary home.
#include "BaseFolder.h"
#include "DeliveryRecord.h"
#include "InstoreRecord.h"
#include "PackModel.h"
#include "PackRunRecord.h"
#include "RecordJournal.h"

#include "FileBytes.h"
#include "PythonRun.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using velmor::test::TempHome;

namespace {

// The pack numbers handed in make the pack ID too, so "B-1" gives "ID-B-1" and two packs never
// share one. creatorName and factoryOrderCode carry a marker text here because packJsonRoundTrip
// checks that neither reaches the JSON; with empty values their absence after reading back would
// prove nothing.
PackModel fullPack(const QString &packNo)
{
    PackModel p;
    p.packID = QStringLiteral("ID-") + packNo;
    p.packNo = packNo;
    p.packSeq = 3;
    p.packType = 1;
    p.diyPackType = QStringLiteral("五金");
    p.packState = 2;
    p.packQty = 7;
    p.packConfirm = 1;
    p.storeArea = QStringLiteral("A区01-001");
    p.deliveryID = QStringLiteral("D-1");
    p.isDelete = true;
    p.packDate = QStringLiteral("2026-01-12 15:10:00");
    p.packUserCode = QStringLiteral("u1");
    p.packUserName = QStringLiteral("打包员");
    p.storeDate = QStringLiteral("2026-01-13 09:00:00");
    p.storeUserCode = QStringLiteral("u2");
    p.storeUserName = QStringLiteral("仓管");
    p.creatorName = QStringLiteral("不写");
    p.operateUserCode = QStringLiteral("u3");
    p.operateUserName = QStringLiteral("操作员");
    p.factoryOrderCode = QStringLiteral("不写");
    // P-2 goes in ahead of P-1, while packJsonRoundTrip expects P-1 first in the JSON array: the
    // written order must not follow the order of insertion.
    p.partItems = {{"P-2", 2}, {"P-1", 5}};
    return p;
}

// A file that cannot be opened, or does not parse to an object, comes back as an empty object. A
// test then sees a mismatch in its values, not the reason. Only the named file is read, so changes
// still waiting in its journal do not show.
QJsonObject readJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Keeps the order of the array, which the tests rely on to tell a moved entry from one left in
// place. A missing key gives an empty list, and an entry without a pack number still adds an empty
// string.
QStringList packNosIn(const QString &path, const char *key)
{
    QStringList numbers;
    for (const QJsonValue &v : readJson(path).value(QLatin1String(key)).toArray())
        numbers << v.toObject().value("packNo").toString();
    return numbers;
}

// The pattern must match the whole name, so a journal such as "x.json.journal" is not counted as a
// record.
QStringList recordFiles()
{
    return QDir(Velmor::basePath("temp/localInstore")).entryList({"*.json"}, QDir::Files, QDir::Name);
}

// The page's three members the record works on.
struct InstorePage
{
    QString orderNo = QStringLiteral("ORD-1");
    QString recordFile;
    QString errorText;
    // The record works on the page's own strings: tests change them after construction and read
    // the new path and error from them. It must stay declared after the three, since members are
    // initialised in declaration order and destroyed in reverse, so the strings exist for as long
    // as the record does.
    InstoreRecord record{orderNo, recordFile, errorText};
};

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot ending in _data is not a
// test itself: it fills the table for the slot of the same name without the ending, which then
// runs once per row, with a new temporary home where it creates one.
class TestWarehouseRecords : public QObject
{
    Q_OBJECT
private slots:
    void packJsonRoundTrip();
    void packJsonEdges();
    void runRecordJournal();
    void runRecordShape_data();
    void runRecordShape();
    void instoreRecordCases_data();
    void instoreRecordCases();
    void instoreRecordFailures_data();
    void instoreRecordFailures();
    void readByPython();
    void deliveryRecordCases_data();
    void deliveryRecordCases();
    void deliveryRecordFailures();
    void deliveryJournalLines_data();
    void deliveryJournalLines();
    void unusualOrderNumbers_data();
    void unusualOrderNumbers();
};

void TestWarehouseRecords::packJsonRoundTrip()
{
    const PackModel written = fullPack("B-1");
    const QJsonObject o = packModelToJson(written);
    // The sequence is the number 3 in the model but the text "3" in the JSON. readByPython depends
    // on this as well, as it joins the value to other strings.
    QCOMPARE(o.value("packSeq"), QJsonValue("3"));
    QVERIFY(!o.contains("creatorName"));
    QVERIFY(!o.contains("factoryOrderCode"));
    QCOMPARE(o.value("partItems").toArray(),
             QJsonArray({QJsonObject{{"partID", "P-1"}, {"partNum", 5}}, QJsonObject{{"partID", "P-2"}, {"partNum", 2}}}));

    // Through text and back: every field but the two that are not written.
    const PackModel read(QJsonDocument::fromJson(QJsonDocument(o).toJson()).object());
    PackModel expected = written;
    expected.creatorName.clear();
    expected.factoryOrderCode.clear();
    // Comparing the JSON of both sides covers each written field at once, but it cannot show the
    // two fields that are left out. Those are therefore checked on the model directly below.
    QCOMPARE(packModelToJson(read), packModelToJson(expected));
    QCOMPARE(read.creatorName, QString());
    QCOMPARE(read.factoryOrderCode, QString());
    QCOMPARE(read.partItems, expected.partItems);
    QCOMPARE(read.isDelete, true);
    QCOMPARE(read.packSeq, 3);
}

void TestWarehouseRecords::packJsonEdges()
{
    PackModel empty;
    QCOMPARE(packModelToJson(empty).value("partItems").toArray(), QJsonArray());
    // "packSeq" as a number reads the same; a later duplicate part overwrites.
    const PackModel numbers(QJsonObject{{"packSeq", 12},
                                        {"partItems", QJsonArray{QJsonObject{{"partID", "X"}, {"partNum", 1}},
                                                                 QJsonObject{{"partID", "X"}, {"partNum", 4}}}}});
    QCOMPARE(numbers.packSeq, 12);
    // The parts 1 and 4 of the same ID give 4, not the sum 5.
    QCOMPARE(numbers.partItems.value("X"), 4);
    QCOMPARE(PackModel(QJsonObject{{"packSeq", "12"}}).packSeq, 12);
}

// Follows one record through its life: create, changes in the journal, flush, close, a kill in the
// middle of a line, and a restore after it. Each stage builds on the files left by the one before,
// so the blocks cannot be reordered.
void TestWarehouseRecords::runRecordJournal()
{
    TempHome home;
    const QString folder = home.path() + "/records";
    const QString path = PackRunRecord::newRecordPath(folder, "20260101_080000_ORD");
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("20260101_080000_ORD.json"));
    QString error;
    {
        PackRunRecord record("packs");
        QVERIFY(record.create(path, {{"order", "ORD"}}, {{"packNo", "A"}}, &error));
        // A second record of the same stem in the same second gets its own name.
        QCOMPARE(QFileInfo(PackRunRecord::newRecordPath(folder, "20260101_080000_ORD")).fileName(),
                 QStringLiteral("20260101_080000_ORD-2.json"));
        // From here the entries go [A], then [A, B], then [B, A], because putting A again replaces
        // it and moves it to the end. Dropping an unknown number succeeds and changes nothing.
        QVERIFY(record.put({{"packNo", "B"}}, &error));
        QVERIFY(record.put({{"packNo", "A"}, {"v", 2}}, &error));
        QVERIFY(record.drop("nothing", &error));
        // The file still holds what was created; the journal holds the rest.
        QCOMPARE(packNosIn(path, "packs"), QStringList({"A"}));
        QVERIFY(record.isDirty());
        // A reader of file and journal sees every change, as a killed station's successor would.
        PackRunRecord reader("packs");
        // The first record is still open and unflushed, so this load can find B and the new A only
        // in the journal. The last entry having v = 2 shows that the second A replaced the first,
        // and the count of 2 that it was not added beside it.
        QVERIFY(reader.load(path, &error));
        QCOMPARE(reader.entryCount(), 2);
        QCOMPARE(reader.entries().last().value("v").toInt(), 2);
        QCOMPARE(reader.header().value("order").toString(), QStringLiteral("ORD"));
        // Flushing rewrites the file with all changes so far, which is why the order B, A now
        // shows in the file itself and the record is no longer dirty.
        QVERIFY(record.flush(&error));
        QCOMPARE(packNosIn(path, "packs"), QStringList({"B", "A"}));
        QVERIFY(!record.isDirty());
        // Made after the flush, so this change is again only pending. The end of the scope
        // destroys the record, and that must bring the file to [A] without another flush.
        QVERIFY(record.drop("B", &error));
    } // closing folds the journal in
    QCOMPARE(packNosIn(path, "packs"), QStringList({"A"}));

    // A line cut by a kill is left out; the whole lines before it count.
    {
        PackRunRecord record("packs");
        QVERIFY(record.load(path, &error));
        QVERIFY(record.put({{"packNo", "C"}}, &error));
    }
    QFile journal(RecordJournal::journalPathOf(path));
    // Append mode keeps whatever the journal holds and creates it if it is not there. Two lines
    // are added by hand: D is whole and ends in a newline, E stops before its closing braces and
    // has none.
    QVERIFY(journal.open(QIODevice::Append));
    journal.write("{\"put\":{\"packNo\":\"D\"}}\n{\"put\":{\"packNo\":\"E\"");
    journal.close();
    // Lists what a record holds in memory, file and journal together, where packNosIn would show
    // the file alone.
    auto numbersIn = [](const PackRunRecord &r) {
        QStringList numbers;
        for (const QJsonObject &e : r.entries())
            numbers << e.value("packNo").toString();
        return numbers;
    };
    PackRunRecord reader("packs");
    QVERIFY(reader.load(path, &error));
    QCOMPARE(numbersIn(reader), QStringList({"A", "C", "D"}));
    // A change after such a restore is not glued to the cut line: a station killed again
    // before the record is rewritten still has it.
    QVERIFY(reader.put({{"packNo", "F"}}, &error));
    PackRunRecord afterKill("packs");
    QVERIFY(afterKill.load(path, &error));
    QCOMPARE(numbersIn(afterKill), QStringList({"A", "C", "D", "F"}));
}

// A file that is no record of this kind is refused, and the refusal names where it differs;
// a journal line that is no entry is left out.
void TestWarehouseRecords::runRecordShape_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QString>("error"); // empty: read, with the entries listed
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("a record") << QByteArray(R"({"packs":[{"packNo":"A"}]})") << QByteArray() << QString()
                              << QStringList{"A"};
    QTest::newRow("an array") << QByteArray("[1,2,3]") << QByteArray() << "记录文件格式错误：内容 应为对象"
                              << QStringList();
    QTest::newRow("no entries") << QByteArray(R"({"hello":[1,2,3]})") << QByteArray() << "记录文件格式错误：缺少 packs"
                                << QStringList();
    // The first entry is valid, yet the expected list is empty: one bad entry refuses the whole
    // file, and nothing read before it is kept. The index in the message counts from 0.
    QTest::newRow("entry a number") << QByteArray(R"({"packs":[{"packNo":"A"},2]})") << QByteArray()
                                    << "记录文件格式错误：packs[1] 应为对象" << QStringList();
    QTest::newRow("pack number empty") << QByteArray(R"({"packs":[{"packNo":""}]})") << QByteArray()
                                       << "记录文件格式错误：packs[0].packNo 应为非空文本" << QStringList();
    // In the raw string the backslash and t reach the JSON parser as an escape, so the value is a
    // space and a tab. Text made of white space counts as empty.
    QTest::newRow("pack number blank") << QByteArray(R"({"packs":[{"packNo":" \t"}]})") << QByteArray()
                                       << "记录文件格式错误：packs[0].packNo 应为非空文本" << QStringList();
    // A journal line is written only whole and only from an entry: one that is none is damage,
    // and the lines after it would be lost in silence.
    QTest::newRow("journal line of another shape")
        << QByteArray(R"({"packs":[{"packNo":"A"}]})")
        << QByteArray("{\"put\":{\"packNo\":\"B\"}}\n{\"put\":{\"packNo\":5}}\n{\"put\":{\"packNo\":\"C\"}}\n")
        << "record.json.journal 第2行：记录文件格式错误：packNo 应为非空文本" << QStringList();
    // A drop must name its pack by text, so the number 7 makes the line neither kind of change.
    // Journal lines are counted from 1, unlike the entry indexes.
    QTest::newRow("journal line neither put nor drop")
        << QByteArray(R"({"packs":[{"packNo":"A"}]})") << QByteArray("{\"drop\":7}\n")
        << "record.json.journal 第1行：不是包的记录或撤销" << QStringList();
}

void TestWarehouseRecords::runRecordShape()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, journal);
    QFETCH(QString, error);
    QFETCH(QStringList, entries);
    TempHome home;
    const QString path = home.path() + "/record.json";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    // The journal is written for each row, also when the column is empty. A journal of 0 bytes
    // must therefore load as one without changes.
    QFile j(RecordJournal::journalPathOf(path));
    QVERIFY(j.open(QIODevice::WriteOnly));
    j.write(journal);
    j.close();
    PackRunRecord record("packs");
    QString reason;
    QCOMPARE(record.load(path, &reason), error.isEmpty());
    // Only the end of the message is compared, as what comes before it may differ between rows and
    // temporary folders. A successful load must leave the reason empty.
    QVERIFY2(error.isEmpty() ? reason.isEmpty() : reason.endsWith(error), qPrintable(reason));
    QStringList numbers;
    for (const QJsonObject &e : record.entries())
        numbers << e.value("packNo").toString();
    QCOMPARE(numbers, entries);
    // Closed before the files are read back, because closing is the moment a record may rewrite
    // its file. After a refused load it must leave both file and journal byte for byte as they
    // were.
    record.close();
    if (!error.isEmpty()) {
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), file);
        QVERIFY(j.open(QIODevice::ReadOnly));
        QCOMPARE(j.readAll(), journal);
    }
}

void TestWarehouseRecords::instoreRecordCases_data()
{
    QTest::addColumn<QStringList>("steps"); // +X adds pack X, -X takes it out
    QTest::addColumn<QStringList>("inFile");
    QTest::newRow("one pack") << QStringList{"+A"} << QStringList{"A"};
    // Traced: [A], [A, B], [B], [B, A]. The pack taken back does not regain its old place.
    QTest::newRow("A, B, A again after taking A back") << QStringList{"+A", "+B", "-A", "+A"} << QStringList{"B", "A"};
    QTest::newRow("a pack written again moves to the end") << QStringList{"+A", "+B", "+A"} << QStringList{"B", "A"};
    QTest::newRow("taking back the only chosen pack keeps the stored ones")
        << QStringList{"+S1", "+S2", "+A", "-A"} << QStringList{"S1", "S2"};
    QTest::newRow("taking back a pack that is not there changes nothing") << QStringList{"+A", "-Z"}
                                                                          << QStringList{"A"};
    QTest::newRow("taking back with no record writes nothing") << QStringList{"-A"} << QStringList();
}

void TestWarehouseRecords::instoreRecordCases()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, inFile);
    TempHome home;
    InstorePage page;
    // The sign is cut off to get the pack number and decides the second argument, where true takes
    // the pack out: "-A" becomes pack A with true. Every step must succeed, including one that
    // finds nothing to take out.
    for (const QString &step : steps)
        QVERIFY2(page.record.update(fullPack(step.mid(1)), step.startsWith('-')), qPrintable(page.errorText));
    // Without this the latest changes could still be in the journal, and the checks below read
    // only the file.
    page.record.flush();
    if (inFile.isEmpty()) {
        QCOMPARE(recordFiles(), QStringList());
        return;
    }
    QCOMPARE(recordFiles().size(), 1);
    // The time at the front differs on each run. Its 15 characters (8 for the date, the
    // underscore, 6 for the time) are taken from the name itself, so what is really checked is the
    // rest.
    QCOMPARE(QFileInfo(page.recordFile).fileName(),
             QFileInfo(page.recordFile).fileName().left(15) + "_ORD-1.json"); // yyyyMMdd_HHmmss_ORD-1
    const QJsonObject file = readJson(page.recordFile);
    QCOMPARE(file.value("instoreOrderNo").toString(), QStringLiteral("ORD-1"));
    QCOMPARE(packNosIn(page.recordFile, "instorePackes"), inFile);

    // Read back by a fresh page (a restart): the same packs, each with every written field.
    InstorePage again;
    // Cleared so that the order number found after the read can only have come from the file, not
    // from the page's default.
    again.orderNo.clear();
    again.recordFile = page.recordFile;
    QList<QSharedPointer<PackModel>> packs;
    QVERIFY(again.record.read(packs));
    QCOMPARE(again.orderNo, QStringLiteral("ORD-1"));
    QCOMPARE(packs.size(), inFile.size());
    // The expected pack makes one trip through JSON as well, so both sides have lost the same
    // unwritten fields before they are compared.
    QCOMPARE(packModelToJson(*packs.last()), packModelToJson(PackModel(packModelToJson(fullPack(inFile.last())))));
}

void TestWarehouseRecords::instoreRecordFailures_data()
{
    QTest::addColumn<QByteArray>("content"); // of the current record file; "-" none
    QTest::addColumn<QString>("orderNo");
    QTest::addColumn<QString>("error"); // empty: a new file is made
    QTest::newRow("empty file: a new record") << QByteArray() << "ORD-1" << "";
    // The expected text is the reason given by Qt's JSON parser, passed on unchanged: the array is
    // opened and never closed.
    QTest::newRow("damaged file") << QByteArray("{\"instoreOrderNo\": \"ORD-1\", \"instorePackes\": [") << "ORD-1"
                                  << "unterminated array";
    QTest::newRow("another order's file") << QByteArray("{\"instoreOrderNo\": \"ORD-9\", \"instorePackes\": []}")
                                          << "ORD-1" << "本地入库断点记录文件订单号 ORD-9 与当前订单号不一致!";
    QTest::newRow("no order number") << QByteArray("-") << "" << "当前订单号不能为空！";
    QTest::newRow("an entry without its location")
        << QByteArray(R"({"instoreOrderNo":"ORD-1","instorePackes":[{"packNo":"B","storeDate":"2026-01-13 09:00:00"}]})")
        << "ORD-1" << "记录文件格式错误：缺少 instorePackes[0].storeArea";
    // The first entry is complete, so the message must point at index 1. Its storeDate of "t"
    // passes, which shows that the field has to be there but is not checked as a date.
    QTest::newRow("an entry without its inbound time")
        << QByteArray(R"({"instoreOrderNo":"ORD-1","instorePackes":[{"packNo":"B","storeArea":"A区01-001",)"
                      R"("storeDate":"t"},{"packNo":"C","storeArea":"A区01-001"}]})")
        << "ORD-1" << "记录文件格式错误：缺少 instorePackes[1].storeDate";
}

// Each row makes one attempt to add a pack to a given record file. Either it succeeds, or the page
// keeps its path, gets the exact error and the file stays untouched.
void TestWarehouseRecords::instoreRecordFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, orderNo);
    QFETCH(QString, error);
    TempHome home;
    InstorePage page;
    page.orderNo = orderNo;
    if (content != "-")
        page.recordFile = home.write("temp/localInstore/20260101_080000_ORD-1.json", content);
    // Kept because update may put a new path into page.recordFile, and both outcomes are judged
    // against the old one.
    const QString before = page.recordFile;
    const bool ok = page.record.update(fullPack("A"), false);
    QCOMPARE(ok, error.isEmpty());
    QCOMPARE(page.record.lastWriteSucceeded(), ok);
    if (ok) {
        // The empty file stays; the pack went into a new file with a new name.
        QVERIFY(page.recordFile != before);
        QCOMPARE(QFileInfo(before).size(), 0);
        QCOMPARE(packNosIn(page.recordFile, "instorePackes"), QStringList({"A"}));
        return;
    }
    QCOMPARE(page.errorText, error);
    QCOMPARE(page.recordFile, before);
    if (content != "-") {
        QFile f(before);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content); // left as it was
    }
}

void TestWarehouseRecords::readByPython()
{
    TempHome home;
    InstorePage page;
    QVERIFY(page.record.create(fullPack("A")));
    QVERIFY(page.record.update(fullPack("B"), false));
    // Python opens the JSON file alone and knows nothing of the journal, so pack B has to be
    // folded in first.
    page.record.close();
    QByteArray out;
    QString error;
    // With -c, sys.argv[1] is the first argument after the program text, here the record's path.
    // The script joins packSeq with plus signs, which Python refuses for a number, so it also
    // checks that the sequence is stored as text.
    QVERIFY2(velmor::test::runPython(
                 {"-c", "import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); "
                        "print(d['instoreOrderNo'], ','.join(p['packNo']+':'+p['packSeq']+':'+p['storeArea'] "
                        "for p in d['instorePackes']))",
                  page.recordFile},
                 {}, &out, &error),
             qPrintable(error));
    QCOMPARE(QString::fromUtf8(out).trimmed(), QStringLiteral("ORD-1 A:3:A区01-001,B:3:A区01-001"));
}

namespace {

// The order number is the first letter of the pack number, so "B1" belongs to order "B" and a step
// list needs to name packs only.
OutStorePackRecord moved(const QString &packNo, const QString &time)
{
    return OutStorePackRecord{QStringLiteral("已入库"), packNo, packNo.left(1), time};
}

// The outbound page's two members the record works on.
struct OutboundPage
{
    QString recordFile;
    QString errorText;
    // Bound to the page's strings like the record of InstorePage, so it has to come after them in
    // the struct.
    DeliveryRecord record{recordFile, errorText};
};

} // namespace

void TestWarehouseRecords::deliveryRecordCases_data()
{
    QTest::addColumn<QStringList>("steps"); // +X moves pack X out (order = first letter), -X back
    QTest::addColumn<QStringList>("inFile");
    QTest::newRow("out, back and out again: one entry at the end")
        << QStringList{"+A1", "+B1", "-A1", "+A1"} << QStringList{"B1", "A1"};
    QTest::newRow("back a pack that is not there") << QStringList{"+A1", "-Z9"} << QStringList{"A1"};
    // With A1 and B1 both back, the entry list is empty, but reading the record must still give
    // the orders A and B.
    QTest::newRow("every pack back: the orders stay") << QStringList{"+A1", "+B1", "-A1", "-B1"} << QStringList();
}

void TestWarehouseRecords::deliveryRecordCases()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, inFile);
    TempHome home;
    OutboundPage page;
    // Passed as B, A on purpose of the check further down, where the orders read back must be A,
    // B.
    const QStringList runOrders{"B", "A"};
    int minute = 0;
    QHash<QString, QString> addedAt;
    for (const QString &step : steps) {
        // Each step gets its own minute, "10:01" for the first and "10:04" for the fourth. In the
        // first row A1 goes out at both, and insert overwrites, so the entry must carry 10:04 when
        // read back.
        const OutStorePackRecord entry = moved(step.mid(1), QStringLiteral("2026-03-05 10:%1:00").arg(++minute, 2, 10, QLatin1Char('0')));
        if (step.startsWith('+'))
            addedAt.insert(entry.packNo, entry.deliveryDate);
        QVERIFY2(page.record.update(entry, step.startsWith('-'), runOrders), qPrintable(page.errorText));
    }
    page.record.close();
    // "<time>_<order of the first entry>_<orders of the run>.json", in the outbound folder.
    QCOMPARE(QFileInfo(page.recordFile).fileName().mid(15), QStringLiteral("_A_2.json"));
    QCOMPARE(QFileInfo(page.recordFile).dir().dirName(), QStringLiteral("localDelivery"));
    QCOMPARE(packNosIn(page.recordFile, "outStorePackes"), inFile);

    OutboundPage again;
    again.recordFile = page.recordFile;
    QStringList orders;
    QList<OutStorePackRecord> entries;
    QVERIFY(again.record.read(orders, entries));
    QCOMPARE(orders, QStringList({"A", "B"})); // ascending
    QCOMPARE(entries.size(), inFile.size());
    // In the row where every pack goes back there is no last entry to look at, and calling last()
    // on an empty list is not allowed.
    if (!entries.isEmpty()) {
        QCOMPARE(entries.last().deliveryDate, addedAt.value(inFile.last()));
        QCOMPARE(entries.last().orderNo, inFile.last().left(1));
        QCOMPARE(entries.last().state, QString()); // not read back
    }
}

void TestWarehouseRecords::deliveryRecordFailures()
{
    TempHome home;
    OutboundPage page;
    // A 0-byte record: a move back writes nothing, a move out starts a new file.
    const QString empty = home.write("temp/localDelivery/20260101_080000_A_1.json", QByteArray());
    page.recordFile = empty;
    // Taking back from an empty record counts as success and keeps the path, so no file is made
    // just to hold nothing. The move out below is what starts one.
    QVERIFY(page.record.update(moved("A1", "t1"), true, {"A"}));
    QCOMPARE(page.recordFile, empty);
    QVERIFY(page.record.update(moved("A2", "t2"), false, {"A"}));
    QVERIFY(page.recordFile != empty);
    QCOMPARE(packNosIn(page.recordFile, "outStorePackes"), QStringList({"A2"}));
    QCOMPARE(QFileInfo(empty).size(), 0);

    // A damaged file: the parser's reason, the file as it was.
    const QByteArray damaged("{\"loadOrders\": [{\"orderNo\": \"A\"}], \"outStorePackes\": [");
    OutboundPage other;
    other.recordFile = home.write("temp/localDelivery/20260101_090000_A_1.json", damaged);
    QVERIFY(!other.record.update(moved("A3", "t3"), false, {"A"}));
    QVERIFY(!other.errorText.isEmpty());
    QStringList orders;
    QList<OutStorePackRecord> entries;
    QVERIFY(!other.record.read(orders, entries));
    QFile f(other.recordFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), damaged);
    // A missing file cannot be read.
    other.recordFile = home.path() + "/nothing.json";
    QVERIFY(!other.record.read(orders, entries));
    QCOMPARE(other.errorText, QStringLiteral("本地出库断点记录文件打开失败!"));
}

// The journal of a run of orders A and B as a killed station leaves it: every whole line is
// applied or the continue is refused, naming the line, with record and journal as they were;
// only a last line cut by the kill is left out.
void TestWarehouseRecords::deliveryJournalLines_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QString>("error"); // empty: read
    QTest::addColumn<QStringList>("entries");
    // The raw string cannot hold the escape, so the newline is joined on as an ordinary literal.
    // It is what makes the line whole: the torn row below is told apart by having none.
    const QByteArray b1(R"({"put":{"packNo":"B1","orderNo":"B","deliveryDate":"t2"}})" "\n");
    const QByteArray a2(R"({"put":{"packNo":"A2","orderNo":"A","deliveryDate":"t3"}})" "\n");
    QTest::newRow("whole lines") << b1 + a2 << QString() << QStringList{"A1", "B1", "A2"};
    QTest::newRow("a torn last line") << b1 + a2 + R"({"put":{"packNo":"A3","ord)" << QString()
                                      << QStringList{"A1", "B1", "A2"};
    // This line is cut too, but it ends in a newline and another line follows, so it cannot be the
    // trace of a kill and the read is refused.
    QTest::newRow("a line in the middle that is not JSON")
        << b1 + "{\"put\":{\"packNo\":\"A9\",\"orderNo\":\"A\",\"deliv\n" + a2 << "第2行：不是JSON" << QStringList();
    // The byte E6 opens a three-byte UTF-8 character but a quote follows, so the text is invalid.
    // The replacement is made on a copy, since replace changes the array it is called on.
    QTest::newRow("a damaged byte") << b1 + QByteArray(a2).replace("A2", "A\xE6") << "第2行：不是JSON"
                                    << QStringList();
    // The line is valid JSON with all its fields; it is refused because the file's loadOrders
    // lists only A and B.
    QTest::newRow("another order's pack")
        << b1 + R"({"put":{"packNo":"C1","orderNo":"C","deliveryDate":"t3"}})" "\n" + a2
        << "第2行：包C1属于订单C，不在本次出库的订单中" << QStringList();
    QTest::newRow("a blank line") << b1 + "\n" + a2 << "第2行：不是JSON" << QStringList();
}

void TestWarehouseRecords::deliveryJournalLines()
{
    QFETCH(QByteArray, journal);
    QFETCH(QString, error);
    QFETCH(QStringList, entries);
    TempHome home;
    const QByteArray file(R"({"loadOrders":[{"orderNo":"A"},{"orderNo":"B"}],"outStorePackes":[)"
                          R"({"packNo":"A1","orderNo":"A","deliveryDate":"t1"}]})");
    OutboundPage page;
    page.recordFile = home.write("temp/localDelivery/20260101_080000_A_2.json", file);
    const QString journalPath = home.write("temp/localDelivery/20260101_080000_A_2.json.journal", journal);
    QStringList orders;
    QList<OutStorePackRecord> read;
    QCOMPARE(page.record.read(orders, read), error.isEmpty());
    QStringList numbers;
    for (const OutStorePackRecord &e : read)
        numbers << e.packNo;
    // On a refusal the list is empty even though the file's A1 and the first journal line are
    // sound: the caller gets everything or nothing.
    QCOMPARE(numbers, entries);
    if (!error.isEmpty()) {
        // The message starts with the journal's path in the platform's own separators, then the
        // line number. Only the start is compared, which leaves room for further detail after it.
        QVERIFY2(page.errorText.startsWith(QDir::toNativeSeparators(journalPath) + QLatin1Char(' ') + error),
                 qPrintable(page.errorText));
        QCOMPARE(orders, QStringList());
    }
    // Reading alone is no change: even after a successful read, closing must not fold the journal
    // in, so both files are compared for every row.
    page.record.close();
    QCOMPARE(velmor::test::readFile(page.recordFile), file);
    QCOMPARE(velmor::test::readFile(journalPath), journal);
}

void TestWarehouseRecords::unusualOrderNumbers_data()
{
    QTest::addColumn<QString>("orderNo");
    QTest::newRow("slashes") << "XS/2024/001";
    QTest::newRow("every unsafe character") << "A\\B:C*D?E\"F<G>H|I";
    QTest::newRow("250 characters") << QString(250, QLatin1Char('7'));
    // The character takes three bytes in UTF-8, so this order number has 750 bytes. A limit
    // counted in characters would not be enough for the file name.
    QTest::newRow("250 Chinese characters") << QString(250, QChar(0x8ba2));
    QTest::newRow("a station folder's name") << "localInstore";
    // As a path part this would mean the parent folder, so it must not be used as one.
    QTest::newRow("dots") << "..";
}

void TestWarehouseRecords::unusualOrderNumbers()
{
    QFETCH(QString, orderNo);
    TempHome home;
    InstorePage in;
    in.orderNo = orderNo;
    QVERIFY2(in.record.update(fullPack("A"), false), qPrintable(in.errorText));
    QVERIFY2(in.record.update(fullPack("B"), false), qPrintable(in.errorText));
    in.record.close();
    // An order number such as "XS/2024/001" must not create subfolders: the file has to lie
    // directly in the station's folder.
    QCOMPARE(QFileInfo(in.recordFile).dir().dirName(), QStringLiteral("localInstore"));
    // Measured in bytes, not characters, because common file systems limit a name to 255 bytes and
    // the journal's name is longer still.
    QVERIFY(QFileInfo(in.recordFile).fileName().toUtf8().size() < 200);
    InstorePage inAgain;
    inAgain.recordFile = in.recordFile;
    QList<QSharedPointer<PackModel>> packs;
    QVERIFY2(inAgain.record.read(packs), qPrintable(inAgain.errorText));
    // The file name may be altered or shortened, so the order number has to come back in full from
    // the JSON. The page starts with its default "ORD-1", which the read must replace.
    QCOMPARE(inAgain.orderNo, orderNo);
    QCOMPARE(packs.size(), 2);
    QVERIFY(inAgain.record.update(fullPack("C"), false)); // resumed: the same file grows
    QCOMPARE(inAgain.recordFile, in.recordFile);

    OutboundPage out;
    // Built by hand because moved() would keep only the first letter of the pack number as the
    // order.
    const OutStorePackRecord entry{QStringLiteral("已入库"), QStringLiteral("P1"), orderNo, QStringLiteral("t1")};
    QVERIFY2(out.record.update(entry, false, {orderNo}), qPrintable(out.errorText));
    out.record.close();
    QCOMPARE(QFileInfo(out.recordFile).dir().dirName(), QStringLiteral("localDelivery"));
    OutboundPage outAgain;
    outAgain.recordFile = out.recordFile;
    QStringList orders;
    QList<OutStorePackRecord> entries;
    QVERIFY2(outAgain.record.read(orders, entries), qPrintable(outAgain.errorText));
    QCOMPARE(orders, QStringList{orderNo});
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().orderNo, orderNo);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWarehouseRecords)
#include "tst_warehouserecords.moc"
