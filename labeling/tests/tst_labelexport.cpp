// The label export end to end, on the real report engine, with a host that answers 7004.
#include "LabelingTestSupport.h"

#include "LabelConfigManager.h"
#include "LabelManager.h"
#include "LabelingAPI.h"
#include "platform/reportengine/tests/ToolRun.h"

#include "BaseFolder.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

using labeltest::Host;
using FileNames = QMap<QString, QString>;

namespace {

// Serves as the product key in the export arguments and as the prefix of the application
// properties, such as "P1_MapLabelName".
const QString kProduct = QStringLiteral("P1");

// One label's values for the name patterns. With no = 1, "{name}_{no}" becomes 左侧板_01, as the
// number is padded to two digits.
QJsonObject labelRecord(const QString &name, int no)
{
    return QJsonObject{{QStringLiteral("Mater"), QStringLiteral("颗粒板")}, {QStringLiteral("Color"), QStringLiteral("白")},
                       {QStringLiteral("Name"), name}, {QStringLiteral("No"), no}};
}

// Reads which label stands on each page of a PDF. There is one entry per page, in page order, and
// a page without the marker gives an empty string, so a missing label shows up in the comparison
// instead of shifting the others.
QStringList idsInPdf(const QString &pdf)
{
    QStringList ids;
    // Pages are counted from 1.
    for (int page = 1; page <= tool::pdfPages(pdf); ++page) {
        const QString text = tool::pdfText(pdf, page);
        const int at = text.indexOf(QStringLiteral("板件 "));
        // The marker is three characters long, two signs and a space, hence the 3. From "板件 1001
        // ..." the part up to the next space is "1001".
        ids << (at < 0 ? QString() : text.mid(at + 3).section(QLatin1Char(' '), 0, 0));
    }
    return ids;
}

// Reads one of the name maps that the export leaves on the application, keyed by label ID. A
// property that is not set gives an empty map, so a test that must tell the two apart asks the
// property itself.
FileNames mapProperty(const char *name)
{
    return qApp->property((kProduct + QLatin1Char('_') + QLatin1String(name)).toUtf8().constData()).value<FileNames>();
}

} // namespace

// Exports a small job of two boards and three panels and then judges the files themselves: the bar
// code in each image, the page texts of the PDFs and the name maps left on the application. A test
// sets the machine's record, loads the job through loadJob() or routerJob(), and calls the export
// with arguments(), sometimes after replacing one entry. The host object answers which machine a
// product belongs to and collects the messages shown. The records and most properties live as long
// as the process, so a test has to set every option it depends on.
class TestLabelExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void firstType_data();
    void firstType();
    void secondType();
    void thirdType();
    void duplicateNames();
    void badInput_data();
    void badInput();
    void unsafePanelId();
    void nameIsAnotherId_data();
    void nameIsAnotherId();
    void leftoverIdIsABoardLabel_data();
    void leftoverIdIsABoardLabel();
    void samePdfName();
    void boardWithoutLabels();
    void repeatedIdBesideItsCopyName();

private:
    // Loads the job's labels into the machine's instance, as the host does before exporting.
    void loadJob(const QString &machine, const QString &type);
    // The router's record set for one export, its job loaded.
    void routerJob(bool boardPdf, const QString &names, const QString &pdfFolder);
    // The folder is passed with its trailing slash, since the tests append file names to the same
    // text.
    QList<QVariant> arguments(const QString &folder) const;

    QTemporaryDir m_config;
    // Holds one numbered subfolder of input files for each loaded job.
    QTemporaryDir m_work;
    Host m_host;
    // Read by the host's answer at the moment of the question, so loadJob() has to run before the
    // export.
    QString m_machine;
    QString m_type;
    QList<QPair<QByteArray, QByteArray>> m_edits; // made to the job's files before loading
};

