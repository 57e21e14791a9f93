// The reply mappings of the platform and gateway clients: a local service on 127.0.0.1
// answers every request with the fuzzer's bytes, so each operation reads them through its
// real transport and reply reader. The first byte picks the operation and the HTTP status.

#include "BraskoServicesManeger.h"
#include "FakeHttpService.h"
#include "FuzzHome.h"
#include "HttpUtil.h"
#include "KeltraServiceManager.h"
#include "SettingManager.h"

#include <QCoreApplication>

#include <cstdint>
#include <functional>
#include <vector>

using namespace dbg;
using velmor::test::FakeHttpService;
using velmor::test::FakeReply;

namespace {

// Derives from the platform client so that its static members can be called through a short name
// and its ticket can be set from here.
struct Platform : BraskoServicesManeger
{
    // Assigned without an object, so the ticket is a static member: it belongs to the class as a
    // whole and stays in place from one input to the next until it is set again.
    static void setTicket(const QString &ticket) { m_UserTicket = ticket; }
};

using Keltra = KeltraServiceManager;

// Null until the first input creates it; never deleted, so the route handler and the stored
// addresses stay usable for the life of the process.
FakeHttpService *service = nullptr;
// The reply body and status are namespace variables because the route is registered once while the
// reply changes with every input. The handler reads them when a request arrives, so both must be
// set before an operation runs.
QByteArray answer;
int status = 200;

// Dereferences service, so it may only be called once the setup has created it. The download
// operation calls it when it runs, not when the table is built.
QString FakeUrl()
{
    return service->baseUrl();
}

// Fixed dates rather than today's, so that a saved input sends the same date range whenever it is
// replayed.
const QDate From(2026, 1, 1);
const QDate To(2026, 12, 31);

// The position in this table is part of the input format: the first byte selects an entry by
// index. Inserting, removing or reordering entries makes saved inputs reach other operations, and
// even appending changes the modulo. Seven bits do the selecting, so entries beyond the 128th
// would never run.
const std::vector<std::function<void(const QString &)>> &operations()
{
    // Each lambda declares its own out parameters, so totals, lists and error texts start fresh on
    // every call. The argument is the download folder, which only the operations that store files
    // use.
    static const std::vector<std::function<void(const QString &)>> all = {
        // Platform: login, heartbeat and session.
        [](const QString &) { Platform::Login(QStringLiteral("u"), QStringLiteral("p")); },
        [](const QString &) { Platform::Login_Encrypt(QStringLiteral("u"), QStringLiteral("p")); },
        [](const QString &) { Platform::Login(QStringLiteral("id-1")); },
        [](const QString &) { QString url; Platform::getCutomerServicePlatformUrl(url); },
        [](const QString &) { Platform::getAccessToken(); },
        [](const QString &) { QString msg; Platform::clientHeartBeat(msg); },
        // Platform: orders, parts, lists.
        [](const QString &) { int total = 0; Platform::getTorvikProduceOrderList2(total, 1, 20, From, To, 0, QStringLiteral("D1"), {1, 2}); },
        [](const QString &) { int total = 0; Platform::getTorvikProduceOrderList(total, 1, 20, From, To, 0, QString(), 1); },
        [](const QString &) { int total = 0; QList<Platform::OrderCloundOpreateLog> logs; Platform::getOrderLog(QStringLiteral("D1"), 1, 20, total, logs); },
        [](const QString &) { QList<QSharedPointer<PartModel>> parts; QList<QSharedPointer<PackModel>> packs; QSharedPointer<OrderModel> order; Platform::getPart(QStringLiteral("D1"), parts, packs, order); },
        [](const QString &) { Platform::partCreate(QStringLiteral("D1"), false); },
        [](const QString &) { Platform::getPanelInfoList(QStringLiteral("D1"), QStringLiteral("P1")); },
        [](const QString &) { Platform::getMetalInfoList(QStringLiteral("D1"), QStringLiteral("P1")); },
        [](const QString &) { QString e; Platform::getPackedType(QStringLiteral("D1"), e); },
        [](const QString &) { Platform::getEnumMap(ComboxEnumOrderState); },
        [](const QString &) { Platform::getQuentaEnumMap(QStringLiteral("zh_CN")); },
        [](const QString &) { QMap<QString, bool> changed; QString e; Platform::isOrderListInfoChanged({QStringLiteral("D1")}, changed, e); },
        // Platform: order files (downloads land in the temp folder).
        [](const QString &folder) { Platform::getXml(QStringLiteral("D1"), folder, true); },
        [](const QString &) { QMap<QString, QStringList> names, keys; QString e; Platform::getProduceFileList({QStringLiteral("D1")}, names, keys, e); },
        [](const QString &) { Platform::getOssCdnUrl(); },
        [](const QString &) { QString a, b, c, d, e, f, g, h; Platform::getOssCredential(a, b, c, d, e, f, g, h); },
        [](const QString &folder) { QString e; Platform::getTorvikProduceFile(QStringLiteral("D1"), folder, e); },
        [](const QString &folder) { Platform::downloadAndSaveFile(QStringLiteral("%1/file").arg(FakeUrl()), folder + QStringLiteral("/f.xml"), EncodeBase64); },
        // Platform: packing, storage, delivery, reporting, upgrades.
        [](const QString &) { Platform::packDelete({QStringLiteral("K1")}); },
        [](const QString &) { Platform::getPkgBarCode(QStringLiteral("2")); },
        [](const QString &) { QList<QSharedPointer<PackModel>> packs; QSharedPointer<OrderModel> order; Platform::getPackList(QStringLiteral("D1"), {QStringLiteral("1")}, packs, order); },
        [](const QString &) { QString e; Platform::packPanel(QStringLiteral("D1"), QStringLiteral("\"a\":1"), QStringLiteral("\"b\":2"), e); },
        [](const QString &) { QString e; Platform::checkBeforeDelivery(QStringLiteral("D1"), e); },
        [](const QString &) { QString e; Platform::OrderOutStorage({QStringLiteral("D1")}, e, QStringLiteral("S1")); },
        [](const QString &) { QString folder, json; int mode = 0; Platform::QueryDataByLableCode(QStringLiteral("C1"), folder, mode, json); },
        [](const QString &) { Platform::getPackageInfoByPkgBarCode(QStringLiteral("P1")); },
        [](const QString &) { Platform::getPackageInfoList({QStringLiteral("D1")}, 1, QString()); },
        [](const QString &) { Platform::saveTorvikInboundSync(QStringLiteral("D1"), {ReportingPackInfo()}); },
        [](const QString &folder) { QList<AutoUpdateInfo> rows; Platform::getUpgradeList(rows, 0, QStringLiteral("1.0.0"), folder); },
        [](const QString &folder) { QString language = QStringLiteral("en"); Platform::getPackageUrlByCode(folder, language); },
        // Gateway.
        [](const QString &) { int total = 0; Keltra::getMesOrderPageList(total, From, To, 1, 20, 0, QStringLiteral("D1"), {1}); },
        [](const QString &) { int total = 0; Keltra::pageOrderForDelivery(total, 1, 20, From, To, 0, QString()); },
        [](const QString &) { int total = 0; QList<Keltra::Sorvel_OrdersCloundOpreateLog> rows; Keltra::getOrderLog(QStringLiteral("O1"), 1, 20, total, rows); },
        [](const QString &) { int total = 0; QList<QSharedPointer<PackModel>> packs; Keltra::getPackRecordList(total, From, To, 1, 20, 0, QString(), QString(), packs); },
        [](const QString &) { QList<MES_Prodline_Info> lines; Keltra::getProductionLineInfo(lines); },
        [](const QString &) { Keltra::createTorvikData(QStringLiteral("D1")); },
        [](const QString &) { QList<QSharedPointer<PartModel>> parts; QList<QSharedPointer<PackModel>> packs; QSharedPointer<OrderModel> order; Keltra::getPart(QStringLiteral("D1"), parts, packs, order); },
        [](const QString &) { QList<QSharedPointer<PartModel>> parts; QList<QSharedPointer<PackModel>> packs; QSharedPointer<OrderModel> order; Keltra::getPartByProdID(QStringLiteral("D1"), parts, packs, order, {QStringLiteral("L1")}); },
        [](const QString &) { QString no = QStringLiteral("D1"); QStringList states{QStringLiteral("1")}; QList<QSharedPointer<PackModel>> packs; QSharedPointer<OrderModel> order; Keltra::getPackList(no, states, packs, order); },
        [](const QString &) { Keltra::getPkgBarCode(2, QStringLiteral("F1"), 1); },
        [](const QString &) { QStringList paths; Keltra::getXml(QStringLiteral("D1"), paths); },
        [](const QString &) { QStringList ids{QStringLiteral("K1")}; Keltra::packDelete(ids, QStringLiteral("op")); },
        [](const QString &) { Keltra::updateFactoryOrderPackConfirm(QStringLiteral("O1")); },
        [](const QString &) { QList<XC_Order_Record> rows; Keltra::getDoveZavPackList(QStringLiteral("C1"), rows); },
        [](const QString &) { QList<XC_Order_Record> rows; Keltra::scanPartBarCode(QStringLiteral("C1"), rows); },
        [](const QString &) { Keltra::updatePackageState({QStringLiteral("K1")}, 1, 1); },
        [](const QString &) { Keltra::updatePackageTypeCount(QStringLiteral("O1"), {{QStringLiteral("A"), 2}}); },
    };
    return all;
}

} // namespace

