/*
 * Runs a loopback HTTP or HTTPS server inside a test, records what clients send and answers from
 * routes and switched-on faults. Server accepts a socket and pairs it with a Connection;
 * onReadyRead gathers bytes there until a request is whole, records it, emits requestReceived,
 * then hands it to answer, which picks a fault or a route and passes the reply to send. A
 * connection carries one request and is forgotten in dropConnection when its socket disconnects.
 * For HTTPS, TestCertificates must be created with the openssl tool before listenTls. Sockets,
 * timers and handlers run on the event loop, so the test has to keep it turning.
 */
#include "FakeHttpService.h"
#include "FileBytes.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace velmor::test {

// ---- records ------------------------------------------------------------------------

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    // Of a repeated header the last value wins; headerValues keeps them all, in the order
    // received. An absent header and an empty one both give an empty value here.
    const QList<QByteArray> values = headerValues(name);
    return values.isEmpty() ? QByteArray() : values.last();
}

QList<QByteArray> RecordedRequest::headerValues(const QByteArray &name) const
{
    QList<QByteArray> values;
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            values.append(h.second);
    return values;
}

QJsonObject RecordedRequest::json() const
{
    // A body that is not JSON, or whose top level is an array, gives an empty object rather than
    // an error.
    return QJsonDocument::fromJson(body).object();
}

FakeReply FakeReply::json(const QByteArray &body, int status)
{
    return text(body, status, "application/json;charset=UTF-8");
}

FakeReply FakeReply::json(const QJsonObject &body, int status)
{
    return json(QJsonDocument(body).toJson(QJsonDocument::Compact), status);
}

FakeReply FakeReply::text(const QByteArray &body, int status, const QByteArray &contentType)
{
    FakeReply r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    return r;
}

FakeReply FakeReply::stall()
{
    FakeReply r;
    r.behaviour = Stall;
    return r;
}

FakeReply FakeReply::cut()
{
    FakeReply r;
    r.behaviour = Cut;
    return r;
}

// ---- certificates -------------------------------------------------------------------

namespace {

// Runs one openssl command in `folder`, so the bare file names in `args` resolve there. A tool
// that does not start, a crash, 30 seconds without an end and a non-zero exit all give false, with
// the subcommand and its stderr in *error.
bool runOpenssl(const QString &folder, const QStringList &args, QString *error)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("openssl %1 failed: %2").arg(args.value(0), QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}

} // namespace

TestCertificates TestCertificates::create(const QString &folder, const QString &commonName, const QString &hosts)
{
    TestCertificates c;
    QDir().mkpath(folder);
    // -nodes leaves the key files without a passphrase, so no command stops to ask for one and
    // QSslKey can read server.key as it is.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // The server's common name is its first host: a client may match on either.
    const QString serverName = hosts.section(QLatin1Char(','), 0, 0).section(QLatin1Char(':'), 1);
    QFile ext(QDir(folder).filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly)) {
        c.error = ext.errorString();
        return c;
    }
    ext.write("subjectAltName=" + hosts.toUtf8() + "\nbasicConstraints=CA:FALSE\n"
              "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n");
    // Closing flushes the text to disk; openssl is another process and reads the file in the last
    // command below.
    ext.close();
    // The order matters: the third command signs server.csr with ca.key, so both must exist by
    // then. The || chain stops at the first failure, which keeps that command's message in
    // c.error.
    if (!runOpenssl(folder, QStringList{"req", "-x509"} + ec + QStringList{"-keyout", "ca.key", "-out", "ca.crt", "-days", "3650",
                        "-subj", "/CN=" + commonName, "-addext", "basicConstraints=critical,CA:TRUE",
                        "-addext", "keyUsage=critical,keyCertSign,cRLSign"}, &c.error)
        || !runOpenssl(folder, QStringList{"req"} + ec + QStringList{"-keyout", "server.key", "-out", "server.csr",
                           "-subj", "/CN=" + serverName}, &c.error)
        || !runOpenssl(folder, {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                                "-CAcreateserial", "-out", "server.crt", "-days", "3650", "-extfile", "server.ext"}, &c.error))
        return c;
    c.ca = QSslCertificate(readFile(QDir(folder).filePath(QStringLiteral("ca.crt"))));
    c.serverCertificate = QSslCertificate(readFile(QDir(folder).filePath(QStringLiteral("server.crt"))));
    // QSslKey has to be told the algorithm; Ec matches the "ec" key requested above and must
    // change along with it.
    c.serverKey = QSslKey(readFile(QDir(folder).filePath(QStringLiteral("server.key"))), QSsl::Ec);
    if (!c.isValid())
        c.error = QStringLiteral("the certificates made by openssl could not be read");
    return c;
}

