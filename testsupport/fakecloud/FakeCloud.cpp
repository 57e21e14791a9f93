/*
 * Answers a station's HTTP requests in tests from one order store, m_store, wrapped in the reply
 * shape of the platform, the gateway or the order platform. The constructor puts the platform's
 * routes on the given service, and serveGateway() adds the gateway's routes on a second one; both
 * work on the same store, so packs booked through one side are there for the other. Most handlers
 * hand their work to faultyReply(), which applies the faults a test has set and turns an error
 * text into a refusal. The handlers capture `this`, so the object must live as long as the
 * services can call them.
 */
#include "FakeCloud.h"

#include "GatewayFake.h"
#include "PlatformFake.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

// Resources of a static library are registered by hand, outside any namespace.
static void initFixtures()
{
    // The macro declares an external function, which inside a namespace would get that namespace's
    // name and fail to link; hence this global helper, which the members below can call.
    Q_INIT_RESOURCE(fakecloud);
}

namespace velmor::test {

namespace {

// The user part of both login answers. Its ticket is computed from the user id alone, and
// knowsTicket() and userNameOf() compute it again to recognise a request, so no list of sessions
// is kept.
QJsonObject userObject(const QString &userId, const QString &userName)
{
    return QJsonObject{{"userTicket", FakeCloud::ticketOf(userId)},
                       {"userID", userId},
                       {"userName", userName},
                       {"organName", QStringLiteral("Velmor 演示工厂")}};
}

} // namespace

FakeCloud::FakeCloud(FakeHttpService &service) : m_service(service)
{
    // Built once from the base URL, so the service must already have its final address when this
    // object is constructed.
    m_customerServiceUrl = m_service.baseUrl() + QStringLiteral("/customer-service");

    // Both logins end in login(). This one takes account and password from the scrambled body and
    // answers enciphered, the next one is plain both ways. A body that does not unscramble gives
    // an empty object, hence an empty account name, which is refused like any other unknown
    // account.
    m_service.route("POST", "/api/login/encryptLoginII", [this](const RecordedRequest &r) {
        const QJsonObject in = unscrambledBody(r);
        return login(in.value("account").toString(), in.value("pwd").toString(), true);
    });
    m_service.route("POST", "/api/login/clientLogin", [this](const RecordedRequest &r) {
        const QJsonObject in = r.json();
        return login(in.value("account").toString(), in.value("pwd").toString(), false);
    });
    // The bound-user login is not offered: a station started without a password is refused.
    m_service.route("POST", "/api/login/getBindAccess", platformRefusal(QStringLiteral("未绑定用户")));
    // The same route answers the single sign-on of the customer-service platform.
    m_service.route("POST", "/api/login/ssoLogin", [this](const RecordedRequest &r) {
        if (!hasTicket(r))
            return platformRefusal(QStringLiteral("您还未登录！"));
        if (r.json().value("productCode").toString() != QLatin1String("CSS"))
            return platformRefusal(QStringLiteral("未知产品"));
        // The result is the address as Base64 text, not the address itself; Base64 is pure ASCII,
        // so the Latin-1 conversion loses nothing.
        return platformReply(QString::fromLatin1(m_customerServiceUrl.toUtf8().toBase64()));
    });
    // Logging out ends nothing here: the ticket depends only on the account's user id and is still
    // accepted afterwards.
    m_service.route("POST", "/api/login/logout", platformReply(QJsonValue()));
    m_service.route("POST", "/api/login/clientHeartBeatII", [this](const RecordedRequest &r) {
        // The refusal set by a test comes before the ticket check, so its text is what the station
        // sees even when the request carries no valid ticket.
        if (!m_heartbeatRefusal.isEmpty())
            return platformRefusal(m_heartbeatRefusal);
        if (!hasTicket(r))
            return platformRefusal(QStringLiteral("[登录已失效,请重新登录,Velmor]"));
        // The time goes out as a JSON number. Milliseconds since the epoch are about 1.8e12, far
        // below 2^53, so the double holds each one exactly.
        return platformEncipheredReply(
            QJsonObject{{"live", true}, {"time", double(QDateTime::currentMSecsSinceEpoch())}});
    });
    m_service.route("POST", "/api/torvik/getOrder", [this](const RecordedRequest &r) {
        if (!hasTicket(r))
            return platformRefusal(QStringLiteral("您还未登录！"));
        // The closing `false` keeps this route out of the packing fault: setPackingFault() leaves
        // the order list working, and only setRouteFault() with this path disturbs it.
        return faultyReply(r, Envelope::Platform, [this, &r](QString *) { return platformReply(m_store.platformOrderPage(r.json())); },
                           false);
    });
    m_service.route("POST", "/api/quenta/getDropList", [this](const RecordedRequest &r) {
        if (!hasTicket(r))
            return platformRefusal(QStringLiteral("您还未登录！"));
        // Turns a code-to-name map into rows; QMap iterates by ascending key, so the rows come in
        // a stable order by code.
        const auto list = [](const QMap<int, QString> &names) {
            QJsonArray rows;
            for (auto it = names.cbegin(); it != names.cend(); ++it)
                rows.append(QJsonObject{{"code", it.key()}, {"desc", it.value()}});
            return rows;
        };
        return platformReply(QJsonObject{{"orderRoomData", list(FakeOrderStore::roomNames())},
                                         {"orderStateData", list(FakeOrderStore::stateNames())}});
    });
    m_service.route("POST", "/api/torvik/checkBeforeDelivery", [this](const RecordedRequest &r) {
        if (!hasTicket(r))
            return platformRefusal(QStringLiteral("您还未登录！"));
        const QString orderNo = r.json().value("orderNo").toString();
        // A refusal set by refuseDelivery() is looked up before the order itself, so a test can
        // give a reason for an order number that the store does not hold.
        if (m_deliveryRefusals.contains(orderNo))
            return platformRefusal(m_deliveryRefusals.value(orderNo));
        if (!m_store.hasOrder(orderNo))
            return platformRefusal(QStringLiteral("订单不存在：") + orderNo);
        return platformReply(QJsonValue());
    });
    // No language package: the station keeps its own translation file.
    m_service.route("POST", "/i18n-center-web/api/outer/languagePackage/getPackageUrlByCode",
                    FakeReply::text("no package", 404));
    m_service.route("POST", "/api/login/getUpgradeList", platformReply(demoUpgrades()));
    addPackingRoutes();
    addWarehouseRoutes();
    addOrderFileRoutes();
}

// Three packages in ascending version order. The first row, for instance, names
// "VelmorTorvik-V2.0.1.zip". The time stamps all have the same number of digits, so comparing them
// as text gives the same order as comparing them as numbers.
QJsonArray FakeCloud::demoUpgrades()
{
    QJsonArray rows;
    const char *versions[3][2] = {{"V2.0.1", "20250101080000000"}, {"V2.1.0", "20250601080000000"}, {"V2.2.0", "20260101080000000"}};
    for (const auto &v : versions)
        rows.append(QJsonObject{{"fileDir", "update"},
                                {"fileName", QStringLiteral("VelmorTorvik-%1.zip").arg(QLatin1String(v[0]))},
                                {"productID", "FXCPF"},
                                {"updateTimeStamp", QLatin1String(v[1])},
                                {"updateType", 1},
                                {"updateVersion", QLatin1String(v[0])}});
    return rows;
}

// The fault holds for every later request it applies to, until it is set again; PackingFault::None
// ends it. The message is used by PackingFault::Refuse only.
void FakeCloud::setPackingFault(PackingFault fault, const QString &message)
{
    m_packingFault = fault;
    m_packingRefusal = message;
}

// Faults are kept by exact request path, and a second call for a path replaces the first. None
// removes the entry rather than shielding the route: with a packing fault of Stall set, a pack
// route given None here stalls again.
void FakeCloud::setRouteFault(const QString &path, PackingFault fault, const QString &message)
{
    if (fault == PackingFault::None)
        m_routeFaults.remove(path);
    else
        m_routeFaults.insert(path, {fault, message});
}

// The ticket is checked before any fault, so a request without a valid one gets the expired-login
// refusal whatever fault is set, and its work does not run.
FakeReply FakeCloud::packingReply(const RecordedRequest &request, const std::function<FakeReply(QString *)> &work)
{
    if (!hasTicket(request))
        return platformRefusal(QStringLiteral("[登录已失效,请重新登录,Velmor]"));
    return faultyReply(request, Envelope::Platform, work);
}

// Chooses the fault for this request, then either answers it at once or runs `work`. Refuse,
// NonJson and Stall return before the work, so the store stays as it was; DropReply runs the work
// first, so the store has changed although the client gets no answer. That difference is what lets
// a test tell a request that was not carried out from one whose answer was lost.
FakeReply FakeCloud::faultyReply(const RecordedRequest &request, Envelope envelope,
                                 const std::function<FakeReply(QString *)> &work, bool packing)
{
    // A route's own fault first; the platform's pack routes follow the packing fault too.
    const auto routeFault = m_routeFaults.constFind(request.path);
    const bool own = routeFault != m_routeFaults.cend();
    // Three cases in order: the route's own fault; no fault for the gateway, the order platform
    // and platform routes that are not pack routes; otherwise the shared packing fault. With
    // setPackingFault(Refuse) alone, packPart on the platform is refused while the gateway's
    // packPart works.
    const PackingFault fault = own                                          ? routeFault->first
                               : (envelope != Envelope::Platform || !packing) ? PackingFault::None
                                                                              : m_packingFault;
    // The text must come from the same place as the fault, or a route's own refusal would carry
    // the message of the packing fault.
    const QString refusal = own ? routeFault->second : m_packingRefusal;
    // A refusal has to look like the side that was asked, since each client reads its own fields.
    // The platform case leaves the switch and is answered by the return below it.
    const auto refuse = [envelope](const QString &text) {
        switch (envelope) {
        case Envelope::Gateway:
            return gatewayRefusal(text);
        case Envelope::OrderPlatform:
            return FakeReply::json(QJsonObject{{"success", false}, {"errorMessage", text}});
        case Envelope::Platform:
            break;
        }
        return platformRefusal(text);
    };
    switch (fault) {
    case PackingFault::Refuse:
        return refuse(refusal);
    case PackingFault::NonJson:
        // Sent with status 200 although the text speaks of 502, so a client meets the problem when
        // it parses the body and not when it checks the status.
        return FakeReply::text("<html>502 Bad Gateway</html>", 200, "text/html");
    case PackingFault::Stall:
        return FakeReply::stall();
    case PackingFault::None:
    // Shares the branch of None because the work has to run in full; only the reply is cut, at the
    // end.
    case PackingFault::DropReply:
        break;
    }
    QString error;
    const FakeReply reply = work(&error);
    // An error outranks both the reply and DropReply. Because the reply is then thrown away, a
    // handler may set the error and still go on to build an answer from an empty order number, as
    // several below do.
    if (!error.isEmpty())
        return refuse(error);
    return fault == PackingFault::DropReply ? FakeReply::cut() : reply;
}

void FakeCloud::addPackingRoutes()
{
    m_service.route("POST", "/api/torvik/getPart", [this](const RecordedRequest &r) {
        return packingReply(r, [this, &r](QString *error) {
            const QString query = r.json().value("orderNoOrPackNo").toString();
            const QString orderNo = m_store.orderOf(query);
            if (orderNo.isEmpty())
                *error = QStringLiteral("未找到订单或部件：%1").arg(query);
            return platformReply(m_store.partQuery(orderNo, true));
        });
    });
    m_service.route("POST", "/api/torvik/getPkgBarCode", [this](const RecordedRequest &r) {
        return packingReply(r, [this](QString *) { return platformReply(QJsonArray{m_store.newPackBarCode()}); });
    });
    m_service.route("POST", "/api/torvik/packPart", [this](const RecordedRequest &r) {
        return packingReply(r, [this, &r](QString *error) {
            // The packer's name comes from the ticket in the request header; the gateway's
            // packPart takes it from the body instead.
            m_store.bookPacks(r.json().value("packList").toArray(), userNameOf(r), error);
            return platformReply(QJsonValue());
        });
    });
    m_service.route("POST", "/api/torvik/packDelete", [this](const RecordedRequest &r) {
        return packingReply(r, [this, &r](QString *error) {
            QStringList ids;
            for (const QJsonValue &v : r.json().value("packIDs").toArray())
                ids.append(v.toString());
            m_store.deletePacks(ids, error);
            return platformReply(QJsonValue());
        });
    });
    m_service.route("POST", "/api/torvik/updatePackSeq", [this](const RecordedRequest &r) {
        return packingReply(r, [this, &r](QString *error) {
            // Pack id to new sequence number. An id listed twice keeps its last number, because
            // insert() replaces the value, and a missing or non-integer packSeq reads as 0.
            QMap<QString, int> seqs;
            for (const QJsonValue &v : r.json().value("list").toArray())
                seqs.insert(v.toObject().value("packID").toString(), v.toObject().value("packSeq").toInt());
            m_store.renumberPacks(seqs, error);
            return platformReply(QJsonValue());
        });
    });
}

void FakeCloud::addWarehouseRoutes()
{
    m_service.route("POST", "/api/torvik/getPackList", [this](const RecordedRequest &r) {
        return packingReply(r, [this, &r](QString *error) {
            const QString query = r.json().value("orderNoOrPackNo").toString();
            // Pack queries are resolved with orderOfPackQuery(), part queries in getPart with
            // orderOf(); the two lookups are separate calls of the store and are not
            // interchangeable here.
            const QString orderNo = m_store.orderOfPackQuery(query);
            if (orderNo.isEmpty())
                *error = QStringLiteral("未找到订单或包：%1").arg(query);
            return platformReply(m_store.packQuery(orderNo));
        });
    });
    m_service.route("POST", "/api/torvik/packStore", [this](const RecordedRequest &r) {
        return packingReply(r, [this, &r](QString *error) {
            m_store.storePacks(r.json().value("storeList").toArray(), userNameOf(r), error);
            return platformReply(QJsonValue());
        });
    });
    m_service.route("POST", "/api/torvik/packDelivery", [this](const RecordedRequest &r) {
        return packingReply(r, [this, &r](QString *error) {
            QStringList ids;
            for (const QJsonValue &v : r.json().value("packIDs").toArray())
                ids.append(v.toString());
            m_store.deliverPacks(r.json().value("deliveryNo").toString(), ids, error);
            return platformReply(QJsonValue());
        });
    });
    // The platform's own service takes the reports as well; the same function can put these routes
    // on another service.
    serveReporting(m_service);
}

void FakeCloud::addOrderFileRoutes()
{
    // Only checks that the order exists. Nothing is created in the store, so the answer says no
    // more than that the request was accepted.
    m_service.route("POST", "/api/torvik/partCreate", [this](const RecordedRequest &r) {
        return packingReply(r, [this, &r](QString *error) {
            const QString orderNo = r.json().value("orderNo").toString();
            if (!m_store.hasOrder(orderNo))
                *error = QStringLiteral("订单不存在：") + orderNo;
            return platformReply(QJsonValue());
        });
    });
    m_service.route("POST", "/api/torvik/getXml", [this](const RecordedRequest &r) {
        return packingReply(r, [this, &r](QString *error) {
            const QString orderNo = r.json().value("orderNo").toString();
            if (!m_store.hasOrder(orderNo))
                *error = QStringLiteral("订单不存在：") + orderNo;
            QJsonArray files;
            for (const FakeOrderFile &f : m_store.orderFiles(orderNo))
                files.append(QJsonObject{{"fileName", f.fileName}, {"fileOssKey", f.ossKey}});
            return platformReply(files);
        });
    });
    // Flattens the files of several orders into one list, with the order number repeated on each
    // row. The error stays unset, so unlike getXml an order number that yields no files adds no
    // rows and causes no refusal.
    m_service.route("POST", "/api/torvik/getProduceFileList", [this](const RecordedRequest &r) {
        return packingReply(r, [this, &r](QString *) {
            QJsonArray rows;
            for (const QJsonValue &v : r.json().value("orderNos").toArray())
                for (const FakeOrderFile &f : m_store.orderFiles(v.toString()))
                    rows.append(QJsonObject{{"orderNo", v.toString()}, {"fileName", f.fileName}, {"fileOssKey", f.ossKey}});
            return platformReply(rows);
        });
    });
    m_service.route("POST", "/api/quenta/getOrderLog", [this](const RecordedRequest &r) {
        return packingReply(r, [this, &r](QString *) {
            const QJsonObject in = r.json();
            return platformReply(m_store.orderLogPage(in.value("orderNo").toString(), in.value("pageIndex").toInt(),
                                                      in.value("pageSize").toInt()));
        });
    });
    // The file store: every order file of the store under /oss/<its key>; a test may route
    // one key to a failure of its own, which takes precedence.
    m_service.route("*", QStringLiteral("*"), [this](const RecordedRequest &r) {
        QByteArray content;
        const QString prefix = QStringLiteral("/oss/");
        // The path is cut after the prefix: "/oss/demo/DEMO-0001.xml" looks up the key
        // "demo/DEMO-0001.xml". The method and prefix tests come first, so the store is asked only
        // for real file requests; whatever fails one of the three tests gets the 404 below, which
        // names the method and path.
        if (r.method == "GET" && r.path.startsWith(prefix) && m_store.fileContent(r.path.mid(prefix.size()), &content))
            return FakeReply::text(content, 200, "application/xml");
        return FakeReply::text("no route for " + r.method + ' ' + r.path.toUtf8(), 404);
    });
}

// Registers the three report routes on whichever service is passed in. The reports are not written
// to the store; the answer depends only on the faults and on the refusals set by order number.
// Calling it for several services shares those refusals between them.
void FakeCloud::serveReporting(FakeHttpService &gatewayService)
{
    for (const char *path : {"/nivexa-reporting-web/api/torvik/saveTorvikInboundSync",
                             "/nivexa-reporting-web/api/torvik/saveTorvikOutboundSync"}) {
        gatewayService.route("POST", QLatin1String(path), [this](const RecordedRequest &r) {
            // value() gives an empty string for an order without a refusal, and faultyReply()
            // takes an empty error as success, so the assignment needs no condition.
            return faultyReply(r, Envelope::Gateway, [this, &r](QString *error) {
                *error = m_reportRefusals.value(r.json().value("orderNo").toString());
                return FakeReply::json(QJsonObject{{"success", true}, {"msg", ""}});
            });
        });
    }
    gatewayService.route("POST", QStringLiteral("/nivexa-reporting-web/api/torvik/saveTorvikPackingSync"),
                         [this](const RecordedRequest &r) {
                             const QString token = QString::fromUtf8(r.header("Hexaloom-Token"));
                             // This report needs a login: a platform ticket in one header or a
                             // gateway token in the other. The token counts only once
                             // serveGateway() has set m_gateway, which is read at the time of the
                             // request, so the routes may be registered before the gateway is
                             // served. The check comes ahead of any fault.
                             if (!knowsTicket(QString::fromUtf8(r.header("access_user_token")))
                                 && !(m_gateway && m_gateway->knowsToken(token)))
                                 return gatewayRefusal(QStringLiteral("token无效"));
                             return faultyReply(r, Envelope::Gateway, [this, &r](QString *error) {
                                 *error = m_reportRefusals.value(r.json().value("orderNo").toString());
                                 return FakeReply::json(QJsonObject{{"success", true}, {"msg", ""}});
                             });
                         });
}

// Adding an account name again replaces its password and user. Tickets follow the user id, so a
// changed password leaves an earlier ticket valid, while a changed user id makes it unknown unless
// another account has that id.
void FakeCloud::addAccount(const QString &account, const QString &password, const QString &userId,
                           const QString &userName)
{
    m_accounts.insert(account, {password, userId, userName});
}

// Applies to both logins and to every account until it is called again with an empty message,
// which lifts it.
void FakeCloud::refuseLogins(const QString &message)
{
    m_loginRefusal = message;
}

// Lifted by an empty reason in the same way. Only the heartbeat route looks at it; the ticket
// stays good for the other routes.
void FakeCloud::refuseHeartbeats(const QString &reason)
{
    m_heartbeatRefusal = reason;
}

// Fills the store for a demo: an order with its XML, a second order header, packs, files and a
// log, then the routes that need the service's address. `error` must point to a string. On false,
// the fixture was missing or the store turned the order down, and the later steps have not been
// done.
bool FakeCloud::addDemoOrder(QString *error)
{
    initFixtures();
    const QByteArray xmlBytes = demoOrderXml();
    if (xmlBytes.isEmpty()) {
        *error = QStringLiteral("demo order fixture missing");
        return false;
    }
    // The store's order header is the order list's row, with the order id the packs name.
    const QList<QJsonObject> headers = FakeOrderStore::demoOrderHeaders();
    // A copy, so the id and count added below do not change the row in `headers`. The list must
    // hold at least two rows: the first is used here and the second is put in without XML further
    // down.
    QJsonObject header = headers.first();
    header.insert("orderId", QStringLiteral("DEMO-ORDER-1"));
    header.insert("suitCount", 1);
    if (!m_store.addOrder(header, xmlBytes, error))
        return false;
    m_store.putOrder(headers.at(1));
    for (const FakePack &pack : FakeOrderStore::demoPacks())
        m_store.putPack(pack);
    for (const FakePack &pack : FakeOrderStore::demoRecordPacks())
        m_store.putPack(pack);
    for (const FakeProfilePack &pack : FakeOrderStore::demoProfilePacks())
        m_store.putProfilePack(pack);
    // The second text is the file's key; together with "/oss/" it forms the path that the
    // catch-all file route answers.
    m_store.setOrderFiles(QStringLiteral("DEMO-0001"),
                          {{QStringLiteral("DEMO-0001.xml"), QStringLiteral("demo/DEMO-0001.xml"), xmlBytes}});
    QList<QJsonObject> log;
    static const char *const steps[] = {"订单导入", "拆单完成", "下发生产", "开料完成", "封边完成"};
    // Gives 25 entries, ten minutes apart, that cycle through the five steps and alternate between
    // two users. For i = 0 the time is 09:30:00 and the text ends in 1; for i = 24 it is 24 * 600
    // = 14400 s later, 13:30:00, with the fifth step (24 % 5 = 4) and the number 25.
    for (int i = 0; i < 25; ++i)
        log.append(QJsonObject{{"createUserName", i % 2 ? QStringLiteral("演示用户") : QStringLiteral("系统")},
                               {"logDesc", QStringLiteral("%1（第%2步）").arg(QString::fromUtf8(steps[i % 5])).arg(i + 1)},
                               {"createDate", QDateTime(QDate(2026, 1, 5), QTime(9, 30)).addSecs(600 * i)
                                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}});
    m_store.setOrderLog(QStringLiteral("DEMO-0001"), log);
    // The file store's address holds the port, so it is answered here.
    m_service.route("POST", "/api/login/getOssCdnUrl", platformReply(m_service.baseUrl() + QStringLiteral("/oss")));
    // A small language package for whatever language is asked, so a demo start fetches one.
    const QString packages = m_service.baseUrl() + QStringLiteral("/oss/i18n/torvik.xml?language=");
    // `packages` is captured by value because this local variable is gone by the time a request
    // arrives. The language is percent-encoded since it becomes a query value, and an empty one
    // falls back to "zh-CN", giving an address that ends in "?language=zh-CN".
    m_service.route("POST", "/i18n-center-web/api/outer/languagePackage/getPackageUrlByCode",
                    [packages](const RecordedRequest &r) {
                        const QString language = r.json().value(QStringLiteral("acceptLanguage")).toString();
                        const QString name = language.isEmpty() ? QStringLiteral("zh-CN") : language;
                        return FakeReply::json(QJsonObject{{"success", true},
                                                           {"data", packages + QUrl::toPercentEncoding(name)}});
                    });
    m_service.route("GET", "/oss/i18n/torvik.xml", [](const RecordedRequest &r) {
        // Undoes the percent-encoding of the address above, then escapes the text for XML: it
        // lands inside a quoted attribute, where a bare quote or "<" would break the document.
        const QString language = r.query.queryItemValue(QStringLiteral("language"), QUrl::FullyDecoded).toHtmlEscaped();
        return FakeReply::text(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                              "<TS version=\"2.1\" language=\"%1\"><context><name>VelmorFakeCloud</name>"
                                              "<message><source>演示语言包</source><translation>演示语言包</translation>"
                                              "</message></context></TS>\n")
                                   .arg(language)
                                   .toUtf8(),
                               200, "application/xml");
    });
    return true;
}