// The first call sets up the application, the temp home, the local service and the settings; later
// calls reuse them and change only the reply, the tokens and the folder before running one
// operation. An input is one selector byte followed by the reply body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // must be static like the application itself.
    static int argc = 1;
    static char name[] = "fuzz_servicereplies";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // Comes before the setup below, because fuzzHome() copies the defaults file and sets
    // VELMOR_HOME, which should be in place before the settings are first opened.
    static const QTemporaryDir &home = fuzzHome();
    // Runs once. If listening fails, the false result is kept, so every later input returns early
    // without another attempt.
    static const bool ready = [] {
        service = new FakeHttpService;
        if (!service->listen())
            return false;
        // The handler captures nothing and builds its reply from answer and status. An operation
        // that sends several requests therefore gets the same bytes and status for each of them.
        service->route("*", QStringLiteral("*"), [](const velmor::test::RecordedRequest &) {
            return FakeReply::json(answer, status);
        });
        auto settings = SettingManager::getSetting();
        // Points the five stored service addresses at the local service. This has to follow
        // listen() and precede the first operation, which would otherwise work with whatever
        // addresses the settings held.
        for (const char *key : {"OmsUrl", "MachineUrl", "GatewayUrl", "AccessConfigUrl", "AccessTokenUrl"})
            settings->setValue(QStringLiteral("Login"), QLatin1String(key), service->baseUrl());
        HttpUtil::setTimeoutsForTest(5000, 5000);
        return true;
    }();
    // An empty input has no selector byte to read, and its body length would be -1, which
    // QByteArray takes as a request to measure a null-terminated text.
    if (!ready || size == 0)
        return 0;

    const auto &all = operations();
    // Copies the bytes, so the reply does not depend on the fuzzer's buffer. A one-byte input
    // gives an empty body.
    answer = QByteArray(reinterpret_cast<const char *>(data) + 1, int(size) - 1);
    // The top bit picks the status and leaves the low seven bits for the operation, so each
    // operation can be tried with both a success and a server error.
    status = data[0] & 0x80 ? 500 : 200;
    service->clearRequests(); // the fake keeps every request otherwise
    // Both tokens are set again for every input, so that whatever an earlier operation left there,
    // such as a login, does not carry over.
    Platform::setTicket(QStringLiteral("TK-F"));
    Keltra::m_token = QStringLiteral("TK-G");
    const QString folder = home.filePath(QStringLiteral("temp/out"));
    // Emptied and made anew so that files downloaded for an earlier input cannot affect this one;
    // mkpath also creates the missing parent folder.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // With the 52 entries above, 0x85 gives index 5, the heartbeat, with status 500. 0x34 is 52
    // and wraps to index 0, the first login, with status 200; 0x7f is 127 and wraps to 23, the
    // platform's packDelete.
    all[(data[0] & 0x7f) % all.size()](folder);
    // No event loop runs between inputs: what the transport and the fake left to
    // deleteLater would otherwise pile up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
