// VelmorFakeCloud: the platform's cloud services as a fake on 127.0.0.1 for running the
// station on a machine without an account at the maker. Test support, not a service.
//   VelmorFakeCloud [--port N] [--refuse-login <message>]
// The first line of standard output is the base address, http://127.0.0.1:<port>.
#include "FakeCloud.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <csignal>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VelmorFakeCloud"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A local fake of the cloud services for the Velmor station."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (default: a free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption refuse(QStringLiteral("refuse-login"),
                                    QStringLiteral("Refuse every login with this message."), QStringLiteral("message"));
    parser.addOption(port);
    parser.addOption(refuse);
    parser.process(app);

    QTextStream err(stderr);
    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber > 65535) {
        err << "VelmorFakeCloud: not a port: " << parser.value(port) << '\n';
        return 2;
    }
    velmor::test::FakeHttpService service;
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
    if (parser.isSet(refuse))
        cloud.refuseLogins(parser.value(refuse));

    QTextStream out(stdout);
    out << service.baseUrl() << Qt::endl;
    // Ends quietly on SIGTERM/SIGINT: the default action is fine for a test fake.
    return QCoreApplication::exec();
}
