#pragma once

#include "velmor_core_export.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QString>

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
    // method 0: GET, 1: POST of body. 0 on success, the reply's network error code,
    // or 4 on time-out.
    int sendRequest(QString url, int method, QByteArray body);
    // multipart/form-data POST, one part per field in ascending order of the field names.
    int postMultipart(QString url, QMap<QString, QString> fields);
    QByteArray getReplyData() const;
    // GET whose body goes to `device` as it arrives; the time-out counts from the last
    // progress, so a slow download that keeps arriving is not cut off. Codes as sendRequest.
    int downloadTo(QString url, QIODevice *device);

    // Test hooks: shorter time-outs (0 restores the defaults) and extra trusted CA
    // certificates for a test's own TLS service. Never used by the program.
    static void setTimeoutsForTest(int requestMs, int multipartMs);
    static void setExtraCaCertificatesForTest(const QList<QSslCertificate> &certificates);

    QString m_contentType;
    QByteArray m_replyData;
    QMap<QByteArray, QByteArray> m_rawHeaders;
    bool m_useSsl = true;
    int m_errorCode = 0;
    QString m_errorText;

private:
    // False (with the error set) for an address that is not http or https.
    bool prepare(QNetworkAccessManager &manager, QNetworkRequest &request, const QString &url);
    int waitFor(QNetworkReply *reply, int timeoutMs, QIODevice *sink = nullptr);
    void finish(QNetworkReply *reply, bool timedOut);
};

} // namespace dbg
