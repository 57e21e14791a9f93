// The one place where the pages register their factories.
#include "StationPages.h"

#include "PackingPage.h"
#include "SettingsPage.h"

namespace station {

void registerStationPages()
{
    registerStationPage(PackingPage, &createPackingPage);
    registerStationPage(SettingPage, &createSettingsPage);
}

} // namespace station
