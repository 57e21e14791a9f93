/*
 * Plays the gateway's server side on a FakeHttpService and makes or loads the RSA key its login
 * needs, running the openssl command for the key work. A login request passes through
 * checkedLogin() to login(), which deciphers the password, checks the form and then picks the
 * answer. Routes added here first look for the request's token among the accounts. Service and key
 * are held by reference and the routes capture the gateway, so all three must live as long as
 * requests can come in.
 */
#include "GatewayFake.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryFile>

namespace velmor::test {

namespace {

// `out` and `error` may be null; `out` is written only on success.
bool openssl(const QStringList &args, QByteArray *out, QString *error)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    // waitForFinished() also returns false when the program could not be started, so a machine
    // without openssl ends here too.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("openssl %1: %2").arg(args.value(0), QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

} // namespace

TestRsaKey TestRsaKey::create(const QString &folder)
{
    TestRsaKey key;
    key.folder = folder;
    QDir().mkpath(folder);
    key.privateKeyPath = QDir(folder).filePath(QStringLiteral("rsa.pem"));
    QByteArray der;
    // The second command reads the file the first one writes. If either fails, publicKeyBase64
    // stays empty, which is what isValid() tests.
    if (!openssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024", "-out", key.privateKeyPath},
                 nullptr, &key.error)
        || !openssl({"pkey", "-in", key.privateKeyPath, "-pubout", "-outform", "DER"}, &der, &key.error))
        return key;
    key.publicKeyBase64 = der.toBase64();
    return key;
}

TestRsaKey TestRsaKey::fromPrivateKey(const QString &privateKeyPath)
{
    TestRsaKey key;
    const QFileInfo file(privateKeyPath);
    key.folder = file.absolutePath();
    // Absolute, so a later change of working directory does not break decrypt().
    key.privateKeyPath = file.absoluteFilePath();
    QByteArray der;
    if (!file.isFile())
        key.error = QStringLiteral("no key file %1").arg(privateKeyPath);
    else if (openssl({"pkey", "-in", key.privateKeyPath, "-pubout", "-outform", "DER"}, &der, &key.error))
        key.publicKeyBase64 = der.toBase64();
    return key;
}

bool TestRsaKey::decrypt(const QByteArray &base64, QByteArray *plain) const
{
    QTemporaryFile cipher(QDir(folder).filePath(QStringLiteral("cipher-XXXXXX")));
    if (!cipher.open())
        return false;
    // fromBase64() skips characters outside the alphabet, line breaks among them.
    cipher.write(QByteArray::fromBase64(base64));
    // Closing flushes the bytes before openssl opens the file by name; the file itself stays until
    // `cipher` goes out of scope.
    cipher.close();
    return openssl({"pkeyutl", "-decrypt", "-inkey", privateKeyPath, "-in", cipher.fileName(), "-pkeyopt",
                    "rsa_padding_mode:pkcs1"},
                   plain, nullptr);
}

FakeReply gatewayReply(const QJsonValue &payload, const QString &payloadKey)
{
    return FakeReply::json(QJsonObject{{"success", true}, {"msg", ""}, {payloadKey, payload}});
}

// Sent with HTTP status 200, the default of FakeReply::json(), so a client learns of the refusal
// from the body alone.
FakeReply gatewayRefusal(const QString &msg)
{
    return FakeReply::json(QJsonObject{{"success", false}, {"msg", msg}});
}

const QString FakeGateway::loginPath = QStringLiteral("/sso-plus/lgr/passLogin");
const QByteArray FakeGateway::userAgent = QByteArrayLiteral("TorvikClient/1.7.7.5");

FakeGateway::FakeGateway(FakeHttpService &service, const TestRsaKey &key, const QString &appId)
    : m_service(service)
    , m_key(key)
    , m_appId(appId)
{
    m_service.route("POST", loginPath, [this](const RecordedRequest &r) { return checkedLogin(r); });
}

