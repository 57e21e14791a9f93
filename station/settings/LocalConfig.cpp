/*
 * Loads the station's local settings file into CommonConfig, with one table of defaults behind it.
 * loadLocalConfig first checks that the file's text can be read, then hands the defaults to the
 * file, and finally lets one loader per group read its keys through LocalFile. LocalFile answers
 * from the same table when a key is absent or the file is unreadable, so the loaders need no error
 * handling of their own. The remaining functions describe unreadable files to the operator and
 * reduce three play flags to one choice.
 */
#include "LocalConfig.h"

#include "PageUtil.h"
#include "SettingsKeys.h"

#include "CommonConfig.h"
#include "SettingManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QLoggingCategory>
#include <QVector>

Q_LOGGING_CATEGORY(lcLocalConfig, "velmor.station.localconfig")

namespace {

using namespace localcfg;

// The prompts are looked up in the settings page's translation context.
constexpr char translationContext[] = "MySysSetting";

// One row of the table: kind tells which of number and text counts. QLatin1String only points at
// its characters, so group and key must be names that live as long as the program.
struct Default
{
    QLatin1String group;
    QLatin1String key;
    enum Kind { Bool, Int, Text } kind;
    int number;          // Bool and Int
    const char *text;    // Text: the untranslated prompt
};

// A row serves twice: it is offered to the file at start and it is the fallback when reading. A
// new key needs a row only if its default differs from false, 0 or the empty text; the production
// line keys have none. Prompts must be marked with the same context as translationContext, or
// their translations will not be found.
const Default defaults[] = {
    {group::VoiceTips, key::IsOpen, Default::Bool, 1, nullptr},
    {group::VoiceTips, key::IsOpenMp3, Default::Bool, 0, nullptr},
    {group::VoiceTips, key::IsOpenSortVoice, Default::Bool, 1, nullptr},
    {group::VoiceTips, key::VoiceSpeed, Default::Int, 2, nullptr},
    {group::VoiceTips, key::ScanedSuccess, Default::Text, 0, QT_TRANSLATE_NOOP("MySysSetting", "扫描成功")},
    {group::VoiceTips, key::PanelScaned, Default::Text, 0, QT_TRANSLATE_NOOP("MySysSetting", "板件已扫描")},
    {group::VoiceTips, key::PanelNotInOrder, Default::Text, 0, QT_TRANSLATE_NOOP("MySysSetting", "板件不属于此订单")},
    {group::VoiceTips, key::ScanedOver, Default::Text, 0, QT_TRANSLATE_NOOP("MySysSetting", "扫描完成")},
    {group::VoiceTips, key::InstorageSuccess, Default::Text, 0, QT_TRANSLATE_NOOP("MySysSetting", "入库成功")},
    {group::VoiceTips, key::PackageInstoraged, Default::Text, 0, QT_TRANSLATE_NOOP("MySysSetting", "包装已入库")},
    {group::VoiceTips, key::PackageNotInOrder, Default::Text, 0, QT_TRANSLATE_NOOP("MySysSetting", "包装不属于此订单")},
    {group::VoiceTips, key::OutstorageSuccess, Default::Text, 0, QT_TRANSLATE_NOOP("MySysSetting", "出库成功")},
    {group::VoiceTips, key::PackageOutstoraged, Default::Text, 0, QT_TRANSLATE_NOOP("MySysSetting", "包装已出库")},
    {group::VoiceTips, key::PackageNotInOutOrder, Default::Text, 0, QT_TRANSLATE_NOOP("MySysSetting", "包装不属于出库单")},
    {group::VoiceTips, key::PackageOver, Default::Text, 0, QT_TRANSLATE_NOOP("MySysSetting", "完成包件")},
    {group::PrintLabel, key::previewPrint, Default::Bool, 1, nullptr},
    {group::PrintLabel, key::autoPrint, Default::Bool, 0, nullptr},
    {group::PrintLabel, key::printTime, Default::Int, 0, nullptr},
    {group::FunctionnalConfig, key::PackCondition, Default::Int, 0, nullptr},
    {group::FunctionnalConfig, key::MetalPackCondition, Default::Int, 0, nullptr},
    {group::FunctionnalConfig, key::IsPackedPlayName, Default::Bool, 0, nullptr},
    {group::FunctionnalConfig, key::IsPackedPlayCraft, Default::Bool, 0, nullptr},
    {group::FunctionnalConfig, key::IsPackedPlayProdCraft, Default::Bool, 0, nullptr},
    {group::FunctionnalConfig, key::IsExcelEdit, Default::Bool, 0, nullptr},
    {group::FunctionnalConfig, key::IsConfirmPacked, Default::Bool, 0, nullptr},
    {group::FunctionnalConfig, key::IsReturnReportAssist, Default::Bool, 0, nullptr},
    {group::BoardSortConfig, key::IsOpenBoardSort, Default::Bool, 1, nullptr},
    {group::BoardSortConfig, key::BoardSortCondition, Default::Int, 0, nullptr},
    {group::BoardSortConfig, key::IsOutsourceSort, Default::Bool, 0, nullptr},
    {group::BoardSortConfig, key::IsOutsourceWithParent, Default::Bool, 0, nullptr},
    {group::BoardSortConfig, key::IsShowChildPanel, Default::Bool, 1, nullptr},
    {group::BoardSortConfig, key::IsShowParentPanel, Default::Bool, 0, nullptr},
    {group::BoardSortConfig, key::IsSortedPlayName, Default::Bool, 0, nullptr},
    {group::BoardSortConfig, key::IsSortedPlayCraft, Default::Bool, 0, nullptr},
    {group::BoardSortConfig, key::IsSortedPlayProdCraft, Default::Bool, 0, nullptr},
    {group::ProjListConfig, key::ProjListFlag, Default::Bool, 0, nullptr},
    {group::XcPrint, key::PrintCnt, Default::Int, 2, nullptr},
};

// The variant's type follows the kind, so a Bool row with number 1 gives a real true and not the
// integer 1; readBool relies on that. A prompt is translated at the moment of the call, so what
// goes to the file is in the language active then.
QVariant defaultValue(const Default &d)
{
    switch (d.kind) {
    case Default::Bool:
        return d.number != 0;
    case Default::Int:
        return d.number;
    case Default::Text:
        return QCoreApplication::translate(translationContext, d.text);
    }
    return QVariant();
}

// Returns the first row that matches both names, or null if there is none. The pointer leads into
// the static table and stays valid.
const Default *findDefault(const QString &group, const QString &key)
{
    for (const Default &d : defaults) {
        if (d.group == group && d.key == key)
            return &d;
    }
    return nullptr;
}

// Which text is played, as three flags; readPlayFlags sets at most one of them.
struct PlayFlags
{
    bool name;
    bool craft;
    bool prodCraft;
};

// Reads one key; a key the file lacks (only when the defaults could not be written) gives
// its default, and a key without default false, 0 or the empty text. A file whose text
// cannot be read gives the defaults for every key.
class LocalFile
{
    // An invalid variant stands for a key without default; toInt() and toString() turn it into 0
    // and the empty text, and readBool into false.
    static QVariant fallback(const QString &group, const QString &key)
    {
        const Default *d = findDefault(group, key);
        return d ? defaultValue(*d) : QVariant();
    }

public:
    // The caller decides on unreadable beforehand. The settings object is fetched in either case,
    // but with the flag set the read methods do not ask it for values.
    LocalFile(const QString &path, bool unreadable)
        : m_settings(SettingManager::getSetting(path)), m_unreadable(unreadable)
    {
    }

