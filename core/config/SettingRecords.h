/*
 * Groups the values that CommonConfig keeps in memory into structs that have no methods of their
 * own. CommonConfig holds one of each, and its getters and setters pass them by value. To change
 * one field, a caller therefore takes a copy, edits it and hands the whole record back. Until a
 * setter has run, a record reads as its defaults: empty text, and the flags and numbers given
 * here.
 */
#pragma once
// The settings records of CommonConfig: plain values, each field named after the INI key
// the station fills it from.

#include <QString>

struct CRMLoginSetting
{
    QString CRMUserName;
    QString CRMPassword;
};

struct NivexaLoginSetting
{
    QString NivexaUserName;
    QString NivexaPassword;
};

struct SorvelLoginSetting
{
    QString SorvelUserName;
    QString SorvelPassword;
};

struct OrderLoginSetting
{
    QString OrderUrl;
    QString OrderAuthCode;
    QString OrderUserName;
    QString OrderPassword;
    QString OrderOrder;
};

struct AutoUpdateSetting
{
    QString ProductStamp;
    QString ProductVesion;
    // Starts at 1, while the other numbers in these records start at 0, so a default-built record
    // is not the same as a zeroed one.
    int ProductSwitch = 1;
    bool ProductVersionAutoCheck = false;
};

struct PrintSetting
{
    // Without an initializer, a flag or number in a default-built record would be indeterminate; a
    // new field of such a type needs one too.
    bool autoPrint = false;
    bool previewPrint = false;
    int printTime = 0;
};

struct VoiceTips
{
    bool IsOpen = false;
    bool IsOpenMp3 = false;
    int VoiceSpeed = 0;
    QString ScanedSuccess;
    QString InstorageSuccess;
    QString OutstorageSuccess;
    QString PanelScaned;
    QString PackageInstoraged;
    QString PackageOutstoraged;
    QString PanelNotInOrder;
    QString PackageNotInOrder;
    QString PackageNotInOutOrder;
    QString ScanedOver;
    QString PackageOver;
    bool IsOpenSortVoice = false;
};

struct FunctionnalConfig
{
    int PackCondition = 0;
    int MetalPackCondition = 0;
    bool spare1 = false;
    bool IsPackedPlayName = false;
    bool IsPackedPlayCraft = false;
    bool IsPackedPlayProdCraft = false;
    bool IsExcelEdit = false;
    bool spare2 = false;
    bool spare3 = false;
    bool spare4 = false;
    bool IsConfirmPacked = false;
    bool IsReturnReportAssist = false;
    bool IsProdPack = false;
    QString CurProdlineID;
    QString CurProdline;
    QString CurProdCode;
    QString CurProdMark;
};

struct BoardSortConfig
{
    bool IsOpenBoardSort = false;
    int BoardSortCondition = 0;
    bool IsOutsourceSort = false;
    bool IsOutsourceWithParent = false;
    bool IsShowChildPanel = false;
    bool IsShowParentPanel = false;
    bool IsSortedPlayName = false;
    bool IsSortedPlayCraft = false;
    bool IsSortedPlayProdCraft = false;
};
