// The label settings page offscreen: every control against its field of the machine's record
// (load, edit, unsaved-changes question, save, the file read back), the rules per machine
// type, and the page's actions: buttons, reactions and the editor hints sent when shown.
#include "LabelingTestSupport.h"

#include "LabelConfigManager.h"
#include "LabelConfigView.h"
#include "LabelManager.h"
#include "LabelTemplatePreviewDlg.h"
#include "LabelingAPI.h"
#include "VelmorTranslator.h"

#include "BaseFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>

using labeltest::Host;
using labeltest::sendToPage;

namespace {

// The machine types the page tells apart, compared as whole strings. kSecond ends with the text of
// kFirst, so a check by "contains" or "ends with" would take the second type for the first.
const QString kFirst = QStringLiteral("雕刻机");
const QString kSecond = QStringLiteral("铝板雕刻机");
const QString kThird = QStringLiteral("电子锯");

// Receives the URLs that the desktop would open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // In order of arrival, so a test can check both that a file was opened and that it was opened
    // once.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by the name "open" given to setUrlHandler, which is why the
    // catcher is a QObject. Renaming the slot means changing that string too.
    void open(const QUrl &url) { urls << url; }
};

} // namespace

// Qt Test calls init() and cleanup() around every test function and, for tests with a _data
// function, around every row, so each row starts with a page that has loaded nothing. The
// temporary configuration folder and the LabelConfigManager instance outlive the single test.
// Tests stay apart by taking a new machine name from newMachine().
class TestLabelSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void loadShowsRecord();
    void editAndSave();
    void modified_data();
    void modified();
    void depth_data();
    void depth();
    void distanceLetters_data();
    void distanceLetters();
    void saveFails_data();
    void saveFails();
    void printerNotInstalled();
    void beforeFirstLoad();
    void machineTypes_data();
    void machineTypes();
    void thirdTypeThenOther();
    void cornerWordsTranslated();

    void tokenLists_data();
    void tokenLists();
    void cornerCaptions_data();
    void cornerCaptions();
    void placementInputsFollowBox();
    void leftoverButtonFollowsBox();
    void boardPdfFolderFollowsBox_data();
    void boardPdfFolderFollowsBox();
    void designEvents_data();
    void designEvents();
    void templateLibrary();
    void templateLibraryUnsafeMachine();
    void formulaGuide();
    void grab();

private:
    // Finds a control by its object name and type. The result is never null, because a wrong name
    // or type ends the whole run in qFatal, so callers use the pointer directly.
    template <class T>
    T *w(const char *name) const
    {
        T *widget = m_page->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    // A page for `machine` of `type`, loaded.
    void open(const QString &machine, const QString &type);
    // The manager's shared record, not a copy. Tests change it before open() to choose what the
    // page will load, with no file needed.
    QSharedPointer<PRODENTITY::LabelModel> record() const { return LabelConfigManager::instance()->get(m_machine); }
    // Reads the settings file back without going through the manager, so it shows what a save
    // wrote, even when the cached record already differs.
    PRODENTITY::LabelModel stored() const { return labeltest::storedRecord(m_config.path(), m_machine); }
    QString newMachine(const QString &type)
    {
        // The counter is static and runs on through all tests, giving names such as 雕刻机1 and then
        // 铝板雕刻机2. A name used twice would bring back the record that an earlier test changed.
        static int n = 0;
        return type + QString::number(++n);
    }

    // Holds the files of the whole run and is removed with the test object. Tests that point
    // ConfigDir elsewhere have to set it back to this path.
    QTemporaryDir m_config;
    // Records the events the page sends out. The tests read them from seen, ofType() and
    // messages(), and answers supplies replies by event number.
    Host m_host;
    // The machine that record() and stored() work on. Set it before calling record(). open() sets
    // it as well.
    QString m_machine;
    // Owned by the test, since the page is created without a parent. A test that needs a second
    // page deletes this one and stores the new one here, so that cleanup() deletes the right
    // object.
    QWidget *m_page = nullptr;
};

void TestLabelSettings::initTestCase()
{
    QVERIFY(m_config.isValid());
    // The application property ConfigDir is the root for the machines' files, so saves land in the
    // temporary folder under Machines.
    qApp->setProperty("ConfigDir", m_config.path());
    LABELAPI_Init();
}

void TestLabelSettings::init()
{
    m_page = LABELAPI_LabelSettingView(nullptr);
    // The API returns a plain QWidget. The cast fails for a null pointer as well as for a page of
    // another class.
    QVERIFY(qobject_cast<LabelConfigView *>(m_page));
}

void TestLabelSettings::cleanup()
{
    // Runs after a failed test too, so a check that returns early does not leave its page behind.
    delete m_page;
    m_page = nullptr;
    // Tests count events from zero, so events of one test must not reach the next.
    m_host.clear();
}

// Both properties have to be in place before event 1040, which makes the page load that machine's
// record. The name is also kept in m_machine, so that record() and stored() afterwards mean the
// machine on the page.
void TestLabelSettings::open(const QString &machine, const QString &type)
{
    m_machine = machine;
    m_page->setProperty("machDir", machine);
    m_page->setProperty("machType", type);
    sendToPage(m_page, 1040);
}

// Checks the form as built, before any record is loaded: these are the form's own starting values,
// not those of a machine.
void TestLabelSettings::form()
{
    QCOMPARE(m_page->size(), QSize(1137, 593));
    QCOMPARE(w<QComboBox>("m_lableFormat")->count(), 4);
    QCOMPARE(w<QComboBox>("m_lableFormat")->itemText(3), QStringLiteral("BMP"));
    QCOMPARE(w<QComboBox>("m_lableBasicLW")->currentText(), QStringLiteral("左下"));
    QCOMPARE(w<QComboBox>("m_lableBasicWL")->currentText(), QStringLiteral("左上"));
    QCOMPARE(w<QSpinBox>("m_labelResolution")->value(), 10);
    QCOMPARE(w<QSpinBox>("m_labelResolution")->maximum(), 100);
    QCOMPARE(w<QDoubleSpinBox>("m_oddLabelToEdgeLength")->maximum(), 999999999.99);
    QCOMPARE(w<QDoubleSpinBox>("m_oddLabelToEdgeWidth")->decimals(), 2);
    QCOMPARE(w<QLabel>("m_labelLWBasic1")->text(), QStringLiteral("距左："));
    QCOMPARE(w<QLabel>("m_labelWLBasic2")->text(), QStringLiteral("距上："));
    QCOMPARE(w<QLineEdit>("m_LineWLBasic1")->text(), QStringLiteral("100"));
    QCOMPARE(w<QComboBox>("cb_labelPrinter")->itemText(0), QString());
    // One entry more than the installed printers, for the blank entry at index 0 that stands for
    // no printer. This holds on a computer without printers too, where the count is 1.
    QCOMPARE(w<QComboBox>("cb_labelPrinter")->count(), LabelManager::getAllPrinterName().size() + 1);
    QCOMPARE(w<QPushButton>("btn_labelTemplates")->text(), QStringLiteral("标签模板库"));
    QVERIFY(!w<QLabel>("label_icon6")->pixmap(Qt::ReturnByValue).isNull());   // the title bar icons are built in
}