void TestLabelExport::initTestCase()
{
    QVERIFY(m_config.isValid() && m_work.isValid());
    registerLabelExportTypes();
    qApp->setProperty("ConfigDir", m_config.path());
    // Three machines with three templates each. All nine files are copies of one template, so a
    // label looks the same whichever template was used, unless a test changes one.
    for (const QString &m : {QStringLiteral("雕刻机1"), QStringLiteral("铝板雕刻机1"), QStringLiteral("电子锯1")}) {
        for (const char *file : {"label.lrxml", "dzj_label.lrxml", "yuliao_label.lrxml"})
            QVERIFY(labeltest::copyOver(labeltest::panelTemplate(), m_config.filePath(QStringLiteral("Machines/%1/LabelConfig/%2").arg(m, QLatin1String(file)))));
    }
    // Answers with machine and type for the one known product and with an invalid value for any
    // other. The members are read through this, so the answer follows the last loaded job.
    m_host.answers.insert(velmor::labeling::MachineOfProductEvent, [this](const QVariantList &params) {
        return params.value(0).toString() == kProduct ? QVariant(QStringList{m_machine, m_type}) : QVariant();
    });
    // NC file names per board. The second one has a Windows-style subfolder, which secondType()
    // expects to turn up as a folder in the PDF path.
    qApp->setProperty((kProduct + QStringLiteral("_MapBoardName_NCName")).toUtf8().constData(),
                      QVariant::fromValue(QMap<QString, QStringList>{{QStringLiteral("B1"), {QStringLiteral("b1.nc")}},
                                                                     {QStringLiteral("B2"), {QStringLiteral("sub\\base.nc")}}}));
    // The values behind the name patterns, keyed by label ID. nameIsAnotherId() swaps this
    // property for its own and has to put it back.
    qApp->setProperty((kProduct + QStringLiteral("_MapPanelID_NCInfo")).toUtf8().constData(),
                      QVariant::fromValue(QMap<QString, QJsonObject>{{QStringLiteral("1001"), labelRecord(QStringLiteral("左侧板"), 1)},
                                                                     {QStringLiteral("1002"), labelRecord(QStringLiteral("右侧板"), 2)},
                                                                     {QStringLiteral("1003"), labelRecord(QStringLiteral("顶板"), 3)}}));
}

void TestLabelExport::init()
{
    m_host.clear();
    // Removes leftover data that an earlier test placed here; otherwise the next export would pick
    // it up.
    QDir(Velmor::basePath(QStringLiteral("temp"))).removeRecursively();
    for (const QString &p : {QStringLiteral("_MapLabelName"), QStringLiteral("_MapYuliaoLabelName")})
        qApp->setProperty((kProduct + p).toUtf8().constData(), QVariant());
}

// Writes a fresh copy of the job files, applies m_edits to them and has the machine's instance
// read its labels. A failed check returns from this helper only.
void TestLabelExport::loadJob(const QString &machine, const QString &type)
{
    m_machine = machine;
    m_type = type;
    // Counts across all tests, so each job gets its own folder and the edits of one never reach
    // another.
    static int n = 0;
    const QString data = labeltest::cuttingFiles(m_work.filePath(QStringLiteral("job%1").arg(++n)));
    // Replaces the last seven characters of the path, giving the second file the same stem with
    // the ending ".bak".
    const QString bak = data.left(data.size() - 7) + QStringLiteral(".bak");
    // Both files are edited, so the job stays the same whichever of them the machine type reads.
    for (const QString &path : {data, bak}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        for (const auto &edit : qAsConst(m_edits))
            bytes.replace(edit.first, edit.second);
        // Reading has moved the position to the end. Without the seek the new bytes would start
        // there and leave a gap of zeros in front.
        QVERIFY(file.resize(0) && file.seek(0) && file.write(bytes) == bytes.size());
    }
    // The saw type loads from the ".bak" file, the two other types from the data file.
    const bool saw = type == QStringLiteral("电子锯");
    QVERIFY(LabelManager::getInstance(machine, type, saw ? bak : data, QString())->ChangeLabel(true));
}

// Sets each option explicitly, because the record is the cached one and still carries what the
// test before it chose.
void TestLabelExport::routerJob(bool boardPdf, const QString &names, const QString &pdfFolder)
{
    const auto record = LabelConfigManager::instance()->get(QStringLiteral("雕刻机1"));
    record->IsBoardPDF = boardPdf;
    record->IsAllLabelPDF = false;
    record->IsMergeWasteLabel = false;
    record->LabelResolution = 2;
    record->set_LabelNameFormat(names);
    record->set_BoardPDFFolderSetting(pdfFolder);
    loadJob(QStringLiteral("雕刻机1"), QStringLiteral("雕刻机"));
}

