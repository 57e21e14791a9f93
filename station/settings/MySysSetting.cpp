/*
 * Drives the station's settings page, where each change goes to the shared CommonConfig record and
 * to an ini file. The constructor builds the form, loads the records from LocalConfig.ini, fills
 * the widgets and connects most handlers last, so that filling does not count as an edit. A
 * typical handler copies one record, alters its field, stores the copy back and writes just the
 * affected keys. Spoken texts and the production line wait for the save button, while a change of
 * back end or language is written after a confirmation and ends in a restart. Storage locations
 * live in UserConfig.ini; their grid is built on first show and refilled from the file later.
 */
#include "MySysSetting.h"

#include "AddConfigName.h"
#include "LabelPrintBridge.h"
#include "LocalConfig.h"
#include "PackProdlineSetDlg.h"
#include "PageUtil.h"
#include "SettingsKeys.h"
#include "SettingsWrite.h"
#include "StationStartUp.h"
#include "StorageLocations.h"
#include "ToastTipWidget.h"
#include "TranslatorName.h"
#include "VelmorMessageBox.h"
#include "VoicePlayer.h"

#include "DiyWaitPackTable.h"
#include "ExcelModelEdit.h"

#include "BuiltInValues.h"
#include "CommonConfig.h"
#include "QCustomComboBox.h"
#include "SettingManager.h"
#include "StringCipher.h"

#include <QApplication>

#include <functional>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

using namespace localcfg;

namespace {

// Ties one spoken text to its edit box, its caption, its ini key and its VoiceTips member, so that
// buildForm, loadVoice and the save slot can loop over one table. The position in the table is
// also the index into m_voiceTexts, so the two must stay in step.
struct VoiceText
{
    const char *objectName;
    // Source text only: QT_TRANSLATE_NOOP marks it for the translation files, and buildForm passes
    // it through tr() when it makes the label.
    const char *label;
    QLatin1String key;
    // Pointer to member, applied to a VoiceTips object with .* to read the text in loadVoice and
    // to set it in the save slot.
    QString VoiceTips::*field;
};

// The spoken texts in the form's order (three rows).
const VoiceText voiceTexts[11] = {
    {"le_scanedSuccess", QT_TRANSLATE_NOOP("MySysSetting", "扫描成功"), key::ScanedSuccess, &VoiceTips::ScanedSuccess},
    {"le_panelIsScan", QT_TRANSLATE_NOOP("MySysSetting", "板件已扫描"), key::PanelScaned, &VoiceTips::PanelScaned},
    {"le_panelNotInOrder", QT_TRANSLATE_NOOP("MySysSetting", "板件不属于此订单"), key::PanelNotInOrder, &VoiceTips::PanelNotInOrder},
    {"le_scanedOver", QT_TRANSLATE_NOOP("MySysSetting", "扫描完成"), key::ScanedOver, &VoiceTips::ScanedOver},
    {"le_instorageSuccess", QT_TRANSLATE_NOOP("MySysSetting", "入库成功"), key::InstorageSuccess, &VoiceTips::InstorageSuccess},
    {"le_packageInstoraged", QT_TRANSLATE_NOOP("MySysSetting", "包装已入库"), key::PackageInstoraged, &VoiceTips::PackageInstoraged},
    {"le_packageNotInOrder", QT_TRANSLATE_NOOP("MySysSetting", "包装不属于此订单"), key::PackageNotInOrder, &VoiceTips::PackageNotInOrder},
    {"le_packageOver", QT_TRANSLATE_NOOP("MySysSetting", "完成包件"), key::PackageOver, &VoiceTips::PackageOver},
    {"le_outStorageSuccess", QT_TRANSLATE_NOOP("MySysSetting", "出库成功"), key::OutstorageSuccess, &VoiceTips::OutstorageSuccess},
    {"le_packageOutStoraged", QT_TRANSLATE_NOOP("MySysSetting", "包装已出库"), key::PackageOutstoraged, &VoiceTips::PackageOutstoraged},
    {"le_packageNotInOutOrder", QT_TRANSLATE_NOOP("MySysSetting", "包装不属于出库单"), key::PackageNotInOutOrder, &VoiceTips::PackageNotInOutOrder},
};

// The order in which "保存" writes them.
const int voiceSaveOrder[11] = {0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7};

// One entry of the language list: the caption shown and the code stored for it.
struct Language
{
    const char *text;
    // Written as TranslatorName and compared with getUserLanguage() to find the current entry, so
    // a changed code no longer matches what a station has already stored.
    const char *code;
};

// The list order becomes the combo box order. The first entry has a special part: a stored code
// that is not found here selects it, and the spreadsheet import group is shown only while it is
// selected at start.
const Language languages[] = {
    {QT_TRANSLATE_NOOP("MySysSetting", "简体中文"), "torvik_zh"},
    {QT_TRANSLATE_NOOP("MySysSetting", "繁體中文"), "torvik_tw"},
    {QT_TRANSLATE_NOOP("MySysSetting", "English"), "torvik_en"},
    {QT_TRANSLATE_NOOP("MySysSetting", "Vietnamese越南语"), "torvik_vi"},
    {QT_TRANSLATE_NOOP("MySysSetting", "Polish波兰语"), "pl-PL"},
    {QT_TRANSLATE_NOOP("MySysSetting", "French法语"), "fr-FR"},
    {QT_TRANSLATE_NOOP("MySysSetting", "Spanish西班牙语"), "es-ES"},
    {QT_TRANSLATE_NOOP("MySysSetting", "Arabic阿拉伯语"), "ar-EG"},
    {QT_TRANSLATE_NOOP("MySysSetting", "Korean韩语"), "ko-KR"},
    {QT_TRANSLATE_NOOP("MySysSetting", "Turkish土耳其语"), "tr-TR"},
    {QT_TRANSLATE_NOOP("MySysSetting", "Hebrew希伯来语"), "he-IL"},
    {QT_TRANSLATE_NOOP("MySysSetting", "Russian俄语"), "ru-RU"},
    {QT_TRANSLATE_NOOP("MySysSetting", "Azerbaijani阿塞拜疆语"), "az-AZ"},
    {QT_TRANSLATE_NOOP("MySysSetting", "Indonesian印尼语"), "id-ID"},
    {QT_TRANSLATE_NOOP("MySysSetting", "Japanese日语"), "ja-JP"},
    {QT_TRANSLATE_NOOP("MySysSetting", "German德语"), "de-DE"},
    {QT_TRANSLATE_NOOP("MySysSetting", "Thai泰语"), "th-TH"},
    {QT_TRANSLATE_NOOP("MySysSetting", "Italian意大利语"), "it-IT"},
    {QT_TRANSLATE_NOOP("MySysSetting", "Portuguese葡萄牙语"), "pt-PT"},
};

// Shared by the panel packing, hardware packing and sorting lists. The index of the chosen entry
// is what gets stored, so reordering these would change the meaning of settings already saved.
const char *const conditions[] = {QT_TRANSLATE_NOOP("MySysSetting", "订单"), QT_TRANSLATE_NOOP("MySysSetting", "房间"),
                                  QT_TRANSLATE_NOOP("MySysSetting", "柜体"), QT_TRANSLATE_NOOP("MySysSetting", "组合柜")};

// Returns the pointer with its own type, so a widget can be created, named and assigned in one
// expression. The names matter: connectSlotsByName and the findChild call in fitStorageHeight look
// widgets up by them.
template <typename T>
T *named(T *widget, const char *objectName)
{
    widget->setObjectName(QLatin1String(objectName));
    return widget;
}

// The text must arrive already translated; only the object name is a plain literal.
QCheckBox *checkBox(QWidget *parent, const char *objectName, const QString &text)
{
    return named(new QCheckBox(text, parent), objectName);
}

// Also used for the storage buttons made after connectSlotsByName has run; a name alone does not
// connect those, so buildStorageTable does it by hand.
QPushButton *button(QWidget *parent, const char *objectName, const QString &text)
{
    return named(new QPushButton(text, parent), objectName);
}

// Appends to the column, so the order of the calls in buildForm is the order of the groups on the
// page.
QGroupBox *section(QWidget *parent, QVBoxLayout *column, const char *objectName)
{
    auto *box = named(new QGroupBox(parent), objectName);
    column->addWidget(box);
    return box;
}

} // namespace

