// The pack settings page and its voice text table: rows in key order, Save writing the ten
// texts and nothing else (file read back by configparser), the print options as keys and
// record, the current location refreshed by a save in the location table, and the
// designers' locale.
#include "StationTestSupport.h"

#include "PackSettingWidget.h"
#include "StoreSettingDlg.h"
#include "ToastTipWidget.h"
#include "VoiceSettingDlg.h"

#include "BaseFolder.h"
#include "CommonConfig.h"
#include "FileBytes.h"
#include "IniReader.h"
#include "LogCapture.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QTest>

using namespace stationtest;

namespace {

// Searches every live widget of the application rather than the children of one window, so a toast
// counts whatever its parent is. With no toast alive the list is empty.
QList<ToastTipWidget *> toasts()
{
    QList<ToastTipWidget *> found;
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *t = qobject_cast<ToastTipWidget *>(w))
            found.append(t);
    }
    return found;
}

// The file that init() removes and the tests seed. It stays the same path even when a test points
// CommonConfig at another one.
QString localPath()
{
    return Velmor::basePath(QStringLiteral("Config/LocalConfig.ini"));
}

} // namespace

// The tests share one CommonConfig instance that outlives each of them. init() therefore resets
// its paths and voice record before every test function and every data row, and a test that needs
// other settings sets them before it builds its page or dialog.
class TestPackSettings : public QObject
{
    Q_OBJECT
private slots:
    // The capture runs for the whole class because designerLocale() reads the captured log; that
    // test clears it before its own click.
    void initTestCase() { velmor::test::startLogCapture(); }
    void cleanupTestCase() { velmor::test::stopLogCapture(); }
    void init();
    void cleanup();
    void voiceRowsInKeyOrder();
    void voiceSave_data();
    void voiceSave();
    void startState();
    void printButtons_data();
    void printButtons();
    void currentStore();
    void rulesTable();
    void designerLocale_data();
    void designerLocale();
};

void TestPackSettings::init()
{
    // Both files are removed so that no row sees what the row before it saved, while the folder
    // has to exist for the tests to write into.
    QDir().mkpath(Velmor::basePath(QStringLiteral("Config")));
    QFile::remove(localPath());
    QFile::remove(Velmor::basePath(QStringLiteral("Config/UserConfig.ini")));
    // The path must be set again each time: the "unwritable" row of voiceSave() leaves
    // CommonConfig pointing below a plain file.
    CommonConfig::instance()->setLocalCfgPath(localPath());
    CommonConfig::instance()->setUserCfgPath(Velmor::basePath(QStringLiteral("Config/UserConfig.ini")));
    VoiceTips voice;
    // Saving the voice table must carry IsOpen and VoiceSpeed through untouched, and voiceSave()
    // checks for exactly these two values afterwards.
    voice.IsOpen = false;
    voice.VoiceSpeed = 4;
    voice.ScanedSuccess = QStringLiteral("扫好了");
    voice.InstorageSuccess = QStringLiteral("入库好了");
    voice.PackageOver = QStringLiteral("包好了");
    CommonConfig::instance()->setVoiceSetting(voice);
}

void TestPackSettings::cleanup()
{
    // voiceSave() counts toasts over the whole application, so one left alive here would be
    // counted in the next row.
    qDeleteAll(toasts());
}