// The five arguments in the order the export takes them: product key, folder, label IDs per board,
// merged labels per board, and the panels. Tests replace entries by position: 0 for the product, 2
// for the boards and 4 for the panels.
QList<QVariant> TestLabelExport::arguments(const QString &folder) const
{
    const QMap<QString, QStringList> boards{{QStringLiteral("B1"), {QStringLiteral("1001"), QStringLiteral("1002")}},
                                            {QStringLiteral("B2"), {QStringLiteral("1003")}}};
    // Written as 2 before 1 on purpose: the inner map sorts by its number, so 1001 still comes
    // first. B2 has no entry here.
    const QMap<QString, QMap<int, QString>> merged{{QStringLiteral("B1"), {{2, QStringLiteral("1002")}, {1, QStringLiteral("1001")}}}};
    QList<QSharedPointer<PRODENTITY::CPanel>> panels;
    // Neither ascending nor in board order, so a result shows which order the export followed.
    for (const char *id : {"1003", "1001", "1002"}) {
        auto p = QSharedPointer<PRODENTITY::CPanel>::create();
        p->set_ID(QString::fromLatin1(id));
        p->set_Name(QStringLiteral("板") + QString::fromLatin1(id));
        panels << p;
    }
    return {kProduct, folder, QVariant::fromValue(boards), QVariant::fromValue(merged), QVariant::fromValue(panels)};
}

// Covers merging with and without effect on the board PDFs, and an export for which no leftover
// data exists.
void TestLabelExport::firstType_data()
{
    QTest::addColumn<bool>("merge");
    QTest::addColumn<bool>("leftoverInput");
    QTest::newRow("merging off, leftover input") << false << true;
    QTest::newRow("merging on, leftover input") << true << true;
    QTest::newRow("merging off, no leftover input") << false << false;
}

void TestLabelExport::firstType()
{
    QFETCH(bool, merge);
    QFETCH(bool, leftoverInput);
    const auto record = LabelConfigManager::instance()->get(QStringLiteral("雕刻机1"));
    record->IsBoardPDF = true;
    record->IsAllLabelPDF = true;
    record->IsMergeWasteLabel = merge;
    record->LabelResolution = 2;
    record->set_LabelNameFormat(QStringLiteral("{mater}-{color}/{name}_{no}"));
    record->set_BoardPDFFolderSetting(QStringLiteral("PDF/{name}"));
    loadJob(QStringLiteral("雕刻机1"), QStringLiteral("雕刻机"));
    if (leftoverInput) {
        // The leftover labels come from the cabinet fixture as their own data file.
        QVERIFY(labeltest::copyOver(labeltest::sourceFile(QStringLiteral("labeldata/tests/data/join_order.xml")),
                                    Velmor::basePath(QStringLiteral("temp/P1/YuliaoLabelInputData.xml"))));
        // Names 1003 as the leftover of board B1, although the same ID is also a label of board
        // B2.
        qApp->setProperty("P1_MapBoardName_YuliaoID", QVariant::fromValue(QMap<QString, QStringList>{{QStringLiteral("B1"), {QStringLiteral("1003")}}}));
    }
    QTemporaryDir out;
    const QString folder = out.path() + QLatin1Char('/');
    QVERIFY(LABELAPI_ExportLabel(arguments(folder)));
    // A message to the user counts as a failure here, even if the export returned true.
    QVERIFY2(m_host.messages().isEmpty(), qPrintable(m_host.messages().join(QLatin1Char('\n'))));
    // Looks for at least one progress event whose parameters from the third on are 20, 0 and 100;
    // the first two are not checked.
    QVERIFY(std::any_of(m_host.seen.cbegin(), m_host.seen.cend(), [](const labeltest::SeenEvent &e) {
        return e.type == velmor::labeling::ExportProgressEvent && e.params.mid(2) == QVariantList{20, 0, 100};
    }));

    const FileNames names = mapProperty("MapLabelName");
    // The map holds the bare file name. The folder part of the pattern, "{mater}-{color}/", is
    // added when the file is looked up below.
    QCOMPARE(names.value(QStringLiteral("1001")), QStringLiteral("左侧板_01.png"));
    QCOMPARE(names.value(QStringLiteral("1002")), QStringLiteral("右侧板_02.png"));
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        const QString image = folder + QStringLiteral("颗粒板-白/") + it.value();
        QVERIFY2(QFile::exists(image), qPrintable(image));
        // The bar code carries the ID, so this proves that each image lies under its own label's
        // name and was not mixed up with another.
        QCOMPARE(tool::symbols(image), QStringList{QStringLiteral("CODE-128:") + it.key()});
    }
    // The pattern "PDF/{name}" takes its name from the board's first label: 1001 is called 左侧板.
    QCOMPARE(idsInPdf(folder + QStringLiteral("PDF/左侧板.pdf")), (QStringList{"1001", "1002"}));
    if (merge) {
        QVERIFY(!QFile::exists(folder + QStringLiteral("PDF/顶板.pdf")));   // B2 has no merged entry
        // With merging on, the collective PDF also holds just the merged labels, so 1003 is
        // missing.
        QCOMPARE(idsInPdf(folder + QStringLiteral("AllLabel.pdf")), (QStringList{"1001", "1002"}));
    } else {
        QCOMPARE(idsInPdf(folder + QStringLiteral("PDF/顶板.pdf")), QStringList{"1003"});
        // Follows the boards, B1 and then B2, and not the order of the panel list.
        QCOMPARE(idsInPdf(folder + QStringLiteral("AllLabel.pdf")), (QStringList{"1001", "1002", "1003"}));
    }
    const FileNames leftovers = mapProperty("MapYuliaoLabelName");
    if (!leftoverInput) {
        // Asks the property directly: an empty map would look the same through mapProperty(), but
        // here nothing may have been set.
        QVERIFY(!qApp->property("P1_MapYuliaoLabelName").isValid());
        QVERIFY(QFileInfo(Velmor::basePath(QStringLiteral("temp/P1"))).isDir());
    } else if (merge) {
        // With merging on, the leftover is expected under its plain ID.
        QCOMPARE(leftovers, (FileNames{{QStringLiteral("1003"), QStringLiteral("1003.png")}}));
    } else {
        // The fixture's leftover carries the ID of a board label, whose image took the name first.
        QCOMPARE(leftovers, (FileNames{{QStringLiteral("1003"), QStringLiteral("顶板_03_2.png")}}));
        // Same ID, so the same bar code; the suffix _2 keeps the two images apart.
        QCOMPARE(tool::symbols(folder + QStringLiteral("颗粒板-白/顶板_03_2.png")), QStringList{QStringLiteral("CODE-128:1003")});
    }
}

