// Config/LocalConfig.ini: defaults of missing keys, the CommonConfig records read from it,
// foreign and broken files, writes cut by SIGKILL, and the main window's settings page
// loading it while the window builds.
#include "CloudFixture.h"

#include "LocalConfig.h"
#include "MainWindow.h"
#include "BaseFolder.h"
#include "StationPages.h"

#include "CommonConfig.h"
#include "FileBytes.h"
#include "IniReader.h"
#include "VelmorTranslator.h"
#include "KillAfterLines.h"
#include "LogCapture.h"
#include "StationTestSupport.h"
#include "SettingsTestSupport.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QToolButton>
#include <QTest>

namespace {

// Every key the file gets, with its default as the file holds it.
const QMap<QString, QString> &defaultFile()
{
    // Built once on the first call and returned by reference, so cbegin() and cend() taken from
    // separate calls walk the same map. QMap keeps its keys sorted, so iteration goes group by
    // group: BoardSortConfig, FunctionnalConfig, PrintLabel, ProjListConfig, VoiceTips, XcPrint.
    // operatorsFile relies on that order, and the line numbers in damagedTextIsRefused_data follow
    // from it, so a new or renamed key can shift them.
    static const QMap<QString, QString> table{
        {"VoiceTips/IsOpen", "true"},
        {"VoiceTips/IsOpenMp3", "false"},
        {"VoiceTips/IsOpenSortVoice", "true"},
        {"VoiceTips/VoiceSpeed", "2"},
        {"VoiceTips/ScanedSuccess", "扫描成功"},
        {"VoiceTips/PanelScaned", "板件已扫描"},
        {"VoiceTips/PanelNotInOrder", "板件不属于此订单"},
        {"VoiceTips/ScanedOver", "扫描完成"},
        {"VoiceTips/InstorageSuccess", "入库成功"},
        {"VoiceTips/PackageInstoraged", "包装已入库"},
        {"VoiceTips/PackageNotInOrder", "包装不属于此订单"},
        {"VoiceTips/OutstorageSuccess", "出库成功"},
        {"VoiceTips/PackageOutstoraged", "包装已出库"},
        {"VoiceTips/PackageNotInOutOrder", "包装不属于出库单"},
        {"VoiceTips/PackageOver", "完成包件"},
        {"PrintLabel/previewPrint", "true"},
        {"PrintLabel/autoPrint", "false"},
        {"PrintLabel/printTime", "0"},
        {"FunctionnalConfig/PackCondition", "0"},
        {"FunctionnalConfig/MetalPackCondition", "0"},
        {"FunctionnalConfig/IsPackedPlayName", "false"},
        {"FunctionnalConfig/IsPackedPlayCraft", "false"},
        {"FunctionnalConfig/IsPackedPlayProdCraft", "false"},
        {"FunctionnalConfig/IsExcelEdit", "false"},
        {"FunctionnalConfig/IsConfirmPacked", "false"},
        {"FunctionnalConfig/IsReturnReportAssist", "false"},
        {"BoardSortConfig/IsOpenBoardSort", "true"},
        {"BoardSortConfig/BoardSortCondition", "0"},
        {"BoardSortConfig/IsOutsourceSort", "false"},
        {"BoardSortConfig/IsOutsourceWithParent", "false"},
        {"BoardSortConfig/IsShowChildPanel", "true"},
        {"BoardSortConfig/IsShowParentPanel", "false"},
        {"BoardSortConfig/IsSortedPlayName", "false"},
        {"BoardSortConfig/IsSortedPlayCraft", "false"},
        {"BoardSortConfig/IsSortedPlayProdCraft", "false"},
        {"ProjListConfig/ProjListFlag", "false"},
        {"XcPrint/PrintCnt", "2"},
    };
    return table;
}

QString text(bool b)
{
    // Must give the same lower-case words as defaultFile, because records and file are compared as
    // strings.
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// A record field of CommonConfig by the "group/key" it mirrors, as the file writes it;
// "property/<name>" reads an application property.
QString recordValue(const QString &name)
{
    // Splits the name at the first slash, copies the matching record and looks the key up in a map
    // of its fields. A key with no entry yields "?", which no default equals, so a misspelt name
    // in a test row fails instead of passing unnoticed. A new field needs an entry here before a
    // row can check it.
    const CommonConfig &c = *CommonConfig::instance();
    const QString group = name.section(QLatin1Char('/'), 0, 0);
    const QString key = name.section(QLatin1Char('/'), 1);
    // An unset property converts to an empty string, so an expectation such as
    // "property/CurProdlineID=" holds both for a property never set and for one set to empty.
    if (group == QLatin1String("property"))
        return qApp->property(key.toLatin1().constData()).toString();
    if (group == QLatin1String("VoiceTips")) {
        const VoiceTips v = c.getVoiceSetting();
        const QMap<QString, QString> m{
            {"IsOpen", text(v.IsOpen)}, {"IsOpenMp3", text(v.IsOpenMp3)}, {"IsOpenSortVoice", text(v.IsOpenSortVoice)},
            {"VoiceSpeed", QString::number(v.VoiceSpeed)}, {"ScanedSuccess", v.ScanedSuccess},
            {"PanelScaned", v.PanelScaned}, {"PanelNotInOrder", v.PanelNotInOrder}, {"ScanedOver", v.ScanedOver},
            {"InstorageSuccess", v.InstorageSuccess}, {"PackageInstoraged", v.PackageInstoraged},
            {"PackageNotInOrder", v.PackageNotInOrder}, {"OutstorageSuccess", v.OutstorageSuccess},
            {"PackageOutstoraged", v.PackageOutstoraged}, {"PackageNotInOutOrder", v.PackageNotInOutOrder},
            {"PackageOver", v.PackageOver}};
        return m.value(key, QStringLiteral("?"));
    }
    if (group == QLatin1String("PrintLabel")) {
        const PrintSetting p = c.getPrintSetting();
        const QMap<QString, QString> m{{"previewPrint", text(p.previewPrint)}, {"autoPrint", text(p.autoPrint)},
                                       {"printTime", QString::number(p.printTime)}};
        return m.value(key, QStringLiteral("?"));
    }
    if (group == QLatin1String("FunctionnalConfig")) {
        const FunctionnalConfig f = c.getFunctionnalConfig();
        // IsProdPack and the CurProd fields are readable here but absent from defaultFile: loading
        // does not add those keys to the file, so only rows that write them check them.
        const QMap<QString, QString> m{
            {"PackCondition", QString::number(f.PackCondition)},
            {"MetalPackCondition", QString::number(f.MetalPackCondition)},
            {"IsPackedPlayName", text(f.IsPackedPlayName)}, {"IsPackedPlayCraft", text(f.IsPackedPlayCraft)},
            {"IsPackedPlayProdCraft", text(f.IsPackedPlayProdCraft)}, {"IsExcelEdit", text(f.IsExcelEdit)},
            {"IsConfirmPacked", text(f.IsConfirmPacked)}, {"IsReturnReportAssist", text(f.IsReturnReportAssist)},
            {"IsProdPack", text(f.IsProdPack)}, {"CurProdline", f.CurProdline}, {"CurProdlineID", f.CurProdlineID},
            {"CurProdCode", f.CurProdCode}, {"CurProdMark", f.CurProdMark}};
        return m.value(key, QStringLiteral("?"));
    }
    if (group == QLatin1String("BoardSortConfig")) {
        const BoardSortConfig b = c.getBoardSortSetting();
        const QMap<QString, QString> m{
            {"IsOpenBoardSort", text(b.IsOpenBoardSort)}, {"BoardSortCondition", QString::number(b.BoardSortCondition)},
            {"IsOutsourceSort", text(b.IsOutsourceSort)}, {"IsOutsourceWithParent", text(b.IsOutsourceWithParent)},
            {"IsShowChildPanel", text(b.IsShowChildPanel)}, {"IsShowParentPanel", text(b.IsShowParentPanel)},
            {"IsSortedPlayName", text(b.IsSortedPlayName)}, {"IsSortedPlayCraft", text(b.IsSortedPlayCraft)},
            {"IsSortedPlayProdCraft", text(b.IsSortedPlayProdCraft)}};
        return m.value(key, QStringLiteral("?"));
    }
    // These last two values have getters of their own instead of a record, so the full name is
    // compared.
    if (name == QLatin1String("ProjListConfig/ProjListFlag"))
        return text(c.getProjListConfig());
    if (name == QLatin1String("XcPrint/PrintCnt"))
        return QString::number(c.getXcPrintCnt());
    return QStringLiteral("?");
}

using settingstest::resetRecords;

// Holds just two of the prompts on purpose: translatedPrompts checks these in English and a third,
// ScanedOver, which has to stay in Chinese because nothing here translates it.
const char translation[] = R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>MySysSetting</name>
    <message><source>扫描成功</source><translation>Scan done</translation></message>
    <message><source>板件已扫描</source><translation>Panel already scanned</translation></message>
</context>
</TS>
)";

} // namespace

