/*
 * Builds one settings page in code and ties its buttons to dialogs, label designers and stored
 * print options. The constructor first lets setupForm create and name the controls, since the
 * later steps find the buttons by object name and use the table that setupForm made. A click on a
 * print option goes through writePrintOptions, which writes the local configuration and only then
 * updates the print record held by CommonConfig. The location shown comes from CommonConfig and is
 * read again when the location dialog reports a change. Rule rows are added to the table alone and
 * are not written anywhere.
 */
#include "PackSettingWidget.h"

#include "LabelPrintBridge.h"
#include "SettingsForm_p.h"
#include "SettingsKeys.h"
#include "SettingsWrite.h"
#include "StoreSettingDlg.h"
#include "TranslatorName.h"
#include "VoiceSettingDlg.h"

#include "BaseFolder.h"
#include "CommonConfig.h"


#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

using settingsform::controlRow;
using settingsform::named;

// The order matters: setupForm must come first because the connects below need its controls, and
// m_localSetting must be set before the user can click a print option, since writePrintOptions
// writes through it.
PackSettingWidget::PackSettingWidget(QWidget *parent)
    : QWidget(parent)
{
    // 1.
    setupForm();
    connect(tableWidget, &QTableWidget::cellChanged, this, &PackSettingWidget::slot_cellChanged);
    // These texts fill the rule combo box of each row that on_btnDiversionNew_clicked adds, so the
    // list has to be set before the first click.
    m_packRules = QStringList{tr("按订单包装"), tr("按房间包装"), tr("按柜体包装")};
    // 2.
    m_localSetting = SettingManager::getSetting(Velmor::basePath(QStringLiteral("Config/LocalConfig.ini")));
    // 3.
    connect(findChild<QPushButton *>(QStringLiteral("btn_EditLabel")), &QPushButton::clicked, this,
            &PackSettingWidget::slotLabelDesign);
    // The button is looked up by the object name given in setupForm. If the two strings differ,
    // findChild returns null, Qt only prints a warning and the button does nothing, so rename both
    // together.
    connect(findChild<QPushButton *>(QStringLiteral("btn_WjEditLabel")), &QPushButton::clicked, this,
            &PackSettingWidget::slotWjLabelDesign);
    // The other controls show the form's states whatever is stored.
    showCurrentStore();
}

PackSettingWidget::~PackSettingWidget() = default;