void TestLabelExport::leftoverIdIsABoardLabel_data()
{
    QTest::addColumn<bool>("boardPdf");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("boardFile");
    QTest::addColumn<QString>("leftoverFile");
    // Board labels renamed first, one of them to the leftover's id.
    QTest::newRow("board PDFs, a label named as the leftover") << true << "10{no}" << "1003.png" << "1003_2.png";
    // Leftovers saved while the board images still wait under their ids.
    QTest::newRow("no board PDFs, same id") << false << "{name}_{no}" << "顶板_03_2.png" << "顶板_03.png";
}

// A leftover label never replaces a board label: both images stay, each with its own name.
void TestLabelExport::leftoverIdIsABoardLabel()
{
    QFETCH(bool, boardPdf);
    QFETCH(QString, names);
    QFETCH(QString, boardFile);
    QFETCH(QString, leftoverFile);
    // A leftover template that reads apart from the board one, for this test only.
    const QString leftoverTemplate = m_config.filePath(QStringLiteral("Machines/雕刻机1/LabelConfig/yuliao_label.lrxml"));
    QFile source(labeltest::panelTemplate());
    QVERIFY(source.open(QIODevice::ReadOnly));
    // Only the printed word changes. The two images will then differ although both carry the same
    // ID.
    const QByteArray marked = source.readAll().replace("板件 $D", "余料 $D");
    // If the template no longer contained the replaced text, both images would be alike and the
    // comparison below would prove nothing.
    QVERIFY(marked.contains("余料"));
    {
        // The inner scope closes the file, so the content is on disk before the export reads the
        // template.
        QFile own(leftoverTemplate);
        QVERIFY(own.open(QIODevice::WriteOnly | QIODevice::Truncate) && own.write(marked) == marked.size());
    }
    // Runs on every way out, also when a check returns early, so later tests find the usual
    // template.
    const auto restore = qScopeGuard([&] { labeltest::copyOver(labeltest::panelTemplate(), leftoverTemplate); });
    routerJob(boardPdf, names, QStringLiteral("PDF/{name}"));
    QVERIFY(labeltest::copyOver(labeltest::sourceFile(QStringLiteral("labeldata/tests/data/join_order.xml")),
                                Velmor::basePath(QStringLiteral("temp/P1/YuliaoLabelInputData.xml"))));
    qApp->setProperty("P1_MapBoardName_YuliaoID",
                      QVariant::fromValue(QMap<QString, QStringList>{{QStringLiteral("B1"), {QStringLiteral("1003")}}}));
    QTemporaryDir out;
    const QString folder = out.path() + QLatin1Char('/');
    QVERIFY(LABELAPI_ExportLabel(arguments(folder)));

    QCOMPARE(mapProperty("MapLabelName").value(QStringLiteral("1003")), boardFile);
    QCOMPARE(mapProperty("MapYuliaoLabelName"), (FileNames{{QStringLiteral("1003"), leftoverFile}}));
    QFile board(folder + boardFile);
    QFile leftover(folder + leftoverFile);
    QVERIFY(board.open(QIODevice::ReadOnly));
    QVERIFY(leftover.open(QIODevice::ReadOnly));
    // The bar codes are equal by design, so only the full content can show that one label
    // overwrote the other.
    QVERIFY2(board.readAll() != leftover.readAll(), "the leftover label replaced the board label");
    QCOMPARE(tool::symbols(board.fileName()), QStringList{QStringLiteral("CODE-128:1003")});
    // Nothing of the passing folder is left in the export.
    QCOMPARE(QDir(folder).entryList(QStringList{QStringLiteral(".leftover-labels-*")},
                                    QDir::AllEntries | QDir::Hidden).size(), 0);
}

