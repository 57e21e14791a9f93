// The settings dialog frame and its general, sort and software pages: the page switch,
// Save reaching only the pages that store something, the general page's two switches, the
// software page's language, back end and accounts as written to setting.ini, and the
// update check against the fake cloud's upgrade list.
#include "CloudFixture.h"
#include "StationTestSupport.h"

#include "GlobalCfgDlg.h"
#include "GlobalSettingDlg.h"
#include "PackSettingWidget.h"
#include "QEventProcess.h"
#include "SoftSettingDlg.h"
#include "StationStartUp.h"
#include "SortSettingDlg.h"
#include "ToastTipWidget.h"

#include "BaseFolder.h"
#include "CommonConfig.h"
#include "FileBytes.h"
#include "IniReader.h"
#include "StringCipher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace stationtest;

namespace {

// init() removes this file and points CommonConfig at its path, so a test starts without it and
// writes what it needs.
QString localPath()
{
    return Velmor::basePath(QStringLiteral("Config/LocalConfig.ini"));
}

// Unlike LocalConfig.ini this file isn't removed by init(). Tests that compare its contents write
// it whole first.
QString settingPath()
{
    return Velmor::basePath(QStringLiteral("Config/setting.ini"));
}

// Counts toasts among all widgets of the process, shown or not. The count belongs to the current
// test only because init() deletes those left from earlier ones.
int toastCount()
{
    int n = 0;
    for (QWidget *w : QApplication::allWidgets())
        n += qobject_cast<ToastTipWidget *>(w) ? 1 : 0;
    return n;
}

// Finds a widget at any depth by object name and type, and gives null when no child has both. The
// object names are therefore part of what these tests rely on.
template <typename T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

} // namespace

// Each test builds its own page or dialog, works it through its widgets or its save slot, and then
// compares files, records, toasts and message boxes. Qt Test pairs a function with the one of the
// same name ending in _data and runs it once per row, with init() before each row. CommonConfig,
// the Config folder and the restart context are shared by the whole process, so a test that
// changes them beyond what init() resets has to put them back itself.
class TestGlobalSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void pageSwitch();
    void saveReachesStoringPages_data();
    void saveReachesStoringPages();
    void generalPage_data();
    void generalPage();
    void sortPage();
    void softwareSave_data();
    void softwareSave();
    void softwareBackEndSwitch();
    void updateCheck_data();
    void updateCheck();

private:
    // Started once for the whole suite; only updateCheck() writes its addresses into the
    // configuration.
    CloudFixture m_cloud;
};

void TestGlobalSettings::initTestCase()
{
    QVERIFY(m_cloud.start());
    // Owned by the application, so it outlives the dialogs of the single tests.
    new QEventProcess(qApp);
    // A restart starts a stand-in that ends at once.
    station::setRestartContext({}, nullptr, QStringLiteral("/bin/true"));
}

void TestGlobalSettings::init()
{
    // allWidgets() returns a list of its own, so deleting widgets doesn't disturb the loop.
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *t = qobject_cast<ToastTipWidget *>(w))
            delete t;
    }
    QDir().mkpath(Velmor::basePath(QStringLiteral("Config")));
    // Removes a file but not a folder, which is why the test that puts a folder at this path
    // removes it itself.
    QFile::remove(localPath());
    CommonConfig::instance()->setLocalCfgPath(localPath());
    CommonConfig *config = CommonConfig::instance();
    config->setSystemConfig(1);
    config->setUserLanguage(QStringLiteral("torvik_zh"));
    // A newly built record, so the Excel switch that generalPage() turns on doesn't carry over
    // into the next row.
    FunctionnalConfig functions;
    config->setFunctionnalConfig(functions);
    config->setProjListConfig(false);
}

void TestGlobalSettings::pageSwitch()
{
    GlobalSettingDlg dialog;
    QList<QPushButton *> buttons;
    for (int i = 0; i < 4; ++i)
        buttons << dialog.findChild<QPushButton *>(QStringLiteral("btnPage%1").arg(i));
    // The first page shows at once.
    QVERIFY(qobject_cast<PackSettingWidget *>(dialog.currentPage()));
    const char *classes[4] = {"PackSettingWidget", "SortSettingDlg", "GlobalCfgDlg", "SoftSettingDlg"};
    // Page 3 comes twice in a row to show that choosing the page already open also builds a new
    // one, and the round ends on the page the dialog started with.
    for (int i : {2, 1, 3, 3, 0}) {
        QPointer<QWidget> before = dialog.currentPage();
        buttons.at(i)->click();
        QCOMPARE(dialog.currentPage()->metaObject()->className(), classes[i]);
        // A new page at every switch, the one taken out destroyed.
        QVERIFY(dialog.currentPage() != before.data());
        // Checked straight after click(), with no return to the event loop between, so the old
        // page has to be destroyed during the switch; a deleteLater() would still be pending here.
        QVERIFY(before.isNull());
        for (int b = 0; b < 4; ++b)
            QCOMPARE(buttons.at(b)->property("PageSwitch").toBool(), b == i);
    }
}

