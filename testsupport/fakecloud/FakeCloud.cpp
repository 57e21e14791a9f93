#include "FakeCloud.h"

#include "PlatformFake.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

// Resources of a static library are registered by hand, outside any namespace.
static void initFixtures()
{
    Q_INIT_RESOURCE(fakecloud);
}

namespace velmor::test {

namespace {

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
    m_customerServiceUrl = m_service.baseUrl() + QStringLiteral("/customer-service");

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
        return platformReply(QString::fromLatin1(m_customerServiceUrl.toUtf8().toBase64()));
    });
    m_service.route("POST", "/api/login/logout", platformReply(QJsonValue()));
    m_service.route("POST", "/api/login/clientHeartBeatII", [this](const RecordedRequest &r) {
        if (!m_heartbeatRefusal.isEmpty())
            return platformRefusal(m_heartbeatRefusal);
        if (!hasTicket(r))
            return platformRefusal(QStringLiteral("[登录已失效,请重新登录,Velmor]"));
        return platformEncipheredReply(
            QJsonObject{{"live", true}, {"time", double(QDateTime::currentMSecsSinceEpoch())}});
    });
    // No language package: the station keeps its own translation file.
    m_service.route("POST", "/i18n-center-web/api/outer/languagePackage/getPackageUrlByCode",
                    FakeReply::text("no package", 404));
    addPackingRoutes();
}

void FakeCloud::setPackingFault(PackingFault fault, const QString &message)
{
    m_packingFault = fault;
    m_packingRefusal = message;
}

FakeReply FakeCloud::packingReply(const RecordedRequest &request, const std::function<FakeReply(QString *)> &work)
{
    if (!hasTicket(request))
        return platformRefusal(QStringLiteral("[登录已失效,请重新登录,Velmor]"));
    switch (m_packingFault) {
    case PackingFault::Refuse:
        return platformRefusal(m_packingRefusal);
    case PackingFault::NonJson:
        return FakeReply::text("<html>502 Bad Gateway</html>", 200, "text/html");
    case PackingFault::Stall:
        return FakeReply::stall();
    case PackingFault::None:
    case PackingFault::DropReply:
        break;
    }
    QString error;
    const FakeReply reply = work(&error);
    if (!error.isEmpty())
        return platformRefusal(error);
    return m_packingFault == PackingFault::DropReply ? FakeReply::cut() : reply;
}

void FakeCloud::addPackingRoutes()
{
    m_service.route("POST", "/api/torvik/getPart", [this](const RecordedRequest &r) {
        return packingReply(r, [this, &r](QString *error) {
            const QString query = r.json().value("orderNoOrPackNo").toString();
            const QString orderNo = m_store.orderOf(query);
            if (orderNo.isEmpty())
                *error = QStringLiteral("未找到订单或部件：%1").arg(query);
            return platformReply(m_store.partQuery(orderNo));
        });
    });
    m_service.route("POST", "/api/torvik/getPkgBarCode", [this](const RecordedRequest &r) {
        return packingReply(r, [this](QString *) { return platformReply(QJsonArray{m_store.newPackBarCode()}); });
    });
    m_service.route("POST", "/api/torvik/packPart", [this](const RecordedRequest &r) {
        return packingReply(r, [this, &r](QString *error) {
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
            QMap<QString, int> seqs;
            for (const QJsonValue &v : r.json().value("list").toArray())
                seqs.insert(v.toObject().value("packID").toString(), v.toObject().value("packSeq").toInt());
            m_store.renumberPacks(seqs, error);
            return platformReply(QJsonValue());
        });
    });
}

void FakeCloud::addAccount(const QString &account, const QString &password, const QString &userId,
                           const QString &userName)
{
    m_accounts.insert(account, {password, userId, userName});
}

void FakeCloud::refuseLogins(const QString &message)
{
    m_loginRefusal = message;
}

void FakeCloud::refuseHeartbeats(const QString &reason)
{
    m_heartbeatRefusal = reason;
}

bool FakeCloud::addDemoOrder(QString *error)
{
    initFixtures();
    QFile routes(QStringLiteral(":/fakecloud/fixtures/demo-order.json"));
    QFile xml(QStringLiteral(":/fakecloud/fixtures/DEMO-0001.xml"));
    if (!routes.open(QIODevice::ReadOnly) || !xml.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("demo order fixtures missing");
        return false;
    }
    const QByteArray routeJson = routes.readAll();
    const QByteArray xmlBytes = xml.readAll();
    if (!m_service.addRoutesFromJson(routeJson, error))
        return false;
    // The store's order header is the order list's row, with the order id the packs name.
    QJsonObject header = QJsonDocument::fromJson(routeJson)
                             .object()
                             .value("routes")
                             .toArray()
                             .at(0)
                             .toObject()
                             .value("body")
                             .toObject()
                             .value("result")
                             .toObject()
                             .value("result")
                             .toArray()
                             .at(0)
                             .toObject();
    header.insert("orderId", QStringLiteral("DEMO-ORDER-1"));
    header.insert("suitCount", 1);
    if (!m_store.addOrder(header, xmlBytes, error))
        return false;
    // The file store's address holds the port, so it is answered here.
    m_service.route("POST", "/api/login/getOssCdnUrl", platformReply(m_service.baseUrl() + QStringLiteral("/oss")));
    m_service.route("GET", "/oss/demo/DEMO-0001.xml", FakeReply::text(xmlBytes, 200, "application/xml"));
    return true;
}

FakeReply FakeCloud::login(const QString &account, const QString &password, bool enciphered) const
{
    if (!m_loginRefusal.isEmpty())
        return platformRefusal(m_loginRefusal);
    const auto found = m_accounts.constFind(account);
    if (found == m_accounts.constEnd() || found->password != password)
        return platformRefusal(QStringLiteral("账号或密码错误"));
    const QJsonObject user = userObject(found->userId, found->userName);
    return enciphered ? platformEncipheredReply(user) : platformReply(user);
}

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
    const QString ticket = QString::fromUtf8(request.header("VelmorMes"));
    for (const Account &a : m_accounts)
        if (ticket == ticketOf(a.userId))
            return true;
    return false;
}

} // namespace velmor::test