// Qt Test runs initTestCase once, then init and cleanup around each test function and around each
// row of its _data slot. So every row starts with an empty Config folder and reset records, while
// the cloud fixture, the log capture and the CommonConfig singleton live on through the whole run.
class TestLocalConfig : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void missingFileGetsDefaults();
    void storedValues_data();
    void storedValues();
    void translatedPrompts();
    void badFiles_data();
    void badFiles();
    void killedWriterLosesNothing();
    void damagedTextIsRefused_data();
    void damagedTextIsRefused();
    void mainWindowLoadsTheFile_data();
    void mainWindowLoadsTheFile();
    void mainWindowSavesSpokenTexts();

private:
    // Valid only between init and cleanup, while m_dir exists.
    QString localPath() const { return m_dir->filePath(QStringLiteral("Config/LocalConfig.ini")); }
    // Gives back the full path, or an empty string if the write failed. The path is relative to
    // the folder of the current test, so the Config/ part has to be in it.
    QString write(const QString &relative, const QByteArray &data) const
    {
        const QString path = m_dir->filePath(relative);
        return velmor::test::writeFile(path, data) ? path : QString();
    }

    // Started once in initTestCase and shared by all tests; those that build a MainWindow choose
    // the back end and log in again for themselves.
    stationtest::CloudFixture m_cloud;
    // The settings files of one test; the base folder stays the process's own.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Does the work that must come before any MainWindow is built: the fixture has to run, the pages
