#include "HttpUtil.h"

#include "common/AtomicFile.h"
#include "common/LogText.h"
#include "SecretText.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <memory>

Q_LOGGING_CATEGORY(lcHttp, "velmor.core.http")

namespace dbg {

namespace {

const QByteArray multipartBoundary = QByteArrayLiteral("duqigqse_.Hxayaz._");

int requestTimeoutMs = HttpUtil::RequestTimeoutMs;
int multipartTimeoutMs = HttpUtil::MultipartTimeoutMs;
int downloadDeadlineMs = 0; // 0: the object's request time-out
QList<QSslCertificate> extraCaCertificates;
HttpUtil::GuiWaitObserver guiWaitObserver;
bool nextWaitUnobserved = false;
// The innermost cancel scope, and the loops of the main thread's waits now running.
HttpUtil::CancelScope *cancelScope = nullptr;
QList<QPair<QEventLoop *, HttpUtil::CancelScope *>> mainThreadLoops;

bool onMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Tells the observer about a wait on the main thread for as long as it lasts.
class GuiWait
{
public:
    GuiWait()
        : m_told(guiWaitObserver && QCoreApplication::instance()
                 && QThread::currentThread() == QCoreApplication::instance()->thread())
        , m_held(m_told && !std::exchange(nextWaitUnobserved, false))
    {
        if (m_told)
            guiWaitObserver(true, m_held);
    }
    ~GuiWait()
    {
        if (m_told && guiWaitObserver)
            guiWaitObserver(false, m_held);
    }
    GuiWait(const GuiWait &) = delete;
    GuiWait &operator=(const GuiWait &) = delete;

private:
    bool m_told;
    bool m_held;
};

// A POST body that can be read once. Qt's HTTP channel sends a request again when the
// connection closes before any answer, rewinding the body for it; this body refuses to
// rewind, so a request that changes state on the service reaches it at most once and the
// cut connection is reported instead.
class OneShotBody : public QIODevice
{
public:
    OneShotBody(QByteArray data, QObject *parent)
        : QIODevice(parent)
        , m_data(std::move(data))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_data.size() - m_read; }
    bool atEnd() const override { return m_read >= m_data.size(); }
    bool reset() override { return m_read == 0; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = qMin(max, qint64(m_data.size()) - m_read);
        if (n <= 0)
            return -1;
        memcpy(out, m_data.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_read = 0;
};

// Qt reports no error for a status it does not follow (a redirect) or does not know.
bool successStatus(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return !status.isValid() || (status.toInt() >= 200 && status.toInt() <= 299);
}

// Header names and values come partly from server answers (a ticket, a token): a line
// break in one would start a header of its own. Tabs are allowed in values only.
bool headerTextSafe(const QByteArray &text, bool value)
{
    for (const char c : text) {
        const uchar u = uchar(c);
        if ((u < 0x20 && !(value && u == '\t')) || u == 0x7f)
            return false;
    }
    return !text.isEmpty() || value;
}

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

void HttpUtil::setTimeoutsForTest(int requestMs, int multipartMs, int downloadTotalMs)
{
    downloadDeadlineMs = qMax(0, downloadTotalMs);
    requestTimeoutMs = requestMs > 0 ? requestMs : RequestTimeoutMs;
    multipartTimeoutMs = multipartMs > 0 ? multipartMs : MultipartTimeoutMs;
}

HttpUtil::UnobservedWait::UnobservedWait()
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        nextWaitUnobserved = true;
}

HttpUtil::UnobservedWait::~UnobservedWait()
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        nextWaitUnobserved = false;
}

HttpUtil::CancelScope::CancelScope()
{
    if (!onMainThread())
        return;
    m_outer = cancelScope;
    m_canceled = m_outer && m_outer->isCanceled();
    cancelScope = this;
}

HttpUtil::CancelScope::~CancelScope()
{
    if (cancelScope == this)
        cancelScope = m_outer;
}

void HttpUtil::CancelScope::cancel()
{
    if (m_canceled || !onMainThread())
        return;
    // This scope and those opened inside it; the waits of outer scopes go on.
    for (CancelScope *s = cancelScope; s; s = s->m_outer) {
        s->m_canceled = true;
        if (s == this)
            break;
    }
    for (const auto &wait : qAsConst(mainThreadLoops)) {
        for (CancelScope *s = wait.second; s; s = s->m_outer) {
            if (s == this) {
                wait.first->quit();
                break;
            }
        }
    }
}

void HttpUtil::runOffMainThread(const std::function<void()> &work)
{
    if (!onMainThread()) {
        work();
        return;
    }
    QEventLoop loop;
    std::atomic<bool> done{false};
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        work();
        done.store(true);
        // Queued: the loop ends even when the work is done before the loop starts.
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    }));
    const GuiWait guiWait;
    worker->start();
    // The work fills the caller's data: nothing returns before it is done.
    while (!done.load())
        loop.exec();
    worker->wait();
}

