/*
 * Shows the stored language, back end, account and update check, and writes them back to
 * Config/setting.ini. The constructor builds the widgets, fills them from CommonConfig and
 * connects the slots last, by object name. Saving and applying both collect entries from the
 * widgets, write them in one go and bring CommonConfig up to date only after the write succeeded;
 * applying also restarts the station. A stored language or back end that the boxes do not offer is
 * kept aside until the operator picks another, so a save does not lose it. Backup and import pass
 * their work to settingsbackup.
 */
#include "SoftSettingDlg.h"

#include "CancelableProgress.h"
#include "QEventProcess.h"
#include "SettingsBackup.h"
#include "SettingsForm_p.h"
#include "SettingsWrite.h"
#include "ToastTipWidget.h"
#include "VelmorMessageBox.h"

#include "BaseFolder.h"
#include "BraskoServicesManeger.h"
#include "CommonConfig.h"
#include "StringCipher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

using settingsform::controlRow;
using settingsform::named;

namespace {

// For the password and the authorization code: blanks at both ends are cut off first, then the
// UTF-8 bytes are encrypted for the file.
QString protect(const QString &text)
{
    return QString::fromStdString(CFB_AESEncryptStr(text.trimmed().toUtf8().constData()));
}

} // namespace

SoftSettingDlg::SoftSettingDlg(QWidget *parent)
    : QWidget(parent)
{
    setupForm();
    CommonConfig *config = CommonConfig::instance();
    // 1.
    m_setting = SettingManager::getSetting(Velmor::basePath(QStringLiteral("Config/setting.ini")));
    // Read once here; on_btn_checkUpdate_clicked() turns it into the number that newer versions
    // are measured against.
    m_productStamp = m_setting->valueToString(QStringLiteral("AutoUpdate"), QStringLiteral("ProductStamp"));
    // 2.
    cb_AutoCheck->setChecked(config->getAutoUpdateSetting().ProductVersionAutoCheck);
    // A language the box lacks is shown as the first entry and kept unless changed.
    const QString language = config->getUserLanguage();
    const int languageIndex = m_languageCodes.indexOf(language);
    cb_Language->setCurrentIndex(qMax(0, languageIndex));
    if (languageIndex < 0)
        m_keptLanguage = language;
    // Connected after the box is filled, so that a later change, and not the filling, drops the
    // kept language.
    connect(cb_Language, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { m_keptLanguage.clear(); });
    // 4.
    const OrderLoginSetting order = config->getOrderLogin();
    // These come from the order account. showLoginFields() below puts the selected back end's user
    // name and password over the first two, unless it is index 0.
    le_dkUserName_2->setText(order.OrderUserName);
    le_dkPasswd_2->setText(order.OrderPassword);
    le_dknetAddr_2->setText(order.OrderUrl);
    le_dkcmd_2->setText(order.OrderOrder);
    le_dkauthorCode_2->setText(order.OrderAuthCode);
    // 5.-6.
    const int system = config->getSystemConfig();
    {
        // The box has three entries, so 0 to 2 select one; a stored 5 leaves the box at -1 and
        // goes into m_keptSystem.
        const QSignalBlocker blocker(cbx_system);
        cbx_system->setCurrentIndex(system >= 0 && system < cbx_system->count() ? system : -1);
    }
    if (cbx_system->currentIndex() < 0)
        m_keptSystem = system;
    showLoginFields(system);
    // Matches slots such as on_btn_AppChange_2_clicked() to the child named btn_AppChange_2; a
    // renamed widget would lose its slot without a compile error.
    QMetaObject::connectSlotsByName(this);
}

SoftSettingDlg::~SoftSettingDlg() = default;