// have to be registered, and the log has to be captured already when damagedTextIsRefused counts
// its lines.
void TestLocalConfig::initTestCase()
{
    QVERIFY(m_cloud.start());
    velmor::test::startLogCapture();
    station::registerStationPages();
    // The packing page's column file, as installed with the program.
    QDir().mkpath(Velmor::basePath("Config"));
    // QFile::copy does not overwrite, so a column file left by an earlier run would make the copy
    // below fail.
    QFile::remove(Velmor::basePath("Config/diyWaitPackTableCfg.xml"));
    QVERIFY(QFile::copy(VELMOR_SOURCE_DIR "/station/packing/config/diyWaitPackTableCfg.xml",
                        Velmor::basePath("Config/diyWaitPackTableCfg.xml")));
}

// Points the process-wide CommonConfig at a fresh folder. Both paths have to be set before a load
// or a MainWindow, or they would still name the deleted folder of the test before.
void TestLocalConfig::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("Config"))));
    CommonConfig::instance()->setLocalCfgPath(localPath());
    CommonConfig::instance()->setUserCfgPath(m_dir->filePath(QStringLiteral("Config/UserConfig.ini")));
    // Records live in the singleton, so without a reset the values loaded by one test could
    // satisfy the checks of the next. The argument is the back end number, 0 unless a test resets
    // again with its own.
    resetRecords(0);
}

void TestLocalConfig::cleanup()
{
    // Deletes the folder with its files. Qt Test calls this after a failed test too, so nothing is
    // carried over to the next row.
    m_dir.reset();
}

// Config exists but is empty here, so the load has to create the file. Comparing whole maps makes
// a surplus key fail as well as a missing one, and the loop then checks that the records hold the
// same values as the file.
void TestLocalConfig::missingFileGetsDefaults()
{
    QString error;
    QVERIFY(loadLocalConfig(&error));
    QVERIFY(error.isEmpty());
    QCOMPARE(velmor::test::readIniWithPython(localPath()), defaultFile());
    for (auto it = defaultFile().cbegin(); it != defaultFile().cend(); ++it)
        QCOMPARE(recordValue(it.key()), it.value());

    // A second load finds nothing missing and leaves the file as it is.
    const QByteArray before = velmor::test::readFile(localPath());
    // Between the two loads the records are reset, so that the PrintCnt checked at the end is the
    // work of the second load and not a leftover of the first.
    resetRecords(0);
    QVERIFY(loadLocalConfig());
    QCOMPARE(velmor::test::readFile(localPath()), before);
    QCOMPARE(recordValue("XcPrint/PrintCnt"), QStringLiteral("2"));
}