// Registers the resources itself because addSampleOrders() comes here without going through
// addDemoOrder(). The array is empty when the fixture cannot be opened, which addDemoOrder()
// reports as an error.
QByteArray FakeCloud::demoOrderXml()
{
    initFixtures();
    QFile xml(QStringLiteral(":/fakecloud/fixtures/DEMO-0001.xml"));
    return xml.open(QIODevice::ReadOnly) ? xml.readAll() : QByteArray();
}

// All the sample orders are made from the one demo XML; no error is reported from here.
void FakeCloud::addSampleOrders(int count)
{
    m_store.addSampleOrders(count, demoOrderXml());
}

// An empty message takes the refusal back. Only checkBeforeDelivery reads it; the packDelivery
// routes go straight to the store and are not held up by it.
void FakeCloud::refuseDelivery(const QString &orderNo, const QString &message)
{
    if (message.isEmpty())
        m_deliveryRefusals.remove(orderNo);
    else
        m_deliveryRefusals.insert(orderNo, message);
}

// Keyed by the order number in the report's body, and read by all three report routes on each
// service they were registered on. An empty message takes the refusal back.
void FakeCloud::refuseReports(const QString &orderNo, const QString &message)
{
    if (message.isEmpty())
        m_reportRefusals.remove(orderNo);
    else
        m_reportRefusals.insert(orderNo, message);
}