    SettingManager &settings() { return *m_settings; }

    // "true" and "false" as the settings layer writes them; an integer counts as itself.
    // Anything else is no boolean and reads false.
    bool readBool(const QString &group, const QString &key) const
    {
        QVariant v = m_unreadable ? QVariant() : m_settings->value(group, key);
        if (!v.isValid())
            v = fallback(group, key);
        // A Bool default from the table arrives here as a bool and needs no parsing.
        if (v.userType() == QMetaType::Bool)
            return v.toBool();
        // Also the way out for a key that is neither in the file nor in the table, as its variant
        // is invalid.
        if (v.userType() != QMetaType::QString)
            return false;
        const QString text = v.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool isNumber = false;
        // Any integer but zero counts as true: "1" and "-1" give true, "0" gives false. "yes" and
        // "1.5" do not parse as integers and give false.
        const qlonglong n = text.toLongLong(&isNumber);
        return isNumber && n != 0;
    }

    int readInt(const QString &group, const QString &key) const
    {
        // Absence is tested before converting, because a missing key must give the table's number:
        // PrintCnt gives 2 here, not 0.
        if (m_unreadable || !m_settings->value(group, key).isValid())
            return fallback(group, key).toInt();
        return m_settings->valueToInt(group, key);
    }

    QString readText(const QString &group, const QString &key) const
    {
        if (m_unreadable || !m_settings->value(group, key).isValid())
            return fallback(group, key).toString();
        return m_settings->valueToString(group, key);
    }

