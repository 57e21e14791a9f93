/*
 * Drives the order client's form-post calls against a fake HTTP service and checks what they send,
 * return, store and write to disk. A test routes a canned reply to the fake, calls the client,
 * then reads the recorded request, the database rows and the downloaded XML. Rows are read through
 * the database file's path and compressed bodies are rebuilt in python3, so the results do not
 * rest on the program's own readers. The tests share one service, one database and a static error
 * text, so stored rows are kept apart by order number: D-7, D-8 and D-9.
 */
#include "BaseFolder.h"
#include "BraskoServicesManeger.h"
#include "OrderServiceManager.h"
#include "cSqlOperator.h"

#include "CipherDb.h"
#include "FakeHttpService.h"
#include "FileBytes.h"
#include "Sqlite3Tool.h"
#include "PythonRun.h"

#include <QTest>
#include <QJsonDocument>
#include <QJsonObject>

using namespace velmor::test;
using Orders = dbg::OrderServiceManager;

using Params = QHash<QString, QString>;

namespace {

// The legacy service is addressed by members that nothing in the program sets.
struct Legacy : Orders
{
    // An object built here counts as logged in, while a plain Orders, with these members empty,
    // does not. The blank in "AC 1" must survive percent-encoding, which downloadOrder() checks by
    // decoding the body.
    Legacy(const QString &serviceUrl)
    {
        m_serviceUrl = serviceUrl;
        m_authCode = QStringLiteral("AC 1");
        m_organId = QStringLiteral("O1");
    }
};

// Deriving gives access to the user fields. They are static, so one call in initTestCase() serves
// the whole run; downloadOrder() finds U-7 and 周工 again as the creator in the file row.
struct Platform : dbg::BraskoServicesManeger
{
    static void setUser(const QString &id, const QString &name)
    {
        m_UserID = id;
        m_UserName = name;
    }
};

// Takes the path of the program's database but not its connection, so rows of a transaction still
// open there would not show. Trimming drops the tool's final newline, which lets a count compare
// equal to "2".
QByteArray sqlite(const QString &sql)
{
    return testsupport::sqlite3Output(cSqlOperator::getInstance()->getDatabaseFilePath(), sql).trimmed();
}

// Inflates a zlib stream with python3's zlib module, an independent reader.
QByteArray pythonInflate(const QByteArray &stream)
{
    QByteArray out;
    QString error;
    // On failure the error text is returned in place of the data, so the caller's QCOMPARE fails
    // and prints the reason.
    if (!runPython({QStringLiteral("-c"),
                    QStringLiteral("import sys,zlib;sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))")},
                   stream, &out, &error))
        return "python3 failed: " + error.toUtf8();
    return out;
}

// The compressed form body as python3 builds it from the same parameters.
QByteArray pythonBase64Body(const QString &authCode, const QJsonObject &params)
{
    QByteArray out;
    QString error;
    // The keys are sorted, each value is compressed and base64-coded, and the joined entries are
    // quoted as one text, commas and quotation marks included. The authCode is quoted apart, as
    // Latin-1, and its own quotation marks stay bare. The narrow safe list makes quote() escape
    // "/" too, which it otherwise leaves alone.
    if (!runPython(
            {QStringLiteral("-c"),
             QStringLiteral("import sys,json,zlib,base64\n"
                            "from urllib.parse import quote\n"
                            "d=json.load(sys.stdin)\n"
                            "t=''.join(',%s:\"[base64]%s\"'%(k,base64.b64encode(zlib.compress(v.encode())).decode()) for k,v in sorted(d['p'].items()))\n"
                            "sys.stdout.write('params={authCode:\"'+quote(d['a'].encode('latin-1'),safe='-._~')+'\"'+quote(t.encode(),safe='-._~')+'}')")},
            QJsonDocument(QJsonObject{{"a", authCode}, {"p", params}}).toJson(), &out, &error))
        return "python3 failed: " + error.toUtf8();
    return out;
}

// Yields two cabinets with three panels and one metal, all under the same order number; arg()
// replaces both places of %1. The row counts 2, 3 and 1 in the tests come from here.
QByteArray orderXml(const QString &orderNo)
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
    <Cabinet Name="地柜" OrderNo="%1" Width="800" Height="720">
        <Panels>
            <Panel ID="1" Name="左侧板" Width="560" Length="720"/>
            <Panel ID="2" Name="右侧板" Width="560" Length="720"/>
        </Panels>
        <Metals>
            <Metal Id="m1" Name="铰链" Num="2"/>
        </Metals>
    </Cabinet>
    <Cabinet Name="吊柜" OrderNo="%1" Width="600" Height="700">
        <Panels>
            <Panel ID="3" Name="顶板" Width="330" Length="600"/>
        </Panels>
    </Cabinet>
</Root>
)").arg(orderNo).toUtf8();
}