void TestPackSettings::voiceRowsInKeyOrder()
{
    VoiceSettingDlg dialog;
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    QStringList events, texts;
    for (int r = 0; r < table->rowCount(); ++r) {
        events << table->item(r, 0)->text();
        texts << table->item(r, 1)->text();
        // Event names are labels only; the second column holds the text that the user edits.
        QVERIFY(!(table->item(r, 0)->flags() & Qt::ItemIsEditable));
    }
    // The order follows the keys of the texts, not the Chinese event names shown: InstorageSuccess
    // comes first and ScanedSuccess last, which the next two checks confirm through the texts set
    // in init().
    QCOMPARE(events, (QStringList{"入库成功", "出库成功", "包装已入库", "包装不属于此订单", "包装不属于出库单", "包装已出库",
                                  "板件不属于此订单", "板件已扫描", "扫描完成", "扫描成功"}));
    QCOMPARE(texts.first(), QStringLiteral("入库好了"));
    QCOMPARE(texts.last(), QStringLiteral("扫好了"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("语音设置"));
}

void TestPackSettings::voiceSave_data()
{
    // Both rows that do not save, "close" and "unwritable", share the expectation that file and
    // record stay as they were. They differ only in the message box.
    QTest::addColumn<QString>("how"); // "close", "save" or "unwritable"
    QTest::newRow("edited, then closed") << "close";
    QTest::newRow("saved") << "save";
    QTest::newRow("unwritable file") << "unwritable";
}

void TestPackSettings::voiceSave()
{
    QFETCH(QString, how);
    // The file starts with only two of the ten texts. InstorageSuccess is absent, so finding it
    // later shows that Save adds keys and does not merely replace existing ones.
    velmor::test::writeFile(localPath(), "[VoiceTips]\nIsOpen=false\nVoiceSpeed=4\nPackageOver=包好了\nScanedSuccess=扫好了\n");
    if (how == QLatin1String("unwritable")) {
        // A plain file named "blocker" stands where a folder would be needed, so nothing can be
        // created below it, even by a user whom file permissions do not stop.
        velmor::test::writeFile(Velmor::basePath(QStringLiteral("blocker")), "x");
        CommonConfig::instance()->setLocalCfgPath(Velmor::basePath(QStringLiteral("blocker/LocalConfig.ini")));
    }
    // In the unwritable row this still reads the seeded file, not the path CommonConfig now holds.
    // The later comparison thus shows that a failed save does not fall back to the usual file.
    const QByteArray before = velmor::test::readFile(localPath());

    VoiceSettingDlg dialog;
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    // Rows are addressed by the order checked in voiceRowsInKeyOrder(): row 0 is InstorageSuccess
    // and row 9 is ScanedSuccess. One gets a new text and the other is emptied, since an empty
    // text must be saved too.
    table->item(0, 1)->setText(QStringLiteral("入库啦"));
    table->item(9, 1)->setText(QString());
    // Has to exist before the click, so that a box raised by the save is collected in `seen`.
    BoxCollector boxes;
    if (how == QLatin1String("close"))
        dialog.findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
    else
        dialog.findChild<QPushButton *>(QStringLiteral("btnSave"))->click();

    // Read back from the shared record, not from the dialog, so the checks see what the rest of
    // the program would get.
    const VoiceTips voice = CommonConfig::instance()->getVoiceSetting();
    QCOMPARE(voice.IsOpen, false);
    QCOMPARE(voice.VoiceSpeed, 4);
    // This text was not edited, so it must be the same in all three rows, saved or not.
    QCOMPARE(voice.PackageOver, QStringLiteral("包好了"));
    if (how != QLatin1String("save")) {
        // Compared byte for byte: closing or failing may not even reformat the file.
        QCOMPARE(velmor::test::readFile(localPath()), before);
        QCOMPARE(voice.InstorageSuccess, QStringLiteral("入库好了"));
        QCOMPARE(voice.ScanedSuccess, QStringLiteral("扫好了"));
        QVERIFY(toasts().isEmpty());
        // A failed save shows one box that names the target path; closing with unsaved edits asks
        // nothing.
        QCOMPARE(boxes.seen.size(), how == QLatin1String("unwritable") ? 1 : 0);
        if (!boxes.seen.isEmpty())
            QVERIFY(boxes.seen.first().text.startsWith(QStringLiteral("设置未能保存到 ") + Velmor::basePath(QStringLiteral("blocker"))));
        return;
    }
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(toasts().size(), 1);
    QCOMPARE(voice.InstorageSuccess, QStringLiteral("入库啦"));
    QCOMPARE(voice.ScanedSuccess, QString());
    const QMap<QString, QString> ini = velmor::test::readIniWithPython(localPath());
    QCOMPARE(ini.value("VoiceTips/InstorageSuccess"), QStringLiteral("入库啦"));
    // An absent key also reads as an empty string from the map, so only contains() proves that the
    // emptied text was written as a key with no value.
    QVERIFY(ini.contains("VoiceTips/ScanedSuccess"));
    QCOMPARE(ini.value("VoiceTips/ScanedSuccess"), QString());
    QCOMPARE(ini.value("VoiceTips/IsOpen"), QStringLiteral("false"));
    QCOMPARE(ini.value("VoiceTips/VoiceSpeed"), QStringLiteral("4"));
    QCOMPARE(ini.value("VoiceTips/PackageOver"), QStringLiteral("包好了"));
}

void TestPackSettings::startState()
{
    velmor::test::writeFile(localPath(), "[PrintLabel]\nautoPrint=true\nprintTime=0\npreviewPrint=false\n");
    // The record gets the same values as the file, automatic printing on and preview off. The page
    // is still expected to open with preview checked, so its start state does not follow either of
    // them.
    CommonConfig::instance()->setPrintSetting({true, false, 0});
    PackSettingWidget page;
    QVERIFY(page.findChild<QRadioButton *>(QStringLiteral("chk_preViewPrint"))->isChecked());
    QVERIFY(!page.findChild<QRadioButton *>(QStringLiteral("chb_packAutoPrint"))->isChecked());
    QVERIFY(page.findChild<QRadioButton *>(QStringLiteral("chBox_startVoice"))->isChecked());
    QVERIFY(page.findChild<QCheckBox *>(QStringLiteral("chBox_nestedBoard"))->isChecked());
    QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("editMetalLabelCode"))->text(), QStringLiteral("88888888"));
    // init() removed UserConfig.ini, so there is no default location to show and the field is
    // empty.
    QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("editCurStore"))->text(), QString());
}

