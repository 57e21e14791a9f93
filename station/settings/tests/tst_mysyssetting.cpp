// The system settings page offscreen over real files: each control writes its key and
// record at once, construction writes nothing back, the print, sort and save rules, the
// back-end and language switches with their restart, and the production-line chooser
// against the gateway fake.
#include "CloudFixture.h"
#include "RecordingSpeech.h"
#include "SettingsTestSupport.h"
#include "StationTestSupport.h"

#include "MySysSetting.h"
#include "PackProdlineSetDlg.h"
#include "StationSettings.h"
#include "StationStartUp.h"
#include "ToastTipWidget.h"

#include "CommonConfig.h"
#include "FileBytes.h"
#include "IniReader.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QWheelEvent>

using namespace stationtest;

namespace {

// prodlineDialog puts the fake gateway's answer on this path, so it has to match the path the
// chooser asks for.
const QString linesPath = QStringLiteral("/nivexa-webapi/api/torvik/getProductionLineInfo");

// Code and mark are derived from the id, so an expected result can be read off a row: line("12",
// "L12", "二车间") has code C12 and mark M12. The workshop id stays W1 even where the workshop name
// differs.
QJsonObject line(const QString &id, const QString &name, const QString &workshop = QStringLiteral("一车间"))
{
    return QJsonObject{{"id", id}, {"proCode", "C" + id}, {"proName", name}, {"proMark", "M" + id},
                       {"workshopId", "W1"}, {"workshopName", workshop}};
}

// Finds a child by object name and type at any depth. A right name with the wrong type also gives
// null; T = QWidget matches any kind of control.
template <typename T>
T *part(QWidget *page, const char *name)
{
    T *found = page->findChild<T *>(QLatin1String(name));
    // Callers use the result without a null check, so this message tells which control was missing
    // before the test crashes.
    if (!found)
        qWarning() << "no" << name;
    return found;
}

// After a restart asked the application to end, event loops end at once until exec() ran.
void allowEventLoops()
{
    // The exit has to arrive while exec() is running, hence the zero timer. Called before exec()
    // it would have no loop to end, and exec() would then block.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

using settingstest::resetRecords;

} // namespace

class TestMySysSetting : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void controls_data();
    void controls();
    void constructionWritesNothing();
    void automaticPrint();
    void sortQuestion_data();
    void sortQuestion();
    void sortSwitchSignal();
    void saveTextsAndLine();
    void languageHidesSpreadsheet();
    void backEndSections_data();
    void backEndSections();
    void applyBackEnd();
    void restartFails();
    void wheelAndRestartQuestion();
    void restartKeepsPlatformLogin();
    void prodlineDialog_data();
    void prodlineDialog();

private:
    // Depends on m_dir, so it gives a usable path only once init() has run, and a different one
    // for each row.
    QString localPath() const { return m_dir->filePath(QStringLiteral("LocalConfig.ini")); }
    // Reads the file anew on each call and bypasses the settings layer, so values appear as they
    // stand in the file, quotes included.
    QMap<QString, QString> local() const { return velmor::test::readIniWithPython(localPath()); }