void TestLabelExport::secondType()
{
    const auto record = LabelConfigManager::instance()->get(QStringLiteral("铝板雕刻机1"));
    record->IsBoardPDF = true;
    record->LabelResolution = 2;
    // The folder "img" in the pattern is what the PDFs below have to follow, although their names
    // come from the NC files.
    record->set_LabelNameFormat(QStringLiteral("img/{name}"));
    loadJob(QStringLiteral("铝板雕刻机1"), QStringLiteral("铝板雕刻机"));
    QTemporaryDir out;
    const QString folder = out.path() + QLatin1Char('/');
    QVERIFY(LABELAPI_ExportLabel(arguments(folder)));
    // "b1.nc" gives "b1"; "sub\base.nc" gives "sub/base"; each follows its board's first image.
    QCOMPARE(idsInPdf(folder + QStringLiteral("img/b1.pdf")), (QStringList{"1001", "1002"}));
    QCOMPARE(idsInPdf(folder + QStringLiteral("img/sub/base.pdf")), QStringList{"1003"});
    // The PDF belongs beside the images and not in the top folder.
    QVERIFY(!QFile::exists(folder + QStringLiteral("b1.pdf")));
    QCOMPARE(mapProperty("MapLabelName").value(QStringLiteral("1003")), QStringLiteral("顶板.png"));
}

void TestLabelExport::thirdType()
{
    const auto record = LabelConfigManager::instance()->get(QStringLiteral("电子锯1"));
    record->IsAllLabelPDF = true;
    record->LabelResolution = 2;
    // For this type {name} is the panel's own name: 1001 becomes "1001-板1001", not 左侧板 as in the
    // label values.
    record->set_LabelNameFormat(QStringLiteral("{ID}-{name}"));
    loadJob(QStringLiteral("电子锯1"), QStringLiteral("电子锯"));
    QTemporaryDir out;
    const QString folder = out.path() + QLatin1Char('/');
    QVERIFY(LABELAPI_ExportLabel(arguments(folder)));
    // Here the pages follow the panel list, unlike the board order of the first type.
    QCOMPARE(idsInPdf(folder + QStringLiteral("AllLabel.pdf")), (QStringList{"1003", "1001", "1002"}));
    const FileNames names = mapProperty("MapLabelName");
    QCOMPARE(names.value(QStringLiteral("1001")), QStringLiteral("1001-板1001.png"));
    QVERIFY(QFile::exists(folder + QStringLiteral("1003-板1003.png")));
}

