#include "ServiceReply_p.h"
#include "common/NestingDepth.h"

#include "HttpUtil.h"

#include <QJsonDocument>

namespace dbg {

namespace {

// Reads what the transport left in `http` after a request that answered `result`.
ServiceReply readReply(HttpUtil &http, int result, const QString &errorKey)
{
    ServiceReply reply;
    reply.errorKey = errorKey;
    if (result != 0) {
        reply.transportError = http.m_errorText;
        return reply;
    }
    reply.sent = true;
    reply.data = http.getReplyData();
    // Some services pad their answer with zero bytes: the document ends at the first.
    const int zero = reply.data.indexOf('\0');
    const QJsonDocument doc = velmor::jsonFromOutside(zero < 0 ? reply.data : reply.data.left(zero));
    reply.isJson = doc.isObject();
    reply.object = doc.object();
    return reply;
}

void setHeaders(HttpUtil &http, const QMap<QByteArray, QByteArray> &headers)
{
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        http.m_rawHeaders.insert(it.key(), it.value());
}

} // namespace

bool ServiceReply::success() const
{
    return object.value(QLatin1String("success")).toBool(false);
}

QString ServiceReply::errorMessage() const
{
    return object.value(errorKey).toString();
}

QString ServiceReply::failure() const
{
    if (!sent)
        return transportError;
    if (!isJson)
        return notJsonText(data);
    return success() ? QString() : errorMessage();
}

QString notJsonText(const QByteArray &reply)
{
    const QString start = QString::fromUtf8(reply.left(120)).simplified();
    if (start.isEmpty())
        return QCoreApplication::translate("ServiceReply", "服务器返回了空的应答");
    return QCoreApplication::translate("ServiceReply", "服务器应答不是JSON：%1").arg(start);
}

ServiceReply postJson(const QString &url, const QByteArray &body, const QMap<QByteArray, QByteArray> &headers,
                      const QString &contentType, const QString &errorKey)
{
    HttpUtil http;
    http.setContentType(contentType);
    setHeaders(http, headers);
    const int result = http.sendRequest(url, 1, body);
    return readReply(http, result, errorKey);
}

ServiceReply postForm(const QString &url, const QMap<QString, QString> &fields,
                      const QMap<QByteArray, QByteArray> &headers, const QString &errorKey)
{
    HttpUtil http;
    http.setContentType(QStringLiteral("multipart/form-data"));
    setHeaders(http, headers);
    const int result = http.postMultipart(url, fields);
    return readReply(http, result, errorKey);
}

} // namespace dbg