// The order of the steps matters: widgets exist first, then the records are loaded, then the
// widgets are filled from them, and most change handlers are connected after that. Moving a
// connect above its load would write the stored values back, or put a question to the operator
// while the page is still opening.
MySysSetting::MySysSetting(QWidget *parent)
    : BaseWidget(parent)
{
    // The form; the copyright page opens in the desktop's browser.
    buildForm();
    // The address is looked up at the click, so a failed lookup costs only a log line and does not
    // hold up the page.
    connect(btn_copyright, &QPushButton::clicked, this, [] {
        const Velmor::BuiltInValue url = Velmor::builtInValue(QStringLiteral("Station"), QStringLiteral("CopyrightUrl"));
        if (url.ok)
            QDesktopServices::openUrl(QUrl(url.value));
        else
            qWarning().noquote() << "no copyright address:" << url.error;
    });
    // 2.
    setComboBoxesListView(this);
    ignoreWheelUnlessFocused(this);

    // The storage order, when UserConfig.ini has none yet.
    const QString userCfgPath = CommonConfig::instance()->getUserCfgPath();
    // This happens before the location grid is first filled, which reads the same file in
    // showEvent. A failure is only logged, and the page still opens.
    QString orderError;
    if (!StorageTableFile(userCfgPath).buildInitialOrder(&orderError))
        qWarning().noquote() << "the storage order could not be written:" << orderError;

    // 4.-5. and the records of every group: the defaults, then LocalConfig.ini.
    QString error;
    // Separates two outcomes: defaults that could not be written are just logged here, while a
    // file that could not be read goes on to the message box below. In the second case `error`
    // holds the fault and is reused for the box's text.
    bool unreadable = false;
    if (!loadLocalConfig(&error, &unreadable) && !unreadable)
        qCritical().noquote() << "the local settings could not be written:" << error;
    // A settings file with damaged text is left untouched and not read: the operator learns
    // which file and line, and that this run goes on the defaults.
    QList<QPair<QString, QString>> unreadableFiles;
    if (unreadable)
        unreadableFiles.append({CommonConfig::instance()->getLocalCfgPath(), error});
    // UserConfig.ini does not pass through loadLocalConfig, so its text is checked separately. An
    // empty result means that it reads or does not exist.
    const QString userFault = settingsTextFault(userCfgPath);
    if (!userFault.isEmpty()) {
        qCritical().noquote() << userCfgPath + QStringLiteral(": ") + userFault
                              << "- not read; no storage locations this run and the file is left as it is";
        unreadableFiles.append({userCfgPath, userFault});
    }
    // Both files share one box, so the operator answers once even when both are damaged.
    if (!unreadableFiles.isEmpty())
        showMessageBox(this, tr("错误"), unreadableSettingsText(unreadableFiles));
    CommonConfig *config = CommonConfig::instance();
    // The back end as it was at start, used for the rest of the constructor. Choosing another item
    // in the combo box does not change it; that takes the apply button and a restart.
    const int system = config->getSystemConfig();

    loadVoice();

    // 6.
    static_cast<QCustomComboBox *>(combo_labelTime)->addItems({tr("完成打包后"), tr("完成订单后")});
    fitComboBoxWidth(combo_labelTime);
    // Connected before loadPrint sets the stored index. With a stored printTime of 1 the list
    // moves from 0 to 1 there and the slot stores the same 1 again; with 0 nothing is emitted.
    connect(combo_labelTime, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MySysSetting::combo_labelTime_IndexChanged);

    // Selecting the stored back end already shapes the page when it is not item 0.
    connect(combo_systemChange, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MySysSetting::systemChange_IndexChanged);
    qDebug() << "system currOrderIndex:" << system;
    // The list stands on item 0 after buildForm, so a stored 0 emits nothing here. The direct call
    // of systemChange_IndexChanged further down covers that case and runs again once the records
    // have been shown.
    combo_systemChange->setCurrentIndex(system);
    connect(btn_AppChange, &QPushButton::clicked, this, &MySysSetting::slotAppSystemChange);

    // 8.
    connect(cbx_confirmPacked, &QCheckBox::stateChanged, this, [this](int) {
        // The pattern of most handlers on this page: fetch a fresh copy, change one field, store
        // it, write one key. Keeping a copy from an earlier moment instead would undo what other
        // handlers have stored since.
        FunctionnalConfig f = CommonConfig::instance()->getFunctionnalConfig();
        f.IsConfirmPacked = cbx_confirmPacked->isChecked();
        CommonConfig::instance()->setFunctionnalConfig(f);
        writeLocal(group::FunctionnalConfig, {{key::IsConfirmPacked, f.IsConfirmPacked}});
    });
    // Besides storing the flag this shows or hides the account fields, because the CRM back end
    // uses them only while the flag is on.
    connect(cb_isReturnReportAssist, &QCheckBox::stateChanged, this, [this](int) {
        FunctionnalConfig f = CommonConfig::instance()->getFunctionnalConfig();
        f.IsReturnReportAssist = cb_isReturnReportAssist->isChecked();
        CommonConfig::instance()->setFunctionnalConfig(f);
        writeLocal(group::FunctionnalConfig, {{key::IsReturnReportAssist, f.IsReturnReportAssist}});
        setAccountRowsVisible(f.IsReturnReportAssist);
    });

    // The language is connected only after the current one is selected.
    cb_Language->clear();
    m_languageCodes.clear();
    // Codes and items are appended together, so the index of an item in the combo box is also the
    // index of its code in m_languageCodes.
    for (const Language &l : languages) {
        m_languageCodes << QLatin1String(l.code);
        static_cast<QCustomComboBox *>(cb_Language)->addItem(tr(l.text));
    }
    // indexOf gives -1 for a code that is not in the list, and qMax turns that into 0, the first
    // language.
    cb_Language->setCurrentIndex(qMax(0, m_languageCodes.indexOf(config->getUserLanguage())));
    fitComboBoxWidth(cb_Language);
    connect(cb_Language, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MySysSetting::systemLanguage_IndexChanged);
    // Decided once, at start. Choosing another language later either restarts the program or is
    // taken back, so the group needs no update in between.
    if (cb_Language->currentIndex() != 0)
        groupBox_Excel->hide();

    // 10.
    connect(btn_EditLabel, &QPushButton::clicked, this, &MySysSetting::slotLabelDesign);
    connect(btn_EditLabelXc, &QPushButton::clicked, this, &MySysSetting::slotLabelDesign);
    connect(btn_WjEditLabel, &QPushButton::clicked, this, &MySysSetting::slotWjLabelDesign);
    spx_printCnt->setValue(config->getXcPrintCnt());

    // 11.
    fillPlayCombo(cb_playPackPanelInfo);
    fillPlayCombo(cb_playSortPanelInfo);

    // 12.-13.
    loadPrint();
    // Needs the play lists to be filled already, since it compares the stored choice with the
    // number of items. It also runs before connectControls, so setting the packing lists writes
    // nothing.
    loadFunctions();

    // 14.
    systemChange_IndexChanged(system);
    // The check box was set by loadFunctions while its handler was not yet connected, so the
    // button has to be matched to the stored flag by hand.
    btn_EditExcel->setEnabled(config->getFunctionnalConfig().IsExcelEdit);

    // 15.
    connectControls();

    // 16.
    loadBoardSort();
    // Must follow loadBoardSort. Otherwise a stored sort condition other than 0 would run
    // comboBox_sort_IndexChanged during loading and ask the operator about clearing the order
    // list.
    connectBoardSort();

    // 17.
    chBox_projFlag->setChecked(config->getProjListConfig());
    // Connected after the stored flag is shown, so opening the page does not write it back.
    connect(chBox_projFlag, &QCheckBox::stateChanged, this, [this](int) {
        const bool on = chBox_projFlag->isChecked();
        CommonConfig::instance()->setProjListConfig(on);
        writeLocal(group::ProjListConfig, {{key::ProjListFlag, on}});
    });
    groupBox_proj->setVisible(system != 0);

    // 18.
    spx_printCnt->setValue(config->getXcPrintCnt());
    // The stored count is already in the box, so only later changes reach the slot and the file.
    connect(spx_printCnt, QOverload<int>::of(&QSpinBox::valueChanged), this, &MySysSetting::xcPrintCntChanged);
}

MySysSetting::~MySysSetting() = default;

