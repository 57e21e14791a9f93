// The one place where the pages register their factories.
#include "StationPages.h"

#include "MyDoveZavPack.h"
#include "MyInStorage2.h"
#include "MyOrderManager2.h"
#include "MyOutStorage2.h"
#include "PackingPage.h"
#include "MyPackagesRecord.h"
#include "MySorting.h"
#include "SettingsPage.h"

namespace station {

// Pairs each page index with a factory. The lambdas build their page only when called and pass no
// parent, so the caller must take care of ownership.
void registerStationPages()
{
    registerStationPage(OrderPage, [] { return new MyOrderManager2(); });
    // Two pages come from named functions instead of lambdas; all eight are passed uncalled, so no
    // page is constructed in this list itself.
    registerStationPage(PackingPage, &createPackingPage);
    registerStationPage(ProfilePackingPage, [] { return new MyDoveZavPack(); });
    registerStationPage(PackRecordPage, [] { return new MyPackagesRecord(); });
    registerStationPage(SortingPage, [] { return new MySorting(); });
    registerStationPage(SettingPage, &createSettingsPage);
    registerStationPage(InStoragePage, [] { return new MyInStorage2(); });
    registerStationPage(OutStoragePage, [] { return new MyOutStorage2(); });
}

} // namespace station
