// Reporting to the work-reporting assistant, the upgrade list and the language package.
#include "BraskoServicesManeger.h"
#include "common/NestingDepth.h"

#include "BuiltInValues.h"
#include "HttpUtil.h"
#include "JsonValue.h"
#include "OrderedJson.h"
#include "PlatformLog.h"
#include "ServiceReply_p.h"
#include "common/AtomicFile.h"
#include "common/TranslationFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QXmlStreamReader>

namespace dbg {

namespace {

// With packing false the object has only the five head members. With packing true it also gets the
// area and one detail for each part, and the three sizes are added to the details only when
// operationType is exactly the panel label; other packs send just num and partNumber.
QJsonObject packObject(const ReportingPackInfo &pack, bool packing)
{
    QJsonObject o{{QStringLiteral("bizCode"), pack.bizCode},
                  {QStringLiteral("num"), pack.num},
                  {QStringLiteral("operationTime"), pack.operationTime},
                  {QStringLiteral("operationType"), pack.operationType},
                  {QStringLiteral("operationUserName"), pack.operationUserName}};
    if (!packing)
        return o;
    o.insert(QStringLiteral("area"), pack.area);
    const bool panels = pack.operationType == QStringLiteral("板件");
    QJsonArray details;
    for (const ReportingPackDetail &d : pack.packDetailList) {
        QJsonObject detail{{QStringLiteral("num"), d.num}, {QStringLiteral("partNumber"), d.partNumber}};
        if (panels) {
            detail.insert(QStringLiteral("length"), d.length);
            detail.insert(QStringLiteral("thickness"), d.thickness);
            detail.insert(QStringLiteral("width"), d.width);
        }
        details.append(detail);
    }
    o.insert(QStringLiteral("packDetailList"), details);
    return o;
}

// What the translator itself reads: a package it would refuse (not XML, an error page,
// nested deeper than it reads) never replaces the one installed.
bool looksLikeTranslationFile(const QString &path, QString *why)
{
    // The texts are read only to see whether reading works and are then dropped. The reader's own
    // error goes to the log, while the caller gets a short translated reason.
    QHash<QString, QString> texts;
    QString error;
    if (!velmor::readTranslationFile(path, texts, error)) {
        qCWarning(lcPlatform).noquote() << "language package refused:" << error;
        *why = BraskoServicesManeger::tr("语言包不是有效的翻译文件");
        return false;
    }
    return true;
}

} // namespace

// Does not use callService, because this service is addressed with m_ReportingToken and not with
// the user ticket. The token is not checked here; isReportingTokenEmpty lets a caller ask
// beforehand. True means that the service itself answered success, not merely that the request got
// through.
bool BraskoServicesManeger::reportingSync(const QString &path, const QString &orderNo,
                                          const QList<ReportingPackInfo> &packs, bool packing)
{
    m_ErrorMsg.clear();
    const QString url = getSetting(QStringLiteral("GatewayUrl"), QStringLiteral("Login")) + path;
    QJsonArray list;
    for (const ReportingPackInfo &pack : packs)
        list.append(packObject(pack, packing));
    const QByteArray body = indentedJson(QJsonObject{{QStringLiteral("orderNo"), orderNo}, {QStringLiteral("packInfoList"), list}});
    // The flag chooses only the header name; the token value is the same either way.
    // setCRMAccountFlag and setReportingToken therefore have to match before a report is sent.
    const QByteArray tokenHeader = m_isCRMAccount ? QByteArrayLiteral("access_user_token") : QByteArrayLiteral("Hexaloom-Token");

    HttpUtil http;
    http.setContentType(QStringLiteral("application/json"));
    http.m_rawHeaders.insert(tokenHeader, m_ReportingToken.toUtf8());
    if (http.sendRequest(url, 1, body) != 0) {
        m_ErrorMsg = http.m_errorText;
        return false;
    }
    const QByteArray reply = http.getReplyData();
    // A second copy is cut at the first zero byte, so {"success":true} followed by zero bytes is
    // parsed as its first 16 bytes. The uncut reply is kept for the error text.
    QByteArray data = reply;
    const int zero = data.indexOf('\0');
    if (zero >= 0)
        data.truncate(zero);
    const QJsonDocument doc = velmor::jsonFromOutside(data);
    if (!doc.isObject()) {
        // The whole reply: one that starts with a zero byte is not an empty one.
        m_ErrorMsg = notJsonText(reply);
        return false;
    }
    // A missing success member, or one that is not a JSON boolean, counts as failure: the text
    // "true" is not accepted.
    if (doc.object().value(QLatin1String("success")).toBool(false))
        return true;
    m_ErrorMsg = maskedPeerText(doc.object().value(QLatin1String("msg")).toString());
    qCCritical(lcPlatform).noquote() << url + QStringLiteral(": ") + m_ErrorMsg;
    return false;
}

// Passes false for packing, so area and part details are left out even if the caller filled them
// in.
bool BraskoServicesManeger::saveTorvikInboundSync(QString orderNo, QList<ReportingPackInfo> packs)
{
    return reportingSync(QStringLiteral("/nivexa-reporting-web/api/torvik/saveTorvikInboundSync"), orderNo, packs, false);
}

bool BraskoServicesManeger::saveTorvikOutboundSync(QString orderNo, QList<ReportingPackInfo> packs)
{
    return reportingSync(QStringLiteral("/nivexa-reporting-web/api/torvik/saveTorvikOutboundSync"), orderNo, packs, false);
}

// Alone among the three report methods in asking for the full form, so here area and
// packDetailList must be filled in.
bool BraskoServicesManeger::saveTorvikPackingSync(QString orderNo, QList<ReportingPackInfo> packs)
{
    return reportingSync(QStringLiteral("/nivexa-reporting-web/api/torvik/saveTorvikPackingSync"), orderNo, packs, true);
}

// The request carries no ticket header, so it does not depend on a login. rows is emptied first,
// and a false return therefore leaves an empty list and not the result of an earlier call.
bool BraskoServicesManeger::getUpgradeList(QList<AutoUpdateInfo> &rows, qint64 timeStamp, QString version, QString folder)
{
    rows.clear();
    if (timeStamp <= 0) {
        m_ErrorMsg = tr("请更新时间戳");
        return false;
    }
    Velmor::OrderedJsonObject body;
    body.add(QStringLiteral("productCode"), _product_id).add(QStringLiteral("updateTimeStamp"), timeStamp);
    if (!version.isEmpty())
        body.add(QStringLiteral("updateVersion"), version);
    if (!folder.isEmpty())
        body.add(QStringLiteral("fileDir"), folder);
    const ServiceReply reply =
        postJson(serviceUrl(QStringLiteral("MachineUrl"), QStringLiteral("/api/login/getUpgradeList?sysCode=machine")), body.toJson());
    if (!acceptLogged(reply))
        return false;
    m_ErrorMsg = malformedValue(reply.result(), MemberKind::Array);
    if (!m_ErrorMsg.isEmpty()) {
        qCWarning(lcPlatform).noquote() << m_ErrorMsg;
        return false;
    }
    const QJsonArray items = reply.result().toArray();
    for (const QJsonValue &v : items) {
        // An entry that is not an object is skipped without failing the rest, so rows can be
        // shorter than the list received.
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        AutoUpdateInfo info;
        info.fileDir = o.value(QLatin1String("fileDir")).toString();
        info.fileName = o.value(QLatin1String("fileName")).toString();
        info.modifyDate = o.value(QLatin1String("modifyDate")).toString();
        info.modifyUserCode = o.value(QLatin1String("modifyUserCode")).toString();
        info.modifyUserName = o.value(QLatin1String("modifyUserName")).toString();
        info.ossKey = o.value(QLatin1String("ossKey")).toString();
        info.productID = o.value(QLatin1String("productID")).toString();
        info.updateItemID = o.value(QLatin1String("updateItemID")).toString();
        // The stamp may arrive as a number or as text. Both ways lead to 64 bits, since a count of
        // milliseconds such as 1700000000000 does not fit in 32. Text that is not a whole number
        // becomes 0.
        const QJsonValue stamp = o.value(QLatin1String("updateTimeStamp"));
        info.updateTimeStamp = stamp.isDouble() ? Velmor::json::whole64(stamp) : stamp.toString().toLongLong();
        info.updateType = o.value(QLatin1String("updateType")).toInt(0);
        info.updateVersion = o.value(QLatin1String("updateVersion")).toString();
        rows.append(info);
    }
    return true;
}

// path is the translation file to replace, and language is only read. False means that no new
// package was installed.
bool BraskoServicesManeger::getPackageUrlByCode(QString path, QString &language)
{
    const QString url = getSetting(QStringLiteral("GatewayUrl"), QStringLiteral("Login"))
        + QStringLiteral("/i18n-center-web/api/outer/languagePackage/getPackageUrlByCode");
    const QByteArray body = indentedJson(QJsonObject{{QStringLiteral("acceptLanguage"), language},
                                                     {QStringLiteral("packageCode"), QStringLiteral("brasko-torvik")}});
    // Asked at start-up before any window shows, and the local translation serves when it
    // fails: a service that accepts and never answers must not hold the station up.
    constexpr int LanguagePackageTimeoutMs = 5000;
    // The package is small: a server that trickles it is given up like a silent one.
    constexpr int LanguagePackageTotalMs = 15000;
    HttpUtil ask;
    ask.setContentType(QStringLiteral("application/json"));
    ask.setRequestTimeout(LanguagePackageTimeoutMs);
    const int code = ask.sendRequest(url, 1, body);
    if (code != 0) {
        qCDebug(lcPlatform).noquote() << tr("token 获取失败（%1）：%2").arg(code).arg(ask.m_errorText);
        return false;
    }
    // A reply that is not a JSON object yields an empty object, so the test below covers it
    // together with a missing or false success.
    const QJsonObject reply = velmor::jsonFromOutside(ask.getReplyData()).object();
    if (reply.isEmpty() || !reply.value(QLatin1String("success")).toBool(false))
        return false;
    const QString packageUrl = reply.value(QLatin1String("data")).toString();
    // No address means there is nothing to fetch. That counts as success, and the installed file
    // stays as it is.
    if (packageUrl.isEmpty())
        return true;

    const QString folder = QFileInfo(path).absolutePath();
    // The folder of the target must already exist; it is not created here.
    if (!QFileInfo(folder).isDir() || !QUrl(packageUrl).isValid())
        return false;
    // Fetched before the download starts, because the request needs this value in its header and
    // is not attempted without it.
    const Velmor::BuiltInValue token = Velmor::builtInValue(QStringLiteral("BraskoServices"), QStringLiteral("gateway_rpc_token"));
    if (!token.ok) {
        qCWarning(lcPlatform).noquote() << token.error;
        return false;
    }
    // Downloaded beside the target under a temp name; the installed file is replaced
    // only by a complete package that is a translation file.
    HttpUtil get;
    get.m_rawHeaders.insert("sysCode", "torvik");
    get.m_rawHeaders.insert("Hexaloom-Rpc-token", token.value.toUtf8());
    get.setRequestTimeout(LanguagePackageTotalMs);
    // Two limits apply: 5000 ms for a server that stays silent and 15000 ms, set on the request
    // above, for the transfer as a whole. The check function is passed along so that it can refuse
    // the downloaded file before it takes the target's place.
    const int result = get.downloadTo(packageUrl, path, LanguagePackageTimeoutMs, looksLikeTranslationFile);
    // A timeout returns quietly, while the other download errors are logged below.
    if (result == HttpUtil::TimeoutCode)
        return false;
    if (result != 0) {
        qCDebug(lcPlatform).noquote() << tr("请求错误") + get.m_errorText;
        return false;
    }
    return true;
}

} // namespace dbg