// Creates the widgets with neutral start values and no stored data. Some parts stay unfinished on
// purpose: gBox_Area is empty until the first show, and the time, language and play lists get
// their items in the constructor.
void MySysSetting::buildForm()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    // Made without a parent because setWidget below hands it to the scroll area. That also makes
    // its children descendants of the page, as the name lookup at the end requires.
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto *column = new QVBoxLayout(content);
    scroll->setWidget(content);

    // Voice
    QGroupBox *voice = section(content, column, "groupBox_4");
    auto *voiceLayout = new QHBoxLayout(voice);
    chBox_startVoice = checkBox(voice, "chBox_startVoice", tr("启用语音提示"));
    voiceLayout->addWidget(chBox_startVoice);
    voiceLayout->addWidget(new QLabel(tr("语音语速"), voice));
    spbox_voiceSpeed = named(new QSpinBox(voice), "spbox_voiceSpeed");
    // The range comes before the value, since a spin box clamps to the range it has at that
    // moment.
    spbox_voiceSpeed->setRange(-5, 5);
    spbox_voiceSpeed->setValue(2);
    voiceLayout->addWidget(spbox_voiceSpeed);
    chBox_startMp3 = checkBox(voice, "chBox_startMp3", tr("启用MP3播放"));
    voiceLayout->addWidget(chBox_startMp3);
    voiceLayout->addStretch();

    // Spoken texts
    gBox_voice = section(content, column, "gBox_voice");
    auto *texts = new QGridLayout(gBox_voice);
    for (int i = 0; i < 11; ++i) {
        // Four label and edit pairs to a row, each taking two grid columns. Index 5 gives row 1
        // and column 2, so its edit box stands in column 3; index 10 gives row 2 and columns 4 and
        // 5.
        const int row = i / 4;
        const int col = (i % 4) * 2;
        texts->addWidget(new QLabel(tr(voiceTexts[i].label), gBox_voice), row, col);
        m_voiceTexts[i] = named(new QLineEdit(gBox_voice), voiceTexts[i].objectName);
        texts->addWidget(m_voiceTexts[i], row, col + 1);
    }
    btn_saveVoice = button(gBox_voice, "btn_saveVoice", tr("保存"));
    // Eleven texts leave the last pair of cells in row 2 free, and the button takes column 7 of
    // it. A twelfth text would land in the same cell.
    texts->addWidget(btn_saveVoice, 2, 7);

    // Storage locations
    QGroupBox *storage = section(content, column, "groupBox_2");
    auto *storageLayout = new QVBoxLayout(storage);
    // Only the frame is made here; buildStorageTable gives it a layout and its contents.
    gBox_Area = named(new QGroupBox(storage), "gBox_Area");
    storageLayout->addWidget(gBox_Area);

    // Labels
    QGroupBox *labels = section(content, column, "groupBox_label");
    auto *labelLayout = new QHBoxLayout(labels);
    chBox_autoPrint = checkBox(labels, "chBox_autoPrint", tr("自动标签"));
    labelLayout->addWidget(chBox_autoPrint);
    labelLayout->addWidget(new QLabel(tr("自动标签时间"), labels));
    // Has to be a QCustomComboBox, because the constructor static_casts this pointer to that type
    // to add the items. The same holds for the language list and for both play lists.
    combo_labelTime = named(new QCustomComboBox(labels), "combo_labelTime");
    labelLayout->addWidget(combo_labelTime);
    chk_preViewPrint = checkBox(labels, "chk_preViewPrint", tr("打印预览"));
    labelLayout->addWidget(chk_preViewPrint);
    btn_WjEditLabel = button(labels, "btn_WjEditLabel", tr("五金标签编辑"));
    labelLayout->addWidget(btn_WjEditLabel);
    btn_EditLabel = button(labels, "btn_EditLabel", tr("标签编辑"));
    labelLayout->addWidget(btn_EditLabel);
    labelLayout->addStretch();

    // Spreadsheet import
    groupBox_Excel = section(content, column, "groupBox_Excel");
    auto *excelLayout = new QHBoxLayout(groupBox_Excel);
    chBox_ImportExcel = checkBox(groupBox_Excel, "chBox_ImportExcel", tr("表格数据导入"));
    excelLayout->addWidget(chBox_ImportExcel);
    btn_EditExcel = button(groupBox_Excel, "btn_EditExcel", tr("表格设置"));
    excelLayout->addWidget(btn_EditExcel);
    excelLayout->addStretch();

    // Profile labels
    QGroupBox *profiles = section(content, column, "groupBox_xc");
    auto *profileLayout = new QHBoxLayout(profiles);
    profileLayout->addWidget(new QLabel(tr("打印份数"), profiles));
    spx_printCnt = named(new QSpinBox(profiles), "spx_printCnt");
    // Keeps the number of copies from going below 1, also when a smaller stored value is set.
    spx_printCnt->setMinimum(1);
    spx_printCnt->setValue(2);
    profileLayout->addWidget(spx_printCnt);
    btn_EditLabelXc = button(profiles, "btn_EditLabelXc", tr("标签编辑"));
    profileLayout->addWidget(btn_EditLabelXc);
    profileLayout->addStretch();

    // Packing
    QGroupBox *packing = section(content, column, "groupBox_packSet");
    auto *packLayout = new QHBoxLayout(packing);
    packLayout->addWidget(new QLabel(tr("板件包装条件"), packing));
    cbx_packCmd = named(new QComboBox(packing), "cbx_packCmd");
    packLayout->addWidget(cbx_packCmd);
    packLayout->addWidget(new QLabel(tr("五金包装条件"), packing));
    cbx_metalPackCmd = named(new QComboBox(packing), "cbx_metalPackCmd");
    packLayout->addWidget(cbx_metalPackCmd);
    packLayout->addWidget(new QLabel(tr("扫描成功播放板件信息"), packing));
    cb_playPackPanelInfo = named(new QCustomComboBox(packing), "cb_playPackPanelInfo");
    packLayout->addWidget(cb_playPackPanelInfo);
    btn_diyPackTable = button(packing, "btn_diyPackTable", tr("自定义包装表格列"));
    packLayout->addWidget(btn_diyPackTable);
    packLayout->addStretch();

    // Back end
    QGroupBox *backEnd = section(content, column, "groupBox_9");
    auto *backEndLayout = new QHBoxLayout(backEnd);
    backEndLayout->addWidget(new QLabel(tr("系统切换"), backEnd));
    combo_systemChange = named(new QComboBox(backEnd), "combo_systemChange");
    // The item positions are the back-end numbers that getSystemConfig returns and
    // slotAppSystemChange stores. The tests against 0 to 3 in this class rely on this order.
    combo_systemChange->addItems({tr("CRM"), tr("Grenda版订单系统"), tr("Nivexa"), tr("Sorvel")});
    backEndLayout->addWidget(combo_systemChange);
    label_dkUserName = named(new QLabel(tr("用户名:"), backEnd), "label_dkUserName");
    backEndLayout->addWidget(label_dkUserName);
    le_dkUserName = named(new QLineEdit(backEnd), "le_dkUserName");
    backEndLayout->addWidget(le_dkUserName);
    label_dkPasswd = named(new QLabel(tr("密码:"), backEnd), "label_dkPasswd");
    backEndLayout->addWidget(label_dkPasswd);
    le_dkPasswd = named(new QLineEdit(backEnd), "le_dkPasswd");
    le_dkPasswd->setEchoMode(QLineEdit::Password);
    backEndLayout->addWidget(le_dkPasswd);
    btn_AppChange = button(backEnd, "btn_AppChange", tr("应用"));
    backEndLayout->addWidget(btn_AppChange);
    backEndLayout->addStretch();

    // Language
    QGroupBox *language = section(content, column, "groupBox");
    auto *languageLayout = new QHBoxLayout(language);
    languageLayout->addWidget(new QLabel(tr("语言切换"), language));
    cb_Language = named(new QCustomComboBox(language), "cb_Language");
    languageLayout->addWidget(cb_Language);
    btn_copyright = button(language, "btn_copyright", tr("版权信息"));
    languageLayout->addWidget(btn_copyright);
    languageLayout->addStretch();

    // Panel options
    QGroupBox *panels = section(content, column, "groupBox_panelSet");
    auto *panelLayout = new QHBoxLayout(panels);
    chBox_outSort = checkBox(panels, "chBox_outSort", tr("外购板件参与分拣或包装"));
    chBox_outWithParent = checkBox(panels, "chBox_outWithParent", tr("子板件外购属性跟随父层"));
    chBox_nestedBoard = checkBox(panels, "chBox_nestedBoard", tr("识别嵌套子板件"));
    chBox_outBypass = checkBox(panels, "chBox_outBypass", tr("外层板件参与分拣或包装"));
    for (QCheckBox *b : {chBox_outSort, chBox_outWithParent, chBox_nestedBoard, chBox_outBypass})
        panelLayout->addWidget(b);
    panelLayout->addStretch();

    // Sorting
    QGroupBox *sorting = section(content, column, "gBox_Sort");
    auto *sortLayout = new QHBoxLayout(sorting);
    chBox_boardSort = checkBox(sorting, "chBox_boardSort", tr("启用板件分拣"));
    sortLayout->addWidget(chBox_boardSort);
    sortLayout->addWidget(new QLabel(tr("分拣条件"), sorting));
    comboBox_sort = named(new QComboBox(sorting), "comboBox_sort");
    sortLayout->addWidget(comboBox_sort);
    chBox_sortSound = checkBox(sorting, "chBox_sortSound", tr("启用分拣语音提示"));
    sortLayout->addWidget(chBox_sortSound);
    sortLayout->addWidget(new QLabel(tr("分拣成功播放板件信息"), sorting));
    cb_playSortPanelInfo = named(new QCustomComboBox(sorting), "cb_playSortPanelInfo");
    sortLayout->addWidget(cb_playSortPanelInfo);
    sortLayout->addStretch();
    // The three lists get the same entries in the same order, so an index means the same condition
    // for panels, hardware and sorting.
    for (QComboBox *c : {cbx_packCmd, cbx_metalPackCmd, comboBox_sort}) {
        for (const char *condition : conditions)
            c->addItem(tr(condition));
    }

    // Project list
    groupBox_proj = section(content, column, "groupBox_proj");
    auto *projLayout = new QHBoxLayout(groupBox_proj);
    chBox_projFlag = checkBox(groupBox_proj, "chBox_projFlag", tr("启用工程单"));
    projLayout->addWidget(chBox_projFlag);
    projLayout->addStretch();

    // Work reporting
    groupBox_Sorvel = section(content, column, "groupBox_Sorvel");
    auto *sorvelLayout = new QHBoxLayout(groupBox_Sorvel);
    cbx_confirmPacked = checkBox(groupBox_Sorvel, "cbx_confirmPacked", tr("完成包件确认"));
    cb_isReturnReportAssist = checkBox(groupBox_Sorvel, "cb_isReturnReportAssist", tr("Lunder数据返回"));
    sorvelLayout->addWidget(cbx_confirmPacked);
    sorvelLayout->addWidget(cb_isReturnReportAssist);
    sorvelLayout->addStretch();

    // Production line
    group_prodSetting = section(content, column, "group_prodSetting");
    auto *prodLayout = new QHBoxLayout(group_prodSetting);
    cb_isProdPack = checkBox(group_prodSetting, "cb_isProdPack", tr("启用产线打包"));
    btn_prodlineSet = button(group_prodSetting, "btn_prodlineSet", tr("产线设置"));
    prodLayout->addWidget(cb_isProdPack);
    prodLayout->addWidget(btn_prodlineSet);
    prodLayout->addStretch();
    column->addStretch();

    // Binds slots named on_objectName_signal, here on_btn_EditExcel_clicked,
    // on_btn_diyPackTable_clicked and on_btn_prodlineSet_clicked. It finds only children that
    // already exist and have their names, so it has to stay last in this method.
    QMetaObject::connectSlotsByName(this);
}