// The XML is wrapped twice: as base64 in "DisXml" of an inner object, and that object as a text in
// "JSON" of the outer one. "Status" has to be a number, since the text "200" is taken as a
// refusal.
FakeReply downloadReply(const QByteArray &xml)
{
    const QJsonObject payload{{"DisXml", QString::fromLatin1(xml.toBase64())}};
    return FakeReply::json(QJsonObject{{"Status", 200},
                                       {"InfoMessage", ""},
                                       {"JSON", QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact))}});
}

// A finished download and a failed one must both leave this list empty.
QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList({"*.part"}, QDir::Files);
}

} // namespace

// QTest runs the slots in declared order, with init() before each test function and before each
// data row.
class TestOrderLegacy : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void plainBuilder_data();
    void plainBuilder();
    void base64Builder();
    void lists();
    void fixedResults();
    void downloadOrder();
    void failingInsertKeepsOldFile();
    void downloadRefusals_data();
    void downloadRefusals();
    void partCreate();

private:
    // Shared by all tests, so a test that expects a reply sets its route first.
    FakeHttpService m_service;
};

void TestOrderLegacy::initTestCase()
{
    // The tests take baseUrl() from the service, so it has to listen before they start; the
    // downloads need the database open.
    QVERIFY(m_service.listen());
    QVERIFY(cSqlOperator::getInstance()->getDatabase()->isOpen());
    Platform::setUser("U-7", "周工");
}

void TestOrderLegacy::init()
{
    // The tests compare absolute request counts, which hold only if each starts from zero.
    m_service.clearRequests();
}

void TestOrderLegacy::plainBuilder_data()
{
    QTest::addColumn<Params>("params");
    QTest::addColumn<QByteArray>("body");

    // Decoded, this is "{", a newline, "}" and a newline: the indented form of an empty JSON
    // object.
    QTest::newRow("no parameters") << Params() << QByteArray("params=%7B%0A%7D%0A");
    // A bare "&" would end the form field and a bare "+" would be read as a blank, so they must
    // arrive as %26 and %2B. The blank becomes %20, "~" stays, and 值 becomes its three UTF-8 bytes
    // E5 80 BC.
    QTest::newRow("Chinese, & and +") << Params{{"k", "值&+ ~x"}}
        << QByteArray("params=%7B%0A%20%20%20%20%22k%22%3A%20%22%E5%80%BC%26%2B%20~x%22%0A%7D%0A");
}

void TestOrderLegacy::plainBuilder()
{
    QFETCH(Params, params);
    QFETCH(QByteArray, body);
    Orders client;
    QString url;
    QByteArray out;
    // The command goes into the address with its slash unescaped; the parameters go into the body
    // only.
    client.BuildHttpPostParams("http://h/s", "/Cmd", params, url, out);
    QCOMPARE(url, QStringLiteral("http://h/s?command=/Cmd"));
    QCOMPARE(out, body);
}