// Fills the cached record with values that differ from the form's starting values, so a control
// that loading skips shows up as a mismatch. Nothing is saved first: the page reads the same
// cached record.
void TestLabelSettings::loadShowsRecord()
{
    m_machine = newMachine(kFirst);
    const auto r = record();
    // Lower case, while the form's own entry reads BMP. The page has to show the record's spelling
    // and not replace it with the entry.
    r->set_LableFormat(QStringLiteral("bmp"));
    r->LabelResolution = 37;
    r->IsBoardPDF = true;
    r->set_LabelNameFormat(QStringLiteral("{mater}/{no:2}"));
    r->IsAllLabelPDF = true;
    r->IsMergeWasteLabel = true;
    r->LabelDepthFormat = 1;
    r->set_BoardPDFFolderSetting(QStringLiteral("PDF/{bno:2}"));
    r->IsLabelAvoid = true;
    r->IsLabelToEdge = true;
    r->set_PanelLabelFixFromEdgeScript(QStringLiteral("result.P1 = true"));
    r->OddLabelToEdgeLength = 12.5;
    r->OddLabelToEdgeWidth = 7.25;
    r->set_LabelDatumLW(QStringLiteral("右上"));
    r->LabelDatumLWDistance1 = 0.1;
    r->LabelDatumLWDistance2 = 30;
    r->set_LabelDatumWL(QStringLiteral("左下"));
    // Twelve significant digits, to show that the text keeps them all. With the usual six digits
    // it would read 1.23457e+08.
    r->LabelDatumWLDistance1 = 123456789.125;
    // Very small numbers appear in exponent form with a two-digit exponent, so 1e-7 becomes the
    // text 1e-07.
    r->LabelDatumWLDistance2 = 1e-7;
    open(m_machine, kFirst);

    QCOMPARE(w<QComboBox>("m_lableFormat")->currentText(), QStringLiteral("bmp"));
    QCOMPARE(w<QSpinBox>("m_labelResolution")->value(), 37);
    QVERIFY(w<QCheckBox>("cb_labelPDF")->isChecked());
    QCOMPARE(w<QLineEdit>("m_labelNameFormat")->text(), QStringLiteral("{mater}/{no:2}"));
    QVERIFY(w<QCheckBox>("cb_allLabelPDF")->isChecked());
    QVERIFY(w<QCheckBox>("cb_IsMergeWasteLabel")->isChecked());
    QCOMPARE(w<QComboBox>("m_lableDepthFormat")->currentText(), QStringLiteral("1"));
    QCOMPARE(w<QLineEdit>("edit_boardPDFFolder")->text(), QStringLiteral("PDF/{bno:2}"));
    QVERIFY(w<QCheckBox>("cb_labelAvoid")->isChecked());
    QVERIFY(w<QCheckBox>("cb_labelToEdge")->isChecked());
    QCOMPARE(w<QLineEdit>("m_panelLabelToEdgeScript")->text(), QStringLiteral("result.P1 = true"));
    QCOMPARE(w<QDoubleSpinBox>("m_oddLabelToEdgeLength")->value(), 12.5);
    QCOMPARE(w<QDoubleSpinBox>("m_oddLabelToEdgeWidth")->value(), 7.25);
    QCOMPARE(w<QComboBox>("m_lableBasicLW")->currentText(), QStringLiteral("右上"));
    QCOMPARE(w<QLineEdit>("m_LineLWBasic1")->text(), QStringLiteral("0.1"));
    QCOMPARE(w<QLineEdit>("m_LineLWBasic2")->text(), QStringLiteral("30"));
    QCOMPARE(w<QComboBox>("m_lableBasicWL")->currentText(), QStringLiteral("左下"));
    QCOMPARE(w<QLineEdit>("m_LineWLBasic1")->text(), QStringLiteral("123456789.125"));
    QCOMPARE(w<QLineEdit>("m_LineWLBasic2")->text(), QStringLiteral("1e-07"));
    // Enabled because the record has IsBoardPDF set and the machine is of the first type. The
    // placement input below is enabled because IsLabelToEdge is set.
    QVERIFY(w<QLineEdit>("edit_boardPDFFolder")->isEnabled());
    QVERIFY(w<QLineEdit>("m_LineWLBasic2")->isEnabled());
    // Filling the controls fires their change signals, yet a page that was only loaded must not
    // report unsaved changes.
    QCOMPARE(sendToPage(m_page, 1039), QVariant(false));
}