void TestGlobalSettings::saveReachesStoringPages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("writes");
    QTest::addColumn<bool>("unwritable"); // a folder where LocalConfig.ini should be
    // The pack and sort pages change neither file, yet their rows expect the success toast as
    // well; only the failed write in the last row goes without it.
    QTest::newRow("pack page") << 0 << false << false;
    QTest::newRow("sort page") << 1 << false << false;
    QTest::newRow("general page") << 2 << true << false;
    QTest::newRow("software page") << 3 << true << false;
    QTest::newRow("general page, file unwritable") << 2 << false << true;
}

void TestGlobalSettings::saveReachesStoringPages()
{
    QFETCH(int, page);
    QFETCH(bool, writes);
    QFETCH(bool, unwritable);
    if (unwritable)
        QVERIFY(QDir().mkpath(localPath()));
    else
        velmor::test::writeFile(localPath(), "[FunctionnalConfig]\nIsExcelEdit=false\n");
    velmor::test::writeFile(settingPath(), "[SystemConfig]\nCurrentSystem=1\n");
    // Taken before the dialog is built, so a write made merely by opening a page would also count
    // as a change.
    const QByteArray localBefore = velmor::test::readFile(localPath());
    const QByteArray settingBefore = velmor::test::readFile(settingPath());
    GlobalSettingDlg dialog;
    dialog.findChild<QPushButton *>(QStringLiteral("btnPage%1").arg(page))->click();
    // Has to exist before the click, since the box for a failed write comes up during it.
    BoxCollector boxes;
    child<QPushButton>(&dialog, "btnSave")->click();
    const bool changed = velmor::test::readFile(localPath()) != localBefore
        || velmor::test::readFile(settingPath()) != settingBefore;
    QCOMPARE(changed, writes);
    // "保存成功！" only when the page wrote; a failed write says where and why instead.
    QCOMPARE(toastCount(), unwritable ? 0 : 1);
    QCOMPARE(boxes.seen.size(), unwritable ? 1 : 0);
    if (unwritable) {
        QVERIFY(boxes.seen.first().text.startsWith(QStringLiteral("设置未能保存到 ") + localPath()));
        // Clears the folder away for the tests that follow, as init() can't.
        QDir(localPath()).removeRecursively();
    }
}

// Only the order platform shows the project rows. For the other two the flag must come through a
// save unchanged.
void TestGlobalSettings::generalPage_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<bool>("projectRows");
    QTest::addColumn<QString>("storedFlag"); // ProjListFlag after Save (stored true, box ticked off)
    QTest::newRow("order platform") << 1 << true << "false";
    QTest::newRow("CRM keeps the stored flag") << 0 << false << "true";
    QTest::newRow("MES keeps the stored flag") << 2 << false << "true";
}