// Fills the voice widgets from the record. The constructor calls it before connectControls, so
// none of these setters triggers a write.
void MySysSetting::loadVoice()
{
    const VoiceTips voice = CommonConfig::instance()->getVoiceSetting();
    // The table supplies the member for each edit box, so the texts land in the same order in
    // which buildForm created the boxes.
    for (int i = 0; i < 11; ++i)
        m_voiceTexts[i]->setText(voice.*voiceTexts[i].field);
    gBox_voice->setEnabled(voice.IsOpen);
    chBox_startVoice->setChecked(voice.IsOpen);
    chBox_startMp3->setChecked(voice.IsOpenMp3);
    chBox_sortSound->setChecked(voice.IsOpenSortVoice);
    spbox_voiceSpeed->setValue(voice.VoiceSpeed);
    // With voice prompts off the speech engine is let go at once instead of waiting for the first
    // change.
    if (!voice.IsOpen)
        VoicePlayer::instance()->releaseSpeech();
}

// Adds the choices in the numbering that playChoiceOf returns: 0 nothing, 1 name, 2 remark, 3
// production remark. The order is therefore fixed.
void MySysSetting::fillPlayCombo(QComboBox *combo)
{
    auto *custom = static_cast<QCustomComboBox *>(combo);
    custom->addItems({tr("不播放"), tr("板件名称"), tr("板件备注")});
    const int system = CommonConfig::instance()->getSystemConfig();
    // Only back ends 2 and 3 offer the fourth choice. Elsewhere the list ends at index 2, and the
    // load methods have to allow for a stored choice of 3.
    if (system == 2 || system == 3)
        custom->addItem(tr("板件生产备注"));
}

// Automatic printing and print preview exclude each other, and the label time matters only for
// automatic printing. The enabled states set here match those that the chBox_autoPrint handler
// sets later.
void MySysSetting::loadPrint()
{
    const PrintSetting print = CommonConfig::instance()->getPrintSetting();
    chBox_autoPrint->setChecked(print.autoPrint);
    // The preview box stays unticked here even if the record has previewPrint set, so it does not
    // show a tick that cannot be cleared.
    if (print.autoPrint) {
        chk_preViewPrint->setEnabled(false);
    } else {
        chk_preViewPrint->setEnabled(true);
        chk_preViewPrint->setChecked(print.previewPrint);
    }
    // The slot of this list is already connected, so a move away from index 0 stores the same
    // value once more.
    combo_labelTime->setCurrentIndex(print.printTime);
    combo_labelTime->setEnabled(print.autoPrint);
}

// Shows the packing and function flags. Two of its check boxes already have handlers at this point
// and are blocked while they are set; the others are connected afterwards.
void MySysSetting::loadFunctions()
{
    CommonConfig *config = CommonConfig::instance();
    const FunctionnalConfig f = config->getFunctionnalConfig();
    if (config->getSystemConfig() == 2) {
        // With no line chosen the box stays unticked, whatever IsProdPack says, so packing on a
        // line is not shown as active without a line.
        if (!f.CurProdline.isEmpty())
            cb_isProdPack->setChecked(f.IsProdPack);
    } else {
        group_prodSetting->hide();
    }
    cbx_packCmd->setCurrentIndex(f.PackCondition);
    cbx_metalPackCmd->setCurrentIndex(f.MetalPackCondition);
    // Folds the three stored flags into one list index. With name and remark both on, name wins
    // and the index is 1.
    const int play = playChoiceOf(f.IsPackedPlayName, f.IsPackedPlayCraft, f.IsPackedPlayProdCraft);
    // Choice 3 has no item off the MES and whole-line back ends: no current item then.
    cb_playPackPanelInfo->setCurrentIndex(play < cb_playPackPanelInfo->count() ? play : -1);
    chBox_ImportExcel->setChecked(f.IsExcelEdit);
    // These two boxes were connected earlier in the constructor. Without the block, setting them
    // would write the flags back and switch the account rows; systemChange_IndexChanged sets those
    // rows afterwards from the record.
    cbx_confirmPacked->blockSignals(true);
    cb_isReturnReportAssist->blockSignals(true);
    cbx_confirmPacked->setChecked(f.IsConfirmPacked);
    cb_isReturnReportAssist->setChecked(f.IsReturnReportAssist);
    cbx_confirmPacked->blockSignals(false);
    cb_isReturnReportAssist->blockSignals(false);
}

// Shows the sorting record, and is called before connectBoardSort so that nothing is asked,
// written or signalled while loading.
void MySysSetting::loadBoardSort()
{
    const BoardSortConfig sort = CommonConfig::instance()->getBoardSortSetting();
    chBox_boardSort->setChecked(sort.IsOpenBoardSort);
    comboBox_sort->setCurrentIndex(sort.BoardSortCondition);
    chBox_outSort->setChecked(sort.IsOutsourceSort);
    chBox_outWithParent->setChecked(sort.IsOutsourceWithParent);
    chBox_nestedBoard->setChecked(sort.IsShowChildPanel);
    chBox_outBypass->setChecked(sort.IsShowParentPanel);
    const int play = playChoiceOf(sort.IsSortedPlayName, sort.IsSortedPlayCraft, sort.IsSortedPlayProdCraft);
    // A choice that the list does not offer leaves it without a current item. Choice 3 in a list
    // of three gives -1, in a list of four it gives 3.
    cb_playSortPanelInfo->setCurrentIndex(play < cb_playSortPanelInfo->count() ? play : -1);
    // On back end 2 the box still shows the stored value but cannot be changed.
    chBox_outSort->setEnabled(CommonConfig::instance()->getSystemConfig() != 2);
}