// Takes the full way round: load defaults, change the controls, save, read the file, then load it
// into a new page. The printer is left on the blank entry, so its name has to arrive in the file
// as an empty string.
void TestLabelSettings::editAndSave()
{
    open(newMachine(kFirst), kFirst);
    w<QComboBox>("m_lableFormat")->setCurrentText(QStringLiteral("jpg"));
    w<QSpinBox>("m_labelResolution")->setValue(55);
    w<QCheckBox>("cb_labelPDF")->setChecked(true);
    w<QLineEdit>("m_labelNameFormat")->setText(QStringLiteral("{color}-{thick}"));
    w<QCheckBox>("cb_allLabelPDF")->setChecked(true);
    w<QCheckBox>("cb_IsMergeWasteLabel")->setChecked(true);
    // A folder name outside ASCII shows that the text survives the file's encoding.
    w<QLineEdit>("edit_boardPDFFolder")->setText(QStringLiteral("板/{bno:3}"));
    w<QComboBox>("m_lableDepthFormat")->setCurrentText(QStringLiteral("24"));
    w<QCheckBox>("cb_labelAvoid")->setChecked(true);
    w<QCheckBox>("cb_labelToEdge")->setChecked(true);
    w<QLineEdit>("m_panelLabelToEdgeScript")->setText(QStringLiteral("result['1'] = true"));
    w<QDoubleSpinBox>("m_oddLabelToEdgeLength")->setValue(250.55);
    // The smallest step the box can hold with its two decimals. It must not be rounded away on
    // saving.
    w<QDoubleSpinBox>("m_oddLabelToEdgeWidth")->setValue(0.01);
    w<QComboBox>("m_lableBasicLW")->setCurrentText(QStringLiteral("左上"));
    w<QLineEdit>("m_LineLWBasic1")->setText(QStringLiteral("12.75"));
    w<QLineEdit>("m_LineLWBasic2")->setText(QStringLiteral("-3"));
    w<QComboBox>("m_lableBasicWL")->setCurrentText(QStringLiteral("右下"));
    // Exponent notation counts as a number: 1e3 is stored as 1000, and the new page further down
    // shows it as 1000, not as typed.
    w<QLineEdit>("m_LineWLBasic1")->setText(QStringLiteral("1e3"));
    w<QLineEdit>("m_LineWLBasic2")->setText(QStringLiteral("0.3"));
    // The same question is asked before and after the save: edits make it true, and a successful
    // save takes the page back to false.
    QCOMPARE(sendToPage(m_page, 1039), QVariant(true));
    QCOMPARE(sendToPage(m_page, 1029), QVariant(true));
    QCOMPARE(sendToPage(m_page, 1039), QVariant(false));
    // A successful save is silent. Only a refused or failed one sends a message to the host.
    QVERIFY(m_host.seen.isEmpty());

    // The file holds every field, read by a reader of its own.
    const PRODENTITY::LabelModel s = stored();
    QCOMPARE(s.get_LableFormat(), QStringLiteral("jpg"));
    QCOMPARE(s.LabelResolution, 55);
    QVERIFY(s.IsBoardPDF);
    QCOMPARE(s.get_LabelPrinterName(), QString());
    QCOMPARE(s.get_LabelNameFormat(), QStringLiteral("{color}-{thick}"));
    QVERIFY(s.IsAllLabelPDF);
    QVERIFY(s.IsMergeWasteLabel);
    QCOMPARE(s.get_BoardPDFFolderSetting(), QStringLiteral("板/{bno:3}"));
    // The combo shows bits per pixel, while the record holds a QImage format number: 24 bits is
    // stored as Format_RGB888, which is 13.
    QCOMPARE(s.LabelDepthFormat, int(QImage::Format_RGB888));
    QVERIFY(s.IsLabelAvoid);
    QVERIFY(s.IsLabelToEdge);
    QCOMPARE(s.get_PanelLabelFixFromEdgeScript(), QStringLiteral("result['1'] = true"));
    QCOMPARE(s.OddLabelToEdgeLength, 250.55);
    QCOMPARE(s.OddLabelToEdgeWidth, 0.01);
    QCOMPARE(s.get_LabelDatumLW(), QStringLiteral("左上"));
    QCOMPARE(s.LabelDatumLWDistance1, 12.75);
    QCOMPARE(s.LabelDatumLWDistance2, -3.0);
    QCOMPARE(s.get_LabelDatumWL(), QStringLiteral("右下"));
    QCOMPARE(s.LabelDatumWLDistance1, 1000.0);
    QCOMPARE(s.LabelDatumWLDistance2, 0.3);

    // A fresh page shows what was saved.
    delete m_page;
    m_page = LABELAPI_LabelSettingView(nullptr);
    open(m_machine, kFirst);
    QCOMPARE(w<QComboBox>("m_lableBasicWL")->currentText(), QStringLiteral("右下"));
    QCOMPARE(w<QLineEdit>("m_LineWLBasic1")->text(), QStringLiteral("1000"));
    QCOMPARE(w<QComboBox>("m_lableDepthFormat")->currentText(), QStringLiteral("24"));
    QCOMPARE(sendToPage(m_page, 1039), QVariant(false));
}

// Each row changes one control after a fresh load and gives the expected answer to the
// unsaved-changes question. Placement controls count for the first type only, the one type that
// shows them.
void TestLabelSettings::modified_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("modified");
    QTest::newRow("format") << kFirst << "m_lableFormat" << QVariant("BMP") << true;
    QTest::newRow("resolution") << kSecond << "m_labelResolution" << QVariant(11) << true;
    QTest::newRow("board PDF") << kFirst << "cb_labelPDF" << QVariant(true) << true;
    QTest::newRow("name pattern") << kThird << "m_labelNameFormat" << QVariant("{ID}") << true;
    QTest::newRow("all PDF") << kThird << "cb_allLabelPDF" << QVariant(true) << true;
    QTest::newRow("merge leftover") << kSecond << "cb_IsMergeWasteLabel" << QVariant(true) << true;
    QTest::newRow("board PDF folder") << kSecond << "edit_boardPDFFolder" << QVariant("x") << true;
    QTest::newRow("avoid") << kFirst << "cb_labelAvoid" << QVariant(true) << true;
    // The placement part is hidden for the second type, so a change there is no change for the
    // user. The LW corner row for the third type follows the same rule.
    QTest::newRow("avoid, second type") << kSecond << "cb_labelAvoid" << QVariant(true) << false;
    QTest::newRow("to edge") << kFirst << "cb_labelToEdge" << QVariant(true) << true;
    QTest::newRow("LW corner") << kFirst << "m_lableBasicLW" << QVariant("右下") << true;
    QTest::newRow("LW corner, third type") << kThird << "m_lableBasicLW" << QVariant("右下") << false;
    QTest::newRow("LW distance 1") << kFirst << "m_LineLWBasic1" << QVariant("100.5") << true;
    // Distances are compared as numbers, not as text: 1e2 equals the loaded 100, so nothing has
    // changed.
    QTest::newRow("LW distance 2, same number") << kFirst << "m_LineLWBasic2" << QVariant("1e2") << false;
    QTest::newRow("WL corner") << kFirst << "m_lableBasicWL" << QVariant("右上") << true;
    QTest::newRow("WL distance 2") << kFirst << "m_LineWLBasic2" << QVariant("0") << true;
    QTest::newRow("depth") << kFirst << "m_lableDepthFormat" << QVariant("1") << false;
    QTest::newRow("fixed label script") << kFirst << "m_panelLabelToEdgeScript" << QVariant("result.x = true") << false;
    QTest::newRow("leftover length") << kFirst << "m_oddLabelToEdgeLength" << QVariant(5.5) << false;
    QTest::newRow("leftover width") << kFirst << "m_oddLabelToEdgeWidth" << QVariant(5.5) << false;
}