void TestLabelExport::duplicateNames()
{
    const auto record = LabelConfigManager::instance()->get(QStringLiteral("雕刻机1"));
    record->IsBoardPDF = false;
    record->IsAllLabelPDF = false;
    record->LabelResolution = 2;
    // No folder, no number and no ID in the pattern, so the suffixes alone can keep the names
    // apart.
    record->set_LabelNameFormat(QStringLiteral("{mater}"));   // one text for every label
    loadJob(QStringLiteral("雕刻机1"), QStringLiteral("雕刻机"));
    QTemporaryDir out;
    const QString folder = out.path() + QLatin1Char('/');
    QVERIFY(LABELAPI_ExportLabel(arguments(folder)));
    const FileNames names = mapProperty("MapLabelName");
    // Panel order 1003, 1001, 1002: each label keeps its own file.
    QCOMPARE(names, (FileNames{{QStringLiteral("1003"), QStringLiteral("颗粒板.png")},
                               {QStringLiteral("1001"), QStringLiteral("颗粒板_2.png")},
                               {QStringLiteral("1002"), QStringLiteral("颗粒板_3.png")}}));
    // Distinct names are not enough: the bar code shows that each one leads to the right label.
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        QCOMPARE(tool::symbols(folder + it.value()), QStringList{QStringLiteral("CODE-128:") + it.key()});
}

void TestLabelExport::badInput_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("blocker");   // a folder put where a file goes
    QTest::newRow("pattern leaves the folder") << "../../{name}" << kProduct << QString();
    // Joined to the temp folder, this key would lead to a folder "p" beside it, which the test
    // looks for afterwards.
    QTest::newRow("product key ../p") << "{name}" << "../p" << QString();
    // 左侧板.png is the name meant for label 1001, so its image cannot be moved there and has to stay
    // where it is.
    QTest::newRow("destination is a folder") << "{name}" << kProduct << QStringLiteral("左侧板.png");
}

void TestLabelExport::badInput()
{
    QFETCH(QString, pattern);
    QFETCH(QString, product);
    QFETCH(QString, blocker);
    const auto record = LabelConfigManager::instance()->get(QStringLiteral("雕刻机1"));
    record->IsBoardPDF = true;
    record->IsAllLabelPDF = false;
    record->IsMergeWasteLabel = false;
    record->LabelResolution = 2;
    record->set_LabelNameFormat(pattern);
    record->set_BoardPDFFolderSetting(QStringLiteral("{name}"));
    loadJob(QStringLiteral("雕刻机1"), QStringLiteral("雕刻机"));
    // Answers for every product. The usual answer knows P1 alone, and the row with the odd key
    // would then fail for want of a machine and not because of the key.
    m_host.answers.insert(velmor::labeling::MachineOfProductEvent, [this](const QVariantList &) {
        return QVariant(QStringList{m_machine, m_type});
    });
    QTemporaryDir parent;
    // Placed two levels below the temporary folder, so "../../" still ends inside it and is
    // removed with it.
    const QString folder = parent.filePath(QStringLiteral("a/b/out/"));
    QVERIFY(QDir().mkpath(folder));
    if (!blocker.isEmpty())
        QVERIFY(QDir().mkpath(folder + blocker));
    QList<QVariant> args = arguments(folder);
    args[0] = product;
    QVERIFY(!LABELAPI_ExportLabel(args));
    // Nothing beside the export folder, and no image lost: each is where it was or renamed.
    QCOMPARE(QDir(parent.filePath(QStringLiteral("a/b"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"out"});
    QVERIFY(!QFileInfo::exists(Velmor::basePath(QStringLiteral("p"))));
    const FileNames names = mapProperty("MapLabelName");
    for (const QString &id : {QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003")}) {
        // The name map decides where to look: a label listed there was renamed, any other still
        // has its first name, such as 1002.png.
        const QString file = names.contains(id) ? folder + names.value(id) : folder + id + QStringLiteral(".png");
        // isFile() and not exists(), because in the last row a folder bears the name of an image.
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
    }
    // Puts the product-specific answer back for the tests that follow.
    m_host.answers.insert(velmor::labeling::MachineOfProductEvent, [this](const QVariantList &params) {
        return params.value(0).toString() == kProduct ? QVariant(QStringList{m_machine, m_type}) : QVariant();
    });
}

void TestLabelExport::unsafePanelId()
{
    routerJob(true, QStringLiteral("{name}"), QStringLiteral("{name}"));
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("out/"));
    QVERIFY(QDir().mkpath(folder));
    // The ID "../esc1" with ".png" added to "out/" points exactly at this file, so any careless
    // write, rename or removal would hit it.
    const QString beside = parent.filePath(QStringLiteral("esc1.png"));
    QFile f(beside);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write("not a label") > 0);
    // Closed before the export, so that the content is on disk and the size check below means
    // something.
    f.close();
    QList<QVariant> args = arguments(folder);
    args[2] = QVariant::fromValue(QMap<QString, QStringList>{{QStringLiteral("B1"), {QStringLiteral("1001"), QStringLiteral("../esc1")}},
                                                             {QStringLiteral("B2"), {QStringLiteral("1003")}}});
    // One bad ID makes the whole export report failure, but the sound labels are still finished,
    // as checked below.
    QVERIFY(!LABELAPI_ExportLabel(args));
    QVERIFY(QFile::exists(beside));
    // The eleven bytes of "not a label", unchanged.
    QCOMPARE(QFileInfo(beside).size(), qint64(11));
    QVERIFY(!mapProperty("MapLabelName").contains(QStringLiteral("../esc1")));
    QCOMPARE(tool::symbols(folder + mapProperty("MapLabelName").value(QStringLiteral("1001"))),
             QStringList{QStringLiteral("CODE-128:1001")});
    // The board's PDF lists a label that is not there, and the image is skipped: both named.
    const QStringList messages = m_host.messages();
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages.first().contains(QStringLiteral("没有以下标签：../esc1")), qPrintable(messages.first()));
    QVERIFY2(messages.last().contains(QStringLiteral("../esc1")), qPrintable(messages.last()));
}