void TestGlobalSettings::generalPage()
{
    QFETCH(int, system);
    QFETCH(bool, projectRows);
    QFETCH(QString, storedFlag);
    velmor::test::writeFile(localPath(), "[ProjListConfig]\nProjListFlag=true\n[FunctionnalConfig]\nIsExcelEdit=false\n");
    // Both values replace what init() has set, and they are in place before the page is built
    // because the page takes its state from these records.
    CommonConfig::instance()->setSystemConfig(system);
    CommonConfig::instance()->setProjListConfig(true);
    GlobalCfgDlg page;
    // isVisible() is true only for a widget whose parents are shown too, so the checks below need
    // the page on screen.
    page.show();
    auto *excel = child<QCheckBox>(&page, "chBox_ImportExcel");
    auto *edit = child<QPushButton>(&page, "btn_EditExcel");
    auto *flag = child<QCheckBox>(&page, "chBox_projFlag");
    QVERIFY(!excel->isChecked());
    QVERIFY(!edit->isEnabled());
    QCOMPARE(flag->isVisible(), projectRows);
    QCOMPARE(child<QLabel>(&page, "lbl_projSetting")->isVisible(), projectRows);
    // With the rows hidden the box is unticked although the stored flag is true. Saving the box's
    // state in that case would turn the flag off, and the "true" expected for CRM and MES guards
    // against that.
    QCOMPARE(flag->isChecked(), projectRows);
    // Enabled at once by its box, before any save.
    excel->click();
    QVERIFY(edit->isEnabled());
    if (projectRows)
        flag->click();
    // Called directly, without the dialog frame and its Save button.
    page.slot_saveCfg();
    const QMap<QString, QString> ini = velmor::test::readIniWithPython(localPath());
    QCOMPARE(ini.value("FunctionnalConfig/IsExcelEdit"), QStringLiteral("true"));
    QCOMPARE(ini.value("ProjListConfig/ProjListFlag"), storedFlag);
    QVERIFY(CommonConfig::instance()->getFunctionnalConfig().IsExcelEdit);
    // The record in memory has to agree with the file after a save, whichever of the two values
    // was kept.
    QCOMPARE(CommonConfig::instance()->getProjListConfig(), storedFlag == QLatin1String("true"));
}

// The stored condition 2 has no effect on the page: it opens with sorting by order chosen, and
// Save leaves the file the same byte for byte.
void TestGlobalSettings::sortPage()
{
    velmor::test::writeFile(localPath(), "[BoardSortConfig]\nBoardSortCondition=2\n");
    const QByteArray before = velmor::test::readFile(localPath());
    GlobalSettingDlg dialog;
    child<QPushButton>(&dialog, "btnPage1")->click();
    // Valid only until the next page switch, which destroys the page together with both radio
    // buttons. The last check therefore looks its button up again.
    QWidget *page = dialog.currentPage();
    auto *byOrder = child<QRadioButton>(page, "sortCmdOrder");
    auto *byRoom = child<QRadioButton>(page, "sortCmdRoom");
    QVERIFY(byOrder->isChecked());
    QVERIFY(child<QCheckBox>(page, "chBox_nestedBoard")->isChecked());
    QVERIFY(!child<QCheckBox>(page, "chBox_outSort")->isChecked());
    byRoom->click();
    QVERIFY(!byOrder->isChecked());
    child<QCheckBox>(page, "chBox_outSort")->click();
    child<QPushButton>(&dialog, "btnSave")->click();
    QCOMPARE(velmor::test::readFile(localPath()), before);
    // A new sort page starts from its first state.
    child<QPushButton>(&dialog, "btnPage1")->click();
    QVERIFY(child<QRadioButton>(dialog.currentPage(), "sortCmdOrder")->isChecked());
}

// A row gives the stored state, the typed user name and the keys expected afterwards. Keys in
// "untouched" must still hold "old", the value the test puts into the file beforehand.
void TestGlobalSettings::softwareSave_data()
{
    QTest::addColumn<QString>("language");   // stored
    QTest::addColumn<int>("system");         // stored
    QTest::addColumn<QString>("user");       // typed
    QTest::addColumn<QStringList>("written"); // group/key=value, "*" = protected form of the value
    QTest::addColumn<QStringList>("untouched");
    QTest::newRow("language the box lacks is kept")
        << "torvik_vi" << 0 << "" << QStringList{"Translator/TranslatorName=torvik_vi", "SystemConfig/CurrentSystem=0"}
        << QStringList{"OrderSysLogin/OrderUserName", "NivexaSysLogin/NivexaUserName"};
    // The user name is typed with spaces around it and expected without them. Address, order
    // number and authorization code aren't typed; they come from the login record set by the test.
    QTest::newRow("English, order platform")
        << "torvik_en" << 1 << " shop01 "
        << QStringList{"Translator/TranslatorName=torvik_en", "SystemConfig/CurrentSystem=1", "OrderSysLogin/OrderUserName=shop01",
                       "OrderSysLogin/OrderPassword=*pw-1", "OrderSysLogin/OrderUrl=http://oms.local",
                       "OrderSysLogin/OrderOrder=7", "OrderSysLogin/OrderAuthCode=*AC-9"}
        << QStringList{"NivexaSysLogin/NivexaUserName"};
    QTest::newRow("MES, trimmed user")
        << "torvik_zh" << 2 << "  mes01  "
        << QStringList{"SystemConfig/CurrentSystem=2", "NivexaSysLogin/NivexaUserName=mes01", "NivexaSysLogin/NivexaPassword=*pw-1"}
        << QStringList{"OrderSysLogin/OrderUserName", "OrderSysLogin/OrderUrl"};
    // The "x" isn't typed at all, because the test fills the account fields only for back ends 1
    // and 2. All three account groups have to keep their old values.
    QTest::newRow("whole-line service kept")
        << "torvik_zh" << 3 << "x" << QStringList{"SystemConfig/CurrentSystem=3"}
        << QStringList{"OrderSysLogin/OrderUserName", "NivexaSysLogin/NivexaUserName", "SorvelSysLogin/SorvelUserName"};
}