void FakeGateway::addAccount(const QString &account, const QString &password, const QString &token)
{
    // Adding an account again replaces its password and token, and the old token stops being
    // known.
    m_accounts.insert(account, {password, token});
}

void FakeGateway::setLoginReply(const FakeReply &reply)
{
    // A flag of its own, because a default FakeReply is already a usable answer (200, empty body).
    m_hasLoginReply = true;
    m_loginReply = reply;
}

void FakeGateway::clearLoginReply()
{
    m_hasLoginReply = false;
}

FakeReply FakeGateway::checkedLogin(const RecordedRequest &request)
{
    const FakeReply reply = login(request);
    if (m_loginObserver) {
        QString account;
        for (const MultipartPart &part : request.parts)
            if (part.name == QLatin1String("account"))
                account = QString::fromUtf8(part.body);
        // Judged from the reply's body, so a reply set by the test counts too: an HTML page parses
        // to an empty object and is reported as not accepted, with an empty message.
        const QJsonObject answer = QJsonDocument::fromJson(reply.body).object();
        m_loginObserver(account,
                        answer.value("success").toBool()
                            && !answer.value("data").toObject().value("token").toString().isEmpty(),
                        answer.value("msg").toString());
    }
    return reply;
}

FakeReply FakeGateway::login(const RecordedRequest &request)
{
    m_lastPassword.clear();
    m_lastProblem.clear();
    QHash<QString, QByteArray> fields;
    QStringList names;
    for (const MultipartPart &part : request.parts) {
        fields.insert(part.name, part.body);
        names.append(part.name);
    }
    // Deciphered before the checks, so lastPassword() is filled even for a request they refuse.
    if (!m_key.decrypt(fields.value(QStringLiteral("password")), &m_lastPassword))
        m_lastPassword.clear();
    // Names and order must both match: parts sent as appId, account, password give the problem
    // "fields appId,account,password". Only the first problem found is kept.
    if (names != QStringList{"account", "appId", "password"})
        m_lastProblem = QStringLiteral("fields ") + names.join(QLatin1Char(','));
    else if (request.header("User-Agent") != userAgent)
        m_lastProblem = QStringLiteral("user agent ") + QString::fromUtf8(request.header("User-Agent"));
    else if (fields.value(QStringLiteral("appId")) != m_appId.toUtf8())
        m_lastProblem = QStringLiteral("appId");
    if (!m_lastProblem.isEmpty())
        return gatewayRefusal(QStringLiteral("请求无效：") + m_lastProblem);
    // Comes after the checks, so a malformed login is refused even while a reply is set.
    if (m_hasLoginReply)
        return m_loginReply;
    const QString account = QString::fromUtf8(fields.value(QStringLiteral("account")));
    const auto it = m_accounts.constFind(account);
    if (it == m_accounts.constEnd() || it->first.toUtf8() != m_lastPassword)
        return gatewayRefusal(QStringLiteral("用户名或密码错误"));
    return gatewayReply(QJsonObject{{"token", it->second}, {"account", account}}, QStringLiteral("data"));
}

bool FakeGateway::knowsToken(const QString &token) const
{
    // An empty token never matches, so a request without the header is refused even if an account
    // was added with an empty token.
    for (const auto &entry : qAsConst(m_accounts))
        if (!token.isEmpty() && entry.second == token)
            return true;
    return false;
}

void FakeGateway::route(const QString &path, FakeHandler handler)
{
    m_service.route("POST", path, [this, handler](const RecordedRequest &r) {
        // Looked up per request, so accounts added after the route count, and no login need have
        // taken place.
        if (knowsToken(QString::fromUtf8(r.header("Hexaloom-Token"))))
            return handler(r);
        return gatewayRefusal(QStringLiteral("token无效"));
    });
}

void FakeGateway::route(const QString &path, const FakeReply &reply)
{
    route(path, [reply](const RecordedRequest &) { return reply; });
}

} // namespace velmor::test