// Lays the page out as a single column of headings and control rows inside one child widget, then
// connects the buttons. It reads no stored setting, so the checked states and texts set here are
// fixed starting values.
void PackSettingWidget::setupForm()
{
    setWindowTitle(QStringLiteral("PackSettingWidget"));
    resize(1120, 643);
    auto *outer = named(new QGridLayout(this), "gridLayout");
    outer->setSpacing(6);
    outer->setContentsMargins(0, 3, 0, 0);
    auto *widget = named(new QWidget(this), "widget");
    outer->addWidget(widget, 0, 0);
    auto *rows = named(new QGridLayout(widget), "gridLayout_3");
    rows->setVerticalSpacing(9);
    rows->setContentsMargins(0, 0, 0, 0);

    // Next free grid row, shared by the two lambdas through reference capture and by the rule
    // table at the end. Sections therefore appear in the order in which the code adds them; the
    // first heading takes row 0 and its controls row 1.
    int rowIndex = 0;
    const auto heading = [&](const char *objectName, const QString &text) {
        rows->addWidget(named(new QLabel(text, widget), objectName), rowIndex++, 0);
    };
    // Appends an expanding spacer before placing the row, which keeps the controls at the left
    // when the page is widened. Call it after the row's last widget has been added, or later
    // widgets land behind the spacer.
    const auto addRow = [&](QHBoxLayout *row) {
        row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        rows->addLayout(row, rowIndex++, 0);
    };

    heading("label_voice", tr("声音设置"));
    // The voice and print radio buttons share the same parent, and Qt makes such buttons exclude
    // one another by default. Separate button groups limit this to each set, so choosing a voice
    // kind does not switch off the chosen print option.
    m_voiceGroup = new QButtonGroup(this);
    m_voiceGroup->setObjectName(QStringLiteral("voiceBtnGroup"));
    auto *voice = controlRow();
    auto *mp3 = named(new QRadioButton(tr("启用MP3语音"), widget), "chBox_startMp3");
    auto *custom = named(new QRadioButton(tr("启用自定义语音"), widget), "chBox_startVoice");
    custom->setChecked(true);
    m_voiceGroup->addButton(mp3);
    m_voiceGroup->addButton(custom);
    voice->addWidget(mp3);
    voice->addWidget(custom);
    voice->addWidget(named(new QPushButton(tr("语音设置"), widget), "btnVoiceCfg"));
    addRow(voice);

    heading("label_store", tr("仓库设置"));
    auto *store = controlRow();
    store->addWidget(named(new QLabel(tr("当前仓库"), widget), "label_3"));
    editCurStore = named(new QLineEdit(widget), "editCurStore");
    editCurStore->setMaximumWidth(200);
    store->addWidget(editCurStore);
    store->addWidget(named(new QPushButton(tr("仓位设置"), widget), "btnStoreCfg"));
    addRow(store);

    heading("label_labelSort", tr("标签设置"));
    m_printGroup = new QButtonGroup(this);
    m_printGroup->setObjectName(QStringLiteral("printBtnGroup"));
    auto *print = controlRow();
    auto *packAuto = named(new QRadioButton(tr("完成包件自动打印标签"), widget), "chb_packAutoPrint");
    auto *orderAuto = named(new QRadioButton(tr("完成订单自动打印标签"), widget), "chb_orderAutoPrint");
    auto *preview = named(new QRadioButton(tr("打印预览"), widget), "chk_preViewPrint");
    // Checked before the handlers are connected, and setChecked does not emit clicked in any case,
    // so this starting state writes nothing to the configuration.
    preview->setChecked(true);
    for (QRadioButton *b : {packAuto, orderAuto, preview}) {
        m_printGroup->addButton(b);
        print->addWidget(b);
    }
    print->addWidget(named(new QLabel(tr("打印五金标签条码"), widget), "label_5"));
    print->addWidget(named(new QLineEdit(QStringLiteral("88888888"), widget), "editMetalLabelCode"));
    addRow(print);

    auto *labels = controlRow();
    labels->addWidget(named(new QLabel(tr("打印标签五金"), widget), "label_8"));
    labels->addWidget(named(new QLineEdit(widget), "editMetalLabelPrint"));
    labels->addWidget(named(new QPushButton(tr("包装标签设置"), widget), "btn_EditLabel"));
    labels->addWidget(named(new QPushButton(tr("五金标签设置"), widget), "btn_WjEditLabel"));
    addRow(labels);

    heading("label_pack", tr("包装过滤"));
    auto *filters = controlRow();
    filters->addWidget(named(new QCheckBox(tr("外购板件参与分拣或包装"), widget), "chBox_outSort"));
    auto *nested = named(new QCheckBox(tr("识别嵌套子板件"), widget), "chBox_nestedBoard");
    nested->setChecked(true);
    filters->addWidget(nested);
    filters->addWidget(named(new QCheckBox(tr("子板件外购属性跟随父层"), widget), "chBox_outWithParent"));
    filters->addWidget(named(new QCheckBox(tr("外层板件参与分拣或包装"), widget), "chBox_outBypass"));
    addRow(filters);

    heading("label_labelCfg", tr("包装设置"));
    auto *rules = named(new QVBoxLayout(), "verticalLayout_2");
    rules->setSpacing(6);
    rules->setContentsMargins(30, 0, 70, 0);
    auto *ruleButtons = named(new QHBoxLayout(), "horizontalLayout_7");
    ruleButtons->setSpacing(8);
    ruleButtons->setContentsMargins(0, 0, 0, 0);
    ruleButtons->addWidget(named(new QPushButton(tr("新增"), widget), "btnDiversionNew"));
    ruleButtons->addWidget(named(new QPushButton(tr("删除"), widget), "btnDiversionDelete"));
    ruleButtons->addWidget(named(new QPushButton(tr("上移"), widget), "btnDiversionUp"));
    ruleButtons->addWidget(named(new QPushButton(tr("下移"), widget), "btnDiversionDown"));
    ruleButtons->addItem(new QSpacerItem(718, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    rules->addLayout(ruleButtons);
    // The seven columns must match the seven header labels here and the column numbers 0 to 6 used
    // in on_btnDiversionNew_clicked.
    tableWidget = named(new QTableWidget(0, 7, widget), "tableWidget");
    tableWidget->setHorizontalHeaderLabels(
        {tr("是否启用"), tr("包装类型"), tr("包装条件设置"), tr("打包规则"), tr("创建包装条码"), tr("完成包装条码"), tr("全部打包条码")});
    tableWidget->verticalHeader()->hide();
    tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    tableWidget->horizontalHeader()->setHighlightSections(false);
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    // Widths for the first four columns only. Columns 4 and 5 keep the default width and column 6
    // takes the remaining space as the stretched last section.
    const int widths[4] = {80, 80, 300, 120};
    for (int c = 0; c < 4; ++c)
        tableWidget->setColumnWidth(c, widths[c]);
    rules->addWidget(tableWidget);
    rows->addLayout(rules, rowIndex++, 0);

    // By name, as the form's slots are named; on_select_clicked has no control and stays unconnected.
    connect(findChild<QPushButton *>(QStringLiteral("btnVoiceCfg")), &QPushButton::clicked, this,
            &PackSettingWidget::on_btnVoiceCfg_clicked);
    connect(findChild<QPushButton *>(QStringLiteral("btnStoreCfg")), &QPushButton::clicked, this,
            &PackSettingWidget::on_btnStoreCfg_clicked);
    connect(findChild<QPushButton *>(QStringLiteral("btnDiversionNew")), &QPushButton::clicked, this,
            &PackSettingWidget::on_btnDiversionNew_clicked);
    connect(findChild<QPushButton *>(QStringLiteral("btnDiversionDelete")), &QPushButton::clicked, this,
            &PackSettingWidget::on_btnDiversionDelete_clicked);
    // The print options use clicked and not toggled: toggled would also fire for the button being
    // switched off, so one choice would run two handlers and write twice.
    connect(packAuto, &QRadioButton::clicked, this, &PackSettingWidget::on_chb_packAutoPrint_clicked);
    connect(orderAuto, &QRadioButton::clicked, this, &PackSettingWidget::on_chb_orderAutoPrint_clicked);
    connect(preview, &QRadioButton::clicked, this, &PackSettingWidget::on_chk_preViewPrint_clicked);
}

// Shows the first entry of the store list as the current location. With an empty list the field
// keeps its previous text.
void PackSettingWidget::showCurrentStore()
{
    const QStringList stores = CommonConfig::instance()->getStoreList();
    if (!stores.isEmpty())
        editCurStore->setText(stores.first());
}

// The file is written before the record in memory, so a failed write returns false with the record
// unchanged and the two do not drift apart. Values are applied by key; a key other than the three
// handled below would reach the file but not the record.
bool PackSettingWidget::writePrintOptions(const QVector<QPair<QString, QVariant>> &values)
{
    QVector<SettingManager::Entry> entries;
    for (const auto &v : values)
        entries.append({localcfg::group::PrintLabel, v.first, v.second});
    if (!writeSettingsChecked(this, m_localSetting, entries))
        return false;
    // Works on a copy of the present record, so fields that are not among the values keep what
    // they had when the copy is set back.
    PrintSetting print = CommonConfig::instance()->getPrintSetting();
    for (const auto &v : values) {
        if (v.first == localcfg::key::autoPrint)
            print.autoPrint = v.second.toBool();
        else if (v.first == localcfg::key::printTime)
            print.printTime = v.second.toInt();
        else if (v.first == localcfg::key::previewPrint)
            print.previewPrint = v.second.toBool();
    }
    CommonConfig::instance()->setPrintSetting(print);
    return true;
}

void PackSettingWidget::on_chb_packAutoPrint_clicked(bool)
{
    using namespace localcfg::key;
    // Stores automatic printing with print time 0, the value for a finished package; the order
    // option below differs only in storing 1. Preview is switched off in the same write.
    writePrintOptions({{autoPrint, true}, {printTime, 0}, {previewPrint, false}});
}

void PackSettingWidget::on_chb_orderAutoPrint_clicked(bool)
{
    using namespace localcfg::key;
    writePrintOptions({{autoPrint, true}, {printTime, 1}, {previewPrint, false}});
}

void PackSettingWidget::on_chk_preViewPrint_clicked(bool state)
{
    using namespace localcfg::key;
    // The print time is left out on purpose of this list's effect: after the order option stored
    // 1, choosing preview sets autoPrint to false while printTime stays 1. In an exclusive group a
    // click leaves the button checked, so state arrives as true.
    writePrintOptions({{previewPrint, state}, {autoPrint, false}});
}

void PackSettingWidget::slotLabelDesign()
{
    // The language is read at each click, so the designer follows the user language in force at
    // that moment.
    designPanelLabelTemplate(localeNameOfTranslator(CommonConfig::instance()->getUserLanguage()));
}

void PackSettingWidget::slotWjLabelDesign()
{
    designHardwareLabelTemplate(localeNameOfTranslator(CommonConfig::instance()->getUserLanguage()));
}

void PackSettingWidget::on_btnVoiceCfg_clicked()
{
    VoiceSettingDlg dialog(nullptr);
    dialog.exec();
}

void PackSettingWidget::on_btnStoreCfg_clicked()
{
    StoreSettingDlg dialog(nullptr);
    // The dialog is the context object, so the connection ends with it. The lambda runs while exec
    // is still open and refreshes the field on the page without waiting for the dialog to close.
    connect(&dialog, &StoreSettingDlg::sig_defaultStoreChanged, &dialog, [this] { showCurrentStore(); });
    dialog.exec();
}

void PackSettingWidget::on_btnDiversionNew_clicked()
{
    // Setting items makes the table emit cellChanged. The blocker holds this back until the
    // function returns, so filling a new row does not count as an edit.
    const QSignalBlocker blocker(tableWidget);
    // The old row count is the index of the appended row: with two rows present, the new one is
    // row 2.
    const int row = tableWidget->rowCount();
    tableWidget->insertRow(row);
    auto *enabled = new QCheckBox(this);
    enabled->setChecked(true);
    // The table takes ownership of cell widgets, so the check box and the combo box are deleted
    // with their row or with the table.
    tableWidget->setCellWidget(row, 0, enabled);
    tableWidget->setItem(row, 1, new QTableWidgetItem(tr("板件")));
    tableWidget->setItem(row, 2, new QTableWidgetItem(QStringLiteral("result = (panel['@Category']=='Board')")));
    auto *rule = new QComboBox(this);
    rule->addItems(m_packRules);
    tableWidget->setCellWidget(row, 3, rule);
    tableWidget->setItem(row, 4, new QTableWidgetItem(QString()));
    tableWidget->setItem(row, 5, new QTableWidgetItem(QStringLiteral("000000000")));
    tableWidget->setItem(row, 6, new QTableWidgetItem(QStringLiteral("12")));
}

void PackSettingWidget::slot_cellChanged(int, int) {}

void PackSettingWidget::on_btnDiversionDelete_clicked() {}

void PackSettingWidget::on_select_clicked() {}