void TestLocalConfig::storedValues_data()
{
    // The row names tell the numbers apart: 0 is the platform, 1 the order platform, 2 the MES and
    // 3 the whole-line service. Some keys are taken over on certain back ends only, which is why
    // expected (the records) and kept (the file) can differ for the same key.
    QTest::addColumn<int>("backEnd");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected"); // "group/key=value" of the records
    QTest::addColumn<QStringList>("kept");     // "group/key=value" the file still holds

    // A default stands in for a missing key, not for an unreadable value: "abc" gives 0 and not
    // the default 2, and the text stays in the file.
    QTest::newRow("no number in VoiceSpeed")
        << 0 << QByteArray("[VoiceTips]\nVoiceSpeed=abc\n") << QStringList{"VoiceTips/VoiceSpeed=0"}
        << QStringList{"VoiceTips/VoiceSpeed=abc"};
    // Only the default for a missing IsOpen is true; a present value that is not a boolean word,
    // such as "yes", reads as false.
    QTest::newRow("no boolean in IsOpen")
        << 0 << QByteArray("[VoiceTips]\nIsOpen=yes\n") << QStringList{"VoiceTips/IsOpen=false"}
        << QStringList{"VoiceTips/IsOpen=yes"};
    // Zero counts as a stored value and must not be taken for a missing key, which would turn it
    // into 2.
    QTest::newRow("PrintCnt 0 stays 0")
        << 0 << QByteArray("[XcPrint]\nPrintCnt=0\n") << QStringList{"XcPrint/PrintCnt=0"}
        << QStringList{"XcPrint/PrintCnt=0"};
    // Every value here differs from its default, so a key that was not read shows up.
    // VoiceSpeed=-5 also shows that a negative speed is taken as it stands, without clamping.
    QTest::newRow("values of every group")
        << 1
        << QByteArray("[PrintLabel]\nautoPrint=true\npreviewPrint=false\nprintTime=1\n"
                      "[FunctionnalConfig]\nPackCondition=3\nMetalPackCondition=2\nIsExcelEdit=true\n"
                      "[BoardSortConfig]\nIsOpenBoardSort=false\nBoardSortCondition=2\nIsShowChildPanel=false\n"
                      "[VoiceTips]\nVoiceSpeed=-5\nIsOpenMp3=true\n")
        << QStringList{"PrintLabel/autoPrint=true", "PrintLabel/previewPrint=false", "PrintLabel/printTime=1",
                       "FunctionnalConfig/PackCondition=3", "FunctionnalConfig/MetalPackCondition=2",
                       "FunctionnalConfig/IsExcelEdit=true", "BoardSortConfig/IsOpenBoardSort=false",
                       "BoardSortConfig/BoardSortCondition=2", "BoardSortConfig/IsShowChildPanel=false",
                       "VoiceTips/VoiceSpeed=-5", "VoiceTips/IsOpenMp3=true"}
        << QStringList{"BoardSortConfig/IsOpenBoardSort=false"};
    // Of the three play options at most one ends up true in the record, the first in the order
    // name, craft, production craft. Here craft wins over production craft, and the file goes on
    // holding true for both.
    QTest::newRow("pack play: remark and production remark")
        << 2 << QByteArray("[FunctionnalConfig]\nIsPackedPlayCraft=true\nIsPackedPlayProdCraft=true\n")
        << QStringList{"FunctionnalConfig/IsPackedPlayName=false", "FunctionnalConfig/IsPackedPlayCraft=true",
                       "FunctionnalConfig/IsPackedPlayProdCraft=false"}
        << QStringList{"FunctionnalConfig/IsPackedPlayProdCraft=true"};
    // Same rule for sorting: with all three set, name wins and the other two read false, though
    // the file is not corrected.
    QTest::newRow("sort play: all three")
        << 3 << QByteArray("[BoardSortConfig]\nIsSortedPlayName=true\nIsSortedPlayCraft=true\nIsSortedPlayProdCraft=true\n")
        << QStringList{"BoardSortConfig/IsSortedPlayName=true", "BoardSortConfig/IsSortedPlayCraft=false",
                       "BoardSortConfig/IsSortedPlayProdCraft=false"}
        << QStringList{"BoardSortConfig/IsSortedPlayCraft=true", "BoardSortConfig/IsSortedPlayProdCraft=true"};
    // Back end 0 forces the flag to false in the record while the file keeps true; the next row,
    // with the same file on back end 1, reads it as true.
    QTest::newRow("project list, platform")
        << 0 << QByteArray("[ProjListConfig]\nProjListFlag=true\n") << QStringList{"ProjListConfig/ProjListFlag=false"}
        << QStringList{"ProjListConfig/ProjListFlag=true"};
    QTest::newRow("project list, order platform")
        << 1 << QByteArray("[ProjListConfig]\nProjListFlag=true\n") << QStringList{"ProjListConfig/ProjListFlag=true"}
        << QStringList{"ProjListConfig/ProjListFlag=true"};
    // Shared by the next two rows, so that only the back end differs between them.
    const QByteArray line("[FunctionnalConfig]\nIsProdPack=true\nCurProdline=L1-装配\nCurProdlineID=7\n"
                          "CurProdCode=C-7\nCurProdMark=M7\n");
    // The record keeps the whole text "L1-装配", but the application property CurProdlineName gets
    // just the part before the dash, "L1". ID, code and mark are passed on unchanged.
    QTest::newRow("production line, MES")
        << 2 << line
        << QStringList{"FunctionnalConfig/IsProdPack=true", "FunctionnalConfig/CurProdline=L1-装配",
                       "FunctionnalConfig/CurProdlineID=7", "FunctionnalConfig/CurProdCode=C-7",
                       "FunctionnalConfig/CurProdMark=M7", "property/CurProdlineID=7", "property/CurProdlineName=L1",
                       "property/CurProdlineCode=C-7", "property/CurProdlineMark=M7", "property/CurProdWorkName="}
        << QStringList{"FunctionnalConfig/CurProdline=L1-装配"};
    // Back end 3 ignores the stored line: the record fields and the properties stay empty and
    // IsProdPack reads false, yet the file keeps the line for a later run on the MES.
    QTest::newRow("production line, whole-line service")
        << 3 << line
        << QStringList{"FunctionnalConfig/IsProdPack=false", "FunctionnalConfig/CurProdline=",
                       "property/CurProdlineID=", "property/CurProdlineName="}
        << QStringList{"FunctionnalConfig/CurProdline=L1-装配"};
    // Without a CurProdline text the ID 7 reaches the record but not the property, so the
    // properties are filled only when a line is named.
    QTest::newRow("production line, MES, no line")
        << 2 << QByteArray("[FunctionnalConfig]\nIsProdPack=true\nCurProdlineID=7\n")
        << QStringList{"FunctionnalConfig/IsProdPack=true", "FunctionnalConfig/CurProdlineID=7",
                       "property/CurProdlineID="}
        << QStringList{};
}