void TestLabelSettings::modified()
{
    QFETCH(QString, type);
    QFETCH(QString, control);
    QFETCH(QVariant, value);
    QFETCH(bool, modified);
    open(newMachine(type), type);
    // Guards the row itself: if loading already left the page modified, the final check would say
    // nothing about the control.
    QCOMPARE(sendToPage(m_page, 1039), QVariant(false));
    QWidget *widget = m_page->findChild<QWidget *>(control);
    QVERIFY(widget);
    // Sets the value through the setter of the control's own class, converted from the QVariant.
    // These classes do not derive from one another, so at most one branch fits. A control of
    // another class needs a branch here, or its row changes nothing.
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        combo->setCurrentText(value.toString());
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->setText(value.toString());
    else if (auto *box = qobject_cast<QCheckBox *>(widget))
        box->setChecked(value.toBool());
    else if (auto *spin = qobject_cast<QSpinBox *>(widget))
        spin->setValue(value.toInt());
    else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(widget))
        dspin->setValue(value.toDouble());
    QCOMPARE(sendToPage(m_page, 1039), QVariant(modified));
}

// Stored and saved are QImage format numbers, shown is the text in bits per pixel. The two 24s
// differ: format 24 is 8-bit grayscale and shows as 8, while the text 24 stands for format 13.
void TestLabelSettings::depth_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("saved");
    QTest::newRow("mono") << 1 << "1" << 1;
    QTest::newRow("RGB888") << 13 << "24" << 13;
    QTest::newRow("grayscale") << 24 << "8" << 24;
    // A format the combo has no entry for falls back to grayscale: 3 is shown as 8, and the next
    // save writes 24 over it.
    QTest::newRow("other format") << 3 << "8" << 24;
}

void TestLabelSettings::depth()
{
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, saved);
    m_machine = newMachine(kSecond);
    record()->LabelDepthFormat = stored;
    open(m_machine, kSecond);
    QCOMPARE(w<QComboBox>("m_lableDepthFormat")->currentText(), shown);
    QCOMPARE(sendToPage(m_page, 1029), QVariant(true));
    // this-> is needed because QFETCH declares a local variable named stored, which hides the
    // method.
    QCOMPARE(this->stored().LabelDepthFormat, saved);
}

void TestLabelSettings::distanceLetters_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << "m_LineLWBasic1" << "abc";
    QTest::newRow("decimal comma") << "m_LineWLBasic2" << "12,5";   // C locale only
    QTest::newRow("empty") << "m_LineLWBasic2" << "";
}

// Saves a good value first, so the file exists with a known content, then checks that a bad text
// makes the save fail with one message and leaves that file alone.
void TestLabelSettings::distanceLetters()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    open(newMachine(kFirst), kFirst);
    w<QLineEdit>("m_LineLWBasic1")->setText(QStringLiteral("7.5"));
    QCOMPARE(sendToPage(m_page, 1029), QVariant(true));
    // Typing cannot put such a text there; set from code, it is refused on saving.
    QString typed = text;
    int at = 0;
    // Not Acceptable covers both Invalid, which blocks the key press, and Intermediate, as for a
    // field still empty. setText() does not ask the validator, so the saving code has to check for
    // itself.
    QVERIFY(m_page->findChild<QLineEdit *>(field)->validator()->validate(typed, at) != QValidator::Acceptable);
    m_page->findChild<QLineEdit *>(field)->setText(text);
    QCOMPARE(sendToPage(m_page, 1029), QVariant(false));
    const QStringList messages = m_host.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(text), qPrintable(messages.first()));
    // The value of the first save is still there, also in the row that put letters into this very
    // field: a refused save writes none of the fields.
    QCOMPARE(stored().LabelDatumLWDistance1, 7.5);
}

void TestLabelSettings::saveFails_data()
{
    QTest::addColumn<QString>("blocker");   // a file where a folder goes, or a folder where the file goes
    QTest::addColumn<QString>("shown");     // in the message
    QTest::newRow("Machines is a file") << "Machines" << "Machines";
    // %1 becomes the machine's name. A folder with the file's name makes opening the file for
    // writing fail, although its parent folder exists.
    QTest::newRow("the settings file is a folder") << "Machines/%1/LabelConfig.xml" << "LabelConfig.xml";
    QTest::newRow("no ConfigDir") << QString() << "ConfigDir";
}

