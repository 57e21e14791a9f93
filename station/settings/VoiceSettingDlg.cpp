/*
 * Lets the user edit the texts for ten scanning events and stores them in the settings file and in
 * the voice record of CommonConfig. The table voiceEvents ties each event's name, settings key and
 * record field together, and both loading and saving walk through it. Between the two, m_texts
 * holds the edited texts by key, and m_eventKeys leads from the name shown in a row back to that
 * key. Edits reach the file and the record only through Save.
 */
#include "VoiceSettingDlg.h"

#include "SettingsKeys.h"
#include "SettingsWrite.h"
#include "ToastTipWidget.h"

#include "CommonConfig.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>

namespace {

// One event. A new one needs a line in voiceEvents and a larger array size; a size larger than the
// number of lines would leave entries with a null name and a null field pointer.
struct VoiceEvent
{
    // The untranslated source text. QT_TRANSLATE_NOOP only marks it for the translation tools; the
    // constructor translates it with tr().
    const char *name;
    QLatin1String key;
    // Pointer to the member of VoiceTips that holds this event's text, so one loop can read and
    // write all the fields.
    QString VoiceTips::*field;
};

// In the order Save writes them.
const VoiceEvent voiceEvents[10] = {
    {QT_TRANSLATE_NOOP("VoiceSettingDlg", "扫描成功"), localcfg::key::ScanedSuccess, &VoiceTips::ScanedSuccess},
    {QT_TRANSLATE_NOOP("VoiceSettingDlg", "入库成功"), localcfg::key::InstorageSuccess, &VoiceTips::InstorageSuccess},
    {QT_TRANSLATE_NOOP("VoiceSettingDlg", "出库成功"), localcfg::key::OutstorageSuccess, &VoiceTips::OutstorageSuccess},
    {QT_TRANSLATE_NOOP("VoiceSettingDlg", "板件已扫描"), localcfg::key::PanelScaned, &VoiceTips::PanelScaned},
    {QT_TRANSLATE_NOOP("VoiceSettingDlg", "包装已入库"), localcfg::key::PackageInstoraged, &VoiceTips::PackageInstoraged},
    {QT_TRANSLATE_NOOP("VoiceSettingDlg", "包装已出库"), localcfg::key::PackageOutstoraged, &VoiceTips::PackageOutstoraged},
    {QT_TRANSLATE_NOOP("VoiceSettingDlg", "板件不属于此订单"), localcfg::key::PanelNotInOrder, &VoiceTips::PanelNotInOrder},
    {QT_TRANSLATE_NOOP("VoiceSettingDlg", "包装不属于此订单"), localcfg::key::PackageNotInOrder, &VoiceTips::PackageNotInOrder},
    {QT_TRANSLATE_NOOP("VoiceSettingDlg", "包装不属于出库单"), localcfg::key::PackageNotInOutOrder, &VoiceTips::PackageNotInOutOrder},
    {QT_TRANSLATE_NOOP("VoiceSettingDlg", "扫描完成"), localcfg::key::ScanedOver, &VoiceTips::ScanedOver},
};

// Creates a button whose object name decides which on_<name>_clicked slot it is connected to. The
// style goes through QLatin1String, so it has to be plain Latin-1 text.
QPushButton *formButton(QWidget *parent, const char *objectName, const QString &text, const char *style)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setFixedSize(86, 30);
    QFont f = button->font();
    f.setPointSize(11);
    button->setFont(f);
    button->setStyleSheet(QLatin1String(style));
    return button;
}

} // namespace