void TestLocalConfig::storedValues()
{
    QFETCH(int, backEnd);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, kept);
    // Has to come before the load, because what the load puts into the records depends on the back
    // end. It replaces the reset for back end 0 done in init.
    resetRecords(backEnd);
    write(QStringLiteral("Config/LocalConfig.ini"), file);
    QVERIFY(loadLocalConfig());
    // Rebuilds the "name=value" string from the record and compares it with the row, so that a
    // failure prints the key too. For "VoiceTips/VoiceSpeed=0" the part before the sign is looked
    // up and "=" plus the record's value is put back on.
    for (const QString &e : expected)
        QCOMPARE(e.section(QLatin1Char('='), 0, 0) + QLatin1Char('=') + recordValue(e.section(QLatin1Char('='), 0, 0)), e);

    // Values present stay as they were; every missing key got its default.
    const QMap<QString, QString> ini = velmor::test::readIniWithPython(localPath());
    for (const QString &k : kept)
        QCOMPARE(k.section(QLatin1Char('='), 0, 0) + QLatin1Char('=') + ini.value(k.section(QLatin1Char('='), 0, 0)), k);
    // Only the presence of the keys is checked, since the row's own values differ from the
    // defaults.
    for (const QString &key : defaultFile().keys())
        QVERIFY2(ini.contains(key), qPrintable(key));
}

void TestLocalConfig::translatedPrompts()
{
    const QString path = write(QStringLiteral("torvik_en.xml"), translation);
    VelmorTranslator *translator = VelmorTranslator::getInstance();
    QVERIFY(translator->Load(path));
    QCoreApplication::installTranslator(translator);
    write(QStringLiteral("Config/LocalConfig.ini"), "[VoiceTips]\nScanedSuccess=扫描成功\n");
    const bool loaded = loadLocalConfig();
    // Taken out before the result is checked: a failing QVERIFY leaves the function at once, and
    // the translator would stay installed for the tests that follow. That is why the result is
    // kept in a variable first.
    QCoreApplication::removeTranslator(translator);
    QVERIFY(loaded);

    const QMap<QString, QString> ini = velmor::test::readIniWithPython(localPath());
    // The stored text is held translated; a missing one is written in its translated form.
    QCOMPARE(ini.value("VoiceTips/ScanedSuccess"), QStringLiteral("扫描成功"));
    // File and record differ on purpose for a stored prompt: the file keeps the Chinese source and
    // the record holds the translation. For a missing prompt, PanelScaned below, both hold the
    // translation.
    QCOMPARE(recordValue("VoiceTips/ScanedSuccess"), QStringLiteral("Scan done"));
    QCOMPARE(ini.value("VoiceTips/PanelScaned"), QStringLiteral("Panel already scanned"));
    QCOMPARE(recordValue("VoiceTips/PanelScaned"), QStringLiteral("Panel already scanned"));
    QCOMPARE(recordValue("VoiceTips/ScanedOver"), QStringLiteral("扫描完成"));
}

// The strings in this column select the branch in badFiles; any value other than "binary" and
// "folder" is treated there as the GB18030 case.
void TestLocalConfig::badFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("binary bytes") << "binary";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("GB18030 text") << "gb18030";
}

