#pragma once
// Group and key names of the station's two local settings files, Config/LocalConfig.ini
// and Config/UserConfig.ini. Everything that reads or writes them takes the names from here.

#include <QLatin1String>
#include <QString>

namespace localcfg {

// Config/LocalConfig.ini
namespace group {
inline constexpr QLatin1String VoiceTips("VoiceTips");
inline constexpr QLatin1String PrintLabel("PrintLabel");
inline constexpr QLatin1String FunctionnalConfig("FunctionnalConfig");
inline constexpr QLatin1String BoardSortConfig("BoardSortConfig");
inline constexpr QLatin1String ProjListConfig("ProjListConfig");
inline constexpr QLatin1String XcPrint("XcPrint");
} // namespace group

namespace key {
// VoiceTips
inline constexpr QLatin1String IsOpen("IsOpen");
inline constexpr QLatin1String IsOpenMp3("IsOpenMp3");
inline constexpr QLatin1String IsOpenSortVoice("IsOpenSortVoice");
inline constexpr QLatin1String VoiceSpeed("VoiceSpeed");
inline constexpr QLatin1String ScanedSuccess("ScanedSuccess");
inline constexpr QLatin1String PanelScaned("PanelScaned");
inline constexpr QLatin1String PanelNotInOrder("PanelNotInOrder");
inline constexpr QLatin1String ScanedOver("ScanedOver");
inline constexpr QLatin1String InstorageSuccess("InstorageSuccess");
inline constexpr QLatin1String PackageInstoraged("PackageInstoraged");
inline constexpr QLatin1String PackageNotInOrder("PackageNotInOrder");
inline constexpr QLatin1String OutstorageSuccess("OutstorageSuccess");
inline constexpr QLatin1String PackageOutstoraged("PackageOutstoraged");
inline constexpr QLatin1String PackageNotInOutOrder("PackageNotInOutOrder");
inline constexpr QLatin1String PackageOver("PackageOver");
// PrintLabel
inline constexpr QLatin1String previewPrint("previewPrint");
inline constexpr QLatin1String autoPrint("autoPrint");
inline constexpr QLatin1String printTime("printTime");
// FunctionnalConfig
inline constexpr QLatin1String PackCondition("PackCondition");
inline constexpr QLatin1String MetalPackCondition("MetalPackCondition");
inline constexpr QLatin1String IsPackedPlayName("IsPackedPlayName");
inline constexpr QLatin1String IsPackedPlayCraft("IsPackedPlayCraft");
inline constexpr QLatin1String IsPackedPlayProdCraft("IsPackedPlayProdCraft");
inline constexpr QLatin1String IsExcelEdit("IsExcelEdit");
inline constexpr QLatin1String IsConfirmPacked("IsConfirmPacked");
inline constexpr QLatin1String IsReturnReportAssist("IsReturnReportAssist");
inline constexpr QLatin1String IsProdPack("IsProdPack");
inline constexpr QLatin1String CurProdline("CurProdline");
inline constexpr QLatin1String CurProdlineID("CurProdlineID");
inline constexpr QLatin1String CurProdCode("CurProdCode");
inline constexpr QLatin1String CurProdMark("CurProdMark");
// BoardSortConfig
inline constexpr QLatin1String IsOpenBoardSort("IsOpenBoardSort");
inline constexpr QLatin1String BoardSortCondition("BoardSortCondition");
inline constexpr QLatin1String IsOutsourceSort("IsOutsourceSort");
inline constexpr QLatin1String IsOutsourceWithParent("IsOutsourceWithParent");
inline constexpr QLatin1String IsShowChildPanel("IsShowChildPanel");
inline constexpr QLatin1String IsShowParentPanel("IsShowParentPanel");
inline constexpr QLatin1String IsSortedPlayName("IsSortedPlayName");
inline constexpr QLatin1String IsSortedPlayCraft("IsSortedPlayCraft");
inline constexpr QLatin1String IsSortedPlayProdCraft("IsSortedPlayProdCraft");
// ProjListConfig
inline constexpr QLatin1String ProjListFlag("ProjListFlag");
// XcPrint
inline constexpr QLatin1String PrintCnt("PrintCnt");
} // namespace key

// Application properties that carry the chosen production line to the other pages.
namespace property {
inline constexpr char CurProdlineID[] = "CurProdlineID";
inline constexpr char CurProdlineName[] = "CurProdlineName";
inline constexpr char CurProdlineCode[] = "CurProdlineCode";
inline constexpr char CurProdlineMark[] = "CurProdlineMark";
inline constexpr char CurProdWorkName[] = "CurProdWorkName";
} // namespace property

// Config/UserConfig.ini: one group per location ("StorageArea" and a number) and the
// display order in StorageSort.
namespace storage {
inline constexpr QLatin1String locationGroupPrefix("StorageArea");
inline constexpr QLatin1String storageName("storageName");
inline constexpr QLatin1String status("status");
inline constexpr QLatin1String sortGroup("StorageSort");
inline constexpr QLatin1String Areas("Areas");
inline constexpr QLatin1String specialArea("special");

// "SortOrder_" and the area key.
inline QString sortOrderKey(const QString &area)
{
    return QStringLiteral("SortOrder_%1").arg(area);
}
} // namespace storage

} // namespace localcfg