// Saves the software page once per row and compares setting.ini key by key, then the records.
void TestGlobalSettings::softwareSave()
{
    QFETCH(QString, language);
    QFETCH(int, system);
    QFETCH(QString, user);
    QFETCH(QStringList, written);
    QFETCH(QStringList, untouched);
    // Each account group begins with a value "old", so a save that reaches the account of another
    // back end shows up as a changed value.
    velmor::test::writeFile(settingPath(), "[OrderSysLogin]\nOrderUserName=old\nOrderUrl=old\n"
                                           "[NivexaSysLogin]\nNivexaUserName=old\n[SorvelSysLogin]\nSorvelUserName=old\n");
    CommonConfig *config = CommonConfig::instance();
    config->setUserLanguage(language);
    config->setSystemConfig(system);
    OrderLoginSetting order;
    order.OrderUrl = QStringLiteral("http://oms.local");
    order.OrderOrder = QStringLiteral("7");
    order.OrderAuthCode = QStringLiteral("AC-9");
    config->setOrderLogin(order);
    SoftSettingDlg page;
    page.show();
    if (system == 1 || system == 2) {
        child<QLineEdit>(&page, "le_dkUserName_2")->setText(user);
        child<QLineEdit>(&page, "le_dkPasswd_2")->setText(QStringLiteral("pw-1"));
    }
    QCOMPARE(child<QLineEdit>(&page, "le_dkPasswd_2")->echoMode(), QLineEdit::Password);
    // The address belongs to the order platform alone, while the user name is shown for every
    // tested back end but 0.
    QCOMPARE(child<QLineEdit>(&page, "le_dknetAddr_2")->isVisible(), system == 1);
    QCOMPARE(child<QLineEdit>(&page, "le_dkUserName_2")->isVisible(), system != 0);
    page.slot_saveCfg();

    const QMap<QString, QString> ini = velmor::test::readIniWithPython(settingPath());
    for (const QString &w : written) {
        // Splits at the first "=" only, so the value may contain further ones.
        // "OrderSysLogin/OrderPassword=*pw-1" gives the key "OrderSysLogin/OrderPassword" and the
        // value "*pw-1", whose star is dropped before encrypting.
        const QString key = w.section(QLatin1Char('='), 0, 0);
        QString value = w.section(QLatin1Char('='), 1);
        if (value.startsWith(QLatin1Char('*'))) {
            // Never in the clear; start-up reads the plain text back.
            QVERIFY(ini.value(key) != value.mid(1));
            value = QString::fromStdString(CFB_AESEncryptStr(value.mid(1).toUtf8().constData()));
        }
        // For a starred value this compares two encrypted texts, so it relies on the encryption
        // giving the same result for the same input.
        QCOMPARE(ini.value(key), value);
    }
    for (const QString &key : untouched)
        QCOMPARE(ini.value(key), QStringLiteral("old"));
    // Saving must not replace the back end or the language by something else, including a language
    // the box doesn't offer.
    QCOMPARE(config->getSystemConfig(), system);
    QCOMPARE(config->getUserLanguage(), language);
}