void TestLocalConfig::badFiles()
{
    QFETCH(QString, kind);
    const QString configDir = m_dir->filePath(QStringLiteral("Config"));
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary.append(char(255 - i));
    if (kind == QLatin1String("binary"))
        write(QStringLiteral("Config/LocalConfig.ini"), binary);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(localPath()));
    else
        write(QStringLiteral("Config/LocalConfig.ini"),
                      QTextCodec::codecForName("GB18030")->fromUnicode(
                          QStringLiteral("[VoiceTips]\nPanelScaned=板件已扫描过了\nVoiceSpeed=4\n")));
    // Hidden entries are listed too, so that a temporary or backup file left next to the settings
    // shows up in the comparison with the listing after the load.
    const QStringList before = QDir(configDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    QString error;
    const bool loaded = loadLocalConfig(&error);
    const QStringList after = QDir(configDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    if (kind == QLatin1String("folder")) {
        QVERIFY(!loaded);
        QVERIFY2(error.contains(localPath()) && error.contains(QLatin1String("folder")), qPrintable(error));
        QCOMPARE(after, before);
        // Nothing may have been written into the folder either, which the listing of Config alone
        // would not reveal.
        QVERIFY(QDir(localPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        for (auto it = defaultFile().cbegin(); it != defaultFile().cend(); ++it)
            QCOMPARE(recordValue(it.key()), it.value());
        return;
    }
    if (kind == QLatin1String("binary")) {
        // Neither read nor written over: the defaults hold for the run.
        QVERIFY(!loaded);
        QVERIFY2(error.contains(QStringLiteral("第1行的文字编码无法识别")), qPrintable(error));
        QCOMPARE(after, before);
        QCOMPARE(velmor::test::readFile(localPath()), binary);
        for (auto it = defaultFile().cbegin(); it != defaultFile().cend(); ++it)
            QCOMPARE(recordValue(it.key()), it.value());
        return;
    }
    // Reached by the GB18030 row alone: its text is valid in that encoding, so it has to load,
    // unlike the two cases above.
    QVERIFY2(loaded, qPrintable(error));
    const QMap<QString, QString> ini = velmor::test::readIniWithPython(localPath());
    {
        QCOMPARE(recordValue("VoiceTips/PanelScaned"), QStringLiteral("板件已扫描过了"));
        QCOMPARE(recordValue("VoiceTips/VoiceSpeed"), QStringLiteral("4"));
        QCOMPARE(ini.value("VoiceTips/PanelScaned"), QStringLiteral("板件已扫描过了"));
        // Equal sizes mean that the missing keys were added and that the two stored ones were
        // recognised and not written a second time under garbled names.
        QCOMPARE(ini.size(), defaultFile().size());
    }
}

// Lets a helper process write k0, k1 and so on into one file and kills it in the middle. Each
// write it reported as done has to be in the file afterwards, and the file has to parse. A write
// that was cut before its report may be there or not, so it is not checked.
void TestLocalConfig::killedWriterLosesNothing()
{
    const QString path = m_dir->filePath(QStringLiteral("Config/Loop.ini"));
    // Kept across the rounds because the file is too. If round one reports up to 7 and round two
    // only up to 3, k0 to k7 are still expected after round two.
    int highestDone = -1;
    for (int round = 0; round < 6; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(VELMOR_STATION_HELPER), {QStringLiteral("settings-writer"), path});
        QVERIFY(writer.waitForStarted());
        // Killed after a random number of reported writes, in the middle of the next one.
        const QByteArray out = velmor::test::killAfterLines(writer, QRandomGenerator::global()->bounded(1, 25));
        QCOMPARE(writer.state(), QProcess::NotRunning);
        // Proves that the process was really killed; a helper that ended by itself would make the
        // round meaningless.
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        for (const QByteArray &line : out.split('\n')) {
            // A line "done 12" gives 12, the text after the five characters of "done ".
            if (line.startsWith("done "))
                highestDone = qMax(highestDone, line.mid(5).toInt());
        }
        const QMap<QString, QString> ini = velmor::test::readIniWithPython(path);
        QVERIFY2(!ini.isEmpty(), "the file does not parse");
        // Each round starts again at k0, so the highest number reported done covers them all.
        for (int n = 0; n <= highestDone; ++n)
            QCOMPARE(ini.value(QStringLiteral("Loop/k%1").arg(n)), QString::number(n));
    }
}

// The operator's settings, none at its default, in `codec`; `damage` is put at the end of
// line `line`.
QByteArray operatorsFile(const char *codec, int line, const QByteArray &damage)
{
    // Needs the sorted order of defaultFile: a header is added whenever the group changes, so an
    // unsorted table would repeat headers. With 37 keys and 6 headers the file has 43 lines.
    QList<QByteArray> lines;
    QString group;
    for (auto it = defaultFile().cbegin(); it != defaultFile().cend(); ++it) {
        const QString g = it.key().section(QLatin1Char('/'), 0, 0);
        if (g != group)
            lines << "[" + g.toLatin1() + "]";
        group = g;
        QString value = it.value();
        // Each value is moved off its default: true and false swap, a number grows by one (2
        // becomes 3), and a prompt gets one more character. Text converts to 0 in toInt, so "0"
        // needs a test of its own to count as a number.
        if (value == QLatin1String("true") || value == QLatin1String("false"))
            value = value == QLatin1String("true") ? QStringLiteral("false") : QStringLiteral("true");
        else if (value.toInt() > 0 || value == QLatin1String("0"))
            value = QString::number(value.toInt() + 1);
        else
            value += QStringLiteral("了");
        lines << QTextCodec::codecForName(codec)->fromUnicode(it.key().section(QLatin1Char('/'), 1) + '=' + value);
    }
    // Lines count from 1, as in the error message; a number outside the file adds no damage. The
    // bytes go in after encoding, since the codec would not produce broken text itself, and sit
    // just before the line break.
    if (line > 0 && line <= lines.size())
        lines[line - 1] += damage;
    return lines.join("\r\n") + "\r\n";
}

void TestLocalConfig::damagedTextIsRefused_data()
{
    QTest::addColumn<QString>("file"); // under Config/
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::newRow("GBK, one bad byte") << "LocalConfig.ini" << operatorsFile("GBK", 35, "\x81\x7F") << 35;
    QTest::newRow("UTF-8, a character cut") << "LocalConfig.ini" << operatorsFile("UTF-8", 30, "\xE6\x9D") << 30;
    // Only the storage locations are damaged here, and LocalConfig.ini does not exist, so the
    // records are expected at their defaults in this row as well. The damaged status is the sixth
    // line, the third of the second section.
    QTest::newRow("storage locations, GBK with one bad byte")
        << "UserConfig.ini"
        << QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("[StorageArea1]\nstorageName=A区01-001\nstatus=true\n"
                                                                       "[StorageArea2]\nstorageName=B区01-001\n"))
               + "status=true\x81\x7F\n"
        << 6;
}

// The settings page reads its files when the main window builds it: a file with damaged text
// is left as it is, byte for byte, the run goes on the defaults, and a box and the log name
// the file and the line.
void TestLocalConfig::damagedTextIsRefused()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    const QString path = write(QStringLiteral("Config/") + file, bytes);
    QVERIFY(!path.isEmpty());
    stationtest::CloudFixture::configure(0, false);
    QVERIFY(stationtest::CloudFixture::logInToPlatform());
    // The log is shared by the whole run, so only lines added from here on are counted; other rows
    // may have logged a similar message.
    const int logged = velmor::test::capturedLog().size();
    const QString fault = QStringLiteral("第%1行的文字编码无法识别").arg(line);

    QStringList boxes;
    // Has to be set up before the window is constructed, as the box appears during construction
    // and needs its OK button clicked for the test to go on.
    stationtest::whenBoxShows([&](VelmorMessageBox *box) {
        boxes << stationtest::describe(box).text;
        stationtest::clickButton(box, "btn_OK");
    });
    MainWindow window(false);
    QCOMPARE(boxes.size(), 1);
    // Box and log word the message differently: the box shows the path with native separators and
    // a full-width colon, the log the path as given with a plain colon and a space.
    QVERIFY2(boxes.first().contains(QDir::toNativeSeparators(path) + QStringLiteral("：") + fault), qPrintable(boxes.first()));
    const QStringList lines = velmor::test::capturedLog().mid(logged).filter(path + QStringLiteral(": ") + fault);
    QCOMPARE(lines.size(), 1);

    QCOMPARE(velmor::test::readFile(path), bytes);
    // The wildcard also matches names such as LocalConfig.ini plus a suffix, so a backup or
    // half-written copy beside the file fails the test.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("Config"))).entryList({file + QStringLiteral("*")}, QDir::Files | QDir::Hidden),
             QStringList{file});
    // Since operatorsFile leaves no value at its default, a single setting taken from the damaged
    // file would fail here, even one from a line before the damage.
    for (auto it = defaultFile().cbegin(); it != defaultFile().cend(); ++it)
        QCOMPARE(it.key() + QLatin1Char('=') + recordValue(it.key()), it.key() + QLatin1Char('=') + it.value());
    // Visible because of the default; the damaged file has IsOpenBoardSort=false. isHidden is
    // asked instead of isVisible, since the window is never shown and isVisible would be false
    // either way.
    QVERIFY(!window.findChild<QToolButton *>(QStringLiteral("btn_sortScaned"))->isHidden());
}