// Lays out the page in grid rows 0 to 8: headings, rows of controls and a stretching spacer at the
// end. The object names given here are what connectSlotsByName() looks for, so this has to run
// first.
void SoftSettingDlg::setupForm()
{
    setObjectName(QStringLiteral("SoftSettingDlg"));
    setWindowTitle(QStringLiteral("SoftSettingDlg"));
    resize(1127, 456);
    auto *outer = new QGridLayout(this);
    auto *widget = named(new QWidget(this), "widget");
    outer->addWidget(widget, 0, 0);
    auto *grid = new QGridLayout(widget);
    const auto row = [grid](int index) {
        QHBoxLayout *layout = controlRow();
        grid->addLayout(layout, index, 0);
        return layout;
    };
    const auto spacer = [](QHBoxLayout *layout) {
        layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    };

    grid->addWidget(named(new QLabel(tr("配置"), widget), "lbl_cfg"), 0, 0);
    QHBoxLayout *backup = row(1);
    backup->addWidget(named(new QPushButton(tr("配置备份"), widget), "btn_backupCfg"));
    backup->addWidget(named(new QPushButton(tr("导入配置"), widget), "btn_importCfg"));
    spacer(backup);

    grid->addWidget(named(new QLabel(tr("语言设置"), widget), "lbl_language"), 2, 0);
    QHBoxLayout *language = row(3);
    language->addWidget(named(new QLabel(tr("当前语言"), widget), "label_4"));
    cb_Language = named(new QComboBox(widget), "cb_Language");
    cb_Language->addItems({tr("简体中文"), tr("繁体中文"), QStringLiteral("English")});
    // Runs parallel to the entries above: index 1 of the box means torvik_tw. A new language needs
    // its place in both lists.
    m_languageCodes = QStringList{QStringLiteral("torvik_zh"), QStringLiteral("torvik_tw"), QStringLiteral("torvik_en")};
    language->addWidget(cb_Language);
    spacer(language);

    grid->addWidget(named(new QLabel(tr("系统设置"), widget), "lbl_sysSetting"), 4, 0);
    QHBoxLayout *system = row(5);
    system->addWidget(named(new QLabel(tr("当前系统"), widget), "label_changeSystem_2"));
    cbx_system = named(new QComboBox(widget), "cbx_system");
    // The position is the number stored as CurrentSystem, and showLoginFields() and loginEntries()
    // compare with it, so the order must not change.
    cbx_system->addItems({QStringLiteral("CRM"), tr("Grenda版订单系统"), QStringLiteral("Nivexa")});
    system->addWidget(cbx_system);
    const auto field = [&](QHBoxLayout *layout, const char *labelName, const QString &text, const char *editName) {
        auto *label = named(new QLabel(text, widget), labelName);
        auto *edit = named(new QLineEdit(widget), editName);
        layout->addWidget(label);
        layout->addWidget(edit);
        // Label and edit go in as a pair; the first four entries are therefore the user name and
        // password, which showLoginFields() relies on.
        m_loginFields << label << edit;
        return edit;
    };
    le_dkUserName_2 = field(system, "label_dkUserName_2", tr("用户名:"), "le_dkUserName_2");
    le_dkPasswd_2 = field(system, "label_dkPasswd_2", tr("密码:"), "le_dkPasswd_2");
    le_dkPasswd_2->setEchoMode(QLineEdit::Password);
    le_dknetAddr_2 = field(system, "label_dkNetAddr_2", tr("网络地址:"), "le_dknetAddr_2");
    le_dknetAddr_2->setMinimumWidth(180);
    le_dkcmd_2 = field(system, "label_dkcmd_2", tr("命令:"), "le_dkcmd_2");
    le_dkcmd_2->setMaximumWidth(60);
    system->addItem(new QSpacerItem(31, 17, QSizePolicy::Fixed, QSizePolicy::Minimum));
    system->addWidget(named(new QPushButton(tr("应用"), widget), "btn_AppChange_2"));
    spacer(system);
    QHBoxLayout *authorization = row(6);
    le_dkauthorCode_2 = field(authorization, "label_dkauthorCode_2", tr("授权码:"), "le_dkauthorCode_2");
    // With five pairs the list holds ten widgets, and size() - 2 is index 8, the label of the
    // authorization code just added.
    m_loginFields.at(m_loginFields.size() - 2)->setFixedWidth(60);
    spacer(authorization);

    QHBoxLayout *update = row(7);
    cb_AutoCheck = named(new QCheckBox(tr("启动时检查更新"), widget), "cb_AutoCheck");
    update->addWidget(cb_AutoCheck);
    update->addWidget(named(new QPushButton(tr("立即检查更新"), widget), "btn_checkUpdate"));
    spacer(update);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 8, 0);
}

