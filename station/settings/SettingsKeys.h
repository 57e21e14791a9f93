/*
 * Fixes the spelling of the strings under which settings are stored, so code that writes a value
 * and code that reads it meet at the same place in the file. A caller pairs a constant from group
 * with one from key; the heading above a run of keys names the group they belong to. The property
 * namespace names values carried by the application instead of a file. The storage namespace
 * describes a table whose group names are built at run time from a prefix and a number, and whose
 * order lists have keys built from the area.
 */
#pragma once
// Group and key names of the station's two local settings files, Config/LocalConfig.ini
// and Config/UserConfig.ini. Everything that reads or writes them takes the names from here.

#include <QLatin1String>
#include <QString>

namespace localcfg {

// Config/LocalConfig.ini
namespace group {
inline const QLatin1String VoiceTips("VoiceTips");
inline const QLatin1String PrintLabel("PrintLabel");
// The doubled n is part of the stored name: with another spelling, values already in the file
// would no longer be found.
inline const QLatin1String FunctionnalConfig("FunctionnalConfig");
inline const QLatin1String BoardSortConfig("BoardSortConfig");
inline const QLatin1String ProjListConfig("ProjListConfig");
inline const QLatin1String XcPrint("XcPrint");
} // namespace group

namespace key {
// VoiceTips
inline const QLatin1String IsOpen("IsOpen");
inline const QLatin1String IsOpenMp3("IsOpenMp3");
inline const QLatin1String IsOpenSortVoice("IsOpenSortVoice");
inline const QLatin1String VoiceSpeed("VoiceSpeed");
// Scaned is likewise the stored spelling and has to stay as it is.
inline const QLatin1String ScanedSuccess("ScanedSuccess");
inline const QLatin1String PanelScaned("PanelScaned");
inline const QLatin1String PanelNotInOrder("PanelNotInOrder");
inline const QLatin1String ScanedOver("ScanedOver");
inline const QLatin1String InstorageSuccess("InstorageSuccess");
inline const QLatin1String PackageInstoraged("PackageInstoraged");
inline const QLatin1String PackageNotInOrder("PackageNotInOrder");
inline const QLatin1String OutstorageSuccess("OutstorageSuccess");
inline const QLatin1String PackageOutstoraged("PackageOutstoraged");
inline const QLatin1String PackageNotInOutOrder("PackageNotInOutOrder");
inline const QLatin1String PackageOver("PackageOver");
// PrintLabel
inline const QLatin1String previewPrint("previewPrint");
inline const QLatin1String autoPrint("autoPrint");
inline const QLatin1String printTime("printTime");
// FunctionnalConfig
inline const QLatin1String PackCondition("PackCondition");
inline const QLatin1String MetalPackCondition("MetalPackCondition");
inline const QLatin1String IsPackedPlayName("IsPackedPlayName");
inline const QLatin1String IsPackedPlayCraft("IsPackedPlayCraft");
inline const QLatin1String IsPackedPlayProdCraft("IsPackedPlayProdCraft");
inline const QLatin1String IsExcelEdit("IsExcelEdit");
inline const QLatin1String IsConfirmPacked("IsConfirmPacked");
inline const QLatin1String IsReturnReportAssist("IsReturnReportAssist");
inline const QLatin1String IsProdPack("IsProdPack");
inline const QLatin1String CurProdline("CurProdline");
// The same text as property::CurProdlineID, the one name that both namespaces share; the other
// production line names differ between file and application.
inline const QLatin1String CurProdlineID("CurProdlineID");
inline const QLatin1String CurProdCode("CurProdCode");
inline const QLatin1String CurProdMark("CurProdMark");
// BoardSortConfig
inline const QLatin1String IsOpenBoardSort("IsOpenBoardSort");
inline const QLatin1String BoardSortCondition("BoardSortCondition");
inline const QLatin1String IsOutsourceSort("IsOutsourceSort");
inline const QLatin1String IsOutsourceWithParent("IsOutsourceWithParent");
inline const QLatin1String IsShowChildPanel("IsShowChildPanel");
inline const QLatin1String IsShowParentPanel("IsShowParentPanel");
inline const QLatin1String IsSortedPlayName("IsSortedPlayName");
inline const QLatin1String IsSortedPlayCraft("IsSortedPlayCraft");
inline const QLatin1String IsSortedPlayProdCraft("IsSortedPlayProdCraft");
// ProjListConfig
inline const QLatin1String ProjListFlag("ProjListFlag");
// XcPrint
inline const QLatin1String PrintCnt("PrintCnt");
} // namespace key

// Application properties that carry the chosen production line to the other pages.
namespace property {
// Plain char arrays, because QObject::setProperty() and property() take the name as const char *.
inline constexpr char CurProdlineID[] = "CurProdlineID";
inline constexpr char CurProdlineName[] = "CurProdlineName";
inline constexpr char CurProdlineCode[] = "CurProdlineCode";
inline constexpr char CurProdlineMark[] = "CurProdlineMark";
inline constexpr char CurProdWorkName[] = "CurProdWorkName";
} // namespace property

// Config/UserConfig.ini: one group per location ("StorageArea" and a number) and the
// display order in StorageSort.
namespace storage {
// The number follows directly, as in StorageArea7; StorageSort does not start with this prefix and
// so is not taken for a location.
inline const QLatin1String locationGroupPrefix("StorageArea");
inline const QLatin1String storageName("storageName");
inline const QLatin1String status("status");
inline const QLatin1String sortGroup("StorageSort");
// Lists the area keys in display order; the names of an area stand under its own sortOrderKey().
inline const QLatin1String Areas("Areas");
// The area of names that do not begin with an upper-case letter.
inline const QLatin1String specialArea("special");

// "SortOrder_" and the area key.
inline QString sortOrderKey(const QString &area)
{
    // Area "A" gives SortOrder_A, and specialArea gives SortOrder_special.
    return QStringLiteral("SortOrder_%1").arg(area);
}
} // namespace storage

} // namespace localcfg