void TestOrderLegacy::base64Builder()
{
    Orders client;
    QString url;
    QByteArray body;
    // Without parameters nothing follows the authCode, not even an encoded comma.
    client.BuildBase64HttpPostParams("http://h/s", "/GetPartList", "a b+", {}, url, body);
    QCOMPARE(url, QStringLiteral("http://h/s?command=/GetPartList"));
    QCOMPARE(body, QByteArray("params={authCode:\"a%20b%2B\"}"));

    // QHash has no fixed order, so the sorted keys found below must come from the builder. The
    // values cover text outside ASCII, an empty text and one long enough to shrink under
    // compression.
    const QHash<QString, QString> params{{"saleOrderId", "单号&1+2"}, {"a", ""}, {"zeta", QString(300, 'x')}};
    client.BuildBase64HttpPostParams("http://h/s", "/C", "AC", params, url, body);
    QByteArray again;
    client.BuildBase64HttpPostParams("http://h/s", "/C", "AC", params, url, again);
    QCOMPARE(again, body); // the same on every run
    const QByteArray head = "params={authCode:\"AC\"";
    QVERIFY(body.startsWith(head));
    QVERIFY(body.endsWith('}'));
    // Cuts off the 21 bytes of the head and the closing brace, leaving the encoded entries.
    const QByteArray encoded = body.mid(head.size(), body.size() - head.size() - 1);
    QVERIFY(!encoded.contains(',') && !encoded.contains('"') && !encoded.contains(':'));
    const QByteArray t = QByteArray::fromPercentEncoding(encoded);
    QVERIFY(t.startsWith(','));
    // The base64 alphabet has no comma, so each comma here separates two entries; mid(1) drops the
    // leading one.
    const QList<QByteArray> entries = t.mid(1).split(',');
    QCOMPARE(entries.size(), 3);
    QStringList keys;
    for (const QByteArray &entry : entries) {
        const int colon = entry.indexOf(':');
        const QString key = QString::fromUtf8(entry.left(colon));
        keys.append(key);
        const QByteArray value = entry.mid(colon + 1);
        QVERIFY(value.startsWith("\"[base64]") && value.endsWith('"'));
        // The opening quotation mark and "[base64]" take 9 bytes and the closing mark one more,
        // hence size - 10.
        const QByteArray stream = QByteArray::fromBase64(value.mid(9, value.size() - 10));
        // The empty value of "a" is sent as a complete zlib stream too, which inflates to no
        // bytes.
        QCOMPARE(pythonInflate(stream), params.value(key).toUtf8());
    }
    QCOMPARE(keys, (QStringList{"a", "saleOrderId", "zeta"}));

    // Byte for byte as python3's zlib, base64 and quote make it.
    QJsonObject asJson;
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        asJson.insert(it.key(), it.value());
    QCOMPARE(body, pythonBase64Body("AC", asJson));
    // Tells the two encodings apart: "ä" is the single byte %E4 in Latin-1, but would be %C3%A4 in
    // UTF-8.
    client.BuildBase64HttpPostParams("http://h/s", "/C", "ä b+", {}, url, body);
    QCOMPARE(body, pythonBase64Body("ä b+", QJsonObject()));
}

void TestOrderLegacy::lists()
{
    Legacy client(m_service.baseUrl() + "/svc");
    // All commands share one path, so the reply is chosen by the "command" in the query.
    m_service.route("POST", "/svc", [](const RecordedRequest &r) {
        const QString command = r.query.queryItemValue("command");
        if (command == "/GetPartList")
            return FakeReply::json(QJsonObject{{"Status", 200}, {"JSON", "[{\"part\":1}]"}});
        return FakeReply::json(QJsonObject{{"Status", "200"}, {"InfoMessage", "坏"}, {"JSON", "[]"}});
    });
    QString error = "old";
    QString payload;
    // The request arrives although the first argument is no address: the client uses m_serviceUrl
    // instead.
    client.TorvikDownloadPartList("unused", "S1", error, payload);
    QCOMPARE(payload, QStringLiteral("[{\"part\":1}]"));
    QCOMPARE(error, QStringLiteral("old")); // assigned on failure only
    const RecordedRequest r = m_service.lastRequest();
    QCOMPARE(r.header("Accept"), QByteArray("application/json"));
    QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));

    // "Status" "200" as a text is a refusal.
    payload.clear();
    // The error is a fixed text followed by the reply's "InfoMessage", here 坏, and the payload
    // keeps its value although the reply carries "[]".
    client.TorvikGetPackageList(3, "S1", error, payload);
    QCOMPARE(error, QStringLiteral("获取包裹数据失败！坏"));
    QCOMPARE(payload, QString());
    QCOMPARE(m_service.lastRequest().query.queryItemValue("command"), QStringLiteral("/GetPackageList"));

    // With the members empty, as the program leaves them, the address is no address.
    Orders bare;
    error.clear();
    bare.TorvikDownloadPartList("", "S1", error, payload);
    QVERIFY(error.startsWith(QStringLiteral("不支持的地址协议")));
    // Still the two requests from above, so the call with an empty address was refused before
    // sending.
    QCOMPARE(m_service.requests().size(), 2);
}

