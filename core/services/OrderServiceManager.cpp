// Order platform client: its login, request road and reads.
#include "OrderServiceManager.h"

#include "BraskoServicesManeger.h"
#include "GatewayRoad_p.h"
#include "JsonValue.h"
#include "OrderRoad_p.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

using namespace Velmor::json;

namespace dbg {

namespace orderplatform {

// Holds the login state of the order platform client, the request function built on it, and the
// platform's reads. passLogin fills the token and the base address, and post refuses to send until
// there is a token. A read posts its query, typically checks the shape of the reply, and then
// fills the caller's outputs; when it fails, requestError is copied to m_ErrorMsg. Since these
// strings belong to the process, a login through one object serves all others, and the next
// request overwrites the last error.
QString loginToken;
QString baseAddress;
QString requestError;

// reply is assigned only on success, so after a failure the caller's object is as it was passed
// in.
bool post(const QString &path, const QJsonObject &body, const QString &errorKey, QJsonObject &reply, QString *url)
{
    requestError.clear();
    // Tested before the address is built: without a login nothing is sent and url stays unwritten.
    if (loginToken.isEmpty()) {
        requestError = gatewayNotLoggedInText();
        return false;
    }
    // Plain joining with no slash handling. The paths start with a slash, so a base address ending
    // in one would give two in a row.
    const QString address = baseAddress + path;
    if (url)
        *url = address;
    const ServiceReply answer = gatewayPost(address, loginToken, QJsonDocument(body).toJson(), errorKey);
    if (!answer.ok()) {
        requestError = gatewayFailure(answer, address);
        return false;
    }
    reply = answer.object;
    return true;
}

} // namespace orderplatform

using namespace orderplatform;

namespace {

// The unnamed namespace keeps this constant local, so OrderPacking.cpp can define its own of the
// same name; a change of the prefix has to be made in both.
const QString api = QStringLiteral("/api/kavu/torvik/");

} // namespace

// One text for all objects. Many calls leave it alone when they succeed, so it is meaningful only
// after a failure.
QString OrderServiceManager::m_ErrorMsg;

OrderServiceManager::OrderServiceManager() = default;

// Only the four members of the legacy form service are copied; the login is process-wide and needs
// no copying. A new member must be added here and in operator=.
OrderServiceManager::OrderServiceManager(const OrderServiceManager &other)
    : m_authCode(other.m_authCode)
    , m_organId(other.m_organId)
    , m_commandPrefix(other.m_commandPrefix)
    , m_serviceUrl(other.m_serviceUrl)
{
}

OrderServiceManager &OrderServiceManager::operator=(const OrderServiceManager &other)
{
    m_authCode = other.m_authCode;
    m_organId = other.m_organId;
    m_commandPrefix = other.m_commandPrefix;
    m_serviceUrl = other.m_serviceUrl;
    return *this;
}

OrderServiceManager::~OrderServiceManager() = default;

QString OrderServiceManager::getErrorMsg()
{
    return m_ErrorMsg;
}

QString OrderServiceManager::getSetting(QString key, QString group)
{
    return BraskoServicesManeger::getSetting(key, group);
}

bool OrderServiceManager::Login(QString account, QString password, QString, QString, QString, QString &error)
{
    if (account.isEmpty() || password.isEmpty()) {
        error = tr("用户名、密码不能为空！");
        return false;
    }
    if (passLogin(account, password))
        return true;
    error = tr("token获取失败：") + requestError;
    return false;
}

bool OrderServiceManager::passLogin(const QString &account, const QString &password)
{
    requestError.clear();
    const GatewayLogin login = gatewayPasswordLogin(account, password);
    if (!login.ok) {
        requestError = login.errorText;
        return false;
    }
    // Both values are replaced only after a successful login, so a failed attempt leaves the
    // earlier session in use. The address is read from the settings here, and a changed setting
    // takes effect at the next login.
    loginToken = login.token;
    baseAddress = BraskoServicesManeger::getSetting(QStringLiteral("AccessConfigUrl"), QStringLiteral("Login"));
    return true;
}

// The caller's packs and order are touched only once the request and the shape check have passed.
bool OrderServiceManager::getPackList(const QString &orderNoOrPackNo, const QStringList &packStates,
                                      QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order)
{
    QJsonObject reply;
    if (!post(api + QStringLiteral("getPackList"), QJsonObject{{QStringLiteral("orderNoOrPackNo"), orderNoOrPackNo}},
              QStringLiteral("errorMessage"), reply)) {
        m_ErrorMsg = requestError;
        return false;
    }
    // Assigning the check's result also clears an older message, because an empty text means that
    // the shape is right.
    m_ErrorMsg = malformedValue(reply.value(QLatin1String("result")), MemberKind::Object,
                                {{"packList", MemberKind::Array, &packRows()}, {"orderInfo", MemberKind::Object}});
    if (!m_ErrorMsg.isEmpty())
        return false;
    const QSet<QString> keep(packStates.cbegin(), packStates.cend());
    const QJsonObject result = reply.value(QLatin1String("result")).toObject();
    const QJsonArray packList = result.value(QLatin1String("packList")).toArray();
    for (const QJsonValue &v : packList) {
        auto pack = QSharedPointer<PackModel>::create(v.toObject());
        // States are compared as decimal text: a pack in state 2 is kept by "2" but not by "02".
        // An empty filter keeps every pack.
        if (keep.isEmpty() || keep.contains(QString::number(pack->packState)))
            packs.append(pack);
    }
    order = QSharedPointer<OrderModel>::create(result.value(QLatin1String("orderInfo")).toObject());
    return true;
}

bool OrderServiceManager::getPart(QString orderNoOrPartNo, QList<QSharedPointer<PartModel>> &parts,
                                  QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order)
{
    QJsonObject reply;
    if (!post(api + QStringLiteral("getPart"), QJsonObject{{QStringLiteral("orderNoOrPartNo"), orderNoOrPartNo}},
              QStringLiteral("errorMessage"), reply)) {
        m_ErrorMsg = requestError;
        return false;
    }
    m_ErrorMsg = malformedValue(reply.value(QLatin1String("result")), MemberKind::Object,
                                {{"partList", MemberKind::Array, &partRows()},
                                 {"packList", MemberKind::Array, &packRows()},
                                 {"orderInfo", MemberKind::Object}});
    if (!m_ErrorMsg.isEmpty())
        return false;
    QJsonValue result = reply.value(QLatin1String("result"));
    // result was taken out first because reply is emptied here. This gives up reply's share of the
    // JSON data before the rows are read.
    reply = QJsonObject();
    readPartQuery(result, parts, packs, order);
    return true;
}

QString OrderServiceManager::getPkgBarCode(QString qty)
{
    QString code;
    QJsonObject reply;
    QString url;
    // toInt gives 0 for text that is not a number, so "3" asks for 3 codes and "abc" for 0.
    if (post(api + QStringLiteral("getPkgBarCode"), QJsonObject{{QStringLiteral("qty"), qty.toInt()}},
             QStringLiteral("msg"), reply, &url)) {
        const QJsonArray codes = reply.value(QLatin1String("result")).toArray();
        // toArray turns a value that is no array into an empty one; without this check a malformed
        // result would pass for an empty list and be reported with the platform's msg.
        const QString malformed = malformedValue(reply.value(QLatin1String("result")), MemberKind::TextArray);
        if (!malformed.isEmpty()) {
            requestError = malformed;
            logRefusal(url, requestError);
        } else if (!codes.isEmpty()) {
            // Only the first code is returned, whatever quantity was requested.
            code = text(codes.first());
        } else {
            requestError = maskedPeerText(text(reply.value(QLatin1String("msg"))));
            logRefusal(url, requestError);
        }
    }
    if (code.isEmpty())
        m_ErrorMsg = requestError;
    return code;
}

bool OrderServiceManager::getProduceFileList(QStringList orderNos, QMap<QString, QStringList> &files)
{
    QJsonObject reply;
    if (!post(api + QStringLiteral("getProduceFileList"),
              QJsonObject{{QStringLiteral("orderNos"), QJsonArray::fromStringList(orderNos)}},
              QStringLiteral("errorMessage"), reply)) {
        m_ErrorMsg = requestError;
        return false;
    }
    m_ErrorMsg = malformedValue(reply.value(QLatin1String("result")), MemberKind::Array);
    if (!m_ErrorMsg.isEmpty())
        return false;
    const QJsonArray result = reply.value(QLatin1String("result")).toArray();
    // An empty list is treated as a failure with its own text, so a true return means that the
    // platform listed at least one entry.
    if (result.isEmpty()) {
        requestError = tr("查询的已下载列表无拆单文件！");
        m_ErrorMsg = requestError;
        return false;
    }
    for (const QJsonValue &v : result) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        const QString key = text(o.value(QLatin1String("fileOssKey")));
        // Several files of one order gather under its number: rows A/k1 and A/k2 give A the list
        // k1, k2. An order whose rows have no key gets no entry, and entries already in the map
        // are extended.
        if (!key.isEmpty())
            files[text(o.value(QLatin1String("orderNo")))].append(key);
    }
    return true;
}

// Nothing is downloaded here: download is only passed on to the platform as isDownload, and the
// caller gets the xmlOssKey text in address.
bool OrderServiceManager::getXml(QString orderNo, bool download, QString &address)
{
    QJsonObject reply;
    if (!post(api + QStringLiteral("getXmlOssKey"),
              QJsonObject{{QStringLiteral("orderNo"), orderNo}, {QStringLiteral("isDownload"), download}},
              QStringLiteral("errorMessage"), reply)) {
        m_ErrorMsg = requestError;
        return false;
    }
    address = text(reply.value(QLatin1String("result")).toObject().value(QLatin1String("xmlOssKey")));
    return true;
}

} // namespace dbg