// 0 hides the account, 1 shows all five fields, any other only user name and password.
void SoftSettingDlg::showLoginFields(int index)
{
    // For index 2, entries 0 to 3 are shown and 4 to 9 hidden.
    for (int i = 0; i < m_loginFields.size(); ++i)
        m_loginFields.at(i)->setVisible(index == 1 || (index != 0 && i < 4));
    if (index == 0)
        return;
    // User name and password share their edits between two accounts, so a switch reloads them and
    // replaces text typed but not saved. Address, command and code belong to one account and stay.
    if (index == 1) {
        le_dkUserName_2->setText(CommonConfig::instance()->getOrderLogin().OrderUserName);
        le_dkPasswd_2->setText(CommonConfig::instance()->getOrderLogin().OrderPassword);
    } else {
        le_dkUserName_2->setText(CommonConfig::instance()->getNivexaLogin().NivexaUserName);
        le_dkPasswd_2->setText(CommonConfig::instance()->getNivexaLogin().NivexaPassword);
    }
}

void SoftSettingDlg::on_cbx_system_currentIndexChanged(int index)
{
    // The operator has chosen from the box, so the stored number it could not show no longer
    // counts.
    m_keptSystem = -1;
    showLoginFields(index);
}

int SoftSettingDlg::chosenSystem() const
{
    return cbx_system->currentIndex() < 0 ? m_keptSystem : cbx_system->currentIndex();
}

// Gives the account of the chosen back end alone, so saving leaves the other account in the file
// as it was. For 0, or a kept number such as 5, the list is empty.
QVector<SettingManager::Entry> SoftSettingDlg::loginEntries(int system) const
{
    if (system == 1) {
        const QString group = QStringLiteral("OrderSysLogin");
        return {{group, QStringLiteral("OrderUserName"), le_dkUserName_2->text().trimmed()},
                {group, QStringLiteral("OrderPassword"), protect(le_dkPasswd_2->text())},
                {group, QStringLiteral("OrderUrl"), le_dknetAddr_2->text().trimmed()},
                {group, QStringLiteral("OrderOrder"), le_dkcmd_2->text().trimmed()},
                {group, QStringLiteral("OrderAuthCode"), protect(le_dkauthorCode_2->text())}};
    }
    if (system == 2) {
        const QString group = QStringLiteral("NivexaSysLogin");
        return {{group, QStringLiteral("NivexaUserName"), le_dkUserName_2->text().trimmed()},
                {group, QStringLiteral("NivexaPassword"), protect(le_dkPasswd_2->text())}};
    }
    return {};
}

void SoftSettingDlg::slot_saveCfg()
{
    const QString language = m_keptLanguage.isEmpty() ? m_languageCodes.value(cb_Language->currentIndex())
                                                      : m_keptLanguage;
    const int system = chosenSystem();
    qDebug() << "SoftSettingDlg::slot_saveCfg() sysIndex:" << system;
    // Page values and account go into one list, so they are stored together or not at all.
    QVector<SettingManager::Entry> entries{
        {QStringLiteral("AutoUpdate"), QStringLiteral("ProductVersionAutoCheck"), cb_AutoCheck->isChecked()},
        {QStringLiteral("Translator"), QStringLiteral("TranslatorName"), language},
        {QStringLiteral("SystemConfig"), QStringLiteral("CurrentSystem"), system}};
    entries += loginEntries(system);
    if (!writeSettingsChecked(this, m_setting, entries)) {
        emit sig_saveFailed();
        return;
    }
    // Done after the write, so that on a failed save the running program keeps its former values,
    // like the file.
    CommonConfig::instance()->setUserLanguage(language);
    CommonConfig::instance()->setSystemConfig(system);
}

// Stores the back end and its account only; a changed language or update check box is left for
// slot_saveCfg().
void SoftSettingDlg::on_btn_AppChange_2_clicked()
{
    // Asked before the write, so a refusal leaves the file untouched.
    if (!confirmRestart(this))
        return;
    const int system = chosenSystem();
    qDebug() << "SoftSettingDlg::on_btn_AppChange_2_clicked() sysIndex:" << system;
    QVector<SettingManager::Entry> entries{{QStringLiteral("SystemConfig"), QStringLiteral("CurrentSystem"), system}};
    entries += loginEntries(system);
    // A back end that was not stored would come back at the restart: nothing restarts then.
    if (!writeSettingsChecked(this, m_setting, entries))
        return;
    CommonConfig::instance()->setSystemConfig(system);
    restartForSettings(this);
}