// Switches the back end on an open page in two steps: first from the order platform to MES with a
// plain save, then to CRM with Apply, whose restart is made to fail.
void TestGlobalSettings::softwareBackEndSwitch()
{
    CommonConfig *config = CommonConfig::instance();
    config->setSystemConfig(1);
    OrderLoginSetting order;
    order.OrderUserName = QStringLiteral("shop01");
    order.OrderUrl = QStringLiteral("http://oms.local");
    order.OrderAuthCode = QStringLiteral("AC-9");
    config->setOrderLogin(order);
    config->setNivexaLogin({QStringLiteral("mes01"), QStringLiteral("pw-mes")});
    // The file's address differs from the one in the record, so the check after the save can tell
    // whether the hidden order account was written.
    velmor::test::writeFile(settingPath(), "[OrderSysLogin]\nOrderUrl=old\n");
    SoftSettingDlg page;
    page.show();
    // The index in the box equals the number of the back end: 2 is MES here, and index 0 further
    // down is expected in the file as CurrentSystem 0.
    child<QComboBox>(&page, "cbx_system")->setCurrentIndex(2);
    // Hidden, not emptied; the MES account shows.
    QVERIFY(!child<QLineEdit>(&page, "le_dknetAddr_2")->isVisible());
    QCOMPARE(child<QLineEdit>(&page, "le_dknetAddr_2")->text(), QStringLiteral("http://oms.local"));
    QCOMPARE(child<QLineEdit>(&page, "le_dkauthorCode_2")->text(), QStringLiteral("AC-9"));
    QCOMPARE(child<QLineEdit>(&page, "le_dkUserName_2")->text(), QStringLiteral("mes01"));
    page.slot_saveCfg();
    const QMap<QString, QString> ini = velmor::test::readIniWithPython(settingPath());
    // Only the account of the chosen back end is saved. The order address keeps its old value and
    // the authorization code isn't even added, though both fields still hold text.
    QCOMPARE(ini.value("OrderSysLogin/OrderUrl"), QStringLiteral("old"));
    QVERIFY(!ini.contains("OrderSysLogin/OrderAuthCode"));
    QCOMPARE(ini.value("NivexaSysLogin/NivexaUserName"), QStringLiteral("mes01"));

    // Apply writes the back end and restarts; a copy that cannot be started is reported.
    child<QComboBox>(&page, "cbx_system")->setCurrentIndex(0);
    station::setRestartContext({}, nullptr, Velmor::basePath(QStringLiteral("no-such-program")));
    BoxCollector boxes;
    child<QPushButton>(&page, "btn_AppChange_2")->click();
    station::setRestartContext({}, nullptr, QStringLiteral("/bin/true"));
    // The new back end is in the file although the restart failed, so the write comes before the
    // attempt to start the program.
    QCOMPARE(velmor::test::readIniWithPython(settingPath()).value("SystemConfig/CurrentSystem"), QStringLiteral("0"));
    QCOMPARE(boxes.seen.size(), 2); // asked first
    QVERIFY(boxes.seen.last().text.startsWith(QStringLiteral("程序未能重新启动")));
}

// "box" is the title and the text of the expected message joined by "|"; an empty one means that
// no box may appear.
void TestGlobalSettings::updateCheck_data()
{
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QString>("box");
    // The fake publishes V2.0.1, V2.1.0 and V2.2.0; only those stamped after the station's count.
    QTest::newRow("one before, one equal, one after")
        << "20250601080000000" << "自动更新|有新版本可以更新：\nV2.2.0  VelmorTorvik-V2.2.0.zip";
    QTest::newRow("newest installed") << "20260101080000000" << "";
    QTest::newRow("empty stamp") << "" << "错误|自动更新失败，请去官网下载更新!\n   失败原因：请更新时间戳";
    // Has digits but also hyphens, and is answered with the same message as an empty stamp.
    QTest::newRow("stamp not a number") << "2025-06-01" << "错误|自动更新失败，请去官网下载更新!\n   失败原因：请更新时间戳";
}

void TestGlobalSettings::updateCheck()
{
    QFETCH(QString, stamp);
    QFETCH(QString, box);
    // The stamp has to be in the file before the button is clicked. QVERIFY stops the row if it
    // couldn't be written, so the check doesn't run with the stamp of the row before.
    QVERIFY(SettingManager::getSetting(settingPath())->setValue(QStringLiteral("AutoUpdate"), QStringLiteral("ProductStamp"), stamp));
    QVERIFY(m_cloud.writeAddresses());
    SoftSettingDlg page;
    BoxCollector boxes;
    child<QPushButton>(&page, "btn_checkUpdate")->click();
    // Compared right after click() returns, without waiting, so the check has to finish within the
    // click. The whole list is compared, and an additional box fails the row too.
    QCOMPARE(boxes.texts(), box.isEmpty() ? QStringList() : QStringList{box});
}

// Supplies main() with an application object, which the widgets need. The moc file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestGlobalSettings)
#include "tst_globalsettings.moc"