// Attaches the handlers for the widgets that loadVoice, loadPrint and loadFunctions have filled,
// so it must run after those three.
void MySysSetting::connectControls()
{
    connect(chBox_ImportExcel, &QCheckBox::stateChanged, this, [this](int) {
        FunctionnalConfig f = CommonConfig::instance()->getFunctionnalConfig();
        f.IsExcelEdit = chBox_ImportExcel->isChecked();
        CommonConfig::instance()->setFunctionnalConfig(f);
        writeLocal(group::FunctionnalConfig, {{key::IsExcelEdit, f.IsExcelEdit}});
        btn_EditExcel->setEnabled(f.IsExcelEdit);
    });
    connect(cb_playPackPanelInfo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        FunctionnalConfig f = CommonConfig::instance()->getFunctionnalConfig();
        // Turns the index into at most one set flag: index 2 gives false, true, false, and index 0
        // clears all three. The three keys are written together, so playChoiceOf finds the same
        // index again at the next start.
        f.IsPackedPlayName = index == 1;
        f.IsPackedPlayCraft = index == 2;
        f.IsPackedPlayProdCraft = index == 3;
        CommonConfig::instance()->setFunctionnalConfig(f);
        writeLocal(group::FunctionnalConfig, {{key::IsPackedPlayName, f.IsPackedPlayName},
                                              {key::IsPackedPlayCraft, f.IsPackedPlayCraft},
                                              {key::IsPackedPlayProdCraft, f.IsPackedPlayProdCraft}});
    });
    connect(chBox_startVoice, &QCheckBox::stateChanged, this, [this](int) {
        VoiceTips v = CommonConfig::instance()->getVoiceSetting();
        v.IsOpen = chBox_startVoice->isChecked();
        // The record is stored before the file is written, so the running program follows the box
        // even when the write fails.
        CommonConfig::instance()->setVoiceSetting(v);
        writeLocal(group::VoiceTips, {{key::IsOpen, v.IsOpen}});
        gBox_voice->setEnabled(v.IsOpen);
        spbox_voiceSpeed->setEnabled(v.IsOpen);
    });
    connect(spbox_voiceSpeed, QOverload<int>::of(&QSpinBox::valueChanged), this, &MySysSetting::voiceSpeedChanged);
    connect(chBox_startMp3, &QCheckBox::stateChanged, this, [this](int) {
        VoiceTips v = CommonConfig::instance()->getVoiceSetting();
        v.IsOpenMp3 = chBox_startMp3->isChecked();
        CommonConfig::instance()->setVoiceSetting(v);
        writeLocal(group::VoiceTips, {{key::IsOpenMp3, v.IsOpenMp3}});
        gBox_voice->setEnabled(!v.IsOpenMp3 && v.IsOpen);
    });
    connect(chBox_sortSound, &QCheckBox::stateChanged, this, [this](int) {
        VoiceTips v = CommonConfig::instance()->getVoiceSetting();
        v.IsOpenSortVoice = chBox_sortSound->isChecked();
        CommonConfig::instance()->setVoiceSetting(v);
        writeLocal(group::VoiceTips, {{key::IsOpenSortVoice, v.IsOpenSortVoice}});
    });
    connect(chBox_autoPrint, &QCheckBox::stateChanged, this, [this](int) {
        PrintSetting p = CommonConfig::instance()->getPrintSetting();
        p.autoPrint = chBox_autoPrint->isChecked();
        // Has to come before the preview box is unticked below. That box's handler fetches its own
        // copy of the record, and storing this older copy afterwards would bring the old
        // previewPrint value back.
        CommonConfig::instance()->setPrintSetting(p);
        // The time is written along with the flag, so the file holds a complete pair as soon as
        // automatic printing is switched.
        writeLocal(group::PrintLabel, {{key::autoPrint, p.autoPrint}, {key::printTime, p.printTime}});
        combo_labelTime->setEnabled(p.autoPrint);
        if (p.autoPrint) {
            chk_preViewPrint->setChecked(false); // stores previewPrint false through its own handler
            chk_preViewPrint->setEnabled(false);
        } else {
            chk_preViewPrint->setEnabled(true);
        }
    });
    connect(chk_preViewPrint, &QCheckBox::stateChanged, this, [this](int) {
        PrintSetting p = CommonConfig::instance()->getPrintSetting();
        p.previewPrint = chk_preViewPrint->isChecked();
        CommonConfig::instance()->setPrintSetting(p);
        writeLocal(group::PrintLabel, {{key::previewPrint, p.previewPrint}});
    });
    connect(cbx_packCmd, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MySysSetting::slot_packCmdChanged);
    connect(cbx_metalPackCmd, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MySysSetting::slot_metalPackCmdChanged);
    connect(btn_saveVoice, &QPushButton::clicked, this, &MySysSetting::slot_btn_save_clicked);
}

// Attaches the sorting handlers; it runs after loadBoardSort has filled the widgets.
void MySysSetting::connectBoardSort()
{
    connect(comboBox_sort, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MySysSetting::comboBox_sort_IndexChanged);
    connect(chBox_boardSort, &QCheckBox::stateChanged, this, [this](int) {
        BoardSortConfig s = CommonConfig::instance()->getBoardSortSetting();
        s.IsOpenBoardSort = chBox_boardSort->isChecked();
        CommonConfig::instance()->setBoardSortSetting(s);
        writeLocal(group::BoardSortConfig, {{key::IsOpenBoardSort, s.IsOpenBoardSort}});
        // Tells listeners to show or hide the sort page right away, with 1 for on and 0 for off;
        // no restart is involved.
        emit sig_switchSortPageVisable(s.IsOpenBoardSort ? 1 : 0);
    });
    // Four check boxes differ only in key and member, so one loop over this local table connects
    // them with the same handler body.
    const struct
    {
        QCheckBox *box;
        QLatin1String key;
        bool BoardSortConfig::*field;
    } flags[] = {
        {chBox_outSort, key::IsOutsourceSort, &BoardSortConfig::IsOutsourceSort},
        {chBox_outWithParent, key::IsOutsourceWithParent, &BoardSortConfig::IsOutsourceWithParent},
        {chBox_nestedBoard, key::IsShowChildPanel, &BoardSortConfig::IsShowChildPanel},
        {chBox_outBypass, key::IsShowParentPanel, &BoardSortConfig::IsShowParentPanel},
    };
    for (const auto &flag : flags) {
        // Copied into locals so that the lambda captures plain values. The table lives only until
        // this method returns, while the handler runs long after that, so a captured reference to
        // it would dangle.
        QCheckBox *box = flag.box;
        const QLatin1String key = flag.key;
        bool BoardSortConfig::*field = flag.field;
        connect(box, &QCheckBox::stateChanged, this, [this, box, key, field](int) {
            BoardSortConfig s = CommonConfig::instance()->getBoardSortSetting();
            s.*field = box->isChecked();
            CommonConfig::instance()->setBoardSortSetting(s);
            writeLocal(group::BoardSortConfig, {{key, s.*field}});
        });
    }
    connect(cb_playSortPanelInfo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        BoardSortConfig s = CommonConfig::instance()->getBoardSortSetting();
        // The same translation as for packing: one flag at most is set, index 0 sets none, and the
        // three keys are written together.
        s.IsSortedPlayName = index == 1;
        s.IsSortedPlayCraft = index == 2;
        s.IsSortedPlayProdCraft = index == 3;
        CommonConfig::instance()->setBoardSortSetting(s);
        writeLocal(group::BoardSortConfig, {{key::IsSortedPlayName, s.IsSortedPlayName},
                                            {key::IsSortedPlayCraft, s.IsSortedPlayCraft},
                                            {key::IsSortedPlayProdCraft, s.IsSortedPlayProdCraft}});
    });
}

// Writes keys of one group to LocalConfig.ini in a single call and returns whether that worked.
// Most handlers ignore the result, because the record in memory has already been updated by then.
bool MySysSetting::writeLocal(const QString &group, const QVector<QPair<QString, QVariant>> &values)
{
    QVector<SettingManager::Entry> entries;
    for (const auto &v : values)
        entries.append({group, v.first, v.second});
    return writeSettingsChecked(this, SettingManager::getSetting(CommonConfig::instance()->getLocalCfgPath()), entries);
}