// Saves against a place that cannot be written and expects false plus one message naming the
// obstacle. It works in a folder of its own, so the blocker does not disturb the other tests.
void TestLabelSettings::saveFails()
{
    QFETCH(QString, blocker);
    QFETCH(QString, shown);
    QTemporaryDir config;
    const QString machine = newMachine(kFirst);
    if (blocker == QLatin1String("Machines")) {
        // Creates an empty file named Machines, so no folder of that name can be made. The file is
        // closed when f goes out of scope.
        QFile f(config.filePath(blocker));
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (!blocker.isEmpty()) {
        QVERIFY(QDir().mkpath(config.filePath(blocker.arg(machine))));
    }
    // With an empty ConfigDir, a path put together as ConfigDir + "/Machines" would point to the
    // root of the file system. The state before is kept, because the folder might already exist on
    // this computer.
    const bool rootHadMachines = QFileInfo::exists(QStringLiteral("/Machines"));
    qApp->setProperty("ConfigDir", blocker.isEmpty() ? QString() : config.path());
    open(machine, kFirst);
    // Drops whatever loading sent, so that the message count below belongs to the save alone.
    m_host.clear();
    w<QLineEdit>("m_labelNameFormat")->setText(QStringLiteral("{color}"));
    const QVariant saved = sendToPage(m_page, 1029);
    // Restored before the result is checked: a failing QCOMPARE returns at once, and the tests
    // after it would run with the wrong folder.
    qApp->setProperty("ConfigDir", m_config.path());
    QCOMPARE(saved, QVariant(false));
    const QStringList messages = m_host.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(shown), qPrintable(messages.first()));
    QCOMPARE(QFileInfo::exists(QStringLiteral("/Machines")), rootHadMachines);

    // The data rule page answers the same way.
    if (!blocker.isEmpty())
        return;
    qApp->setProperty("ConfigDir", QString());
    QWidget *rules = LABELAPI_DataSettingView(nullptr);
    rules->setProperty("machDir", machine);
    rules->setProperty("machType", kFirst);
    sendToPage(rules, 1040);
    m_host.clear();
    const QVariant rulesSaved = sendToPage(rules, 1029);
    // Restored and deleted ahead of the checks, for the same reason: an early return must leave
    // neither the empty ConfigDir nor the second page behind.
    qApp->setProperty("ConfigDir", m_config.path());
    delete rules;
    QCOMPARE(rulesSaved, QVariant(false));
    QCOMPARE(m_host.messages().size(), 1);
    QVERIFY(m_host.messages().first().contains(shown));
}

// A printer name from the record that this computer does not have selects the blank entry, and the
// next save then stores an empty name in place of the old one.
void TestLabelSettings::printerNotInstalled()
{
    m_machine = newMachine(kFirst);
    record()->set_LabelPrinterName(QStringLiteral("不存在的打印机"));
    open(m_machine, kFirst);
    QCOMPARE(w<QComboBox>("cb_labelPrinter")->currentIndex(), 0);
    QCOMPARE(sendToPage(m_page, 1029), QVariant(true));
    QCOMPARE(stored().get_LabelPrinterName(), QString());
}

// The properties are set but event 1040 is not sent, so the page has no record yet. It reports no
// changes, refuses to save and creates no folder for the machine.
void TestLabelSettings::beforeFirstLoad()
{
    m_page->setProperty("machDir", QStringLiteral("未加载"));
    m_page->setProperty("machType", kFirst);
    QCOMPARE(sendToPage(m_page, 1039), QVariant(false));
    QCOMPARE(sendToPage(m_page, 1029), QVariant(false));
    QVERIFY(!QFileInfo::exists(m_config.filePath(QStringLiteral("Machines/未加载"))));
}

void TestLabelSettings::machineTypes_data()
{
    QTest::addColumn<QString>("type");
    // An input, written into the record before loading. The columns after it are the expected
    // results.
    QTest::addColumn<bool>("merge");
    QTest::addColumn<bool>("placement");
    QTest::addColumn<bool>("boardPdf");       // box shown and checked
    QTest::addColumn<bool>("boardPdfFolder"); // enabled
    QTest::addColumn<bool>("leftoverButton");
    // The leftover button needs the first or second type and unmerged leftovers. The folder field
    // needs the first type and a checked board PDF box.
    QTest::newRow("first") << kFirst << false << true << true << true << true;
    QTest::newRow("first, merging leftovers") << kFirst << true << true << true << true << false;
    QTest::newRow("second") << kSecond << false << false << true << false << true;
    QTest::newRow("second, merging leftovers") << kSecond << true << false << true << false << false;
    QTest::newRow("third") << kThird << false << false << false << false << false;
    // A type the page does not know keeps the board PDF box, but gets neither the placement part
    // nor the leftover button.
    QTest::newRow("unknown type") << QStringLiteral("封边机") << false << false << true << false << false;
}

void TestLabelSettings::machineTypes()
{
    QFETCH(QString, type);
    QFETCH(bool, merge);
    QFETCH(bool, placement);
    QFETCH(bool, boardPdf);
    QFETCH(bool, boardPdfFolder);
    QFETCH(bool, leftoverButton);
    m_machine = newMachine(type);
    record()->IsBoardPDF = true;
    record()->IsMergeWasteLabel = merge;
    // Puts IsBoardPDF = true into the file before the page loads. The checks below need it there
    // to tell a change in the cached record from a change in the file.
    LabelConfigManager::instance()->save(m_machine);
    open(m_machine, type);
    m_page->show();
    // isVisible() is true only when the parents are shown too, so these checks need the page on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    QCOMPARE(w<QWidget>("m_wdLabelPosiSetting")->isVisible(), placement);
    QCOMPARE(w<QCheckBox>("cb_labelPDF")->isVisible(), boardPdf);
    QCOMPARE(w<QCheckBox>("cb_labelPDF")->isChecked(), boardPdf);
    QCOMPARE(record()->IsBoardPDF, boardPdf);   // cleared in the cached record for the third type
    QCOMPARE(stored().IsBoardPDF, true);        // ... but not yet in the file
    QCOMPARE(w<QLineEdit>("edit_boardPDFFolder")->isEnabled(), boardPdfFolder);
    QCOMPARE(w<QPushButton>("btn_YuliaoLabelDesign")->isVisible(), leftoverButton);
    QCOMPARE(sendToPage(m_page, 1029), QVariant(true));
    // The save carries the cleared flag into the file. For the third type the stored value goes
    // from true to false, for the others it stays true.
    QCOMPARE(stored().IsBoardPDF, boardPdf);
}

// One page serves several machines in turn. Loading the third type hides the board PDF box, so
// loading another type has to bring it back and show that machine's own value.
void TestLabelSettings::thirdTypeThenOther()
{
    const QString saw = newMachine(kThird);
    const QString router = newMachine(kFirst);
    // Goes to the manager directly, because record() follows m_machine, which does not name this
    // machine yet.
    LabelConfigManager::instance()->get(router)->IsBoardPDF = true;
    open(saw, kThird);
    // isHidden() tells whether the widget itself was hidden and works without showing the page,
    // unlike isVisible().
    QVERIFY(w<QCheckBox>("cb_labelPDF")->isHidden());
    open(router, kFirst);
    QVERIFY(!w<QCheckBox>("cb_labelPDF")->isHidden());
    QVERIFY(w<QCheckBox>("cb_labelPDF")->isChecked());
    QCOMPARE(sendToPage(m_page, 1029), QVariant(true));
    QVERIFY(stored().IsBoardPDF);
}