void TestPackSettings::printButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("autoPrint");
    QTest::addColumn<int>("printTime");
    QTest::addColumn<bool>("previewPrint");
    // The two automatic buttons differ only in printTime: 0 prints when a package is completed, 1
    // when an order is completed.
    QTest::newRow("完成包件自动打印标签") << "chb_packAutoPrint" << true << 0 << false;
    QTest::newRow("完成订单自动打印标签") << "chb_orderAutoPrint" << true << 1 << false;
    // printTime stays as it was, in the file and in the record.
    QTest::newRow("打印预览") << "chk_preViewPrint" << false << 1 << true;
}

void TestPackSettings::printButtons()
{
    QFETCH(QString, button);
    QFETCH(bool, autoPrint);
    QFETCH(int, printTime);
    QFETCH(bool, previewPrint);
    // The seed has printTime 1, the value the preview row expects to find unchanged.
    velmor::test::writeFile(localPath(), "[PrintLabel]\nautoPrint=true\nprintTime=1\npreviewPrint=false\n");
    CommonConfig::instance()->setPrintSetting({true, false, 1});
    PackSettingWidget page;
    // The order row expects exactly the seeded values (true, 1, false), so on its own it would
    // pass even if the button wrote nothing. Clicking preview first moves the settings to (false,
    // 1, true), as the preview row proves, and the button under test has to bring them back.
    if (button != QLatin1String("chk_preViewPrint"))
        page.findChild<QRadioButton *>(QStringLiteral("chk_preViewPrint"))->click();
    page.findChild<QRadioButton *>(button)->click();
    const QMap<QString, QString> ini = velmor::test::readIniWithPython(localPath());
    QCOMPARE(ini.value("PrintLabel/autoPrint"), autoPrint ? QStringLiteral("true") : QStringLiteral("false"));
    QCOMPARE(ini.value("PrintLabel/printTime"), QString::number(printTime));
    QCOMPARE(ini.value("PrintLabel/previewPrint"), previewPrint ? QStringLiteral("true") : QStringLiteral("false"));
    // The record must change together with the file, so the same three values are checked in both.
    const PrintSetting print = CommonConfig::instance()->getPrintSetting();
    QCOMPARE(print.autoPrint, autoPrint);
    QCOMPARE(print.printTime, printTime);
    QCOMPARE(print.previewPrint, previewPrint);
}

void TestPackSettings::currentStore()
{
    velmor::test::writeFile(CommonConfig::instance()->getUserCfgPath(),
                            "[StoreInfo1]\nwareHouse=W\nstorage=S\nfreight=F\nisDefault=true\n");
    PackSettingWidget page;
    auto *current = page.findChild<QLineEdit *>(QStringLiteral("editCurStore"));
    // The location is shown as wareHouse, storage and freight joined with hyphens.
    QCOMPARE(current->text(), QStringLiteral("W-S-F"));

    // A new default saved: the field shows it before the table is closed.
    QString whileOpen;
    // Set up before btnStoreCfg is clicked, because that click returns only once the modal dialog
    // has closed. The callback must therefore end by closing it.
    whenModalShows<StoreSettingDlg>([&](StoreSettingDlg *dialog) {
        auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
        dialog->findChild<QPushButton *>(QStringLiteral("btnStoreNew"))->click();
        table->setCurrentCell(1, 1);
        // Row 0 is the location from the file and row 1 the new one; column 4 holds the radio
        // button that makes a row the default.
        qobject_cast<QRadioButton *>(table->cellWidget(1, 4))->click();
        dialog->findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
        // Taken between Save and Close, which tells a refresh caused by the save from one that
        // happens only when the dialog returns.
        whileOpen = current->text();
        dialog->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
    });
    page.findChild<QPushButton *>(QStringLiteral("btnStoreCfg"))->click();
    QCOMPARE(whileOpen, QStringLiteral("A仓库-02货架-02"));
    QCOMPARE(current->text(), QStringLiteral("A仓库-02货架-02"));

    // Changed and closed unsaved: the field stays.
    const QByteArray before = velmor::test::readFile(CommonConfig::instance()->getUserCfgPath());
    whenModalShows<StoreSettingDlg>([&](StoreSettingDlg *dialog) {
        auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
        table->setCurrentCell(0, 1);
        // Makes the old location the default again without saving it. Neither the field nor the
        // bytes of the file may follow.
        qobject_cast<QRadioButton *>(table->cellWidget(0, 4))->click();
        dialog->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
    });
    page.findChild<QPushButton *>(QStringLiteral("btnStoreCfg"))->click();
    QCOMPARE(current->text(), QStringLiteral("A仓库-02货架-02"));
    QCOMPARE(velmor::test::readFile(CommonConfig::instance()->getUserCfgPath()), before);
}

