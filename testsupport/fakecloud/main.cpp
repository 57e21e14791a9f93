// VelmorFakeCloud: the platform's cloud services as a fake on 127.0.0.1 for running the
// station on a machine without an account at the maker. Test support, not a service.
//   VelmorFakeCloud [--port N] [--store FILE] [--refuse-login <message>] [fault switches]
//                   [--gateway-key <private key PEM> [--refuse-gateway-login <message>]]
// With --store the packs booked (and the numbers of the next ones) are kept in FILE, so a
// fake started again on the same file knows them.
// The first line of standard output is the base address, http://127.0.0.1:<port>. With a
// gateway key the same address also serves the gateway and the order platform, whose
// password logins are deciphered with that key; each such login then prints one line
// "gateway login of <account>: accepted" or "...: refused (<the reply's msg>)".
// Fault switches act on every path that matches a wildcard pattern ('*' any characters) and
// may be repeated; the first that matches a request wins:
//   --delay PATTERN=MS  --stall PATTERN  --fail PATTERN=STATUS  --garble PATTERN  --html PATTERN
#include "FakeCloud.h"
#include "GatewayFake.h"

#include "BuiltInValues.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QUuid>

#include <csignal>
#include <memory>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VelmorFakeCloud"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A local fake of the cloud services for the Velmor station."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (default: a free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption store(QStringLiteral("store"),
                                   QStringLiteral("Keep the packs in this file across runs."), QStringLiteral("file"));
    const QCommandLineOption refuse(QStringLiteral("refuse-login"),
                                    QStringLiteral("Refuse every login with this message."), QStringLiteral("message"));
    const QCommandLineOption gatewayKey(QStringLiteral("gateway-key"),
                                        QStringLiteral("Serve the gateway too; its logins are deciphered with this RSA "
                                                       "private key (PEM)."),
                                        QStringLiteral("file"));
    const QCommandLineOption refuseGateway(QStringLiteral("refuse-gateway-login"),
                                           QStringLiteral("Refuse every gateway login with this message."),
                                           QStringLiteral("message"));
    const QCommandLineOption delay(QStringLiteral("delay"),
                                   QStringLiteral("Answer requests whose path matches PATTERN ('*' any characters) "
                                                  "MS milliseconds late."),
                                   QStringLiteral("PATTERN=MS"));
    const QCommandLineOption stall(QStringLiteral("stall"),
                                   QStringLiteral("Take requests whose path matches PATTERN and never answer them."),
                                   QStringLiteral("PATTERN"));
    const QCommandLineOption fail(QStringLiteral("fail"),
                                  QStringLiteral("Answer requests whose path matches PATTERN with HTTP error STATUS."),
                                  QStringLiteral("PATTERN=STATUS"));
    const QCommandLineOption garble(QStringLiteral("garble"),
                                    QStringLiteral("Answer requests whose path matches PATTERN with garbage bytes."),
                                    QStringLiteral("PATTERN"));
    const QCommandLineOption html(QStringLiteral("html"),
                                  QStringLiteral("Answer requests whose path matches PATTERN with an HTML error page."),
                                  QStringLiteral("PATTERN"));
    parser.addOption(port);
    for (const QCommandLineOption *o : {&delay, &stall, &fail, &garble, &html})
        parser.addOption(*o);
    parser.addOption(store);
    parser.addOption(refuse);
    parser.addOption(gatewayKey);
    parser.addOption(refuseGateway);
    parser.process(app);

    QTextStream err(stderr);
    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber > 65535) {
        err << "VelmorFakeCloud: not a port: " << parser.value(port) << '\n';
        return 2;
    }
    velmor::test::FakeHttpService service;
    // The fault switches in the order given on the command line, so the first one wins.
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        QString name = args.at(i);
        QString value;
        if (!name.startsWith(QLatin1String("--")))
            continue;
        name = name.mid(2);
        const int eq = name.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        } else if (i + 1 < args.size()) {
            value = args.at(i + 1);
        }
        velmor::test::FakeFault fault;
        QString pattern = value;
        bool needsNumber = false;
        if (name == QLatin1String("delay")) {
            fault.kind = velmor::test::FakeFault::Delay;
            needsNumber = true;
        } else if (name == QLatin1String("stall")) {
            fault.kind = velmor::test::FakeFault::Stall;
        } else if (name == QLatin1String("fail")) {
            fault.kind = velmor::test::FakeFault::Error;
            needsNumber = true;
        } else if (name == QLatin1String("garble")) {
            fault.kind = velmor::test::FakeFault::Garbage;
        } else if (name == QLatin1String("html")) {
            fault.kind = velmor::test::FakeFault::Html;
        } else {
            continue;
        }
        if (needsNumber) {
            const int cut = value.lastIndexOf(QLatin1Char('='));
            bool ok = false;
            const int number = cut > 0 ? value.mid(cut + 1).toInt(&ok) : 0;
            const bool isStatus = fault.kind == velmor::test::FakeFault::Error;
            if (!ok || number < 0 || (isStatus && (number < 100 || number > 599))) {
                err << "VelmorFakeCloud: --" << name << " wants PATTERN=" << (isStatus ? "STATUS" : "MS")
                    << ", not: " << value << '\n';
                return 2;
            }
            pattern = value.left(cut);
            (isStatus ? fault.status : fault.delayMs) = number;
        }
        if (!service.addFault(pattern, fault)) {
            err << "VelmorFakeCloud: --" << name << " needs a path pattern\n";
            return 2;
        }
    }
    if (!service.listen(quint16(portNumber))) {
        err << "VelmorFakeCloud: cannot listen on 127.0.0.1:" << portNumber << '\n';
        return 1;
    }
    velmor::test::FakeCloud cloud(service);
    cloud.addAccount(QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("DEMO-1"), QStringLiteral("演示用户"));
    QString error;
    if (!cloud.addDemoOrder(&error)) {
        err << "VelmorFakeCloud: " << error << '\n';
        return 1;
    }
    // 45 orders in all, so the order page has pages to turn.
    cloud.addSampleOrders(43);
    if (parser.isSet(store) && !cloud.store().keepPacksIn(parser.value(store), &error)) {
        err << "VelmorFakeCloud: " << error << '\n';
        return 1;
    }
    if (parser.isSet(refuse))
        cloud.refuseLogins(parser.value(refuse));

    QTextStream out(stdout);
    velmor::test::TestRsaKey key;
    std::unique_ptr<velmor::test::FakeGateway> gateway;
    if (parser.isSet(gatewayKey)) {
        key = velmor::test::TestRsaKey::fromPrivateKey(parser.value(gatewayKey));
        if (!key.isValid()) {
            err << "VelmorFakeCloud: the gateway key cannot be used: " << key.error << '\n';
            return 1;
        }
        const Velmor::BuiltInValue appId = Velmor::builtInValue(QStringLiteral("Gateway"), QStringLiteral("appId"));
        if (!appId.ok) {
            err << "VelmorFakeCloud: " << appId.error << '\n';
            return 1;
        }
        gateway = std::make_unique<velmor::test::FakeGateway>(service, key, appId.value);
        // A token of this run only.
        gateway->addAccount(QStringLiteral("demo"), QStringLiteral("demo"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        if (parser.isSet(refuseGateway))
            gateway->setLoginReply(velmor::test::gatewayRefusal(parser.value(refuseGateway)));
        gateway->setLoginObserver([&out](const QString &account, bool accepted, const QString &message) {
            out << "gateway login of " << account << ": ";
            if (accepted)
                out << "accepted";
            else
                out << "refused (" << message << ')';
            out << Qt::endl;
        });
        cloud.serveGateway(*gateway);
    }

    out << service.baseUrl() << Qt::endl;
    // Ends quietly on SIGTERM/SIGINT: the default action is fine for a test fake.
    return QCoreApplication::exec();
}
