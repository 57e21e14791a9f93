/*
 * Sets the process-wide identity in QCoreApplication, from which a default-constructed QSettings
 * and the application paths of QStandardPaths are derived.
 */
#include "AppIdentity.h"

#include <QCoreApplication>

namespace station {

void setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmor"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("velmor.com"));
    QCoreApplication::setApplicationName(QStringLiteral("VelmorTorvik扫描信息管理软件"));
    QCoreApplication::setApplicationVersion(QLatin1String(version));
}

} // namespace station