// The counterpart for the settings that getSetting() returns without a path. Back end, logins and
// language go through here, and those callers do check the result, since a restart depends on it.
bool MySysSetting::writeSetting(const QString &group, const QVector<QPair<QString, QVariant>> &values)
{
    QVector<SettingManager::Entry> entries;
    for (const auto &v : values)
        entries.append({group, v.first, v.second});
    return writeSettingsChecked(this, SettingManager::getSetting(), entries);
}

// Speech is released and set up again with the new speed, so the next prompt already uses it. The
// spin box limits the value to -5 to 5.
void MySysSetting::voiceSpeedChanged(int value)
{
    VoiceTips v = CommonConfig::instance()->getVoiceSetting();
    v.VoiceSpeed = value;
    CommonConfig::instance()->setVoiceSetting(v);
    writeLocal(group::VoiceTips, {{key::VoiceSpeed, value}});
    VoicePlayer::instance()->releaseSpeech();
    VoicePlayer::instance()->initSpeech(value);
}

// Also runs once while the page is being built if the stored time is not 0; it then stores the
// value it was given.
void MySysSetting::combo_labelTime_IndexChanged(int index)
{
    PrintSetting p = CommonConfig::instance()->getPrintSetting();
    p.printTime = index;
    CommonConfig::instance()->setPrintSetting(p);
    writeLocal(group::PrintLabel, {{key::printTime, index}});
}

// The index follows the order of the shared condition list, and is stored as a number rather than
// as text.
void MySysSetting::slot_packCmdChanged(int index)
{
    FunctionnalConfig f = CommonConfig::instance()->getFunctionnalConfig();
    f.PackCondition = index;
    CommonConfig::instance()->setFunctionnalConfig(f);
    writeLocal(group::FunctionnalConfig, {{key::PackCondition, index}});
}

// Kept separate from the panel condition, so hardware can be packed by another criterion than
// panels.
void MySysSetting::slot_metalPackCmdChanged(int index)
{
    FunctionnalConfig f = CommonConfig::instance()->getFunctionnalConfig();
    f.MetalPackCondition = index;
    CommonConfig::instance()->setFunctionnalConfig(f);
    writeLocal(group::FunctionnalConfig, {{key::MetalPackCondition, index}});
}

// The count has no record struct of its own, so it is set directly instead of through a changed
// copy.
void MySysSetting::xcPrintCntChanged(int value)
{
    CommonConfig::instance()->setXcPrintCnt(value);
    writeLocal(group::XcPrint, {{key::PrintCnt, value}});
}

// Asks first, because switching the condition clears the current order list. The combo box already
// shows the new item when the question appears, so a refusal has to put the old one back.
void MySysSetting::comboBox_sort_IndexChanged(int index)
{
    const int answer = showMessageBox(this, tr("询问"), tr("分拣条件切换将清空当前订单列表，是否切换？"), 0x400, 0, true);
    BoardSortConfig s = CommonConfig::instance()->getBoardSortSetting();
    // Only OK drops the sort task; a closed box keeps it, like Cancel.
    if (answer != VelmorMessageBox::OkCode) {
        // Without the disconnect, setting the old index would emit the same signal and ask again.
        // It is connected once more straight after, so the next change by the operator is still
        // caught.
        disconnect(comboBox_sort, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                   &MySysSetting::comboBox_sort_IndexChanged);
        comboBox_sort->setCurrentIndex(s.BoardSortCondition);
        connect(comboBox_sort, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &MySysSetting::comboBox_sort_IndexChanged);
        return;
    }
    s.BoardSortCondition = index;
    CommonConfig::instance()->setBoardSortSetting(s);
    writeLocal(group::BoardSortConfig, {{key::BoardSortCondition, index}});
    // Sent last, when record and file already hold the new condition, so a receiver that reads the
    // settings sees the new value.
    emit sig_sortCmdChange(index);
}

// Saves the spoken texts and, on back end 2, the production line. These two are not stored while
// they are edited, unlike the rest of the page, so leaving without this button drops them from the
// files.
void MySysSetting::slot_btn_save_clicked()
{
    CommonConfig *config = CommonConfig::instance();
    VoiceTips v = config->getVoiceSetting();
    QVector<QPair<QString, QVariant>> texts;
    // The loop follows voiceSaveOrder, but each index is still a position in voiceTexts. Both
    // tables must cover the same 11 entries, or a text would be skipped.
    for (int i : voiceSaveOrder) {
        // As typed: spaces are part of what is spoken.
        const QString text = m_voiceTexts[i]->text();
        v.*voiceTexts[i].field = text;
        texts.append({voiceTexts[i].key, text});
    }
    config->setVoiceSetting(v);
    bool saved = writeLocal(group::VoiceTips, texts);
    if (!v.IsOpen)
        VoicePlayer::instance()->releaseSpeech();

    if (config->getSystemConfig() == 2) {
        FunctionnalConfig f = config->getFunctionnalConfig();
        // The line was put into application properties by on_btn_prodlineSet_clicked; this is the
        // step that moves it into the record and the file.
        f.CurProdlineID = qApp->property(property::CurProdlineID).toString();
        f.CurProdCode = qApp->property(property::CurProdlineCode).toString();
        f.CurProdMark = qApp->property(property::CurProdlineMark).toString();
        f.CurProdline = qApp->property(property::CurProdlineName).toString();
        f.IsProdPack = cb_isProdPack->isChecked();
        config->setFunctionnalConfig(f);
        // The call stands left of && so that it runs even when the voice texts failed. The result
        // is true only if both writes worked.
        saved = writeLocal(group::FunctionnalConfig, {{key::IsProdPack, f.IsProdPack},
                                                      {key::CurProdCode, f.CurProdCode},
                                                      {key::CurProdlineID, f.CurProdlineID},
                                                      {key::CurProdline, f.CurProdline},
                                                      {key::CurProdMark, f.CurProdMark}})
            && saved;
    }
    // The success message needs both writes on back end 2, and elsewhere only the voice texts.
    if (saved)
        showToast(this, tr("成功"), tr("保存成功！"));
}

void MySysSetting::on_btn_EditExcel_clicked()
{
    ExcelModelEdit editor(this, QString());
    editor.exec();
}

void MySysSetting::on_btn_diyPackTable_clicked()
{
    DiyWaitPackTable columns(this);
    columns.exec();
}

// Serves both the panel and the profile label buttons, so the two open the same template. The
// stored translator name is first turned into a locale name for the designer.
void MySysSetting::slotLabelDesign()
{
    designPanelLabelTemplate(localeNameOfTranslator(CommonConfig::instance()->getUserLanguage()));
}

void MySysSetting::slotWjLabelDesign()
{
    designHardwareLabelTemplate(localeNameOfTranslator(CommonConfig::instance()->getUserLanguage()));
}

// Lets the operator choose a line, starting from the current one. The choice lives only in
// application properties until the save button is pressed.
void MySysSetting::on_btn_prodlineSet_clicked()
{
    PackProdlineSetDlg dialog(this, qApp->property(property::CurProdlineID).toString());
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString name, workshop, id, code, mark;
    dialog.getSelectedProdline(name, workshop, id, code, mark);
    // Accepting the dialog without a line keeps the previous choice instead of blanking it.
    if (id.isEmpty())
        return;
    // The five values describe one line and are set together. The save slot takes four of them;
    // the workshop name stays a property.
    setAppProperty(property::CurProdlineID, id);
    setAppProperty(property::CurProdlineName, name);
    setAppProperty(property::CurProdlineCode, code);
    setAppProperty(property::CurProdlineMark, mark);
    setAppProperty(property::CurProdWorkName, workshop);
}

// Treats the labels and edit boxes as one unit, so a caption is not left standing without its
// field.
void MySysSetting::setAccountRowsVisible(bool visible)
{
    for (QWidget *w : {static_cast<QWidget *>(label_dkUserName), static_cast<QWidget *>(le_dkUserName),
                       static_cast<QWidget *>(label_dkPasswd), static_cast<QWidget *>(le_dkPasswd)})
        w->setVisible(visible);
}