// Each row gives labels names that are also IDs. Images first lie under their IDs, so a target
// such as 1001.png may still be occupied by a label that has not been renamed yet.
void TestLabelExport::nameIsAnotherId_data()
{
    QTest::addColumn<QStringList>("labelNames");   // of 1001, 1002, 1003
    QTest::addColumn<FileNames>("expected");
    // Panel order 1003, 1001, 1002.
    QTest::newRow("a chain: 1003 takes 1001's place, 1001 takes 1002's")
        << QStringList{"1002", "X", "1001"}
        << FileNames{{"1003", "1001.png"}, {"1001", "1002.png"}, {"1002", "X.png"}};
    // 1001 is to become 1002.png and 1002 to become 1001.png; no order of plain renames can do
    // this without a place in between.
    QTest::newRow("a swap") << QStringList{"1002", "1001", "Z"}
                            << FileNames{{"1003", "Z.png"}, {"1001", "1002.png"}, {"1002", "1001.png"}};
    // Two labels want 1002.png. 1001 comes first in the panel list and gets it, although 1002
    // already lies there; 1002 moves to 1002_2.png.
    QTest::newRow("a name taken from a label keeping its own")
        << QStringList{"1002", "1002", "Z"} << FileNames{{"1003", "Z.png"}, {"1001", "1002.png"}, {"1002", "1002_2.png"}};
}

void TestLabelExport::nameIsAnotherId()
{
    QFETCH(QStringList, labelNames);
    QFETCH(FileNames, expected);
    const char *property = "P1_MapPanelID_NCInfo";
    const QVariant before = qApp->property(property);
    qApp->setProperty(property, QVariant::fromValue(QMap<QString, QJsonObject>{{QStringLiteral("1001"), labelRecord(labelNames.at(0), 1)},
                                                                              {QStringLiteral("1002"), labelRecord(labelNames.at(1), 2)},
                                                                              {QStringLiteral("1003"), labelRecord(labelNames.at(2), 3)}}));
    routerJob(false, QStringLiteral("{name}"), QString());
    QTemporaryDir out;
    const QString folder = out.path() + QLatin1Char('/');
    const bool ok = LABELAPI_ExportLabel(arguments(folder));
    // Restored before the result is checked, since a failing QVERIFY returns at once and would
    // leave the changed names to the later tests.
    qApp->setProperty(property, before);
    QVERIFY(ok);
    const FileNames names = mapProperty("MapLabelName");
    QCOMPARE(names, expected);
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        QCOMPARE(tool::symbols(folder + it.value()), QStringList{QStringLiteral("CODE-128:") + it.key()});
    // The fixture places 1003 and 1001 twice: five labels, five files.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 5);
}