    // The one choice the three flags encode, as exactly one flag (or none).
    PlayFlags readPlayFlags(const QString &group, const QString &name, const QString &craft, const QString &prodCraft) const
    {
        // Contradictory flags in the file are settled here: with name false and both craft and
        // prodCraft true the choice is 2, so only craft comes back set.
        const int choice = playChoiceOf(readBool(group, name), readBool(group, craft), readBool(group, prodCraft));
        return {choice == 1, choice == 2, choice == 3};
    }

    QString readPrompt(const QString &key) const
    {
        // The stored text itself is the lookup key for the translation. An untranslated default is
        // thus shown in the current language, while wording that has no translation, such as the
        // operator's own, comes back unchanged.
        const QString stored = readText(group::VoiceTips, key);
        const QByteArray source = stored.toUtf8();
        return QCoreApplication::translate(translationContext, source.constData());
    }

private:
    QSharedPointer<SettingManager> m_settings;
    bool m_unreadable;
};

// The record starts out new and replaces the one in config, so a field added to VoiceTips needs
// its line here or the loaded value never reaches it.
void loadVoiceTips(const LocalFile &file, CommonConfig &config)
{
    VoiceTips voice;
    voice.IsOpen = file.readBool(group::VoiceTips, key::IsOpen);
    voice.IsOpenMp3 = file.readBool(group::VoiceTips, key::IsOpenMp3);
    voice.VoiceSpeed = file.readInt(group::VoiceTips, key::VoiceSpeed);
    voice.ScanedSuccess = file.readPrompt(key::ScanedSuccess);
    voice.InstorageSuccess = file.readPrompt(key::InstorageSuccess);
    voice.OutstorageSuccess = file.readPrompt(key::OutstorageSuccess);
    voice.PanelScaned = file.readPrompt(key::PanelScaned);
    voice.PackageInstoraged = file.readPrompt(key::PackageInstoraged);
    voice.PackageOutstoraged = file.readPrompt(key::PackageOutstoraged);
    voice.PanelNotInOrder = file.readPrompt(key::PanelNotInOrder);
    voice.PackageNotInOrder = file.readPrompt(key::PackageNotInOrder);
    voice.PackageNotInOutOrder = file.readPrompt(key::PackageNotInOutOrder);
    voice.ScanedOver = file.readPrompt(key::ScanedOver);
    voice.PackageOver = file.readPrompt(key::PackageOver);
    voice.IsOpenSortVoice = file.readBool(group::VoiceTips, key::IsOpenSortVoice);
    config.setVoiceSetting(voice);
}

void loadPrintLabel(const LocalFile &file, CommonConfig &config)
{
    PrintSetting print;
    print.autoPrint = file.readBool(group::PrintLabel, key::autoPrint);
    print.previewPrint = file.readBool(group::PrintLabel, key::previewPrint);
    print.printTime = file.readInt(group::PrintLabel, key::printTime);
    config.setPrintSetting(print);
}

// Works on a copy of the current record and sets it back once at the end, so config does not see a
// half-filled state.
void loadFunctionnalConfig(const LocalFile &file, CommonConfig &config)
{
    // The flags no key fills keep what the record holds.
    FunctionnalConfig functions = config.getFunctionnalConfig();
    functions.PackCondition = file.readInt(group::FunctionnalConfig, key::PackCondition);
    functions.MetalPackCondition = file.readInt(group::FunctionnalConfig, key::MetalPackCondition);
    // The three keys are read together because they exclude each other; reading them one by one
    // could leave two set.
    const PlayFlags packed = file.readPlayFlags(group::FunctionnalConfig, key::IsPackedPlayName,
                                                key::IsPackedPlayCraft, key::IsPackedPlayProdCraft);
    functions.IsPackedPlayName = packed.name;
    functions.IsPackedPlayCraft = packed.craft;
    functions.IsPackedPlayProdCraft = packed.prodCraft;
    functions.IsExcelEdit = file.readBool(group::FunctionnalConfig, key::IsExcelEdit);
    functions.IsConfirmPacked = file.readBool(group::FunctionnalConfig, key::IsConfirmPacked);
    functions.IsReturnReportAssist = file.readBool(group::FunctionnalConfig, key::IsReturnReportAssist);

    // The production line belongs to the MES back end.
    if (config.getSystemConfig() == 2) {
        // These keys have no row in the table, so a file without them gives false and empty texts.
        // On the other back ends the five fields keep what the record held.
        functions.IsProdPack = file.readBool(group::FunctionnalConfig, key::IsProdPack);
        functions.CurProdline = file.readText(group::FunctionnalConfig, key::CurProdline);
        functions.CurProdlineID = file.readText(group::FunctionnalConfig, key::CurProdlineID);
        functions.CurProdCode = file.readText(group::FunctionnalConfig, key::CurProdCode);
        functions.CurProdMark = file.readText(group::FunctionnalConfig, key::CurProdMark);
        // Without a production line the application properties are left untouched, not cleared.
        if (!functions.CurProdline.isEmpty()) {
            setAppProperty(property::CurProdlineID, functions.CurProdlineID);
            // Only the part before the first hyphen becomes the name: "A12-Left" gives "A12", and
            // a text without a hyphen is used whole. The record keeps the full text.
            setAppProperty(property::CurProdlineName, functions.CurProdline.section(QLatin1Char('-'), 0, 0));
            setAppProperty(property::CurProdlineCode, functions.CurProdCode);
            setAppProperty(property::CurProdlineMark, functions.CurProdMark);
        }
    }
    config.setFunctionnalConfig(functions);
}

// Builds a new record, like loadVoiceTips, and settles the three sort flags through readPlayFlags
// as the packing flags are.
void loadBoardSortConfig(const LocalFile &file, CommonConfig &config)
{
    BoardSortConfig sort;
    sort.IsOpenBoardSort = file.readBool(group::BoardSortConfig, key::IsOpenBoardSort);
    sort.BoardSortCondition = file.readInt(group::BoardSortConfig, key::BoardSortCondition);
    sort.IsOutsourceSort = file.readBool(group::BoardSortConfig, key::IsOutsourceSort);
    sort.IsOutsourceWithParent = file.readBool(group::BoardSortConfig, key::IsOutsourceWithParent);
    sort.IsShowChildPanel = file.readBool(group::BoardSortConfig, key::IsShowChildPanel);
    sort.IsShowParentPanel = file.readBool(group::BoardSortConfig, key::IsShowParentPanel);
    const PlayFlags sorted = file.readPlayFlags(group::BoardSortConfig, key::IsSortedPlayName,
                                                key::IsSortedPlayCraft, key::IsSortedPlayProdCraft);
    sort.IsSortedPlayName = sorted.name;
    sort.IsSortedPlayCraft = sorted.craft;
    sort.IsSortedPlayProdCraft = sorted.prodCraft;
    config.setBoardSortSetting(sort);
}

} // namespace