    CloudFixture m_cloud;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMySysSetting::initTestCase()
{
    // A failure here makes Qt Test skip all the test functions, since none would have a gateway.
    QVERIFY(m_cloud.start());
    // Speed changes rebuild the speech engine: no speech service in a test.
    stationtest::useRecordingEngine();
    // A restart starts a stand-in that ends at once.
    station::setRestartContext({}, nullptr, QStringLiteral("/bin/true"));
}

void TestMySysSetting::init()
{
    // The directory comes first because localPath() reads m_dir. Assigning the new one deletes the
    // previous directory with its files, so no row sees what an earlier one wrote.
    m_dir = std::make_unique<QTemporaryDir>();
    CommonConfig::instance()->setLocalCfgPath(localPath());
    CommonConfig::instance()->setUserCfgPath(m_dir->filePath(QStringLiteral("UserConfig.ini")));
    // Back end 0 is the starting point of each test; a test that needs another one calls
    // resetRecords() again before it builds its page.
    resetRecords(0);
}

void TestMySysSetting::controls_data()
{
    QTest::addColumn<int>("backEnd");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("value"); // check boxes: click; combo boxes: index; spin boxes: value
    // Each entry reads "Section/Key=value" and is split at the equals sign in controls().
    QTest::addColumn<QStringList>("file");

    // A click toggles, so the expected value is the opposite of the default: "false" here means
    // the box starts ticked. The 0 in the value column is not used for check boxes.
    QTest::newRow("voice off") << 0 << "chBox_startVoice" << 0 << QStringList{"VoiceTips/IsOpen=false"};
    QTest::newRow("mp3 on") << 0 << "chBox_startMp3" << 0 << QStringList{"VoiceTips/IsOpenMp3=true"};
    QTest::newRow("sort voice off") << 0 << "chBox_sortSound" << 0 << QStringList{"VoiceTips/IsOpenSortVoice=false"};
    QTest::newRow("speech rate") << 0 << "spbox_voiceSpeed" << -3 << QStringList{"VoiceTips/VoiceSpeed=-3"};
    QTest::newRow("preview off") << 0 << "chk_preViewPrint" << 0 << QStringList{"PrintLabel/previewPrint=false"};
    QTest::newRow("spreadsheet import") << 0 << "chBox_ImportExcel" << 0 << QStringList{"FunctionnalConfig/IsExcelEdit=true"};
    QTest::newRow("copies") << 0 << "spx_printCnt" << 4 << QStringList{"XcPrint/PrintCnt=4"};
    QTest::newRow("pack condition") << 0 << "cbx_packCmd" << 2 << QStringList{"FunctionnalConfig/PackCondition=2"};
    QTest::newRow("hardware condition") << 0 << "cbx_metalPackCmd" << 3 << QStringList{"FunctionnalConfig/MetalPackCondition=3"};
    // One list choice is stored as three flags of which at most one is true: index 2 sets the
    // craft flag and clears the name and production craft flags.
    QTest::newRow("pack play remark")
        << 0 << "cb_playPackPanelInfo" << 2
        << QStringList{"FunctionnalConfig/IsPackedPlayName=false", "FunctionnalConfig/IsPackedPlayCraft=true",
                       "FunctionnalConfig/IsPackedPlayProdCraft=false"};
    // Choice 3 stands for the production remark. The row runs on back end 2, because play lists
    // can be shorter elsewhere: constructionWritesNothing finds only three items in the pack list
    // on back end 0.
    QTest::newRow("sort play production remark, MES")
        << 2 << "cb_playSortPanelInfo" << 3
        << QStringList{"BoardSortConfig/IsSortedPlayName=false", "BoardSortConfig/IsSortedPlayCraft=false",
                       "BoardSortConfig/IsSortedPlayProdCraft=true"};
    QTest::newRow("bought-in panels") << 0 << "chBox_outSort" << 0 << QStringList{"BoardSortConfig/IsOutsourceSort=true"};
    QTest::newRow("child follows parent") << 0 << "chBox_outWithParent" << 0
                                          << QStringList{"BoardSortConfig/IsOutsourceWithParent=true"};
    QTest::newRow("nested panels off") << 0 << "chBox_nestedBoard" << 0 << QStringList{"BoardSortConfig/IsShowChildPanel=false"};
    QTest::newRow("outer panels") << 0 << "chBox_outBypass" << 0 << QStringList{"BoardSortConfig/IsShowParentPanel=true"};
    // Runs on back end 1, where backEndSections expects the project section to be shown; on back
    // end 0 it is hidden, and this row needs a box that can be clicked.
    QTest::newRow("project list") << 1 << "chBox_projFlag" << 0 << QStringList{"ProjListConfig/ProjListFlag=true"};
    QTest::newRow("confirm packs") << 0 << "cbx_confirmPacked" << 0 << QStringList{"FunctionnalConfig/IsConfirmPacked=true"};
    QTest::newRow("report return") << 0 << "cb_isReturnReportAssist" << 0
                                   << QStringList{"FunctionnalConfig/IsReturnReportAssist=true"};
}

// Changes one control, checks the file, then compares the records in memory with those a second
// page loads from that file. The second half catches a value that was changed in memory but not
// stored.
void TestMySysSetting::controls()
{
    QFETCH(int, backEnd);
    QFETCH(QString, control);
    QFETCH(int, value);
    QFETCH(QStringList, file);
    // Comes before the page is built, because the page arranges its sections and list items by
    // back end during construction.
    resetRecords(backEnd);
    MySysSetting page;
    // The page is shown so that the check box has its real size when the click position is worked
    // out.
    page.show();
    // Fetched as a plain QWidget because the rows mix three kinds of control; the casts below pick
    // the matching action. Lists and spin boxes signal only a real change, so a row's value must
    // differ from the loaded one.
    QWidget *widget = part<QWidget>(&page, qPrintable(control));
    // Clicks near the left edge at half height, where the tick mark sits: a box 20 high is hit at
    // (5, 10). The middle of a box stretched wider than its text can lie outside the area that
    // reacts.
    if (auto *box = qobject_cast<QCheckBox *>(widget))
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    else if (auto *combo = qobject_cast<QComboBox *>(widget))
        combo->setCurrentIndex(value);
    else if (auto *spin = qobject_cast<QSpinBox *>(widget))
        spin->setValue(value);

    // The file holds the key at once; a fresh load of the file gives the same records.
    const QMap<QString, QString> ini = local();
    // For "XcPrint/PrintCnt=4" the key is "XcPrint/PrintCnt"; it is joined again with the value
    // from the file and compared whole. A failure then shows the key too, and a missing key gives
    // "XcPrint/PrintCnt=" and fails.
    for (const QString &entry : file)
        QCOMPARE(entry.section('=', 0, 0) + '=' + ini.value(entry.section('=', 0, 0)), entry);
    // These are copies, not references, so the reset below cannot change the values they are
    // compared with.
    const VoiceTips voice = CommonConfig::instance()->getVoiceSetting();
    const FunctionnalConfig functions = CommonConfig::instance()->getFunctionnalConfig();
    const BoardSortConfig sort = CommonConfig::instance()->getBoardSortSetting();
    const PrintSetting print = CommonConfig::instance()->getPrintSetting();
    const bool projects = CommonConfig::instance()->getProjListConfig();
    const int copies = CommonConfig::instance()->getXcPrintCnt();
    resetRecords(backEnd);
    MySysSetting again;
    // Each row compares this whole set and not just its own key, so a control that disturbs a
    // neighbouring setting is noticed as well.
    QCOMPARE(CommonConfig::instance()->getVoiceSetting().IsOpen, voice.IsOpen);
    QCOMPARE(CommonConfig::instance()->getVoiceSetting().IsOpenMp3, voice.IsOpenMp3);
    QCOMPARE(CommonConfig::instance()->getVoiceSetting().IsOpenSortVoice, voice.IsOpenSortVoice);
    QCOMPARE(CommonConfig::instance()->getVoiceSetting().VoiceSpeed, voice.VoiceSpeed);
    QCOMPARE(CommonConfig::instance()->getPrintSetting().previewPrint, print.previewPrint);
    QCOMPARE(CommonConfig::instance()->getFunctionnalConfig().IsExcelEdit, functions.IsExcelEdit);
    QCOMPARE(CommonConfig::instance()->getFunctionnalConfig().PackCondition, functions.PackCondition);
    QCOMPARE(CommonConfig::instance()->getFunctionnalConfig().MetalPackCondition, functions.MetalPackCondition);
    QCOMPARE(CommonConfig::instance()->getFunctionnalConfig().IsPackedPlayCraft, functions.IsPackedPlayCraft);
    QCOMPARE(CommonConfig::instance()->getFunctionnalConfig().IsConfirmPacked, functions.IsConfirmPacked);
    QCOMPARE(CommonConfig::instance()->getFunctionnalConfig().IsReturnReportAssist, functions.IsReturnReportAssist);
    QCOMPARE(CommonConfig::instance()->getBoardSortSetting().IsSortedPlayProdCraft, sort.IsSortedPlayProdCraft);
    QCOMPARE(CommonConfig::instance()->getBoardSortSetting().IsOutsourceSort, sort.IsOutsourceSort);
    QCOMPARE(CommonConfig::instance()->getBoardSortSetting().IsOutsourceWithParent, sort.IsOutsourceWithParent);
    QCOMPARE(CommonConfig::instance()->getBoardSortSetting().IsShowChildPanel, sort.IsShowChildPanel);
    QCOMPARE(CommonConfig::instance()->getBoardSortSetting().IsShowParentPanel, sort.IsShowParentPanel);
    QCOMPARE(CommonConfig::instance()->getProjListConfig(), projects);
    QCOMPARE(CommonConfig::instance()->getXcPrintCnt(), copies);
}

void TestMySysSetting::constructionWritesNothing()
{
    // Every value here is one the page cannot show: 9 is above the speed box's top of 5, 0 copies
    // is below its minimum of 1, and the production craft flag means choice 3 in a list that ends
    // at 2.
    velmor::test::writeFile(localPath(), "[VoiceTips]\nVoiceSpeed=9\n[XcPrint]\nPrintCnt=0\n"
                                         "[FunctionnalConfig]\nIsPackedPlayProdCraft=true\n");
    { MySysSetting first; }
    // Read only after a first page has come and gone, so that defaults filled in by the first load
    // do not count. The second page must then leave the file the same byte for byte.
    const QByteArray bytes = velmor::test::readFile(localPath());
    MySysSetting page;
    QCOMPARE(velmor::test::readFile(localPath()), bytes);
    // Clamped on the page, kept in the record; choice 3 has no item on the platform back end.
    QCOMPARE(part<QSpinBox>(&page, "spbox_voiceSpeed")->value(), 5);
    // If loading the controls triggered their change handlers, the clamped 5 would be stored and
    // merely opening the page would alter the speech rate.
    QCOMPARE(CommonConfig::instance()->getVoiceSetting().VoiceSpeed, 9);
    QCOMPARE(part<QSpinBox>(&page, "spx_printCnt")->value(), 1);
    QCOMPARE(CommonConfig::instance()->getXcPrintCnt(), 0);
    // Index 3 does not exist in a list of three, so nothing is selected; the flag itself must
    // survive, as the last check shows.
    QCOMPARE(part<QComboBox>(&page, "cb_playPackPanelInfo")->currentIndex(), -1);
    QCOMPARE(part<QComboBox>(&page, "cb_playPackPanelInfo")->count(), 3);
    QVERIFY(CommonConfig::instance()->getFunctionnalConfig().IsPackedPlayProdCraft);
}

void TestMySysSetting::automaticPrint()
{
    // Both flags are on, a state that ticking automatic labels on the page would not leave behind,
    // since it clears the preview. It has to come from the file.
    velmor::test::writeFile(localPath(), "[PrintLabel]\nautoPrint=true\npreviewPrint=true\n");
    MySysSetting page;
    auto *autoPrint = part<QCheckBox>(&page, "chBox_autoPrint");
    auto *preview = part<QCheckBox>(&page, "chk_preViewPrint");
    QVERIFY(!preview->isEnabled());
    QVERIFY(part<QComboBox>(&page, "combo_labelTime")->isEnabled());
    autoPrint->setChecked(false);
    QVERIFY(preview->isEnabled());
    // The box is unlocked but unticked while the file still says true: neither loading the page
    // nor unticking automatic labels writes the preview key.
    QVERIFY(!preview->isChecked());
    QCOMPARE(local().value("PrintLabel/previewPrint"), QStringLiteral("true"));
    // Ticked by hand so that the next step has a preview to switch off.
    preview->setChecked(true);
    // Ticking automatic labels with the preview on stores the preview off.
    autoPrint->setChecked(true);
    QVERIFY(!preview->isChecked() && !preview->isEnabled());
    QCOMPARE(local().value("PrintLabel/previewPrint"), QStringLiteral("false"));
    QCOMPARE(local().value("PrintLabel/autoPrint"), QStringLiteral("true"));
    QVERIFY(!CommonConfig::instance()->getPrintSetting().previewPrint);
    part<QComboBox>(&page, "combo_labelTime")->setCurrentIndex(1);
    QCOMPARE(local().value("PrintLabel/printTime"), QStringLiteral("1"));
}

void TestMySysSetting::sortQuestion_data()
{
    QTest::addColumn<QString>("answer"); // button, or "" to close the box by its title bar
    QTest::addColumn<bool>("applied");
    QTest::newRow("OK") << "btn_OK" << true;
    QTest::newRow("Cancel") << "btn_Cancel" << false;
    QTest::newRow("closed") << "" << false;
}

// Refusing must put back the list, the file and the record, and send no signal; accepting must
// change all of them and signal once.
void TestMySysSetting::sortQuestion()
{
    QFETCH(QString, answer);
    QFETCH(bool, applied);
    MySysSetting page;
    QSignalSpy commands(&page, &MySysSetting::sig_sortCmdChange);
    QString seen;
    // Armed before the list changes, because setCurrentIndex() does not return until the question
    // is answered. Without it the test would hang in the box.
    whenBoxShows([&](VelmorMessageBox *box) {
        seen = describe(box).text;
        // Closing a dialog by its title bar ends in reject(), so this stands for that case without
        // needing a window frame.
        if (answer.isEmpty())
            box->reject();
        else
            clickButton(box, qPrintable(answer));
    });
    part<QComboBox>(&page, "comboBox_sort")->setCurrentIndex(2);
    QCOMPARE(seen, QStringLiteral("分拣条件切换将清空当前订单列表，是否切换？"));
    QCOMPARE(part<QComboBox>(&page, "comboBox_sort")->currentIndex(), applied ? 2 : 0);
    QCOMPARE(local().value("BoardSortConfig/BoardSortCondition"), applied ? QStringLiteral("2") : QStringLiteral("0"));
    QCOMPARE(CommonConfig::instance()->getBoardSortSetting().BoardSortCondition, applied ? 2 : 0);
    // Putting the list back from 2 to 0 is itself an index change; the count of 0 shows that it is
    // not taken for a new choice.
    QCOMPARE(commands.count(), applied ? 1 : 0);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestMySysSetting::sortSwitchSignal()
{
    MySysSetting page;
    QSignalSpy switched(&page, &MySysSetting::sig_switchSortPageVisable);
    auto *box = part<QCheckBox>(&page, "chBox_boardSort");
    // setChecked() signals only a change, so exactly two signals follow only if the box starts
    // ticked.
    QVERIFY(box->isChecked());
    box->setChecked(false);
    box->setChecked(true);
    QCOMPARE(switched.count(), 2);
    // The signal carries the new state as a number: 0 for off, then 1 for on.
    QCOMPARE(switched.at(0).at(0).toInt(), 0);
    QCOMPARE(switched.at(1).at(0).toInt(), 1);
    QCOMPARE(local().value("BoardSortConfig/IsOpenBoardSort"), QStringLiteral("true"));
}

void TestMySysSetting::saveTextsAndLine()
{
    // Back end 2 is the one for which backEndSections expects the production section to be shown.
    resetRecords(2);
    {
        // The block destroys this page before the file is read back, so the later checks rest on
        // what was stored and not on a live control.
        MySysSetting page;
        page.show();
        auto *text = part<QLineEdit>(&page, "le_scanedSuccess");
        text->clear();
        // Typed key by key, as an input method hands the characters over.
        for (const QChar c : QStringLiteral(" 好了 "))
            QTest::sendKeyEvent(QTest::Click, text, Qt::Key_unknown, QString(c), Qt::NoModifier);
        part<QCheckBox>(&page, "cb_isProdPack")->setChecked(true);
        // The chosen lines travel as application properties, not through a control. Several lines
        // are comma lists with matching positions: 7 belongs to L1, C7 and M7, and 9 to L2, C9 and
        // M9.
        qApp->setProperty("CurProdlineID", QStringLiteral("7,9"));
        qApp->setProperty("CurProdlineName", QStringLiteral("L1,L2"));
        qApp->setProperty("CurProdlineCode", QStringLiteral("C7,C9"));
        qApp->setProperty("CurProdlineMark", QStringLiteral("M7,M9"));
        // Nothing reaches the file before "保存".
        QCOMPARE(local().value("VoiceTips/ScanedSuccess"), QStringLiteral("扫描成功"));
        part<QPushButton>(&page, "btn_saveVoice")->click();
        // The toast is a child of the page, so it must be looked up while the page still exists.
        auto *toast = page.findChild<ToastTipWidget *>();
        QVERIFY(toast);
        QStringList toastTexts;
        for (QLabel *label : toast->findChildren<QLabel *>())
            toastTexts << label->text();
        QVERIFY2(toastTexts.contains(QStringLiteral("保存成功！")), qPrintable(toastTexts.join('|')));
    }
    const QMap<QString, QString> ini = local();
    // The settings layer quotes a text with spaces at its ends and reads it back whole.
    QCOMPARE(ini.value("VoiceTips/ScanedSuccess"), QStringLiteral("\" 好了 \""));
    QCOMPARE(SettingManager::getSetting(localPath())->valueToString("VoiceTips", "ScanedSuccess"), QStringLiteral(" 好了 "));
    QCOMPARE(CommonConfig::instance()->getVoiceSetting().ScanedSuccess, QStringLiteral(" 好了 "));
    // A value with a comma is stored in quotes as well; the plain reader shows them, while the
    // page below gets 7,9 back without them.
    QCOMPARE(ini.value("FunctionnalConfig/CurProdlineID"), QStringLiteral("\"7,9\""));
    QCOMPARE(ini.value("FunctionnalConfig/IsProdPack"), QStringLiteral("true"));

    // The next start restores the line.
    resetRecords(2);
    MySysSetting next;
    QCOMPARE(qApp->property("CurProdlineID").toString(), QStringLiteral("7,9"));
    QCOMPARE(qApp->property("CurProdlineName").toString(), QStringLiteral("L1,L2"));
    QCOMPARE(qApp->property("CurProdlineCode").toString(), QStringLiteral("C7,C9"));
    QVERIFY(part<QCheckBox>(&next, "cb_isProdPack")->isChecked());
    QCOMPARE(part<QLineEdit>(&next, "le_scanedSuccess")->text(), QStringLiteral(" 好了 "));
}

void TestMySysSetting::languageHidesSpreadsheet()
{
    // Set in the record and not through the list, so no restart question comes up.
    CommonConfig::instance()->setUserLanguage(QStringLiteral("torvik_en"));
    MySysSetting english;
    QCOMPARE(part<QComboBox>(&english, "cb_Language")->currentIndex(), 2);
    // The page is never shown, so isVisible() would be false for everything. isHidden() tells only
    // whether the group itself was hidden.
    QVERIFY(part<QGroupBox>(&english, "groupBox_Excel")->isHidden());
    // A language that is not in the list falls back to the first entry, and the spreadsheet group
    // stays.
    CommonConfig::instance()->setUserLanguage(QStringLiteral("xx-YY"));
    MySysSetting unknown;
    QCOMPARE(part<QComboBox>(&unknown, "cb_Language")->currentIndex(), 0);
    QVERIFY(!part<QGroupBox>(&unknown, "groupBox_Excel")->isHidden());
    QCOMPARE(part<QComboBox>(&unknown, "cb_Language")->count(), 19);
}

void TestMySysSetting::backEndSections_data()
{
    QTest::addColumn<int>("backEnd");
    QTest::addColumn<bool>("reportReturn");
    // One digit per section in this order, 1 for shown: "1101" means project, production and
    // account are shown and sorvel is hidden.
    QTest::addColumn<QString>("shown"); // proj, prod, sorvel, account
    QTest::newRow("platform") << 0 << false << "0010";
    // Report return needs an account even on back end 0, so only the last digit differs from the
    // row above.
    QTest::newRow("platform, report return") << 0 << true << "0011";
    QTest::newRow("order platform") << 1 << false << "1001";
    QTest::newRow("MES") << 2 << false << "1101";
    QTest::newRow("whole line") << 3 << false << "1011";
}

void TestMySysSetting::backEndSections()
{
    QFETCH(int, backEnd);
    QFETCH(bool, reportReturn);
    QFETCH(QString, shown);
    resetRecords(backEnd);
    // The two logins differ on purpose, so the name in the field reveals which one the page took:
    // "mes" on back end 2, "crm" for report return.
    CommonConfig::instance()->setCRMLogin({QStringLiteral("crm"), QStringLiteral("pw")});
    CommonConfig::instance()->setNivexaLogin({QStringLiteral("mes"), QStringLiteral("pw2")});
    // Written after the reset and before the page is built, since the page takes the option from
    // the file during construction.
    if (reportReturn)
        velmor::test::writeFile(localPath(), "[FunctionnalConfig]\nIsReturnReportAssist=true\n");
    MySysSetting page;
    // Builds the digits in the order of the "shown" column, so one comparison covers all four
    // sections and a failure shows which one is off.
    const QString actual = QString::number(!part<QGroupBox>(&page, "groupBox_proj")->isHidden())
        + QString::number(!part<QGroupBox>(&page, "group_prodSetting")->isHidden())
        + QString::number(!part<QGroupBox>(&page, "groupBox_Sorvel")->isHidden())
        + QString::number(!part<QLineEdit>(&page, "le_dkUserName")->isHidden());
    QCOMPARE(actual, shown);
    if (backEnd == 2)
        QCOMPARE(part<QLineEdit>(&page, "le_dkUserName")->text(), QStringLiteral("mes"));
    if (reportReturn)
        QCOMPARE(part<QLineEdit>(&page, "le_dkUserName")->text(), QStringLiteral("crm"));
}

void TestMySysSetting::applyBackEnd()
{
    MySysSetting page;
    part<QComboBox>(&page, "combo_systemChange")->setCurrentIndex(2);
    QVERIFY(!part<QLineEdit>(&page, "le_dkUserName")->isHidden());
    // Name and password are typed with spaces around them; both must be stored trimmed, so "
    // mes01 " becomes "mes01".
    part<QLineEdit>(&page, "le_dkUserName")->setText(QStringLiteral("  mes01 "));
    part<QLineEdit>(&page, "le_dkPasswd")->setText(QStringLiteral(" geheim-7 "));
    {
        // Has to exist before the click, because the question blocks inside click() until the
        // collector answers it.
        BoxCollector boxes; // the question before the restart: yes
        part<QPushButton>(&page, "btn_AppChange")->click();
        QCOMPARE(boxes.seen.size(), 1);
    }
    // The restart asked the event loop to end: a new loop ends at once.
    QCOMPARE(QEventLoop().exec(), -1);
    // Without this, event loops in the following tests would also end at once, and their boxes and
    // waits would not work.
    allowEventLoops();

    // The back end and the logins are read from the default settings object, not from the
    // LocalConfig.ini that local() reads, so its path is asked for here.
    const QString settingPath = SettingManager::getSetting()->settingPath();
    const QMap<QString, QString> ini = velmor::test::readIniWithPython(settingPath);
    QCOMPARE(ini.value("SystemConfig/CurrentSystem"), QStringLiteral("2"));
    QCOMPARE(ini.value("NivexaSysLogin/NivexaUserName"), QStringLiteral("mes01"));
    // Searches the raw bytes for part of the password, which finds readable text under any key,
    // with or without the spaces.
    QVERIFY(!velmor::test::readFile(settingPath).contains("geheim"));
    // Start-up reads the protected password back as typed, without the spaces.
    loadStationSettings();
    QCOMPARE(CommonConfig::instance()->getNivexaLogin().NivexaPassword, QStringLiteral("geheim-7"));
    QCOMPARE(CommonConfig::instance()->getSystemConfig(), 2);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestMySysSetting::restartFails()
{
    // A path inside the new, still empty directory, so starting it is bound to fail.
    station::setRestartContext({}, nullptr, m_dir->filePath(QStringLiteral("no-such-program")));
    MySysSetting page;
    BoxCollector boxes; // the question (yes), then the failure
    part<QComboBox>(&page, "cb_Language")->setCurrentIndex(2);
    // Put back before the first check: a failing QCOMPARE leaves the function at once, and later
    // tests would keep the program that cannot start.
    station::setRestartContext({}, nullptr, QStringLiteral("/bin/true"));
    QCOMPARE(boxes.seen.size(), 2);
    const QString seen = boxes.seen.last().text;
    QVERIFY2(seen.startsWith(QStringLiteral("程序未能重新启动")), qPrintable(seen));
    // The choice is written all the same and takes effect at the next start.
    QCOMPARE(SettingManager::getSetting()->valueToString("Translator", "TranslatorName"), QStringLiteral("torvik_en"));
    QCOMPARE(CommonConfig::instance()->getUserLanguage(), QStringLiteral("torvik_en"));
    // The choice really was stored, so it is set back by hand to keep later tests from starting in
    // English.
    SettingManager::getSetting()->setValue("Translator", "TranslatorName", QStringLiteral("torvik_zh"));
}

// A wheel that scrolls the page over the language list or a spin box changes nothing; a
// language chosen on purpose asks first, and "no" leaves setting and list as they were.
void TestMySysSetting::wheelAndRestartQuestion()
{
    // If a restart were tried in spite of the refusal, it would start nothing, and its failure box
    // would raise the count of boxes checked below.
    station::setRestartContext({}, nullptr, m_dir->filePath(QStringLiteral("no-such-program")));
    const QString before = SettingManager::getSetting()->valueToString("Translator", "TranslatorName");
    MySysSetting page;
    page.resize(800, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *language = part<QComboBox>(&page, "cb_Language");
    auto *printCount = part<QSpinBox>(&page, "spx_printCnt");
    const int languageIndex = language->currentIndex();
    const int count = printCount->value();
    BoxCollector boxes;
    // A combo box and a spin box pointer have no common type the list could deduce, hence the
    // casts.
    for (QWidget *target : {static_cast<QWidget *>(language), static_cast<QWidget *>(printCount)}) {
        // Qt reports 120 for one notch of an ordinary wheel; negative values turn towards the
        // user.
        for (int notch : {-120, 120, -120}) {
            const QPoint at = target->rect().center();
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // Delivered straight to the control, whether or not it has the focus or the mouse is
            // over it.
            QApplication::sendEvent(target, &wheel);
        }
    }
    // Lets queued reactions run first, so that a question opened with a delay would still be
    // counted.
    QCoreApplication::processEvents();
    QCOMPARE(language->currentIndex(), languageIndex);
    QCOMPARE(printCount->value(), count);
    QVERIFY(boxes.seen.isEmpty());

    // Chosen on purpose, refused at the question.
    boxes.accept = [](const SeenBox &) { return false; };
    // Picks an index other than the current one, since choosing the same entry again signals
    // nothing and would ask nothing.
    language->setCurrentIndex(languageIndex == 2 ? 1 : 2);
    // Exactly one box: putting the list back after the refusal must not ask a second time.
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(language->currentIndex(), languageIndex);
    QCOMPARE(SettingManager::getSetting()->valueToString("Translator", "TranslatorName"), before);
    station::setRestartContext({}, nullptr, QStringLiteral("/bin/true"));
}

// Uses a separate program because a real restart ends the process that asks for it. Each copy
// leaves one line in the record file, and the two lines are compared.
void TestMySysSetting::restartKeepsPlatformLogin()
{
    // A platform-mode copy restarts itself as the settings page restarts the station.
    const QString record = m_dir->filePath(QStringLiteral("restarts.txt"));
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Tells the helper where to write. The variable is set for the child process only, not for the
    // test itself.
    env.insert(QStringLiteral("VELMOR_HELPER_RESTART"), record);
    first.setProcessEnvironment(env);
    // The password contains a space, so it must come through both starts as one piece.
    first.start(QStringLiteral(VELMOR_STATION_HELPER), {"1", "demo", "s3cret pw"});
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    // waitForFinished() covers only the first copy. The second is not a child of this test, so the
    // file is polled for up to 20 seconds until both lines have arrived.
    QTRY_COMPARE_WITH_TIMEOUT(velmor::test::readFile(record).count('\n'), 2, 20000);
    const QList<QByteArray> lines = velmor::test::readFile(record).split('\n');
    // Start-up blanked the password in the first copy's arguments.
    QCOMPARE(QString::fromUtf8(lines.at(0)), QStringLiteral("demo s3cret pw 1,demo, -"));
    // Same account and password; the password is on no command line of the new copy, not in
    // its environment, and the file that carried it is gone once read.
    QCOMPARE(QString::fromUtf8(lines.at(1)), QStringLiteral("demo s3cret pw 1,demo -"));
}

void TestMySysSetting::prodlineDialog_data()
{
    QTest::addColumn<QByteArray>("reply"); // "refuse" or a JSON array of lines
    QTest::addColumn<QString>("inUse");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("checked"); // row numbers checked at start, then the rows checked for saving
    QTest::addColumn<QStringList>("result"); // name, workshop, id, code, mark

    // The ids 1, 2 and 12 overlap on purpose: with 12 in use only row 2 may be ticked, which a
    // plain text search for "1" or "2" inside "12" would get wrong.
    QJsonArray three{line("1", "L1"), line("2", "L2"), line("12", "L12", "二车间")};
    QTest::newRow("gateway failure") << QByteArray("refuse") << "" << "获取产线信息失败：产线服务不可用" << "|"
                                     << QStringList{"", "", "", "", ""};
    // An empty list is a successful answer and gets its own message, unlike the refusal above;
    // saving yields five empty texts in both cases.
    QTest::newRow("no line") << QJsonDocument(QJsonArray()).toJson() << "" << "未查询到产线无法使用产线打包！" << "|"
                             << QStringList{"", "", "", "", ""};
    QTest::newRow("12 in use") << QJsonDocument(three).toJson() << "12" << "" << "2|2"
                               << QStringList{"L12", "二车间", "12", "C12", "M12"};
    // With no line in use the first row is ticked at start. Saving rows 0 and 2 gives five comma
    // lists in the same order.
    QTest::newRow("none in use, two saved") << QJsonDocument(three).toJson() << "" << "" << "0|0,2"
                                            << QStringList{"L1,L12", "一车间,二车间", "1,12", "C1,C12", "M1,M12"};
    // The line without an id is ticked and chosen for saving, yet it drops out of all five texts:
    // the name is "L5", not "L0,L5", and no stray comma is left.
    QJsonArray emptyFirst{line("", "L0"), line("5", "L5")};
    QTest::newRow("empty first id") << QJsonDocument(emptyFirst).toJson() << "" << "" << "0|0,1"
                                    << QStringList{"L5", "一车间", "5", "C5", "M5"};
}

void TestMySysSetting::prodlineDialog()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, inUse);
    QFETCH(QString, box);
    QFETCH(QString, checked);
    QFETCH(QStringList, result);
    CloudFixture::configure(2, true);
    QVERIFY(dbg::KeltraServiceManager::KeltraLogin(QStringLiteral("mes01"), QStringLiteral("pw-mes")));
    if (reply == "refuse")
        m_cloud.fakeGateway->route(linesPath, velmor::test::gatewayRefusal(QStringLiteral("产线服务不可用")));
    else
        m_cloud.fakeGateway->route(linesPath, velmor::test::gatewayReply(QJsonDocument::fromJson(reply).array()));

    QString seen;
    // Armed before the dialog is built, because the constructor itself asks the gateway and shows
    // the failure box.
    QTimer *watch = whenBoxShows([&](VelmorMessageBox *shown) {
        seen = describe(shown).text;
        clickButton(shown, "btn_OK");
    });
    PackProdlineSetDlg dialog(nullptr, inUse);
    // With no box expected the timer would go on waiting; it could press OK on a later box and
    // write to "seen" after this function has ended.
    if (box.isEmpty())
        delete watch;
    QCOMPARE(seen, box);
    auto *table = part<QTableWidget>(&dialog, "tableWidget");
    QStringList startChecked;
    for (int row = 0; row < table->rowCount(); ++row) {
        // The check box itself is the cell widget in column 5. Wrapping it in a container would
        // make this cast null.
        if (qobject_cast<QCheckBox *>(table->cellWidget(row, 5))->isChecked())
            startChecked << QString::number(row);
    }
    QCOMPARE(startChecked.join(','), checked.section('|', 0, 0));
    // For "0|0,2" the part after the bar gives rows 0 and 2. For "|" it is empty, and skipping
    // empty parts gives an empty list instead of one blank entry.
    const QStringList toSave = checked.section('|', 1).split(',', Qt::SkipEmptyParts);
    // Sets every row, ticked or not, so the ticks from the start do not slip into what is saved.
    for (int row = 0; row < table->rowCount(); ++row)
        qobject_cast<QCheckBox *>(table->cellWidget(row, 5))->setChecked(toSave.contains(QString::number(row)));
    // Saving is accepted even when the table is empty or nothing is ticked.
    part<QPushButton>(&dialog, "btnSave")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QString name, workshop, id, code, mark;
    dialog.getSelectedProdline(name, workshop, id, code, mark);
    QCOMPARE((QStringList{name, workshop, id, code, mark}), result);

    // The second dialog asks the gateway again, so the rows with a message get the box once more
    // and need a new answer.
    if (!box.isEmpty())
        whenBoxShows([](VelmorMessageBox *shown) { clickButton(shown, "btn_OK"); });
    PackProdlineSetDlg closed(nullptr, inUse);
    part<QPushButton>(&closed, "btnCancel")->click();
    QCOMPARE(closed.result(), int(QDialog::Rejected));
}

// Creates the QApplication that the widgets and qApp need. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestMySysSetting)
#include "tst_mysyssetting.moc"