// ---- server -------------------------------------------------------------------------

struct FakeHttpService::Connection
{
    // Turns null by itself when the socket is destroyed, so code holding a Connection tests it
    // before use.
    QPointer<QSslSocket> socket;
    // Bytes received so far; a request may arrive over several readyRead signals.
    QByteArray buffer;
    // Set once a whole request has been read, even if no reply is ever sent. Later bytes are then
    // ignored, and a disconnect no longer counts as an incomplete connection.
    bool answered = false;
};

// Accepts connections for the owner. Plain HTTP uses QSslSocket too, just without starting
// encryption, so the code behind it handles one socket type. The certificate and key are copied,
// so `tls` need only live through the constructor.
class FakeHttpService::Server : public QTcpServer
{
public:
    Server(FakeHttpService *owner, const TestCertificates *tls)
        : QTcpServer(owner)
        , m_owner(owner)
    {
        if (tls) {
            m_tls = true;
            m_certificate = tls->serverCertificate;
            m_key = tls->serverKey;
        }
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Child of this server, so deleting the server in listen or listenTls takes its sockets
        // along.
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        auto *c = new Connection;
        c->socket = socket;
        m_owner->m_connections.append(c);
        // m_owner is the context object of both connections; that is what lets
        // socket->disconnect(this), called in the owner, remove these lambdas before `c` is
        // deleted.
        connect(socket, &QSslSocket::readyRead, m_owner, [this, c] { m_owner->onReadyRead(c); });
        connect(socket, &QSslSocket::disconnected, m_owner, [this, c] {
            if (!c->answered)
                ++m_owner->m_incompleteConnections;
            m_owner->dropConnection(c);
        });
        // Certificate and key must be in place before the handshake starts. VerifyNone means the
        // client is not asked for a certificate of its own.
        if (m_tls) {
            socket->setLocalCertificate(m_certificate);
            socket->setPrivateKey(m_key);
            socket->setPeerVerifyMode(QSslSocket::VerifyNone);
            socket->startServerEncryption();
        }
    }

private:
    FakeHttpService *m_owner;
    bool m_tls = false;
    QSslCertificate m_certificate;
    QSslKey m_key;
};

FakeHttpService::FakeHttpService(QObject *parent)
    : QObject(parent)
{
}

FakeHttpService::~FakeHttpService()
{
    for (Connection *c : qAsConst(m_connections)) {
        // The sockets outlive this loop, as children of the server. Unhooking them first keeps a
        // late disconnected signal from reaching dropConnection with a deleted Connection.
        if (c->socket)
            c->socket->disconnect(this);
        delete c;
    }
    m_connections.clear();
}

bool FakeHttpService::listen(quint16 port)
{
    // Listening again replaces the earlier server, while routes, faults and recorded requests
    // stay. Port 0 lets the system choose a free port, which port() then reports.
    delete m_server;
    m_tls = false;
    m_server = new Server(this, nullptr);
    return m_server->listen(QHostAddress::LocalHost, port);
}

bool FakeHttpService::listenTls(const TestCertificates &certificates, quint16 port)
{
    delete m_server;
    m_tls = true;
    m_server = new Server(this, &certificates);
    // Invalid certificates give false without opening a port; port() then answers 0.
    return certificates.isValid() && m_server->listen(QHostAddress::LocalHost, port);
}

quint16 FakeHttpService::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QString FakeHttpService::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(port());
}

void FakeHttpService::route(const QByteArray &method, const QString &path, const FakeReply &reply)
{
    route(method, path, [reply](const RecordedRequest &) { return reply; });
}

void FakeHttpService::route(const QByteArray &method, const QString &path, FakeHandler handler)
{
    // The key is method, space, path, such as "GET /api/x". answer also looks under the method
    // "*", and under "* *" for whatever is left.
    m_routes.insert(QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path, std::move(handler));
}

QList<RecordedRequest> FakeHttpService::requests(const QString &path) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : m_requests)
        if (r.path == path)
            out.append(r);
    return out;
}