// Gives the reason the file's text cannot be read, or an empty string when there is none. An empty
// path also gives an empty string, so callers must check the path themselves.
QString settingsTextFault(const QString &path)
{
    // An empty path would name setting.ini.
    return path.isEmpty() ? QString() : SettingManager::getSetting(path)->textFault();
}

QString unreadableSettingsText(const QList<QPair<QString, QString>> &files)
{
    // Each pair is a path and its fault and becomes one line. Both go into a single arg() call,
    // which fills the two places in one pass, so a "%2" inside a path is not taken for a
    // placeholder.
    QStringList lines;
    for (const auto &file : files)
        lines << QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(file.first), file.second);
    return QCoreApplication::translate(translationContext,
                                       "设置文件无法读取，本次运行使用默认设置，文件保持原样，请修正后重新启动：\n%1")
        .arg(lines.join(QLatin1Char('\n')));
}

// Gives 1 for name, 2 for craft, 3 for prodCraft and 0 for none. The first flag set wins in that
// order, so craft and prodCraft together give 2. readPlayFlags compares against these numbers, so
// both must change together.
int playChoiceOf(bool name, bool craft, bool prodCraft)
{
    if (name)
        return 1;
    if (craft)
        return 2;
    if (prodCraft)
        return 3;
    return 0;
}