// Builds the form, then copies the texts from the voice record into m_texts and the table. It
// reads the record and not the file, so the dialog shows what is in force at this moment.
VoiceSettingDlg::VoiceSettingDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("VoiceSettingDlg"));
    setWindowTitle(tr("语音设置"));
    resize(649, 502);
    QFont f = font();
    f.setPointSize(10);
    setFont(f);

    auto *outer = new QGridLayout(this);
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);
    auto *widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    outer->addWidget(widget, 0, 0);
    auto *grid = new QGridLayout(widget);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(10);
    grid->setContentsMargins(0, 0, 0, 0);

    m_table = new QTableWidget(0, 2, widget);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setHorizontalHeaderLabels({tr("扫描节点"), tr("语音文本")});
    m_table->setColumnWidth(0, 200);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    grid->addWidget(m_table, 0, 0);

    auto *buttons = new QHBoxLayout();
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(formButton(widget, "btnSave", tr("保存"),
                                  "color:#FFFFFF;\nbackground:#178FFF;\nborder:1px solid #178FFF;\nborder-radius:4px;"));
    buttons->addWidget(formButton(widget, "btnClose", tr("关闭"),
                                  "border:1px solid gray;\nborder-radius:4px;\nbackground-color: rgb(255, 255, 255);"));
    grid->addLayout(buttons, 1, 0);
    // Needs btnSave and btnClose to exist under their names already.
    QMetaObject::connectSlotsByName(this);

    const VoiceTips voice = CommonConfig::instance()->getVoiceSetting();
    for (const VoiceEvent &e : voiceEvents) {
        // The translated names must differ from each other: two equal ones would share one entry,
        // and edits in both rows would go to the same key.
        m_eventKeys.insert(tr(e.name), e.key);
        // Reads as voice.*(e.field), the record's member that the event points to.
        m_texts.insert(e.key, voice.*e.field);
    }
    // One row per key, in key order.
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        // key() searches the map backwards, from the settings key to the translated name.
        auto *event = new QTableWidgetItem(m_eventKeys.key(it.key()));
        // The name must not be edited, because slot_cellChanged() uses it to find the key of the
        // row.
        event->setFlags(event->flags() & ~Qt::ItemIsEditable);
        m_table->setItem(row, 0, event);
        m_table->setItem(row, 1, new QTableWidgetItem(it.value()));
    }
    // Connected after the rows are filled, so filling them doesn't run the slot.
    connect(m_table, &QTableWidget::cellChanged, this, &VoiceSettingDlg::slot_cellChanged);
}

VoiceSettingDlg::~VoiceSettingDlg() = default;

// Copies an edited text into m_texts. The key comes from the event name in the same row, so it
// doesn't depend on the row's position.
void VoiceSettingDlg::slot_cellChanged(int row, int col)
{
    if (col != 1)
        return;
    const QTableWidgetItem *event = m_table->item(row, 0);
    const QTableWidgetItem *text = m_table->item(row, 1);
    // A cell without an item has nothing to look up or to copy.
    if (!event || !text)
        return;
    const QString key = m_eventKeys.value(event->text());
    if (!key.isEmpty())
        m_texts[key] = text->text();
}

void VoiceSettingDlg::on_btnSave_clicked()
{
    // Starts from a fresh copy of the record, so the fields outside voiceEvents keep their present
    // values when the whole record is set below.
    VoiceTips voice = CommonConfig::instance()->getVoiceSetting();
    QVector<SettingManager::Entry> entries;
    for (const VoiceEvent &e : voiceEvents) {
        // The constructor inserted a text for each of these keys, so value() doesn't fall back to
        // an empty text here; an empty text is one the user left empty.
        voice.*e.field = m_texts.value(e.key);
        entries.append({localcfg::group::VoiceTips, e.key, voice.*e.field});
    }
    // The record follows the file: a text that was not written is not spoken either.
    if (!writeSettingsChecked(this, SettingManager::getSetting(CommonConfig::instance()->getLocalCfgPath()), entries))
        return;
    CommonConfig::instance()->setVoiceSetting(voice);
    showToast(this, QStringLiteral("成功"), QStringLiteral("保存成功！"));
}

void VoiceSettingDlg::on_btnClose_clicked()
{
    // Edits not saved stay in m_texts and reach neither the file nor the record.
    close();
}