namespace {

// Splits a multipart body into parts. With boundary X the delimiter is "--X", and "--X--" ends the
// list. No boundary gives no parts, and a part with no delimiter after it is dropped.
QList<MultipartPart> parseMultipart(const QByteArray &contentType, const QByteArray &body)
{
    QList<MultipartPart> parts;
    const int at = contentType.indexOf("boundary=");
    if (at < 0)
        return parts;
    QByteArray boundary = contentType.mid(at + 9);
    const int semicolon = boundary.indexOf(';');
    if (semicolon >= 0)
        boundary.truncate(semicolon);
    boundary = boundary.trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;

    int pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2; // CRLF after the delimiter
        // The CRLF before a delimiter belongs to the delimiter, so it is searched for together
        // with it and stays out of the part's body.
        const int next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray chunk = body.mid(pos, next - pos);
        const int split = chunk.indexOf("\r\n\r\n");
        MultipartPart part;
        const QByteArray head = split >= 0 ? chunk.left(split) : QByteArray();
        // A blank line parts headers from content, and the 4 skips its two CRLFs. A chunk without
        // one is taken as all body.
        part.body = split >= 0 ? chunk.mid(split + 4) : chunk;
        for (const QByteArray &line : head.split('\n')) {
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            part.headers.append({name, value});
            if (name.compare("Content-Disposition", Qt::CaseInsensitive) == 0) {
                const int n = value.indexOf("name=\"");
                if (n >= 0) {
                    const int end = value.indexOf('"', n + 6);
                    part.name = QString::fromUtf8(value.mid(n + 6, end - n - 6));
                }
            }
        }
        parts.append(part);
        // Steps over the CRLF alone, so `pos` stands on the delimiter again, as the top of the
        // loop expects.
        pos = next + 2;
    }
    return parts;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

// Runs on each readyRead and returns until head and body are complete. The head is parsed afresh
// each time, but nothing is recorded before the request is whole.
void FakeHttpService::onReadyRead(Connection *c)
{
    if (!c->socket || c->answered)
        return;
    c->buffer += c->socket->readAll();
    const int headEnd = c->buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;

    RecordedRequest request;
    const QList<QByteArray> lines = c->buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    // Split by hand: a target such as "//api/x" is a path here, not a host.
    const QByteArray target = requestLine.value(1);
    // The query is cut off before decoding, so an encoded %3F stays in the path. "/a%20b?x=1"
    // gives the path "/a b" and the query x=1; routes and faults are therefore matched against
    // decoded paths.
    const int question = target.indexOf('?');
    request.path = QUrl::fromPercentEncoding(question < 0 ? target : target.left(question));
    if (question >= 0)
        request.query = QUrlQuery(QString::fromUtf8(target.mid(question + 1)));
    qint64 length = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // A missing or unreadable Content-Length counts as 0, which leaves the body empty. With the
    // head ending at 100 and a length of 20, the buffer must reach 124 bytes, 4 of them the blank
    // line.
    length = request.header("Content-Length").toLongLong();
    if (c->buffer.size() - (headEnd + 4) < length)
        return;
    request.body = c->buffer.mid(headEnd + 4, int(length));
    const QByteArray contentType = request.header("Content-Type");
    if (contentType.startsWith("multipart/"))
        request.parts = parseMultipart(contentType, request.body);

    // Set before the signal: a slot that runs an event loop would otherwise let the same buffer be
    // parsed and answered again.
    c->answered = true;
    m_requests.append(request);
    emit requestReceived(request);
    answer(c, request);
}

bool FakeHttpService::addFault(const QString &pattern, const FakeFault &fault)
{
    if (pattern.isEmpty())
        return false;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern));
    if (!re.isValid())
        return false;
    m_faults.append({re, fault});
    return true;
}

void FakeHttpService::whenRequestArrives(const QString &path, std::function<void()> action)
{
    // The handle is known only after connect returns, yet the lambda needs it to unhook itself,
    // hence the shared pointer. Unhooking before the action makes it run once, even if it brings
    // in another matching request. It runs before answer, so a route or fault it adds already
    // applies to this request.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &FakeHttpService::requestReceived, this,
                          [connection, path, action = std::move(action)](const RecordedRequest &request) {
                              if (request.path != path)
                                  return;
                              QObject::disconnect(*connection);
                              action();
                          });
}