void TestOrderLegacy::fixedResults()
{
    Orders client;
    QString a, b, c, error;
    // These two calls give the same empty answer whatever they are asked and contact no service,
    // as the request count at the end confirms.
    QCOMPARE(client.TorvikUploadPartList("x", a, b, c), 0);
    QVERIFY(client.GetOrderList(QDate(2024, 1, 1), QDate(2024, 1, 2), "", "", 0, error).isEmpty());
    QVERIFY(!client.IsLogin());
    Legacy legacy("http://h");
    QVERIFY(legacy.IsLogin());
    // Copying takes the login members along, and assignment below does the same: after Logout()
    // the assigned copy is logged out as well.
    Orders copy(legacy);
    QVERIFY(copy.IsLogin());
    legacy.Logout();
    QVERIFY(!legacy.IsLogin());
    copy = legacy;
    QVERIFY(!copy.IsLogin());
    QCOMPARE(m_service.requests().size(), 0);
}

void TestOrderLegacy::downloadOrder()
{
    Legacy client(m_service.baseUrl() + "/svc");
    m_service.route("POST", "/svc", downloadReply(orderXml("D-7")));
    // S-7 is the id the service is asked for, while D-7 is the order number in the XML; the rows
    // are looked up by D-7.
    const QString path = Velmor::basePath("temp/D-7/S-7.xml");
    QVERIFY2(client.DownloadOrder(path, "S-7"), qPrintable(Orders::m_ErrorMsg));

    const RecordedRequest r = m_service.lastRequest();
    QCOMPARE(r.query.queryItemValue("command"), QStringLiteral("/GetOrderXMLForQuenta"));
    QVERIFY(r.body.startsWith("params="));
    // mid(7) skips "params=".
    QCOMPARE(QJsonDocument::fromJson(QByteArray::fromPercentEncoding(r.body.mid(7))).object(),
             (QJsonObject{{"authCode", "AC 1"}, {"organid", "O1"}, {"shopOrderId", "S-7"}}));

    QCOMPARE(sqlite("SELECT count(*) FROM torvik_cabinet WHERE orderNo='D-7'"), QByteArray("2"));
    // The count goes through the cabinet, which carries the order number.
    QCOMPARE(sqlite("SELECT count(*) FROM torvik_panel p JOIN torvik_cabinet c ON p.cabinetID=c.cabinetID "
                    "WHERE c.orderNo='D-7'"),
             QByteArray("3"));
    QCOMPARE(sqlite("SELECT count(*) FROM torvik_metal m JOIN torvik_cabinet c ON m.cabinetID=c.cabinetID "
                    "WHERE c.orderNo='D-7'"),
             QByteArray("1"));
    // Expected per column: the comparison of the two keys prints 1, the key has 32 characters,
    // logID prints as nothing between two bars, and isDelete is 0.
    const QList<QByteArray> file =
        sqlite("SELECT orderNo, fileName, createUserCode, createUserName, fileUid = fileOssKey, length(fileUid), "
               "logID, isDelete FROM torvik_orderfile WHERE orderNo='D-7'")
            .split('\n');
    QCOMPARE(file.size(), 1);
    QCOMPARE(QString::fromUtf8(file.first()), QStringLiteral("D-7|S-7.xml|U-7|周工|1|32||0"));

    // The file now carries the row ids the database gave its panels.
    const QByteArray written = readFile(path);
    QVERIFY(written.startsWith("<?xml"));
    const QList<QByteArray> panelIds = sqlite("SELECT p.panelID FROM torvik_panel p JOIN torvik_cabinet c ON "
                                              "p.cabinetID=c.cabinetID WHERE c.orderNo='D-7'").split('\n');
    QCOMPARE(panelIds.size(), 3);
    // The quotation marks belong to the search, or id 4 would also be found inside "40".
    for (const QByteArray &id : panelIds)
        QVERIFY2(written.contains("\"" + id + "\""), id.constData());
    QVERIFY(leftovers(QFileInfo(path).absolutePath()).isEmpty());
}