void HttpUtil::setGuiWaitObserver(GuiWaitObserver observer)
{
    guiWaitObserver = std::move(observer);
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

    for (auto it = m_rawHeaders.constBegin(); it != m_rawHeaders.constEnd(); ++it) {
        if (!headerTextSafe(it.key(), false) || !headerTextSafe(it.value(), true)) {
            m_errorCode = QNetworkReply::ProtocolInvalidOperationError;
            m_errorText = tr("请求头含有控制字符，请求未发送：") + QString::fromLatin1(it.key().toPercentEncoding());
            qCWarning(lcHttp).noquote() << velmor::forLog(m_errorText, velmor::logMessageChars);
            return false;
        }
    }
    if (!headerTextSafe(m_contentType.toUtf8(), true)) {
        m_errorCode = QNetworkReply::ProtocolInvalidOperationError;
        m_errorText = tr("请求头含有控制字符，请求未发送：") + QStringLiteral("Content-Type");
        return false;
    }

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

int HttpUtil::waitFor(QNetworkReply *reply, int silenceMs, int totalMs, QIODevice *sink, const DownloadFilter &filter)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(silenceMs);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setInterval(qMax(totalMs, 1));
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bool sinkFailed = false;
    const auto store = [&](const QByteArray &chunk, bool last) {
        // The body of an error or redirect page is never stored.
        if (sinkFailed || !successStatus(reply))
            return;
        const QByteArray bytes = filter ? filter(chunk, last) : chunk;
        if (sink->write(bytes) != bytes.size()) {
            sinkFailed = true;
            reply->abort();
        }
    };
    // The body is taken as it arrives: a whole order's answer copied out in one go at the
    // end held the caller's thread for tens of milliseconds.
    QByteArray body;
    if (sink) {
        connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            store(reply->readAll(), false);
            timer.start(); // progress: the time-out starts again
        });
    } else {
        connect(reply, &QNetworkReply::readyRead, &loop, [&] { body += reply->readAll(); });
    }
    const GuiWait guiWait;
    const bool mainThread = onMainThread();
    CancelScope *const scope = mainThread ? cancelScope : nullptr;
    if (!(scope && scope->isCanceled())) {
        timer.start();
        deadline.start();
        if (mainThread)
            mainThreadLoops.append({&loop, scope});
        loop.exec();
        if (mainThread)
            mainThreadLoops.removeOne({&loop, scope});
    }

    // A request started by another slot while this one waited (a heartbeat) keeps this loop
    // from returning until it is done; the timer may have run out meanwhile although the
    // reply had finished long before. The reply's own state decides.
    const bool timedOut = !reply->isFinished();
    timer.stop();
    deadline.stop();
    if (timedOut && scope && scope->isCanceled()) {
        disconnect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        reply->abort();
        reply->deleteLater();
        m_replyData.clear();
        m_errorCode = QNetworkReply::OperationCanceledError;
        m_errorText = tr("已取消");
        return m_errorCode;
    }
    if (timedOut)
        disconnect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (sink && !timedOut && reply->error() == QNetworkReply::NoError)
        store(reply->readAll(), true);
    finish(reply, timedOut, body);
    if (sinkFailed && m_errorCode != TimeoutCode) {
        m_errorCode = QNetworkReply::UnknownContentError;
        m_errorText = tr("写入文件失败：") + sink->errorString();
    }
    return m_errorCode;
}

