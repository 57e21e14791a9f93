// The one place where the pages register their factories.
#include "StationPages.h"

#include "SettingsPage.h"

namespace station {

void registerStationPages()
{
    registerStationPage(SettingPage, &createSettingsPage);
}

} // namespace station
