// The one place where the pages register their factories.
#include "StationPages.h"

#include "MySorting.h"
#include "SettingsPage.h"

namespace station {

void registerStationPages()
{
    registerStationPage(SortingPage, [] { return new MySorting(); });
    registerStationPage(SettingPage, &createSettingsPage);
}

} // namespace station