// The record keeps the Chinese corner words in every language. Loading translates them for the
// combo, and saving has to turn the translated words back.
void TestLabelSettings::cornerWordsTranslated()
{
    VelmorTranslator *translator = VelmorTranslator::getInstance();
    QVERIFY(translator->Load(QStringLiteral(VELMOR_TEST_DATA_DIR "/data/labeling_en.ts")));
    qApp->installTranslator(translator);
    // The page from init() was built before the translator was installed, so its texts are
    // untranslated. A new one is needed.
    delete m_page;
    m_page = LABELAPI_LabelSettingView(nullptr);
    m_machine = newMachine(kFirst);
    record()->set_LabelDatumLW(QStringLiteral("右上"));
    open(m_machine, kFirst);

    QCOMPARE(w<QComboBox>("m_lableBasicLW")->currentText(), QStringLiteral("Top right"));
    QCOMPARE(w<QLabel>("m_labelLWBasic1")->text(), QStringLiteral("From right"));
    QCOMPARE(w<QLabel>("m_labelLWBasic2")->text(), QStringLiteral("From top"));
    QCOMPARE(w<QComboBox>("m_lableBasicWL")->currentText(), QStringLiteral("Top left"));
    // The combo shows Top right while the record holds 右上. That difference in wording must not
    // count as an edit.
    QCOMPARE(sendToPage(m_page, 1039), QVariant(false));
    w<QComboBox>("m_lableBasicWL")->setCurrentText(QStringLiteral("Bottom right"));
    QCOMPARE(w<QLabel>("m_labelWLBasic1")->text(), QStringLiteral("From right"));
    QCOMPARE(w<QLabel>("m_labelWLBasic2")->text(), QStringLiteral("From bottom"));
    // Saved while the translator is still installed, since the shown words have to be mapped back.
    // The translator is then removed before the results are checked, so later tests get the
    // Chinese texts.
    const QVariant saved = sendToPage(m_page, 1029);
    qApp->removeTranslator(translator);
    QCOMPARE(saved, QVariant(true));
    QCOMPARE(stored().get_LabelDatumLW(), QStringLiteral("右上"));
    QCOMPARE(stored().get_LabelDatumWL(), QStringLiteral("右下"));
}

void TestLabelSettings::tokenLists_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("scripts");
    // The tokens offered for every type. The second and other types add the ten of notSaw, 6 + 10
    // = 16, and the first type adds four more, which makes 20. The order counts, because the test
    // compares whole lists.
    const QStringList always{"{mater}", "{color}", "{thick}", "{ID}", "{name}", "{time:yyyyMMdd}"};
    const QStringList notSaw{"{length}", "{width}", "{face:z,f}", "{station}", "{no:2}", "{autono:2}",
                             "{bno:2}", "{sno:3}", "{machingNo:3}", "{batchno}"};
    QTest::newRow("first: 20") << kFirst << always + notSaw + QStringList{"{utilize:50%}", "{UserateGroupNo}", "{index:2}", "{batchno}"};
    QTest::newRow("second: 16") << kSecond << always + notSaw;
    QTest::newRow("third: 6") << kThird << always;
    QTest::newRow("other: 16") << QStringLiteral("封边机") << always + notSaw;
}

// Showing the page sends three 1037 events, one per text field, each with the field, its token
// list and its hint text. Loading alone sends none.
void TestLabelSettings::tokenLists()
{
    QFETCH(QString, type);
    QFETCH(QStringList, scripts);
    open(newMachine(type), type);
    QVERIFY(m_host.seen.isEmpty());
    for (int shown = 1; shown <= 2; ++shown) {   // every show sends the hints again
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        const QList<labeltest::SeenEvent> hints = m_host.ofType(1037);
        // Three events after the first show and six after the second. The last three belong to the
        // current show.
        QCOMPARE(hints.size(), 3 * shown);
        const QList<labeltest::SeenEvent> last = hints.mid(hints.size() - 3);
        const char *fields[] = {"m_labelNameFormat", "edit_boardPDFFolder", "m_panelLabelToEdgeScript"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(last.at(i).params.size(), 3);
            // The event carries the field as a void pointer, so the test compares addresses to see
            // that each hint goes to the right control, in this order.
            QCOMPARE(last.at(i).params.value(0).value<void *>(), static_cast<void *>(w<QLineEdit>(fields[i])));
        }
        const QJsonArray tokens = last.at(0).params.value(1).toJsonArray();
        QStringList seenScripts;
        for (const QJsonValue &token : tokens) {
            // keys() returns the names sorted, so this comparison does not depend on the order in
            // which the object was filled.
            QCOMPARE(token.toObject().keys(), (QStringList{"Script", "Text"}));
            seenScripts << token[QLatin1String("Script")].toString();
        }
        QCOMPARE(seenScripts, scripts);
        QCOMPARE(tokens.first()[QLatin1String("Text")].toString(), QStringLiteral("材质"));
        if (scripts.size() == 20)
            QCOMPARE(tokens.last()[QLatin1String("Text")].toString(), QStringLiteral("批次号"));
        QVERIFY(last.at(0).params.value(2).toString().startsWith(QStringLiteral("使用 / 进行目录分层。{mater}：材质；")));
        // The board PDF folder takes the same tokens and the same hint as the name pattern.
        QCOMPARE(last.at(1).params.value(1), last.at(0).params.value(1));
        QCOMPARE(last.at(1).params.value(2), last.at(0).params.value(2));
        // The script field has no tokens to offer, but still gets an empty array and a hint text
        // of its own.
        QCOMPARE(last.at(2).params.value(1).toJsonArray(), QJsonArray());
        QCOMPARE(last.at(2).params.value(2).toString(), QStringLiteral("使用panel和cab节点计算，返回result值，格式result[板件ID]=true/false"));
        // Without hiding, the next show() would do nothing to a page already visible and no new
        // hints would come.
        m_page->hide();
    }
}

