#include "SettingsPage.h"

#include "LocalConfig.h"
#include "StationPages.h"

#include <QDebug>

QWidget *createSettingsPage()
{
    QString error;
    if (!loadLocalConfig(&error))
        qCritical().noquote() << "the local settings could not be written:" << error;
    return station::createPlaceholderPage(station::SettingPage);
}
