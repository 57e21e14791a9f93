#include "HttpUtil.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcHttp, "velmor.core.http")

namespace dbg {

namespace {

const QByteArray multipartBoundary = QByteArrayLiteral("duqigqse_.Hxayaz._");

int requestTimeoutMs = HttpUtil::RequestTimeoutMs;
int multipartTimeoutMs = HttpUtil::MultipartTimeoutMs;
QList<QSslCertificate> extraCaCertificates;

} // namespace

HttpUtil::HttpUtil(QObject *parent)
    : QObject(parent)
    , m_contentType(QStringLiteral("application/x-www-form-urlencoded"))
{
}

HttpUtil::~HttpUtil() = default;

void HttpUtil::setContentType(QString contentType)
{
    m_contentType = contentType;
}

QByteArray HttpUtil::getReplyData() const
{
    return m_replyData;
}

void HttpUtil::setTimeoutsForTest(int requestMs, int multipartMs)
{
    requestTimeoutMs = requestMs > 0 ? requestMs : RequestTimeoutMs;
    multipartTimeoutMs = multipartMs > 0 ? multipartMs : MultipartTimeoutMs;
}

void HttpUtil::setExtraCaCertificatesForTest(const QList<QSslCertificate> &certificates)
{
    extraCaCertificates = certificates;
}

bool HttpUtil::prepare(QNetworkAccessManager &manager, QNetworkRequest &request, const QString &url)
{
    m_errorCode = 0;
    m_errorText.clear();
    m_replyData.clear();

    // Addresses come from settings and from server answers (download links): only the
    // web schemes may be fetched, never a local file or another handler of the manager.
    const QUrl target(url, QUrl::TolerantMode);
    const QString scheme = target.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        m_errorCode = QNetworkReply::ProtocolUnknownError;
        m_errorText = tr("不支持的地址协议：") + (scheme.isEmpty() ? tr("无") : scheme);
        return false;
    }

    if (m_useSsl && QSslSocket::supportsSsl()) {
        manager.setProxy(QNetworkProxy::NoProxy);
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        ssl.setProtocol(QSsl::SecureProtocols);
        if (!extraCaCertificates.isEmpty())
            ssl.setCaCertificates(ssl.caCertificates() + extraCaCertificates);
        request.setSslConfiguration(ssl);
    }
    request.setUrl(target);
    for (auto it = m_rawHeaders.constBegin(); it != m_rawHeaders.constEnd(); ++it)
        request.setRawHeader(it.key(), it.value());
    return true;
}

int HttpUtil::waitFor(QNetworkReply *reply, int timeoutMs, QIODevice *sink)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(timeoutMs);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bool sinkFailed = false;
    if (sink) {
        connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            const QByteArray chunk = reply->readAll();
            if (sink->write(chunk) != chunk.size() && !sinkFailed) {
                sinkFailed = true;
                reply->abort();
            }
            timer.start(); // progress: the time-out starts again
        });
    }
    timer.start();
    loop.exec();

    const bool timedOut = !timer.isActive();
    if (timedOut)
        disconnect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    else
        timer.stop();
    if (sink && !timedOut && reply->error() == QNetworkReply::NoError) {
        const QByteArray rest = reply->readAll();
        sinkFailed = sinkFailed || sink->write(rest) != rest.size();
    }
    finish(reply, timedOut);
    if (sinkFailed && m_errorCode != TimeoutCode) {
        m_errorCode = QNetworkReply::UnknownContentError;
        m_errorText = tr("写入文件失败：") + sink->errorString();
    }
    return m_errorCode;
}

void HttpUtil::finish(QNetworkReply *reply, bool timedOut)
{
    if (timedOut) {
        m_errorCode = TimeoutCode;
        m_errorText = tr("通讯连接超时");
        reply->abort();
    } else if (reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_errorText = tr("Http状态代码:") + QString::number(status) + QStringLiteral("\r\n  ") + reply->errorString();
        m_errorCode = reply->error();
    } else {
        m_replyData = reply->readAll();
        m_errorCode = reply->error();
    }
    reply->deleteLater();
}

int HttpUtil::downloadTo(QString url, QIODevice *device)
{
    QNetworkAccessManager manager;
    QNetworkRequest request;
    if (!prepare(manager, request, url))
        return m_errorCode;
    return waitFor(manager.get(request), requestTimeoutMs, device);
}

int HttpUtil::sendRequest(QString url, int method, QByteArray body)
{
    QNetworkAccessManager manager;
    QNetworkRequest request;
    if (!prepare(manager, request, url))
        return m_errorCode;

    QNetworkReply *reply = nullptr;
    if (method == 0) {
        reply = manager.get(request);
    } else if (method == 1) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, m_contentType);
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        reply = manager.post(request, body);
    } else {
        m_errorCode = QNetworkReply::ProtocolInvalidOperationError;
        m_errorText = tr("不支持的请求方法: %1").arg(method);
        return m_errorCode;
    }
    return waitFor(reply, requestTimeoutMs);
}

int HttpUtil::postMultipart(QString url, QMap<QString, QString> fields)
{
    QNetworkAccessManager manager;
    QNetworkRequest request;
    if (!prepare(manager, request, url))
        return m_errorCode;

    QHttpMultiPart multiPart(QHttpMultiPart::FormDataType);
    multiPart.setBoundary(multipartBoundary);
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(it.key()));
        part.setBody(it.value().toUtf8());
        multiPart.append(part);
    }
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      m_contentType + QStringLiteral(";boundary=") + QString::fromLatin1(multipartBoundary));

    QNetworkReply *reply = manager.post(request, &multiPart);
    connect(reply, &QNetworkReply::sslErrors, this, [](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            qCDebug(lcHttp).noquote() << "SslError:" + error.errorString();
    });
    const int code = waitFor(reply, multipartTimeoutMs);
    // The reply reads from the multipart body: it must go before the body does.
    delete reply;
    return code;
}

} // namespace dbg