// Two combos with four corners give eight rows. The first caption names the horizontal side and
// the second the vertical one: 左下 gives 距左 and 距下. The combo's name is part of the row name to
// keep the rows apart.
void TestLabelSettings::cornerCaptions_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("corner");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    for (const char *combo : {"m_lableBasicLW", "m_lableBasicWL"}) {
        QTest::addRow("%s 左下", combo) << combo << "左下" << "距左" << "距下";
        QTest::addRow("%s 右下", combo) << combo << "右下" << "距右" << "距下";
        QTest::addRow("%s 左上", combo) << combo << "左上" << "距左" << "距上";
        QTest::addRow("%s 右上", combo) << combo << "右上" << "距右" << "距上";
    }
}

void TestLabelSettings::cornerCaptions()
{
    QFETCH(QString, combo);
    QFETCH(QString, corner);
    QFETCH(QString, first);
    QFETCH(QString, second);
    auto *box = m_page->findChild<QComboBox *>(combo);
    // The two captions of a combo share a prefix and end in 1 and 2.
    const QString captions = combo == QLatin1String("m_lableBasicLW") ? QStringLiteral("m_labelLWBasic") : QStringLiteral("m_labelWLBasic");
    // Start from another corner so the change is a change.
    box->setCurrentIndex((box->findText(corner) + 1) % box->count());
    box->setCurrentText(corner);
    QCOMPARE(m_page->findChild<QLabel *>(captions + QLatin1Char('1'))->text(), first);
    QCOMPARE(m_page->findChild<QLabel *>(captions + QLatin1Char('2'))->text(), second);
}

// The nine inputs for corners, distances, script and leftover sizes are usable only while the box
// is checked. A new record has it unchecked, so they start disabled.
void TestLabelSettings::placementInputsFollowBox()
{
    open(newMachine(kFirst), kFirst);
    const char *inputs[] = {"m_lableBasicLW", "m_LineLWBasic1", "m_LineLWBasic2", "m_lableBasicWL", "m_LineWLBasic1",
                            "m_LineWLBasic2", "m_panelLabelToEdgeScript", "m_oddLabelToEdgeLength", "m_oddLabelToEdgeWidth"};
    for (const char *input : inputs)
        QVERIFY2(!w<QWidget>(input)->isEnabled(), input);
    m_page->show();
    QTest::mouseClick(w<QCheckBox>("cb_labelToEdge"), Qt::LeftButton);
    for (const char *input : inputs)
        QVERIFY2(w<QWidget>(input)->isEnabled(), input);
    // The avoid box sits among the placement settings but does not depend on the to-edge box.
    QVERIFY(w<QWidget>("cb_labelAvoid")->isEnabled());
    QTest::mouseClick(w<QCheckBox>("cb_labelToEdge"), Qt::LeftButton);
    for (const char *input : inputs)
        QVERIFY2(!w<QWidget>(input)->isEnabled(), input);
}

void TestLabelSettings::leftoverButtonFollowsBox()
{
    // Hidden by loading for the third type; unchecking shows it, but it does nothing there.
    m_machine = newMachine(kThird);
    record()->IsMergeWasteLabel = true;
    open(m_machine, kThird);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    QVERIFY(!w<QPushButton>("btn_YuliaoLabelDesign")->isVisible());
    QTest::mouseClick(w<QCheckBox>("cb_IsMergeWasteLabel"), Qt::LeftButton);
    QVERIFY(w<QPushButton>("btn_YuliaoLabelDesign")->isVisible());
    // Showing the page has already sent its editor hints. They have to go, or the check for an
    // empty list after the click would fail.
    m_host.clear();
    QTest::mouseClick(w<QPushButton>("btn_YuliaoLabelDesign"), Qt::LeftButton);
    QVERIFY(m_host.seen.isEmpty());
    QTest::mouseClick(w<QCheckBox>("cb_IsMergeWasteLabel"), Qt::LeftButton);
    QVERIFY(!w<QPushButton>("btn_YuliaoLabelDesign")->isVisible());
}

void TestLabelSettings::boardPdfFolderFollowsBox_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("enabledWhenChecked");
    QTest::newRow("first") << kFirst << true;
    QTest::newRow("second") << kSecond << false;
}

// Checking the box enables the folder field for the first type only, and unchecking it disables
// the field for both.
void TestLabelSettings::boardPdfFolderFollowsBox()
{
    QFETCH(QString, type);
    QFETCH(bool, enabledWhenChecked);
    open(newMachine(type), type);
    w<QCheckBox>("cb_labelPDF")->setChecked(true);
    QCOMPARE(w<QLineEdit>("edit_boardPDFFolder")->isEnabled(), enabledWhenChecked);
    w<QCheckBox>("cb_labelPDF")->setChecked(false);
    QVERIFY(!w<QLineEdit>("edit_boardPDFFolder")->isEnabled());
}

void TestLabelSettings::designEvents_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("type");
    // The event's parameters: the label design button sends the machine type and the machine, the
    // leftover button sends the word 余料 in place of the type.
    QTest::addColumn<QVariantList>("sent");   // empty: nothing sent
    QTest::newRow("label design, first") << "btn_LabelDesign" << kFirst << QVariantList{kFirst, QStringLiteral("M1")};
    QTest::newRow("label design, third") << "btn_LabelDesign" << kThird << QVariantList{kThird, QStringLiteral("M1")};
    QTest::newRow("leftover, first") << "btn_YuliaoLabelDesign" << kFirst << QVariantList{QStringLiteral("余料"), QStringLiteral("M1")};
    QTest::newRow("leftover, second") << "btn_YuliaoLabelDesign" << kSecond << QVariantList{QStringLiteral("余料"), QStringLiteral("M1")};
    QTest::newRow("leftover, third") << "btn_YuliaoLabelDesign" << kThird << QVariantList();
}

// No load takes place: the buttons read machDir and machType from the page when clicked, so
// setting the properties is enough.
void TestLabelSettings::designEvents()
{
    QFETCH(QString, button);
    QFETCH(QString, type);
    QFETCH(QVariantList, sent);
    m_page->setProperty("machDir", QStringLiteral("M1"));
    m_page->setProperty("machType", type);
    // The temporary byte array lives until the end of the whole statement, so the pointer stays
    // valid while w() searches.
    w<QPushButton>(button.toLatin1().constData())->click();
    if (sent.isEmpty()) {
        QVERIFY(m_host.seen.isEmpty());
        return;
    }
    QCOMPARE(m_host.seen.size(), 1);
    QCOMPARE(m_host.seen.first().type, 1006);
    QCOMPARE(m_host.seen.first().params, sent);
}

