#pragma once

#include "velmor_core_export.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QString>

#include <functional>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace dbg {

// One synchronous HTTP request at a time: the caller's thread waits in a local event
// loop until the reply has finished or the time-out has passed. No retry.
// Exported only so that the test suites can drive it and reach the test hooks.
class VELMOR_CORE_EXPORT HttpUtil : public QObject
{
    Q_OBJECT
public:
    static constexpr int RequestTimeoutMs = 120000;
    static constexpr int MultipartTimeoutMs = 60000;
    static constexpr int TimeoutCode = 4;

    explicit HttpUtil(QObject *parent = nullptr);
    ~HttpUtil() override;

    void setContentType(QString contentType);
    // This object's request time-out, for optional calls that must not hold up the caller
    // for the full default (0 restores it). Shorter test time-outs still win. It (or the
    // default) is also the total deadline of a download, however steadily its body arrives.
    void setRequestTimeout(int ms);
    // method 0: GET, 1: POST of body. 0 on success, the reply's network error code,
    // or 4 on time-out.
    int sendRequest(QString url, int method, QByteArray body);
    // multipart/form-data POST, one part per field in ascending order of the field names.
    int postMultipart(QString url, QMap<QString, QString> fields);
    QByteArray getReplyData() const;
    // Turns the body as it arrives into the bytes to store; `last` marks the end of the body.
    using DownloadFilter = std::function<QByteArray(const QByteArray &chunk, bool last)>;
    // Approves the whole download (in the temp file at `path`) before it takes the target's
    // place; false with `why` set refuses it.
    using DownloadCheck = std::function<bool(const QString &path, QString *why)>;

    // GET whose body streams into a temp file beside `localPath`, renamed over it only when
    // the whole body has arrived (and `check`, when given, approves it): a failed download
    // leaves nothing under the final name and an older file as it was. The silence limit
    // counts from the last progress (`silenceMs`; 0 for the request time-out); the request
    // time-out bounds the whole download, so a trickle cannot hold the caller longer. The
    // target's folder must exist. Codes as sendRequest.
    int downloadTo(QString url, QString localPath, int silenceMs = 0, DownloadCheck check = {},
                   DownloadFilter filter = {});

    // Test hooks: shorter time-outs (0 restores the defaults) and extra trusted CA
    // certificates for a test's own TLS service. Never used by the program.
    // `downloadTotalMs` shortens the total deadline of downloads, which the request time-out
    // of the test hook leaves alone (it shortens their silence limit).
    static void setTimeoutsForTest(int requestMs, int multipartMs, int downloadTotalMs = 0);
    static void setExtraCaCertificatesForTest(const QList<QSslCertificate> &certificates);

    // Told when a request starts (true) and stops (false) waiting on the application's main
    // thread, whose events go on meanwhile: the station holds its pages' input then. `held`
    // is false for a wait in an UnobservedWait scope, which no page waits for. One observer;
    // null removes it.
    using GuiWaitObserver = std::function<void(bool waiting, bool held)>;
    static void setGuiWaitObserver(GuiWaitObserver observer);
    // The first request started in this scope is told to the observer as not held: for
    // requests that no page waits for (the heartbeat). Requests that start while it waits
    // are held as ever.
    class VELMOR_CORE_EXPORT UnobservedWait
    {
    public:
        UnobservedWait();
        ~UnobservedWait();
        UnobservedWait(const UnobservedWait &) = delete;
        UnobservedWait &operator=(const UnobservedWait &) = delete;
    };
    // Runs `work` on a thread of its own while the application's main thread waits for it in
    // a local event loop, told to the observer as a request's wait is: for work over a whole
    // reply (reading 20,000 parts) that would keep the window from repainting. Returns once
    // `work` has finished, which nothing cuts short; off the main thread `work` runs in place.
    static void runOffMainThread(const std::function<void()> &work);
    // A long run of requests on the main thread that the operator may cancel: cancel() ends
    // the request that waits now and fails every later one while the scope lasts, each with
    // OperationCanceledError and the text "已取消". Scopes nest; cancel() reaches the
    // requests of its own scope and of the scopes inside it.
    class VELMOR_CORE_EXPORT CancelScope
    {
    public:
        CancelScope();
        ~CancelScope();
        CancelScope(const CancelScope &) = delete;
        CancelScope &operator=(const CancelScope &) = delete;
        void cancel();
        bool isCanceled() const { return m_canceled; }

    private:
        CancelScope *m_outer = nullptr;
        bool m_canceled = false;
    };

    QString m_contentType;
    QByteArray m_replyData;
    QMap<QByteArray, QByteArray> m_rawHeaders;
    bool m_useSsl = true;
    int m_errorCode = 0;
    QString m_errorText;

private:
    int requestTimeout() const;
    int downloadDeadline() const;
    int m_requestTimeoutMs = 0;
    // False (with the error set) for an address that is not http or https.
    bool prepare(QNetworkAccessManager &manager, QNetworkRequest &request, const QString &url);
    // `silenceMs` restarts on progress of a download; `totalMs` never does.
    int waitFor(QNetworkReply *reply, int silenceMs, int totalMs, QIODevice *sink = nullptr,
                const DownloadFilter &filter = {});
    // `body`: what the caller took of the reply while it arrived.
    void finish(QNetworkReply *reply, bool timedOut, QByteArray &body);
};

} // namespace dbg