// Adapts the page to the chosen back end and writes nothing. It serves the combo box signal and is
// also called directly by the constructor, since a stored index of 0 causes no signal.
void MySysSetting::systemChange_IndexChanged(int index)
{
    CommonConfig *config = CommonConfig::instance();
    const bool reportReturn = config->getFunctionnalConfig().IsReturnReportAssist;
    // Back end 0 needs an account only when report data is returned. With index 0 and the flag off
    // the rows are hidden and their texts are left alone; indexes 1 to 3 show them regardless of
    // the flag.
    if (index == 0 && !reportReturn) {
        setAccountRowsVisible(false);
    } else {
        setAccountRowsVisible(true);
        // Each back end keeps its own login, so switching the list replaces whatever was typed but
        // not yet applied.
        switch (index) {
        case 0:
            le_dkUserName->setText(config->getCRMLogin().CRMUserName);
            le_dkPasswd->setText(config->getCRMLogin().CRMPassword);
            break;
        case 1:
            le_dkUserName->setText(config->getOrderLogin().OrderUserName);
            le_dkPasswd->setText(config->getOrderLogin().OrderPassword);
            break;
        case 2:
            le_dkUserName->setText(config->getNivexaLogin().NivexaUserName);
            le_dkPasswd->setText(config->getNivexaLogin().NivexaPassword);
            break;
        case 3:
            le_dkUserName->setText(config->getSorvelLogin().SorvelUserName);
            le_dkPasswd->setText(config->getSorvelLogin().SorvelPassword);
            break;
        default:
            break;
        }
    }
    groupBox_proj->setVisible(index != 0);
    group_prodSetting->setVisible(index == 2);
    // Index 0 belongs in this test because the group holds the box that turns the account rows on
    // for that back end.
    groupBox_Sorvel->setVisible(index == 0 || index == 3);
}

// Applies the back end and its login after a confirmation. The program restarts only when each
// write made here has succeeded, so that it does not come up without the new values.
void MySysSetting::slotAppSystemChange()
{
    if (!confirmRestart(this))
        return;
    const int index = combo_systemChange->currentIndex();
    // The number goes first; if that fails, the login is not touched and the page stays as it is.
    if (!writeSetting(QStringLiteral("SystemConfig"), {{QStringLiteral("CurrentSystem"), index}}))
        return;
    const QString user = le_dkUserName->text().trimmed();
    // Kept only in the protected form that start-up reads back.
    const QString password =
        QString::fromStdString(CFB_AESEncryptStr(le_dkPasswd->text().trimmed().toUtf8().constData()));
    // Starts as true because case 0 may have nothing to write: with the report box unticked no
    // login is stored and the restart goes ahead.
    bool written = true;
    switch (index) {
    case 0:
        if (cb_isReturnReportAssist->isChecked())
            written = writeSetting(QStringLiteral("CRMSysLogin"),
                                   {{QStringLiteral("CRMUserName"), user}, {QStringLiteral("CRMPassword"), password}});
        break;
    case 1:
        written = writeSetting(QStringLiteral("OrderSysLogin"),
                               {{QStringLiteral("OrderUserName"), user}, {QStringLiteral("OrderPassword"), password}});
        break;
    case 2:
        written = writeSetting(QStringLiteral("NivexaSysLogin"),
                               {{QStringLiteral("NivexaUserName"), user}, {QStringLiteral("NivexaPassword"), password}});
        break;
    case 3:
        written = writeSetting(QStringLiteral("SorvelSysLogin"),
                               {{QStringLiteral("SorvelUserName"), user}, {QStringLiteral("SorvelPassword"), password}});
        break;
    default:
        break;
    }
    if (written)
        restart();
}

// Stores the chosen language and restarts, because the texts of the open page were translated when
// it was built.
void MySysSetting::systemLanguage_IndexChanged(int index)
{
    // Covers -1, which a combo box reports when it has no current item, and so keeps at() within
    // its bounds.
    if (index < 0 || index >= m_languageCodes.size())
        return;
    const QString code = m_languageCodes.at(index);
    if (!confirmRestart(this)) {
        // Not switched: the list shows the language in use again.
        const QSignalBlocker quiet(cb_Language);
        // The blocker above keeps this step back from calling the slot again, which would repeat
        // the question. It lifts when the block is left, so later choices work as usual.
        cb_Language->setCurrentIndex(qMax(0, m_languageCodes.indexOf(CommonConfig::instance()->getUserLanguage())));
        return;
    }
    CommonConfig::instance()->setUserLanguage(code);
    // The restart depends on the write: without the stored code the next start would come up in
    // the old language.
    if (writeSetting(QStringLiteral("Translator"), {{QStringLiteral("TranslatorName"), code}}))
        restart();
}

void MySysSetting::restart()
{
    restartForSettings(this);
}

namespace {
// Shared by the whole process, as the table's last laid-out width.
int lastStorageWidth = -1;
} // namespace

// The grid is built at the first show rather than in the constructor, because its column count
// comes from the width of gBox_Area, which means little before the page is laid out. Later shows
// read the file again, so changes made elsewhere appear.
void MySysSetting::showEvent(QShowEvent *event)
{
    BaseWidget::showEvent(event);
    if (!m_storageTableBuilt)
        buildStorageTable();
    else
        refreshStorageTable();
}

// Refills the grid only when the width has moved noticeably, since a refill deletes and recreates
// every item and would run many times while a window edge is dragged.
void MySysSetting::resizeEvent(QResizeEvent *event)
{
    BaseWidget::resizeEvent(event);
    const int width = event->size().width();
    // Compared with the width of the last refill, not of the last event, so small steps add up.
    // From 1200, a step to 1240 does nothing, but the next one to 1260 makes a difference of 60
    // and refills.
    if (qAbs(width - lastStorageWidth) > 50) {
        if (m_storageTableBuilt)
            refreshStorageTable();
        // Updated even when no grid exists yet; the first build then happens in showEvent.
        lastStorageWidth = width;
    }
    fitStorageHeight();
}

// Makes the location list as tall as its contents, so that it needs no scroll bar of its own while
// it still fits into the visible part of the page.
void MySysSetting::fitStorageHeight()
{
    if (!m_storageTableBuilt)
        return;
    const auto *page = findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    // The viewport is the part of the page in view; the widget's own height stands in if the
    // scroll area is not found.
    const int visible = page ? page->viewport()->height() : height();
    const int needed = m_areaHost->sizeHint().height() + 2 * m_areaScroll->frameWidth();
    // The inner qMax keeps the upper bound at 120 or more, since qBound needs its minimum not
    // above its maximum. With 600 visible the bound is 560: 300 needed gives 300, 900 gives 560.
    // With 100 visible the bound and the result are 120.
    m_areaScroll->setMinimumHeight(qBound(120, needed, qMax(120, visible - 40)));
}

// Creates the parts that stay for the life of the page: host, scroll area, style sheet and
// buttons. Only the grid inside m_areaLayout is thrown away and filled again by
// refreshStorageTable.
void MySysSetting::buildStorageTable()
{
    m_areaHost = new QWidget();
    auto *hostLayout = new QVBoxLayout(m_areaHost);
    hostLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hostLayout->setSpacing(0);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    m_areaLayout = new QHBoxLayout();
    m_areaLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_areaLayout->setSpacing(5);
    m_areaLayout->setContentsMargins(5, 5, 5, 5);
    hostLayout->addLayout(m_areaLayout);
    m_areaScroll = new QScrollArea(gBox_Area);
    m_areaScroll->setWidgetResizable(true);
    // The column count follows the available width, so the list is meant to grow downwards only.
    m_areaScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_areaScroll->setWidget(m_areaHost);
    // One sheet for every in-use button of the grid: a sheet per button costs a style each.
    m_areaHost->setStyleSheet(QStringLiteral(
        "QPushButton[storageToggle=\"true\"]{background:transparent;border:none;"
        "font-weight:bold;text-decoration:underline;color:#198FFF;}"
        "QPushButton[storageToggle=\"true\"]:hover{color:#45A5FF;}"
        "QPushButton[storageToggle=\"true\"]:disabled{color:#92989F;background:#F6F6F6;border:1px solid #D3D9DE;}"));
    // Needs m_areaLayout and m_areaHost, which therefore come first.
    fillStorageGrid();

    m_areaButtons = new QVBoxLayout();
    auto *add = button(gBox_Area, "btn_newArea", tr("新增仓位"));
    auto *remove = button(gBox_Area, "btn_delArea", tr("删除仓位"));
    auto *sort = button(gBox_Area, "btn_sortArea", tr("排序仓位"));
    m_areaButtons->addWidget(add);
    m_areaButtons->addWidget(remove);
    m_areaButtons->addWidget(sort);
    m_areaButtons->addStretch(3);
    // Connected by hand, because these buttons do not exist yet when connectSlotsByName runs.
    connect(add, &QPushButton::clicked, this, &MySysSetting::slot_btn_newArea_clicked);
    connect(remove, &QPushButton::clicked, this, &MySysSetting::slot_btn_delArea_clicked);
    connect(sort, &QPushButton::clicked, this, &MySysSetting::slot_btn_sortArea_clicked);

    auto *outer = new QHBoxLayout(gBox_Area);
    outer->addWidget(m_areaScroll, 4);
    outer->addLayout(m_areaButtons);
    // Set before the call below, which returns at once while the flag is false.
    m_storageTableBuilt = true;
    fitStorageHeight();
}