void TestOrderLegacy::failingInsertKeepsOldFile()
{
    Legacy client(m_service.baseUrl() + "/svc");
    m_service.route("POST", "/svc", downloadReply(orderXml("D-8")));
    const QString path = Velmor::basePath("temp/D-8/S-8.xml");
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        // The inner scope closes the file, so its bytes are on disk before the download starts.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("<Root old=\"1\"/>");
    }
    // Only the metal insert fails, so whatever was inserted ahead of it has to be rolled back.
    sqlite("CREATE TRIGGER boom BEFORE INSERT ON torvik_metal BEGIN SELECT RAISE(ABORT, 'metal refused'); END;");
    const bool ok = client.DownloadOrder(path, "S-8");
    // The trigger is stored in the database. It is dropped before the first check, because a
    // failing check leaves the function and the trigger would then break later tests.
    sqlite("DROP TRIGGER boom;");
    QVERIFY(!ok);
    QVERIFY2(Orders::m_ErrorMsg.contains("metal refused"), qPrintable(Orders::m_ErrorMsg));
    QCOMPARE(sqlite("SELECT count(*) FROM torvik_cabinet WHERE orderNo='D-8'"), QByteArray("0"));
    QCOMPARE(sqlite("SELECT count(*) FROM torvik_orderfile WHERE orderNo='D-8'"), QByteArray("0"));
    // Panels are found by order only through their cabinet, so panels left behind show up as rows
    // without one.
    QCOMPARE(sqlite("SELECT count(*) FROM torvik_panel WHERE cabinetID NOT IN (SELECT cabinetID FROM torvik_cabinet)"),
             QByteArray("0"));
    QCOMPARE(readFile(path), QByteArray("<Root old=\"1\"/>"));
    QVERIFY(leftovers(QFileInfo(path).absolutePath()).isEmpty());

    // The database is usable again afterwards.
    QVERIFY(client.DownloadOrder(path, "S-8"));
    QCOMPARE(sqlite("SELECT count(*) FROM torvik_cabinet WHERE orderNo='D-8'"), QByteArray("2"));
}

void TestOrderLegacy::downloadRefusals_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("error");

    QTest::newRow("status as text") << FakeReply::json(QJsonObject{{"Status", "200"}, {"InfoMessage", "无权限"}})
                                    << "下载拆单文件失败！无权限";
    QTest::newRow("empty DisXml") << FakeReply::json(QJsonObject{{"Status", 200}, {"InfoMessage", "无文件"}, {"JSON", "{}"}})
                                  << "下载拆单文件失败！无文件";
    QTest::newRow("JSON not JSON") << FakeReply::json(QJsonObject{{"Status", 200}, {"InfoMessage", "i"}, {"JSON", "<x>"}})
                                   << "下载拆单文件失败！i";
    QTest::newRow("html page") << FakeReply::text("<html/>", 200, "text/html") << "服务器应答不是JSON：<html/>";
    // Valid XML with nothing to store is refused as well. "InfoMessage" is empty here, so only the
    // fixed text is expected.
    QTest::newRow("no cabinets") << downloadReply("<Root/>") << "下载拆单文件失败！";
}

void TestOrderLegacy::downloadRefusals()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, error);
    Legacy client(m_service.baseUrl() + "/svc");
    m_service.route("POST", "/svc", reply);
    const QString path = Velmor::basePath("temp/D-R/S-R.xml");
    QVERIFY(!client.DownloadOrder(path, "S-R"));
    QVERIFY2(Orders::m_ErrorMsg.startsWith(error), qPrintable(Orders::m_ErrorMsg));
    // The rows share one path, so a refused reply that still wrote a file would show here.
    QVERIFY(!QFileInfo::exists(path));
}