void TestPackSettings::rulesTable()
{
    PackSettingWidget page;
    auto *table = page.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    page.findChild<QPushButton *>(QStringLiteral("btnDiversionNew"))->click();
    page.findChild<QPushButton *>(QStringLiteral("btnDiversionNew"))->click();
    QCOMPARE(table->rowCount(), 2);
    // Both new rows must carry identical defaults; nothing is numbered or derived from the row
    // before.
    for (int r = 0; r < 2; ++r) {
        QVERIFY(qobject_cast<QCheckBox *>(table->cellWidget(r, 0))->isChecked());
        QCOMPARE(table->item(r, 1)->text(), QStringLiteral("板件"));
        QCOMPARE(table->item(r, 2)->text(), QStringLiteral("result = (panel['@Category']=='Board')"));
        auto *rule = qobject_cast<QComboBox *>(table->cellWidget(r, 3));
        QCOMPARE(rule->currentText(), QStringLiteral("按订单包装"));
        QCOMPARE(rule->count(), 3);
        QCOMPARE(table->item(r, 5)->text(), QStringLiteral("000000000"));
        QCOMPARE(table->item(r, 6)->text(), QStringLiteral("12"));
    }
    // A row is made current so that the three buttons have one to act on. After all three clicks
    // the count must still be 2.
    table->setCurrentCell(0, 1);
    for (const char *name : {"btnDiversionDelete", "btnDiversionUp", "btnDiversionDown"})
        page.findChild<QPushButton *>(QLatin1String(name))->click();
    QCOMPARE(table->rowCount(), 2);
}

void TestPackSettings::designerLocale_data()
{
    QTest::addColumn<QString>("translator");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("button");
    QTest::newRow("English, package label") << "torvik_en" << "en-US" << "btn_EditLabel";
    // A translator name without a known locale is handed on as it stands, so "torvik_zz" is
    // expected to come out unchanged.
    QTest::newRow("unknown, hardware label") << "torvik_zz" << "torvik_zz" << "btn_WjEditLabel";
}

void TestPackSettings::designerLocale()
{
    QFETCH(QString, translator);
    QFETCH(QString, locale);
    QFETCH(QString, button);
    const QString folder = Velmor::basePath(QStringLiteral("Config/LabelConfig"));
    QDir().mkpath(folder);
    for (const char *name : {"Label.lrxml", "wjLabel.lrxml"}) {
        // QFile::copy() refuses to overwrite, so a copy left by the previous row has to go first.
        // Both label files come from the same sample.
        QFile::remove(folder + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/labelreport/tests/data/panel.lrxml"),
                            folder + QLatin1Char('/') + QLatin1String(name)));
    }
    CommonConfig::instance()->setUserLanguage(translator);
    PackSettingWidget page;
    // The designer, and whatever it asks on closing, is closed as it shows.
    int closed = 0;
    // The click blocks in the designer's modal loop, so only a timer can act meanwhile. It keeps
    // firing every 20 ms, which also catches a second dialog opened by closing the first.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&closed] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            ++closed;
            dialog->reject();
        }
    });
    closer.start(20);
    // Drops the lines of building the page and of earlier rows, so the count below covers this
    // click alone.
    velmor::test::capturedLog().clear();
    page.findChild<QPushButton *>(button)->click();
    // Proves that a dialog really opened; without this, a missing designer would show up only as a
    // missing log line.
    QVERIFY(closed >= 1);
    const QStringList log = velmor::test::capturedLog();
    // The locale is observed through this log message, which quotes it, and it must appear exactly
    // once.
    QVERIFY2(log.filter(QStringLiteral("no engine translation for \"%1\"").arg(locale)).size() == 1,
             qPrintable(log.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestPackSettings)
#include "tst_packsettings.moc"