// Adds the gateway's view of the same store. The pointer kept here is used by later packing
// reports to check tokens, so the gateway must outlive the requests. Most handlers differ from the
// platform's in field names and envelope only, and they do not check a ticket themselves.
void FakeCloud::serveGateway(FakeGateway &gateway)
{
    m_gateway = &gateway;
    addGatewayPackingRoutes(gateway);
    gateway.route(QStringLiteral("/nivexa-webapi/api/torvik/pageOrder"), [this](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway, [this, &r](QString *) { return gatewayReply(m_store.gatewayOrderPage(r.json())); });
    });
    // The gateway's log is asked for by the order's record id ("ID-" + number, as its order list gives it).
    gateway.route(QStringLiteral("/nivexa-webapi/api/torvik/getTorvikOperationLog"), [this](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway, [this, &r](QString *) {
            const QJsonObject in = r.json();
            // Drops the three characters of "ID-": "ID-DEMO-0001" becomes "DEMO-0001", the number
            // under which the store keeps the log.
            const QString orderNo = in.value("bizId").toString().mid(3);
            const QJsonObject page = m_store.orderLogPage(orderNo, in.value("current").toInt(), in.value("size").toInt());
            QJsonArray records;
            // The store returns the page in the platform's field names; each entry is copied into
            // the gateway's names, with a fixed type that the store's entry does not supply.
            for (const QJsonValue &v : page.value("result").toArray()) {
                const QJsonObject o = v.toObject();
                records.append(QJsonObject{{"creatorUserName", o.value("createUserName")},
                                           {"remarks", o.value("logDesc")},
                                           {"type", QStringLiteral("生产")},
                                           {"createTime", o.value("createDate")}});
            }
            return gatewayReply(QJsonObject{{"total", page.value("recordCount")}, {"records", records}},
                                QStringLiteral("data"));
        });
    });
    // The order platform's file list (its file key route is among the packing routes).
    gateway.route(QStringLiteral("/api/kavu/torvik/getProduceFileList"), [this](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway, [this, &r](QString *) {
            QJsonArray rows;
            for (const QJsonValue &v : r.json().value("orderNos").toArray()) {
                // One row per order with its first file's key only, where the platform's route of
                // the same name lists every file. An order without files is left out, which also
                // keeps first() from being called on an empty list.
                const QList<FakeOrderFile> files = m_store.orderFiles(v.toString());
                if (!files.isEmpty())
                    rows.append(QJsonObject{{"orderNo", v.toString()}, {"fileOssKey", files.first().ossKey}});
            }
            return gatewayReply(rows);
        });
    });
    // Answers directly instead of through faultyReply(), so a fault set for this path has no
    // effect.
    gateway.route(QStringLiteral("/api/kavu/torvik/pageOrder"), [this](const RecordedRequest &r) {
        return gatewayReply(m_store.orderPlatformOrderPage(r.json()));
    });
    // The gateway names a pack's id "packId".
    gateway.route(QStringLiteral("/nivexa-webapi/api/torvik/getPackList"), [this](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway, [this, &r](QString *error) {
            const QString query = r.json().value("orderNoOrPackNo").toString();
            const QString orderNo = m_store.orderOfPackQuery(query);
            if (orderNo.isEmpty())
                *error = QStringLiteral("未找到订单或包：%1").arg(query);
            QJsonObject result = m_store.packQuery(orderNo);
            QJsonArray packs;
            for (const QJsonValue &v : result.value("packList").toArray()) {
                QJsonObject pack = v.toObject();
                // take() removes the old field as it returns the value, so the pack leaves with
                // "packId" and without "packID".
                pack.insert("packId", pack.take("packID"));
                packs.append(pack);
            }
            result.insert("packList", packs);
            return gatewayReply(result);
        });
    });
    gateway.route(QStringLiteral("/nivexa-webapi/api/torvik/packStore"), [this](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway, [this, &r](QString *error) {
            QJsonArray list;
            for (const QJsonValue &v : r.json().value("storeList").toArray()) {
                QJsonObject o = v.toObject();
                // The reverse renaming, because the store expects the platform's name. If "packId"
                // is absent, take() returns an undefined value, and inserting that removes
                // "packID" too, so such an entry reaches the store without an id.
                o.insert("packID", o.take("packId"));
                list.append(o);
            }
            m_store.storePacks(list, r.json().value("operateUserName").toString(), error);
            return gatewayReply(QJsonValue());
        });
    });
    gateway.route(QStringLiteral("/nivexa-webapi/api/torvik/getPackRecordList"), [this](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway, [this, &r](QString *) { return gatewayReply(m_store.packRecordPage(r.json()), "data"); });
    });
    serveProfilePacking(gateway);
    gateway.route(QStringLiteral("/nivexa-webapi/api/torvik/getProductionLineInfo"), [this](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway, [](QString *) { return gatewayReply(demoProductionLines()); });
    });
    gateway.route(QStringLiteral("/nivexa-webapi/api/torvik/packDelivery"), [this](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway, [this, &r](QString *error) {
            QStringList ids;
            for (const QJsonValue &v : r.json().value("packIds").toArray())
                ids.append(v.toString());
            m_store.deliverPacks(r.json().value("deliveryNo").toString(), ids, error);
            return gatewayReply(QJsonValue());
        });
    });
}

