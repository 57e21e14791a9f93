#include "VelmorUpdater.h"

#include "common/BaseFolder.h"

#include <QApplication>

#include <csignal>
#include <QLoggingCategory>
#include <QSettings>

int main(int argc, char *argv[])
{
    // Past a file size limit a write fails with its cause and the record kept, not the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmor"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("velmor.com"));
    QCoreApplication::setApplicationName(QStringLiteral("VelmorTorvik扫描信息管理软件"));

    const QStringList args = QCoreApplication::arguments();
    // A start without an update still finishes what a killed run left behind.
    if (args.size() < 4) {
        recoverUnfinishedUpdate(velmor::baseFolder());
        return 0;
    }

    QSettings settings;
    settings.setValue(QStringLiteral("argc"), args.size());
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning() << "cannot record the argument count in" << settings.fileName();

    VelmorUpdater window(args.at(1), args.at(2), args.at(3));
    window.show();
    return app.exec();
}