void HttpUtil::finish(QNetworkReply *reply, bool timedOut, QByteArray &body)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (timedOut) {
        m_errorCode = TimeoutCode;
        m_errorText = tr("通讯连接超时");
        reply->abort();
    } else if (reply->error() != QNetworkReply::NoError) {
        // The error names the address (a query may carry a token) and the peer's reason.
        m_errorText = tr("Http状态代码:") + QString::number(status) + QStringLiteral("\r\n  ")
            + Velmor::maskSecrets(reply->errorString());
        m_errorCode = reply->error();
    } else if (!successStatus(reply)) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        m_errorText = tr("Http状态代码:") + QString::number(status) + QStringLiteral("\r\n  ")
            + (reason.isEmpty() ? tr("服务器未给出成功的应答") : Velmor::maskSecrets(reason));
        m_errorCode = QNetworkReply::UnknownContentError;
    } else {
        body += reply->readAll();
        m_replyData = std::move(body);
        m_errorCode = reply->error();
    }
    reply->deleteLater();
}

int HttpUtil::downloadTo(QString url, QString localPath, int silenceMs, DownloadCheck check, DownloadFilter filter)
{
    QNetworkAccessManager manager;
    QNetworkRequest request;
    if (!prepare(manager, request, url))
        return m_errorCode;
    const QFileInfo target(localPath);
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX.part"));
    if (!temp.open()) {
        m_errorCode = QNetworkReply::UnknownContentError;
        m_errorText = tr("文件打开失败：") + temp.errorString();
        return m_errorCode;
    }
    const int total = downloadDeadline();
    const int silence = silenceMs > 0 ? silenceMs : requestTimeout();
    if (waitFor(manager.get(request), qMin(silence, total), total, &temp, filter) != 0)
        return m_errorCode;
    QString why;
    if (check && (!temp.flush() || !check(temp.fileName(), &why))) {
        m_errorCode = QNetworkReply::UnknownContentError;
        m_errorText = why.isEmpty() ? temp.errorString() : why;
        return m_errorCode;
    }
    if (!velmor::commitTempFile(temp, localPath, &why)) {
        m_errorCode = QNetworkReply::UnknownContentError;
        m_errorText = tr("写入文件失败：") + why;
    }
    return m_errorCode;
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
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto *upload = new OneShotBody(body, &manager);
        reply = manager.post(request, upload);
        upload->setParent(reply); // the reply reads from it until it is gone
    } else {
        m_errorCode = QNetworkReply::ProtocolInvalidOperationError;
        m_errorText = tr("不支持的请求方法: %1").arg(method);
        return m_errorCode;
    }
    return waitFor(reply, requestTimeout(), requestTimeout());
}

void HttpUtil::setRequestTimeout(int ms)
{
    m_requestTimeoutMs = qMax(0, ms);
}

int HttpUtil::requestTimeout() const
{
    return m_requestTimeoutMs > 0 ? qMin(m_requestTimeoutMs, requestTimeoutMs) : requestTimeoutMs;
}

int HttpUtil::downloadDeadline() const
{
    const int own = m_requestTimeoutMs > 0 ? m_requestTimeoutMs : RequestTimeoutMs;
    return downloadDeadlineMs > 0 ? qMin(own, downloadDeadlineMs) : own;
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
    const int code = waitFor(reply, multipartTimeoutMs, multipartTimeoutMs);
    // The reply reads from the multipart body: it must go before the body does.
    delete reply;
    return code;
}

} // namespace dbg