// Throws the grid away and fills it from the file again, so the page shows what was really stored,
// also after a write that failed.
void MySysSetting::refreshStorageTable()
{
    if (!m_storageTableBuilt)
        return;
    // Takes a layout apart recursively. It is a std::function because the lambda has to call
    // itself by name through the captured reference.
    std::function<void(QLayout *)> empty = [&empty](QLayout *layout) {
        while (QLayoutItem *item = layout->takeAt(0)) {
            // Deleting a layout leaves its widgets alive under their parent, so they are deleted
            // one by one. Each grid widget takes its radio button and its in-use button with it.
            if (QWidget *w = item->widget())
                delete w;
            else if (QLayout *inner = item->layout())
                empty(inner);
            // For a nested layout the item is the layout itself, so this deletes the emptied grid
            // as well.
            delete item;
        }
    };
    // Hidden while it is rebuilt, the host lays out and shows the new items once, not per item.
    m_areaHost->hide();
    empty(m_areaLayout);
    // The radio buttons are gone and the new ones start unticked. Names left in the set would be
    // deleted later without being marked on the page.
    m_selectedLocations.clear();
    fillStorageGrid();
    m_areaHost->show();
    fitStorageHeight();
}

// Adds one new grid to m_areaLayout with an item for each stored location. It expects that layout
// to be empty, so refreshStorageTable clears it first.
void MySysSetting::fillStorageGrid()
{
    auto *grid = new QGridLayout();
    grid->setHorizontalSpacing(1);
    grid->setVerticalSpacing(1);
    grid->setContentsMargins(2, 0, 2, 0);
    m_areaLayout->addLayout(grid);

    // About 200 pixels for each item: a width of 650 gives 3 columns. Below 200 the result is 0,
    // and advance then moves to a new row after each item, which makes a single column.
    const int columns = gBox_Area->width() / 200;
    int row = 0;
    int column = 0;
    const auto advance = [&] {
        ++column;
        if (column >= columns) {
            column = 0;
            ++row;
        }
    };
    for (const QList<StorageLocation> &block : StorageTableFile(CommonConfig::instance()->getUserCfgPath()).blocks()) {
        // Each block starts on a fresh row. With 3 columns, a block of 4 ends at row 1 with column
        // 1, so the next one starts in row 2. A block of 3 has already moved to row 1, column 0,
        // and leaves no gap.
        if (column != 0) {
            ++row;
            column = 0;
        }
        for (const StorageLocation &location : block) {
            auto *item = new QWidget(m_areaHost);
            auto *itemLayout = new QHBoxLayout(item);
            itemLayout->setContentsMargins(2, 1, 2, 1);
            itemLayout->setSpacing(1);
            itemLayout->setSizeConstraint(QLayout::SetFixedSize);
            auto *radio = new QRadioButton(location.name, item);
            radio->setMinimumWidth(80);
            // Makes the button work like a check box: several locations can be marked for one
            // deletion, and a marked one can be cleared again.
            radio->setAutoExclusive(false);
            const QString name = location.name;
            // The name is captured by value, because `location` refers to data that is gone once
            // the loop ends.
            connect(radio, &QRadioButton::toggled, this, [this, name](bool on) {
                if (on)
                    m_selectedLocations.insert(name);
                else
                    m_selectedLocations.remove(name);
            });
            auto *inUse = new QPushButton(location.inUse ? tr("停用") : tr("启用"), item);
            // Carries the ini group to slot_btn_enable_clicked, which reads the part before the
            // first slash. The same slot can so serve each button of the grid.
            inUse->setObjectName(location.group + QStringLiteral("/status"));
            inUse->setCheckable(true);
            // Checked means out of use, and the text names the action a click performs. A location
            // in use is unchecked and offers to disable it.
            inUse->setChecked(!location.inUse);
            inUse->setFixedWidth(40);
            // The host's style sheet selects on this property, so it is set before the button is
            // first shown.
            inUse->setProperty("storageToggle", true);
            connect(inUse, &QPushButton::clicked, this, &MySysSetting::slot_btn_enable_clicked);
            itemLayout->addWidget(radio);
            itemLayout->addWidget(inUse);
            grid->addWidget(item, row, column);
            advance();
        }
    }
    // Gives the spare height to the first row without items, which keeps the others together at
    // the top. That is `row` itself when the last row was just filled, otherwise the one after it.
    grid->setRowStretch(column == 0 ? row : row + 1, 1);
}

// Passes the result through, so that callers can wrap the write in it. `error` is taken by
// reference: the write fills the caller's string before this body runs, so the message has its
// text.
bool MySysSetting::storageWritten(bool written, const QString &error)
{
    if (!written)
        showSettingsNotWritten(this, CommonConfig::instance()->getUserCfgPath(), error);
    return written;
}

// Toggles one location without a refill. `status` is the checked state after the click, and
// checked means out of use, hence the negation when it is stored.
void MySysSetting::slot_btn_enable_clicked(bool status)
{
    // sender() is null when the slot is called directly instead of by a signal.
    auto *inUse = qobject_cast<QPushButton *>(sender());
    if (!inUse)
        return;
    const QString group = inUse->objectName().section(QLatin1Char('/'), 0, 0);
    QString error;
    if (!storageWritten(StorageTableFile(CommonConfig::instance()->getUserCfgPath()).setInUse(group, !status, &error), error)) {
        // The click has already flipped the button, so a failed write flips it back. setChecked
        // does not emit clicked, so the slot is not entered again.
        inUse->setChecked(!status);
        return;
    }
    inUse->setText(status ? tr("启用") : tr("停用"));
}

// Adds one location or a numbered run of them. The checks go from the single name to the run and
// then to the names in use, and each one stops before anything is written.
void MySysSetting::slot_btn_newArea_clicked()
{
    const QString path = CommonConfig::instance()->getUserCfgPath();
    StorageTableFile table(path);
    QStringList existing;
    for (const StorageLocation &location : table.locations()) {
        // Reduces the list to distinct names, which the dialog also receives.
        if (!existing.contains(location.name))
            existing.append(location.name);
    }
    AddConfigName dialog(this, tr("A区01-001"));
    dialog.existingNames = existing;
    if (dialog.exec() != QDialog::Accepted)
        return;

    const QString name = dialog.configName;
    const QString problem = storageNameProblem(name);
    if (!problem.isEmpty()) {
        showMessageBox(this, tr("错误"), problem);
        return;
    }
    // A count of 0 or less is treated as 1, so accepting the dialog asks for at least one
    // location.
    const QStringList names = storageLocationRun(name, qMax(1, dialog.storeCount));
    // A set drops repeated names, so a smaller size means that the run repeats itself. Three equal
    // names would give 1 against 3 and be refused.
    if (QSet<QString>(names.begin(), names.end()).size() != names.size()) {
        showMessageBox(this, tr("错误"), tr("存在相同的仓位,仓位名最后一个 '-'符号后面只能为数字！"));
        return;
    }
    // The whole run is checked before anything is written: a clash anywhere adds nothing.
    for (const QString &n : names) {
        if (existing.contains(n)) {
            showMessageBox(this, tr("错误"), tr("仓位 %1 已存在！").arg(n));
            return;
        }
    }
    QString error;
    storageWritten(table.add(names, &error), error);
    // Runs after a failed write too, and then shows the locations the file still holds.
    refreshStorageTable();
}

// Removes the marked locations in one call; with none marked, the button does nothing.
void MySysSetting::slot_btn_delArea_clicked()
{
    if (m_selectedLocations.isEmpty())
        return;
    QString error;
    // Locations are removed by name, and values() of the set gives the names in no particular
    // order.
    storageWritten(StorageTableFile(CommonConfig::instance()->getUserCfgPath()).remove(m_selectedLocations.values(), &error),
                   error);
    m_selectedLocations.clear();
    refreshStorageTable();
}

// Sorting happens in the file; the page only reads the new order back.
void MySysSetting::slot_btn_sortArea_clicked()
{
    QString error;
    storageWritten(StorageTableFile(CommonConfig::instance()->getUserCfgPath()).sort(&error), error);
    refreshStorageTable();
}