void SoftSettingDlg::on_btn_checkUpdate_clicked()
{
    // A stamp that is no number counts as 0, so a row with any positive time stamp is newer.
    bool number = false;
    qint64 stamp = m_productStamp.toLongLong(&number);
    if (!number)
        stamp = 0;
    QList<dbg::AutoUpdateInfo> rows;
    bool fetched = false;
    {
        // The enclosing block ends the progress object before a message below is sent.
        const CancelableProgress progress(0, tr("检查更新……"), tr("加载进度"));
        fetched = dbg::BraskoServicesManeger::getUpgradeList(rows, stamp, QString(), QString());
    }
    if (!fetched) {
        sendAppEvent(QEventProcess::MessageEvent, tr("错误"),
                     tr("自动更新失败，请去官网下载更新!\n   失败原因：") + dbg::BraskoServicesManeger::errorString());
        return;
    }
    // Backwards, so that removeAt() does not shift rows still to be checked. With stamp 100, rows
    // of 90, 100 and 120 leave just 120.
    for (int i = rows.size() - 1; i >= 0; --i) {
        if (rows.at(i).updateTimeStamp <= stamp)
            rows.removeAt(i);
    }
    if (rows.isEmpty()) {
        m_updateRunning = false;
        return;
    }
    // The flag is set only while the message at the end is being sent; a check started from within
    // that call stops here.
    if (m_updateRunning) {
        sendAppEvent(QEventProcess::MessageEvent, tr("提示信息"), tr("软件更新已在运行，请勿重复操作……"));
        return;
    }
    // The newer versions are named; fetching and installing one is the updater's.
    m_updateRunning = true;
    QStringList lines;
    for (const dbg::AutoUpdateInfo &row : qAsConst(rows))
        lines << QStringLiteral("%1  %2").arg(row.updateVersion, row.fileName);
    sendAppEvent(QEventProcess::MessageEvent, tr("自动更新"), tr("有新版本可以更新：\n%1").arg(lines.join(QLatin1Char('\n'))));
    m_updateRunning = false;
}

bool SoftSettingDlg::backupConfig(const QString &file, QString &error)
{
    // Cleared first, so the list after a backup does not name files from an earlier one.
    m_backupLeftOut.clear();
    return settingsbackup::writeBackup(Velmor::basePath(QStringLiteral("Config")), file, &error, &m_backupLeftOut);
}

QJsonObject SoftSettingDlg::folderToJson(const QString &folder)
{
    return settingsbackup::folderToJson(folder);
}

bool SoftSettingDlg::importConfig(const QString &file, QString &error)
{
    return settingsbackup::importBackup(Velmor::baseFolder(), file, &error);
}

bool SoftSettingDlg::copyConfigFolder(const QString &source, const QString &target)
{
    return settingsbackup::copyConfigFolder(source, target);
}

void SoftSettingDlg::on_btn_backupCfg_clicked()
{
    const QString file = QFileDialog::getSaveFileName(this, tr("请选择配置文件存储路径"), tr("Torvik配置"),
                                                      tr("Torvik配置文件(*.torvikconfig)"));
    if (file.isEmpty())
        return;
    QString error;
    if (!backupConfig(file, error)) {
        showMessageBox(this, tr("错误"), error);
        return;
    }
    if (m_backupLeftOut.isEmpty())
        showToast(this, QStringLiteral("成功"), tr("备份配置成功!"));
    else
        showMessageBox(this, tr("提示"),
                       tr("备份配置成功!\n以下文件不是文本或在多层文件夹中，未备份：\n%1").arg(m_backupLeftOut.join(QLatin1Char('\n'))));
}

void SoftSettingDlg::on_btn_importCfg_clicked()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("导入Torvik配置"), QStringLiteral("."),
                                                      tr("Torvik配置文件(*.torvikconfig)"));
    if (file.isEmpty())
        return;
    QString error;
    if (!importConfig(file, error)) {
        showMessageBox(this, tr("错误"), error);
        return;
    }
    showToast(this, QStringLiteral("成功"), tr("导入配置成功!"));
}