void TestLabelExport::samePdfName()
{
    // All three records have the same material and colour, so both boards ask for the same PDF
    // name. B1 is first and gets it; B2 receives the suffix _2.
    routerJob(true, QStringLiteral("{name}"), QStringLiteral("{mater}-{color}"));
    QTemporaryDir out;
    const QString folder = out.path() + QLatin1Char('/');
    QVERIFY(LABELAPI_ExportLabel(arguments(folder)));
    QCOMPARE(idsInPdf(folder + QStringLiteral("颗粒板-白.pdf")), (QStringList{"1001", "1002"}));
    QCOMPARE(idsInPdf(folder + QStringLiteral("颗粒板-白_2.pdf")), QStringList{"1003"});
}

void TestLabelExport::boardWithoutLabels()
{
    routerJob(true, QStringLiteral("{name}"), QStringLiteral("{name}"));
    QTemporaryDir out;
    const QString folder = out.path() + QLatin1Char('/');
    QList<QVariant> args = arguments(folder);
    // B2 is listed but has no label IDs, so there is no first label to name its PDF after.
    args[2] = QVariant::fromValue(QMap<QString, QStringList>{{QStringLiteral("B1"), {QStringLiteral("1001"), QStringLiteral("1002")}},
                                                             {QStringLiteral("B2"), {}}});
    // An empty board does not make the export fail; the user is told once, with the board's name.
    QVERIFY(LABELAPI_ExportLabel(args));
    QCOMPARE(idsInPdf(folder + QStringLiteral("左侧板.pdf")), (QStringList{"1001", "1002"}));
    const QStringList messages = m_host.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(QStringLiteral("B2")), qPrintable(messages.first()));
}

// The second label of a repeated id is written as "<id>_2": with a panel "1003_2" of its
// own in the job, the names cannot tell the two apart. Named from the images, "1003_2"
// got the second 1003's label and the export answered success; the ids are told instead.
void TestLabelExport::repeatedIdBesideItsCopyName()
{
    // The first edit turns one placement of 1001 into a placement of 1003_2; the second adds the
    // panel of that ID to the job, just before a 1003 entry. The replacements match raw bytes, so
    // they must agree with the files down to the spacing.
    m_edits = {{R"(<PanelOffset PanelID="1001" OffsetX="10" OffsetY="400")", R"(<PanelOffset PanelID="1003_2" OffsetX="10" OffsetY="400")"},
               {QStringLiteral(R"(<Panel ID="1003" Name="层板乙")").toUtf8(),
                QStringLiteral(R"(<Panel ID="1003_2" Name="层板丙" Length="700" Width="300" Thickness="18"/><Panel ID="1003" Name="层板乙")").toUtf8()}};
    routerJob(false, QStringLiteral("{name}"), QString());
    // The edits have been applied by now; left in place they would also change the job of any
    // later test.
    m_edits.clear();
    QTemporaryDir out;
    const QString folder = out.path() + QLatin1Char('/');
    QList<QVariant> args = arguments(folder);
    // value() returns a copy of the list, so the longer list has to be put back into the arguments
    // afterwards.
    auto panels = args[4].value<QList<QSharedPointer<PRODENTITY::CPanel>>>();
    auto copyName = QSharedPointer<PRODENTITY::CPanel>::create();
    copyName->set_ID(QStringLiteral("1003_2"));
    panels << copyName;
    args[4] = QVariant::fromValue(panels);
    QVERIFY(!LABELAPI_ExportLabel(args));
    const FileNames names = mapProperty("MapLabelName");
    // Neither label may be given a file name, since a wrong name would send the wrong label to a
    // panel.
    QVERIFY(!names.contains(QStringLiteral("1003")) && !names.contains(QStringLiteral("1003_2")));
    // The labels that are not in doubt are still named and must carry their own codes.
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        QCOMPARE(tool::symbols(folder + it.value()), QStringList{QStringLiteral("CODE-128:") + it.key()});
    const QStringList messages = m_host.messages();
    QCOMPARE(messages.size(), 1);
    // Both IDs have to be in the one message; which of them comes first is left open.
    QVERIFY2(messages.first().contains(QStringLiteral("1003\n1003_2")) || messages.first().contains(QStringLiteral("1003_2\n1003")),
             qPrintable(messages.first()));
}

QTEST_MAIN(TestLabelExport)
#include "tst_labelexport.moc"
