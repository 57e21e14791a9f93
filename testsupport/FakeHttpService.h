#pragma once
// A small HTTP(S) service on 127.0.0.1 for the network tests: it records every request
// and answers from the routes the test sets. It speaks real HTTP/1.1 (Content-Length
// bodies, multipart/form-data), so the client under test runs its real code.

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <functional>

namespace velmor::test {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct MultipartPart
{
    HeaderList headers;
    QString name; // from Content-Disposition
    QByteArray body;
};

struct RecordedRequest
{
    QByteArray method;
    QString path;     // without the query
    QUrlQuery query;
    HeaderList headers; // as sent, in order
    QByteArray body;    // raw
    QList<MultipartPart> parts; // filled for multipart/form-data bodies

    // The last value sent under `name` (case-insensitive); empty when absent.
    QByteArray header(const QByteArray &name) const;
    QList<QByteArray> headerValues(const QByteArray &name) const;
    QJsonObject json() const; // the body as a JSON object (empty when it is not one)
};

struct FakeReply
{
    enum Behaviour {
        Answer,  // status, headers and body (after delayMs)
        Stall,   // accept the request and never answer
        Cut,     // close the connection without an answer (after delayMs)
        Trickle, // send the headers, then the body in chunkSize pieces every intervalMs
    };
    int status = 200;
    HeaderList headers;
    QByteArray body;
    Behaviour behaviour = Answer;
    int delayMs = 0;
    int chunkSize = 64;
    int intervalMs = 50;

    static FakeReply json(const QByteArray &body, int status = 200);
    static FakeReply json(const QJsonObject &body, int status = 200);
    static FakeReply text(const QByteArray &body, int status = 200, const QByteArray &contentType = "text/plain");
    static FakeReply stall();
    static FakeReply cut();
};

// A fault that overrides the routes for every path matching a pattern, so that a bad network
// can be tried against the real program. Delay does the route's work and answers late; the
// others answer without doing it.
struct FakeFault
{
    enum Kind {
        Delay,   // the route's answer after delayMs
        Stall,   // accept the request and never answer
        Error,   // HTTP `status` with a short text body
        Garbage, // 200 with bytes that are neither JSON nor text
        Html,    // 200 with an HTML error page (a proxy's, say)
    };
    Kind kind = Delay;
    int delayMs = 0;
    int status = 500;
};

// A route's answer may depend on the request.
using FakeHandler = std::function<FakeReply(const RecordedRequest &)>;

// Server certificate (for 127.0.0.1 and localhost) signed by a CA made for the test, built
// with the openssl command. `isValid` is false when openssl is missing.
class TestCertificates
{
public:
    // Makes a fresh CA and a server certificate in `folder`; `commonName` names the CA and
    // `hosts` (subjectAltName form) the hosts the server certificate is for.
    static TestCertificates create(const QString &folder, const QString &commonName = QStringLiteral("Velmor Test CA"),
                                   const QString &hosts = QStringLiteral("IP:127.0.0.1,DNS:localhost"));

    bool isValid() const { return !ca.isNull() && !serverCertificate.isNull() && !serverKey.isNull(); }
    QSslCertificate ca;
    QSslCertificate serverCertificate;
    QSslKey serverKey;
    QString error;
};

class FakeHttpService : public QObject
{
    Q_OBJECT
public:
    explicit FakeHttpService(QObject *parent = nullptr);
    ~FakeHttpService() override;

    // Listens on 127.0.0.1 on a free port (port 0) or the given one.
    bool listen(quint16 port = 0);
    // As listen(), speaking TLS with the given server certificate.
    bool listenTls(const TestCertificates &certificates, quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>", no trailing slash.
    QString baseUrl() const;

    // Exact path match (no query); method "*" matches every method. A later route for the
    // same method and path replaces the earlier one. Method and path "*" answer every
    // request that no other route takes. Unrouted requests get a 404.
    void route(const QByteArray &method, const QString &path, const FakeReply &reply);
    void route(const QByteArray &method, const QString &path, FakeHandler handler);

    // Requests whose path matches `pattern` (a wildcard: '*' any characters but '/', '?' one) get
    // `fault` instead of their route's answer; the first matching fault wins. False (and
    // nothing set) for an empty pattern.
    bool addFault(const QString &pattern, const FakeFault &fault);
    void clearFaults() { m_faults.clear(); }

    // Runs `action` once, as soon as the next request to `path` has arrived: the client is then
    // waiting for its answer, so a test can act during that wait without guessing its timing.
    void whenRequestArrives(const QString &path, std::function<void()> action);

    QList<RecordedRequest> requests() const { return m_requests; }
    // Requests to `path` only, in arrival order.
    QList<RecordedRequest> requests(const QString &path) const;
    RecordedRequest lastRequest() const { return m_requests.isEmpty() ? RecordedRequest() : m_requests.last(); }
    void clearRequests() { m_requests.clear(); }
    // Connections that closed before a whole request had arrived (a refused TLS handshake, a cut).
    int incompleteConnections() const { return m_incompleteConnections; }

signals:
    void requestReceived(const velmor::test::RecordedRequest &request);

private:
    class Server;
    struct Connection;
    void onReadyRead(Connection *c);
    void answer(Connection *c, const RecordedRequest &request);
    void send(QSslSocket *socket, const FakeReply &reply);
    void dropConnection(Connection *c);

    Server *m_server = nullptr;
    bool m_tls = false;
    QHash<QString, FakeHandler> m_routes; // "METHOD path"
    QList<QPair<QRegularExpression, FakeFault>> m_faults;
    QList<RecordedRequest> m_requests;
    QList<Connection *> m_connections;
    int m_incompleteConnections = 0;
    friend class Server;
};

} // namespace velmor::test

Q_DECLARE_METATYPE(velmor::test::FakeReply)
Q_DECLARE_METATYPE(velmor::test::RecordedRequest)