void TestLocalConfig::mainWindowLoadsTheFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("sorting");
    // Empty bytes stand for no file at all: the test then skips the write, and the window has to
    // create the file with its defaults.
    QTest::newRow("no file") << QByteArray() << true;
    QTest::newRow("board sort off")
        << QByteArray("[BoardSortConfig]\nIsOpenBoardSort=false\n[PrintLabel]\nautoPrint=true\n[XcPrint]\nPrintCnt=5\n")
        << false;
    QTest::newRow("board sort on")
        << QByteArray("[BoardSortConfig]\nIsOpenBoardSort=true\nBoardSortCondition=3\n[VoiceTips]\nIsOpen=false\n") << true;
}

void TestLocalConfig::mainWindowLoadsTheFile()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, sorting);
    if (!file.isEmpty())
        write(QStringLiteral("Config/LocalConfig.ini"), file);
    stationtest::CloudFixture::configure(0, false);
    QVERIFY(stationtest::CloudFixture::logInToPlatform());

    MainWindow window(false);
    QVERIFY(window.isBackEndLoggedIn());
    const QMap<QString, QString> ini = velmor::test::readIniWithPython(localPath());
    // The rows use only keys from defaultFile, so after the missing ones are filled in the count
    // has to be the same in each row.
    QCOMPARE(ini.size(), defaultFile().size());
    for (auto it = ini.cbegin(); it != ini.cend(); ++it) {
        if (it.key() == QLatin1String("ProjListConfig/ProjListFlag"))
            continue; // false on the platform back end, whatever the file says
        QCOMPARE(it.key() + QLatin1Char('=') + recordValue(it.key()), it.key() + QLatin1Char('=') + it.value());
    }
    // One setting, IsOpenBoardSort, controls both the button and the tab of the sorting page, so
    // both are compared with the same column.
    QCOMPARE(!window.findChild<QToolButton *>(QStringLiteral("btn_sortScaned"))->isHidden(), sorting);
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabMenu"));
    // Ties the page number to the tab's object name, so a change in the order of the tabs is
    // noticed here.
    QCOMPARE(tabs->widget(station::SettingPage)->objectName(), QStringLiteral("tab6"));
    QCOMPARE(tabs->isTabVisible(station::SortingPage), sorting);
}