// Two fixed lines whose fields are numbered from 1: the first has the id "LINE-1", the code "PL01"
// and the mark "L1". Both belong to the same workshop.
QJsonArray FakeCloud::demoProductionLines()
{
    QJsonArray lines;
    const QStringList names{QStringLiteral("一号线"), QStringLiteral("二号线")};
    for (int i = 0; i < names.size(); ++i)
        lines.append(QJsonObject{{"id", QStringLiteral("LINE-%1").arg(i + 1)},
                                 {"proCode", QStringLiteral("PL0%1").arg(i + 1)},
                                 {"proName", names.at(i)},
                                 {"proMark", QStringLiteral("L%1").arg(i + 1)},
                                 {"workshopId", QStringLiteral("WS-1")},
                                 {"workshopName", QStringLiteral("一车间")}});
    return lines;
}

// The profile packs have routes of their own under a different path, with handlers that pass the
// request's values to the store. A store call that fails fills `error`, and faultyReply() then
// drops the reply built around it.
void FakeCloud::serveProfilePacking(FakeGateway &gateway)
{
    const QString api = QStringLiteral("/nivexa-webapi/api/AluminumPackage/");
    gateway.route(api + "getScanData", [this](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway, [this, &r](QString *error) {
            return gatewayReply(m_store.profileOrder(r.json().value("stringValue").toString(), error), "data");
        });
    });
    gateway.route(api + "scanPartBarCode", [this](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway, [this, &r](QString *error) {
            return gatewayReply(m_store.scanProfile(r.json().value("stringValue").toString(), error), "data");
        });
    });
    gateway.route(api + "updatePackage", [this](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway, [this, &r](QString *error) {
            const QJsonObject in = r.json();
            QStringList ids;
            for (const QJsonValue &v : in.value("ids").toArray())
                ids.append(v.toString());
            // toInt() reads a missing field as 0, so a request that leaves out isPrint or
            // scanStatus passes 0 to the store, not "unchanged".
            m_store.markProfilePacks(ids, in.value("isPrint").toInt(), in.value("scanStatus").toInt(),
                                     in.value("packerName").toString(), error);
            return gatewayReply(QJsonValue());
        });
    });
    gateway.route(api + "updatePackageTypeCount", [this](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway, [this, &r](QString *error) {
            // The body is a bare JSON array, which a JSON object accessor cannot represent, so it
            // is parsed here from the raw bytes. A body that is not an array gives an empty list.
            m_store.setProfileTypeCounts(QJsonDocument::fromJson(r.body).array(), error);
            return gatewayReply(QJsonValue());
        });
    });
}