void FakeHttpService::answer(Connection *c, const RecordedRequest &request)
{
    // The first matching fault wins, in the order added. Any kind but Delay replaces the route
    // entirely, so the route's handler does not run.
    const FakeFault *fault = nullptr;
    for (const auto &f : qAsConst(m_faults)) {
        if (f.first.match(request.path).hasMatch()) {
            fault = &f.second;
            break;
        }
    }
    if (fault && fault->kind != FakeFault::Delay) {
        FakeReply faulty;
        switch (fault->kind) {
        case FakeFault::Stall:
            return;
        case FakeFault::Error:
            faulty = FakeReply::text("fault switched on for " + request.path.toUtf8(), fault->status);
            break;
        case FakeFault::Garbage:
            // The explicit length 11 is needed because the text starts with a zero byte, where a
            // plain C string would end. Status 200 and a JSON type bring a client as far as
            // parsing it.
            faulty = FakeReply::text(QByteArray("\x00\xff\xfe{\"code\":", 11) + QByteArray(54, '\x9c'), 200,
                                     "application/json");
            break;
        case FakeFault::Html:
            faulty = FakeReply::text("<html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad "
                                     "Gateway</h1></body></html>",
                                     200, "text/html");
            break;
        case FakeFault::Delay:
            break;
        }
        faulty.delayMs = fault->delayMs;
        // The client may leave during the delay, which deletes the Connection, so the timer holds
        // a guarded socket pointer and not `c`.
        QPointer<QSslSocket> socket = c->socket;
        QTimer::singleShot(qMax(0, faulty.delayMs), this, [this, socket, faulty] {
            if (socket)
                send(socket, faulty);
        });
        return;
    }

    // The most specific route wins: method and path, then any method on that path, then the
    // catch-all. Otherwise a 404 names the request.
    auto it = m_routes.constFind(QString::fromLatin1(request.method.toUpper()) + QLatin1Char(' ') + request.path);
    if (it == m_routes.constEnd())
        it = m_routes.constFind(QStringLiteral("* ") + request.path);
    if (it == m_routes.constEnd())
        it = m_routes.constFind(QStringLiteral("* *"));
    FakeReply reply = it != m_routes.constEnd()
        ? (*it)(request)
        : FakeReply::text("no route for " + request.method + ' ' + request.path.toUtf8(), 404);
    // Only a Delay fault gets this far. It adds to the route's own delay: 200 ms and 300 ms make
    // 500.
    if (fault)
        reply.delayMs += fault->delayMs;

    if (reply.behaviour == FakeReply::Stall)
        return;
    QPointer<QSslSocket> socket = c->socket;
    auto go = [this, socket, reply] {
        if (!socket)
            return;
        if (reply.behaviour == FakeReply::Cut)
            socket->abort();
        else
            send(socket, reply);
    };
    // Without a delay the reply goes out within this call. abort can emit disconnected at once and
    // so delete `c`, which is why nothing may touch `c` after this point, here or in onReadyRead.
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, go);
    else
        go();
}

void FakeHttpService::send(QSslSocket *socket, const FakeReply &reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    // The full body size is announced even for Trickle, so the client knows to wait for the rest.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto &h : reply.headers)
        head += h.first + ": " + h.second + "\r\n";
    head += "\r\n";

    if (reply.behaviour != FakeReply::Trickle) {
        socket->write(head + reply.body);
        // disconnectFromHost closes only after the pending bytes are written, so the reply is not
        // cut short.
        socket->disconnectFromHost();
        return;
    }
    socket->write(head);
    // A child of the socket, so it ends with it when the client leaves midway.
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<int>(0);
    // At least one byte a tick, or the count would never reach the end. Ten bytes in chunks of 4
    // go as 4, 4 and 2; the count is then 12 and the socket closes. An empty body closes on the
    // first tick.
    const int chunk = qMax(1, reply.chunkSize);
    connect(timer, &QTimer::timeout, socket, [socket, timer, sent, chunk, body = reply.body] {
        socket->write(body.mid(*sent, chunk));
        *sent += chunk;
        if (*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(reply.intervalMs);
}

// Called from the socket's own disconnected signal, so the socket is released with deleteLater and
// not deleted under its caller. Taking `c` off the list first keeps the destructor from deleting
// it a second time.
void FakeHttpService::dropConnection(Connection *c)
{
    m_connections.removeOne(c);
    if (c->socket) {
        c->socket->disconnect(this);
        c->socket->deleteLater();
    }
    delete c;
}

} // namespace velmor::test