void TestOrderLegacy::partCreate()
{
    Legacy client(m_service.baseUrl() + "/svc");
    m_service.route("POST", "/svc", downloadReply(orderXml("D-9")));
    const QString path = Velmor::basePath("temp/D-9/S-9.xml");

    // Missing file: downloaded.
    QVERIFY2(client.partCreate("D-9", "S-9", false), qPrintable(Orders::m_ErrorMsg));
    QCOMPARE(m_service.requests().size(), 1);
    // Kept to prove that the next call leaves the file byte for byte as it is.
    const QByteArray first = readFile(path);
    QVERIFY(!first.isEmpty());

    // Present, no force: nothing touched.
    QVERIFY(client.partCreate("D-9", "S-9", false));
    QCOMPARE(m_service.requests().size(), 1);
    QCOMPARE(readFile(path), first);

    // Forced while none of its packs is stored: the order is parsed anew.
    QVERIFY2(client.partCreate("D-9", "S-9", true), qPrintable(Orders::m_ErrorMsg));
    QCOMPARE(m_service.requests().size(), 2);
    // Still 2 and not 4: the earlier rows were cleared before the new ones were stored.
    QCOMPARE(sqlite("SELECT count(*) FROM torvik_cabinet WHERE orderNo='D-9'"), QByteArray("2"));

    // Another program holds the database: the count fails after a short wait, which is no
    // "none stored"; nothing is cleared or downloaded.
    {
        // The lock lasts as long as this object; the scope ends before the database is queried
        // again.
        velmor::test::Sqlite3Holder browser;
        QVERIFY(browser.hold(cSqlOperator::getInstance()->getDatabaseFilePath(), "BEGIN EXCLUSIVE;"));
        QVERIFY(!client.partCreate("D-9", "S-9", true));
        QVERIFY2(Orders::m_ErrorMsg.startsWith(QStringLiteral("清空历史数据失败：本地订单数据库被其他程序占用")),
                 qPrintable(Orders::m_ErrorMsg));
    }
    QCOMPARE(m_service.requests().size(), 2);
    QCOMPARE(sqlite("SELECT count(*) FROM torvik_cabinet WHERE orderNo='D-9'"), QByteArray("2"));

    // A stored pack forbids it.
    sqlite("INSERT INTO torvik_pack (packID, packState) VALUES ('K-9', 2);"
           "INSERT INTO torvik_part (partID, orderNo, packID) VALUES ('T-9', 'D-9', 'K-9');");
    // The order reaches its pack through the part: T-9 carries both orderNo D-9 and packID K-9.
    QVERIFY(!client.partCreate("D-9", "S-9", true));
    QCOMPARE(Orders::m_ErrorMsg, QStringLiteral("存在已入库的包裹，不允许重新解析！"));
    QCOMPARE(m_service.requests().size(), 2);
    QCOMPARE(sqlite("SELECT count(*) FROM torvik_cabinet WHERE orderNo='D-9'"), QByteArray("2"));

    // Outside names become names inside temp by the one order rule; nothing lands beside it.
    for (const auto &names : {qMakePair(QStringLiteral("../x"), QStringLiteral("S")),
                              qMakePair(QStringLiteral("D-9"), QStringLiteral("../../y"))})
        client.partCreate(names.first, names.second, false);
    // Joined unchecked, "temp/../x" would be this folder, and "temp/D-9/../../y.xml" the file
    // checked next. The return values above do not matter, only where files appear.
    QVERIFY(!QFileInfo::exists(Velmor::basePath("x")));
    QVERIFY(!QFileInfo::exists(Velmor::basePath("y.xml")));
    QVERIFY(!QFileInfo::exists(Velmor::basePath("temp/y.xml")));
}

int main(int argc, char **argv)
{
    // Must exist before the test object, whose service depends on Qt's event handling.
    QCoreApplication app(argc, argv);
    TestOrderLegacy test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_orderlegacy.moc"