// Opens the chooser twice, then applies it once with nothing picked and once with a template. The
// current folder and ConfigDir are both changed for this and put back at the end.
void TestLabelSettings::templateLibrary()
{
    // "D:/cfg/" is a relative folder here: the chooser's replacement shows where it writes.
    QTemporaryDir cwd;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd.path()));
    const QString library = Velmor::basePath(QStringLiteral("LabelTemplates"));
    QVERIFY(labeltest::copyOver(labeltest::panelTemplate(), library + QStringLiteral("/t1.lrxml")));
    // The picture has the same base name as the template, t1. The chooser lists pictures and looks
    // for the .lrxml file of that name.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(library + QStringLiteral("/t1.png")));
    const QVariant configDir = qApp->property("ConfigDir");
    qApp->setProperty("ConfigDir", QStringLiteral("D:/cfg/"));
    m_page->setProperty("machDir", QStringLiteral("M1"));
    m_host.answers.insert(1015, [](const QVariantList &) { return QVariant(true); });

    LabelTemplatePreviewDlg *chooser = nullptr;
    for (int press = 0; press < 2; ++press) {
        m_host.clear();
        w<QPushButton>("btn_labelTemplates")->click();
        QCOMPARE(m_host.seen.size(), 1);
        const QVariantList params = m_host.seen.first().params;
        QCOMPARE(m_host.seen.first().type, 1011);
        QCOMPARE(params.size(), 4);
        QCOMPARE(params.value(0), QVariant(QStringLiteral("标签模板库")));
        QCOMPARE(params.value(1).typeName(), "LabelTemplatePreviewDlg*");
        QVERIFY(params.value(1).value<LabelTemplatePreviewDlg *>() != chooser);   // a new chooser each time
        chooser = params.value(1).value<LabelTemplatePreviewDlg *>();
        // The page is the parent, so choosers still open go with the page when cleanup() deletes
        // it.
        QCOMPARE(chooser->parent(), m_page);
        QVERIFY(chooser->isHidden());
        QCOMPARE(params.mid(2), (QVariantList{1366, 768}));
        // Compares the stored type as well, since a QVariant comparison can also succeed between
        // different number types.
        QCOMPARE(params.value(2).userType(), int(QMetaType::Int));
    }
    // Nothing picked in the new chooser: the missing-template message.
    m_host.clear();
    chooser->findChild<QPushButton *>(QStringLiteral("btn_apply"))->click();
    // With nothing picked the name is empty, so the path in the message ends in /.lrxml.
    QCOMPARE(m_host.messages(), QStringList{library + QStringLiteral("/.lrxml标签模板不存在，请检查标签图片名称是否和标签模板一致！")});
    chooser->findChild<QRadioButton *>()->click();
    chooser->findChild<QPushButton *>(QStringLiteral("btn_apply"))->click();
    // Looked up while the temporary folder still exists, but checked only after ConfigDir and the
    // current folder are restored, so a failure here does not carry over to later tests.
    const bool written = QFileInfo(cwd.filePath(QStringLiteral("D:/cfg/Machines/M1/LabelConfig/label.lrxml"))).isFile();
    qApp->setProperty("ConfigDir", configDir);
    QDir::setCurrent(before);
    QVERIFY(written);
}

// A machine name with ../ would lead out of the Machines folder. The button answers with one 1007
// event and creates no chooser.
void TestLabelSettings::templateLibraryUnsafeMachine()
{
    m_page->setProperty("machDir", QStringLiteral("../M1"));
    w<QPushButton>("btn_labelTemplates")->click();
    QCOMPARE(m_host.seen.size(), 1);
    QCOMPARE(m_host.seen.first().type, 1007);
    QVERIFY(!m_page->findChild<LabelTemplatePreviewDlg *>());
}

void TestLabelSettings::formulaGuide()
{
    const QString guide = Velmor::basePath(QStringLiteral("标签自定义公式.pdf"));
    // Removes a file left by an earlier run, so the first click meets a missing guide. It does not
    // matter if there is none.
    QFile::remove(guide);
    UrlCatcher catcher;
    // Sends file URLs to the catcher instead of a viewer on the desktop, for the whole process
    // until unsetUrlHandler() is called.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    w<QPushButton>("btn_labelFormTemplate")->click();
    QCOMPARE(m_host.seen.size(), 1);
    QCOMPARE(m_host.seen.first().type, 1007);
    QCOMPARE(m_host.seen.first().params,
             (QVariantList{QStringLiteral("错误"), QStringLiteral("标签自定义公式.pdf 文件丢失，请联系Velmor工作人员提供。")}));
    QVERIFY(catcher.urls.isEmpty());

    m_host.clear();
    QFile file(guide);
    // An empty file is enough, because the page only hands its address on and does not read it.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    w<QPushButton>("btn_labelFormTemplate")->click();
    // Taken out before the last checks, since the catcher is local and is destroyed when the
    // function returns.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(m_host.seen.isEmpty());
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(guide)});
}

// Renders the page with the placement inputs enabled and checks that something was drawn. The
// layout itself is not compared with a reference.
void TestLabelSettings::grab()
{
    m_machine = newMachine(kFirst);
    record()->IsLabelToEdge = true;
    open(m_machine, kFirst);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    const QImage image = m_page->grab().toImage();
    QVERIFY(labeltest::isDrawn(image));
    // Optional: names an existing folder that receives the picture for viewing. When it is unset,
    // nothing is written.
    const QByteArray keep = qgetenv("VELMOR_KEEP_GRABS");
    if (!keep.isEmpty())
        image.save(QString::fromLocal8Bit(keep) + QStringLiteral("/LabelConfigView.png"));
}

// Supplies main() with an application object, which qApp and the widgets need. The moc file is
// included below because the Q_OBJECT classes are declared in this source file and not in a
// header.
QTEST_MAIN(TestLabelSettings)
#include "tst_labelsettings.moc"