// Works through the real widgets, starting without a file, so the window first loads and writes
// the defaults. Each change is then checked in the file as well as in the record or the window.
void TestLocalConfig::mainWindowSavesSpokenTexts()
{
    stationtest::CloudFixture::configure(0, false);
    QVERIFY(stationtest::CloudFixture::logInToPlatform());
    MainWindow window(false);
    window.findChild<QToolButton *>(QStringLiteral("btn_sysSetting"))->click();
    QWidget *page = window.findChild<QTabWidget *>(QStringLiteral("tabMenu"))->currentWidget();
    QCOMPARE(page->objectName(), QStringLiteral("tab6"));
    auto *text = page->findChild<QLineEdit *>(QStringLiteral("le_packageOver"));
    text->selectAll();
    QTest::keyClick(text, Qt::Key_Delete);
    // QTest::keyClicks is made for ASCII, so each Chinese character is sent as a key event that
    // carries it as text. The "!" after them can go the usual way.
    for (const QChar c : QStringLiteral("打包完成了"))
        QTest::sendKeyEvent(QTest::Click, text, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClicks(text, QStringLiteral("!"));
    page->findChild<QPushButton *>(QStringLiteral("btn_saveVoice"))->click();

    QStringList toastTexts;
    // The message is looked for among the texts of all labels on the page, so the test does not
    // depend on the label's object name.
    for (QLabel *label : page->findChildren<QLabel *>())
        toastTexts << label->text();
    QVERIFY(toastTexts.contains(QStringLiteral("保存成功！")));
    QCOMPARE(velmor::test::readIniWithPython(localPath()).value("VoiceTips/PackageOver"), QStringLiteral("打包完成了!"));
    QCOMPARE(recordValue("VoiceTips/PackageOver"), QStringLiteral("打包完成了!"));
    // Unticking board sorting takes the sorting button away at once.
    QVERIFY(!window.findChild<QToolButton *>(QStringLiteral("btn_sortScaned"))->isHidden());
    // Starts from the default, ticked, so this is a real change of state and the box reports it.
    // No save button is clicked: the file has to hold false right after the change.
    page->findChild<QCheckBox *>(QStringLiteral("chBox_boardSort"))->setChecked(false);
    QVERIFY(window.findChild<QToolButton *>(QStringLiteral("btn_sortScaned"))->isHidden());
    QCOMPARE(velmor::test::readIniWithPython(localPath()).value("BoardSortConfig/IsOpenBoardSort"), QStringLiteral("false"));
}

// Creates the application object that the widgets and the properties read through qApp need, then
// runs the class. The moc file has to be included below because the Q_OBJECT class is declared in
// a source file and not in a header.
QTEST_MAIN(TestLocalConfig)
#include "tst_localconfig.moc"