// Shared by the plain and the enciphered login. A general refusal comes first, then the account
// check; an unknown account and a wrong password get the same text. Refusals are plain JSON in
// both cases, only a success is enciphered.
FakeReply FakeCloud::login(const QString &account, const QString &password, bool enciphered) const
{
    if (!m_loginRefusal.isEmpty())
        return platformRefusal(m_loginRefusal);
    const auto found = m_accounts.constFind(account);
    // The end test must stay on the left: `found` may be dereferenced only when the account
    // exists.
    if (found == m_accounts.constEnd() || found->password != password)
        return platformRefusal(QStringLiteral("账号或密码错误"));
    const QJsonObject user = userObject(found->userId, found->userName);
    return enciphered ? platformEncipheredReply(user) : platformReply(user);
}

// Finds the account whose computed ticket equals the one in the header. The pack routes call it
// after packingReply() has accepted that ticket, so the empty result for an unknown ticket does
// not arise there.
QString FakeCloud::userNameOf(const RecordedRequest &request) const
{
    const QString ticket = QString::fromUtf8(request.header("VelmorMes"));
    for (const Account &a : m_accounts)
        if (ticket == ticketOf(a.userId))
            return a.userName;
    return QString();
}

bool FakeCloud::hasTicket(const RecordedRequest &request) const
{
    return knowsTicket(QString::fromUtf8(request.header("VelmorMes")));
}