// Returns true only when the defaults were handed to the file successfully. After false,
// CommonConfig is still filled, except when the path is empty. Both pointers may be null, and
// error is written only on failure. The local path and the system config must be set in
// CommonConfig beforehand, since the file to read and the back end's keys depend on them.
bool loadLocalConfig(QString *error, bool *unreadable)
{
    // Reset first, so that the caller's flag is defined on every return, the early one included.
    if (unreadable)
        *unreadable = false;
    CommonConfig &config = *CommonConfig::instance();
    const QString path = config.getLocalCfgPath();
    if (path.isEmpty()) {
        // An empty path would be taken for setting.ini.
        if (error)
            *error = QStringLiteral("the path of LocalConfig.ini is not set");
        return false;
    }

    // Damaged text is neither read nor written over: this run goes on the defaults and the
    // file stays as the operator left it, for them to mend.
    const QString fault = settingsTextFault(path);
    LocalFile file(path, !fault.isEmpty());
    // Stays false for an unreadable file, as nothing is written then; that makes the function
    // report failure although the defaults are loaded.
    bool written = false;
    QString reason;
    if (fault.isEmpty()) {
        QVector<SettingManager::Entry> missing;
        for (const Default &d : defaults)
            missing.append({d.group, d.key, defaultValue(d)});
        // The whole table goes over in one call and before the loaders run, so they can already
        // read the new entries from the file.
        written = file.settings().setValues(missing, false, &reason);
    } else {
        qCCritical(lcLocalConfig).noquote() << path + QStringLiteral(": ") + fault
                                            << "- not read; the defaults hold for this run and the file is left as it is";
        if (unreadable)
            *unreadable = true;
    }

    // Runs whatever became of the write: keys that did not get into the file are answered from the
    // table, so the station starts with usable settings.
    loadVoiceTips(file, config);
    loadPrintLabel(file, config);
    loadFunctionnalConfig(file, config);
    loadBoardSortConfig(file, config);
    // The project list does not exist on the platform back end; the key keeps its value.
    config.setProjListConfig(config.getSystemConfig() != 0 && file.readBool(group::ProjListConfig, key::ProjListFlag));
    config.setXcPrintCnt(file.readInt(group::XcPrint, key::PrintCnt));

    // A fault in the text is passed on as it is; a failed write is reported as the path followed
    // by the reason from setValues.
    if (!written && error)
        *error = fault.isEmpty() ? QStringLiteral("%1: %2").arg(path, reason) : fault;
    return written;
}