// A ticket is known as long as some account has the user id behind it; whether that user has
// logged in is not asked. With no accounts added, every ticket is unknown.
bool FakeCloud::knowsTicket(const QString &ticket) const
{
    for (const Account &a : m_accounts)
        if (ticket == ticketOf(a.userId))
            return true;
    return false;
}

// Registers the packing routes of both the MES and the order platform on one gateway. The local
// helpers below hold what the two share; they are copied into the handlers, since the originals
// end with this function while the handlers run later.
void FakeCloud::addGatewayPackingRoutes(FakeGateway &gateway)
{
    // The MES names a part by one id, its bar code, which its order files (regrouped by the
    // station) also take as the part id, and a pack's id "packId"; the order platform
    // answers as the platform does.
    const QString mes = QStringLiteral("/nivexa-webapi/api/torvik/");
    const QString kavu = QStringLiteral("/api/kavu/torvik/");
    // The fallback in orderFileList() adds a route while a request is being answered, so it needs
    // the gateway's service itself, kept as a pointer that the copied helpers can carry.
    FakeHttpService *files = &gateway.service();
    // An order's file addresses: the file store's when the order has files there, else one
    // file made from its order XML.
    const auto orderFileList = [this, files](const QString &orderNo) {
        QJsonArray paths;
        // These addresses lead to the platform's service, whose catch-all route serves the files,
        // even though the list is asked for at the gateway.
        for (const FakeOrderFile &f : m_store.orderFiles(orderNo))
            paths.append(m_service.baseUrl() + QStringLiteral("/oss/") + f.ossKey);
        if (paths.isEmpty() && !m_store.orderXml(orderNo).isEmpty()) {
            const QString path = QStringLiteral("/files/%1.xml").arg(QString::fromLatin1(QUrl::toPercentEncoding(orderNo)));
            // The file's route is made only when its address is handed out, so the address must
            // have been asked for before the file can be fetched.
            files->route("GET", path, FakeReply::text(m_store.orderXml(orderNo), 200, "application/xml"));
            paths.append(files->baseUrl() + path);
        }
        return paths;
    };
    // The part query for both sides. With mesIds false the store's result goes out as it is; with
    // true, part ids are replaced by bar codes throughout and the packs' id field is renamed. An
    // unknown query sets `error` and the result is then discarded.
    const auto partQuery = [this](const QString &query, bool mesIds, QString *error) {
        const QString orderNo = m_store.orderOf(query);
        if (orderNo.isEmpty())
            *error = QStringLiteral("未找到订单或部件：%1").arg(query);
        QJsonObject result = m_store.partQuery(orderNo);
        if (!mesIds)
            return result;
        // Filled while the parts are rewritten and needed for the packs after them, so the two
        // loops cannot change places. A part with partID "7" and id "B7" leaves with partID "B7",
        // and a pack item that names "7" is changed to "B7" as well. An item whose part is not in
        // the list ends up with an empty id.
        QHash<QString, QString> codes; // part id -> bar code
        QJsonArray parts;
        for (const QJsonValue &v : result.value("partList").toArray()) {
            QJsonObject part = v.toObject();
            codes.insert(part.value("partID").toString(), part.value("id").toString());
            part.insert("partID", part.value("id"));
            parts.append(part);
        }
        QJsonArray packs;
        for (const QJsonValue &v : result.value("packList").toArray()) {
            QJsonObject pack = v.toObject();
            pack.insert("packId", pack.take("packID"));
            QJsonArray items;
            for (const QJsonValue &item : pack.value("partItems").toArray()) {
                QJsonObject o = item.toObject();
                o.insert("partID", codes.value(o.value("partID").toString()));
                items.append(o);
            }
            pack.insert("partItems", items);
            packs.append(pack);
        }
        // The loops worked on copies, as Qt's JSON classes are values, so the rewritten lists have
        // to be put back into the result.
        result.insert("partList", parts);
        result.insert("packList", packs);
        return result;
    };
    const auto ids = [](const QJsonValue &list) {
        QStringList out;
        for (const QJsonValue &v : list.toArray())
            out.append(v.toString());
        return out;
    };
    // The name of the id field is a parameter because the MES sends "packId" in this list and the
    // order platform "packID".
    const auto seqs = [](const QJsonValue &list, const char *idKey) {
        QMap<QString, int> out;
        for (const QJsonValue &v : list.toArray())
            out.insert(v.toObject().value(QLatin1String(idKey)).toString(), v.toObject().value("packSeq").toInt());
        return out;
    };

    // The outer capture is by copy because the handler outlives this function; the inner one may
    // be by reference because faultyReply() runs the work before it returns.
    gateway.route(mes + "getPart", [=](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway, [&](QString *error) {
            return gatewayReply(partQuery(r.json().value("orderNoOrPartNo").toString(), true, error));
        });
    });
    gateway.route(mes + "getXml", [=](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway, [&](QString *error) {
            const QString orderNo = r.json().value("orderNo").toString();
            const QJsonArray paths = orderFileList(orderNo);
            if (paths.isEmpty())
                *error = QStringLiteral("订单不存在：%1").arg(orderNo);
            return gatewayReply(QJsonObject{{"xmlFilePaths", paths}});
        });
    });
    gateway.route(mes + "getPkgBarCode", [this](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway,
                           [this](QString *) { return gatewayReply(QJsonArray{m_store.newPackBarCode()}); });
    });
    gateway.route(mes + "packPart", [this](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway, [this, &r](QString *error) {
            QJsonArray packList;
            for (const QJsonValue &v : r.json().value("packList").toArray()) {
                QJsonObject pack = v.toObject();
                QJsonArray items;
                for (const QJsonValue &item : pack.value("partItems").toArray()) {
                    QJsonObject o = item.toObject();
                    // Undoes the id exchange made by partQuery(): the station sends the bar code
                    // it was given, and the store books by its own part id. An id that the store
                    // does not resolve is passed on unchanged, which leaves the decision to
                    // bookPacks().
                    const QString partId = m_store.partIdOf(o.value("partID").toString());
                    if (!partId.isEmpty())
                        o.insert("partID", partId);
                    items.append(o);
                }
                pack.insert("partItems", items);
                packList.append(pack);
            }
            m_store.bookPacks(packList, r.json().value("operateUserName").toString(), error);
            return gatewayReply(QJsonValue());
        });
    });
    gateway.route(mes + "packDelete", [=](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway, [&](QString *error) {
            m_store.deletePacks(ids(r.json().value("packIds")), error);
            return gatewayReply(QJsonValue());
        });
    });
    gateway.route(mes + "updatePackSeq", [=](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway, [&](QString *error) {
            m_store.renumberPacks(seqs(r.json().value("list"), "packId"), error);
            return gatewayReply(QJsonValue());
        });
    });
    gateway.route(mes + "updateFactoryOrderPackConfirm", [this](const RecordedRequest &r) {
        return faultyReply(r, Envelope::Gateway, [this, &r](QString *error) {
            m_store.confirmPacking(r.json().value("stringValue").toString(), error);
            return gatewayReply(QJsonValue());
        });
    });

    // The order platform's success carries both "errorMessage" and "msg", so it is not the
    // platform's reply reused; its refusals are built in faultyReply() under
    // Envelope::OrderPlatform.
    const auto kavuReply = [](const QJsonValue &result) {
        return FakeReply::json(QJsonObject{{"success", true}, {"errorMessage", ""}, {"msg", ""}, {"result", result}});
    };
    gateway.route(kavu + "getPart", [=](const RecordedRequest &r) {
        return faultyReply(r, Envelope::OrderPlatform, [&](QString *error) {
            // `false` keeps the store's own part ids, which is why packPart on this side books the
            // list without translating it back.
            return kavuReply(partQuery(r.json().value("orderNoOrPartNo").toString(), false, error));
        });
    });
    gateway.route(kavu + "getXmlOssKey", [=](const RecordedRequest &r) {
        return faultyReply(r, Envelope::OrderPlatform, [&](QString *error) {
            const QString orderNo = r.json().value("orderNo").toString();
            const QJsonArray paths = orderFileList(orderNo);
            if (paths.isEmpty())
                *error = QStringLiteral("订单无拆单文件");
            // Only the first address is given, and it is a complete URL despite the field's name.
            // The test for an empty list is needed although an error is already set, because the
            // reply is built before it is discarded and first() must not be called on an empty
            // array.
            return kavuReply(QJsonObject{{"xmlOssKey", paths.isEmpty() ? QString() : paths.first().toString()}});
        });
    });
    gateway.route(kavu + "getPkgBarCode", [=](const RecordedRequest &r) {
        return faultyReply(r, Envelope::OrderPlatform,
                           [&](QString *) { return kavuReply(QJsonArray{m_store.newPackBarCode()}); });
    });
    gateway.route(kavu + "packPart", [=](const RecordedRequest &r) {
        return faultyReply(r, Envelope::OrderPlatform, [&](QString *error) {
            m_store.bookPacks(r.json().value("packList").toArray(), r.json().value("operateUserName").toString(), error);
            return kavuReply(QJsonValue());
        });
    });
    gateway.route(kavu + "packDelete", [=](const RecordedRequest &r) {
        return faultyReply(r, Envelope::OrderPlatform, [&](QString *error) {
            m_store.deletePacks(ids(r.json().value("packIds")), error);
            return kavuReply(QJsonValue());
        });
    });
    gateway.route(kavu + "updatePackSeq", [=](const RecordedRequest &r) {
        return faultyReply(r, Envelope::OrderPlatform, [&](QString *error) {
            // The sequence list uses "packID" here, while packDelete just above reads its ids from
            // "packIds" as the MES does.
            m_store.renumberPacks(seqs(r.json().value("list"), "packID"), error);
            return kavuReply(QJsonValue());
        });
    });
}

} // namespace velmor::test
