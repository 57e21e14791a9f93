// A host program of the label module, as a factory's own program would be: it links only
// Velmor.Labeling and uses the exports in the order the module asks for: initialise, embed and
// drive both settings pages, read single settings, compute label data and positions, render
// a job's labels and export them. Exits 0 when every step answered as expected.
//
//   Velmor_Labeling_host [folder for the page grabs]

#include "../LabelingTestSupport.h"

#include "LabelConfigManager.h"
#include "LabelManager.h"
#include "LabelingAPI.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Counts the failed checks and decides the exit code at the end of main.
int failures = 0;

// Records a failure and carries on, so one run reports every step that went wrong instead of only
// the first.
void check(bool ok, const QString &what)
{
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "FAIL: %s\n", qPrintable(what));
    }
}

// The machine name is also the folder name under "Machines/", so the templates copied in main and
// the stored LabelConfig.xml are found through it.
const QString kMachine = QStringLiteral("雕刻机1");
const QString kType = QStringLiteral("雕刻机");
// Also the prefix of the application properties that main sets for the job, such as
// "P1_MapPanelID_NCInfo".
const QString kProduct = QStringLiteral("P1");

// Builds the record of one label. Its four fields supply the values for the name pattern set
// further down, "{mater}-{color}/{name}_{no}".
QJsonObject labelRecord(const QString &name, int no)
{
    return QJsonObject{{QStringLiteral("Mater"), QStringLiteral("颗粒板")}, {QStringLiteral("Color"), QStringLiteral("白")},
                       {QStringLiteral("Name"), name}, {QStringLiteral("No"), no}};
}

// Finds a page's widget by object name and type. A missing one ends the program through qFatal,
// because the callers use the pointer at once and later steps would mean nothing without it.
template <class T>
T *child(QWidget *page, const char *name)
{
    T *widget = page->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("the page has no %s", name);
    return widget;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared before the application so that the folder outlives it, and put into the environment
    // first so that code run during application start-up already sees it.
    QTemporaryDir home;
    qputenv("VELMOR_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString grabs = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    // The host's side: its configuration root and the machine's label templates.
    const QString configDir = home.filePath(QStringLiteral("cfg")) + QLatin1Char('/');
    // Set before LABELAPI_Init, so the module works on the temporary folder from its first access.
    app.setProperty("ConfigDir", configDir);
    for (const char *file : {"label.lrxml", "yuliao_label.lrxml"})
        labeltest::copyOver(labeltest::panelTemplate(), configDir + QStringLiteral("Machines/%1/LabelConfig/%2").arg(kMachine, QLatin1String(file)));
    labeltest::Host host;
    // Only P1 has a machine; a question about any other product gets an invalid QVariant.
    host.answers.insert(velmor::labeling::MachineOfProductEvent, [](const QVariantList &params) {
        return params.value(0).toString() == kProduct ? QVariant(QStringList{kMachine, kType}) : QVariant();
    });

    // 1. Start-up.
    LABELAPI_Init();

    // 2. Settings: both pages in the host's window, loaded, edited and saved through host events.
    QTabWidget window;
    // The window is the parent of both pages and is declared after the application, so the widgets
    // are destroyed while the application still exists.
    QWidget *rules = LABELAPI_DataSettingView(&window);
    QWidget *labels = LABELAPI_LabelSettingView(&window);
    window.addTab(labels, QStringLiteral("标签设置"));
    window.addTab(rules, QStringLiteral("标签数据源"));
    window.resize(1200, 700);
    // The machine properties must be in place before the load event, which carries no data of its
    // own to say whose settings to show.
    for (QWidget *page : {rules, labels}) {
        page->setProperty("machDir", kMachine);
        page->setProperty("machType", kType);
        labeltest::sendToPage(page, velmor::labeling::LoadPageEvent);
    }
    window.show();
    for (QWidget *page : {labels, rules}) {
        // A tab page is visible only while it is current. Processing the events then lets the page
        // be laid out and painted before it is grabbed.
        window.setCurrentWidget(page);
        QCoreApplication::processEvents();
        const QImage image = page->grab().toImage();
        check(labeltest::isDrawn(image), QStringLiteral("page %1 drawn").arg(page->metaObject()->className()));
        if (!grabs.isEmpty())
            image.save(QStringLiteral("%1/host-%2.png").arg(grabs, QLatin1String(page->metaObject()->className())));
    }
    // Nothing clears host.seen in this program, so the count covers every hint sent since the host
    // was installed.
    check(host.ofType(velmor::labeling::EditorHintEvent).size() == 3, QStringLiteral("editor hints when the label page shows"));

    // The new machine has no rules yet, so the added row is row 0 and its cells can be filled
    // directly.
    child<QPushButton>(rules, "btn_addOutList")->click();
    auto *table = child<QTableWidget>(rules, "tableWidget");
    table->item(0, 0)->setText(QStringLiteral("材质"));
    table->item(0, 1)->setText(QStringLiteral("Mater"));
    table->item(0, 2)->setText(QStringLiteral("return first .. '/' .. second"));
    // Asked before the save, to show that the edits in the cells are noticed as unsaved changes.
    check(labeltest::sendToPage(rules, velmor::labeling::PageModifiedEvent) == QVariant(true), QStringLiteral("rules modified"));
    check(labeltest::sendToPage(rules, velmor::labeling::SavePageEvent) == QVariant(true), QStringLiteral("rules saved"));

    child<QCheckBox>(labels, "cb_labelAvoid")->setChecked(true);
    child<QComboBox>(labels, "m_lableFormat")->setCurrentText(QStringLiteral("bmp"));
    // The slash in the pattern makes a subfolder, so the exported images are expected one level
    // below the export folder.
    child<QLineEdit>(labels, "m_labelNameFormat")->setText(QStringLiteral("{mater}-{color}/{name}_{no}"));
    check(labeltest::sendToPage(labels, velmor::labeling::PageModifiedEvent) == QVariant(true), QStringLiteral("label settings modified"));
    check(labeltest::sendToPage(labels, velmor::labeling::SavePageEvent) == QVariant(true), QStringLiteral("label settings saved"));
    // Read from the file and not from the manager. Both pages save into the same LabelConfig.xml,
    // so this shows that the second save kept the rule written by the first.
    const PRODENTITY::LabelModel stored = labeltest::storedRecord(configDir, kMachine);
    check(stored.IsLabelAvoid && stored.get_DataRules().size() == 1, QStringLiteral("both pages' settings in LabelConfig.xml"));

    // 3. Production: single settings, label data, label positions, then the export.
    QString suffix = QStringLiteral("earlier");
    // The variable starts with another text, so a call that left it untouched would fail the
    // check.
    LABELAPI_GetConfig(kMachine, suffix);
    check(suffix == QStringLiteral("bmp"), QStringLiteral("image suffix %1").arg(suffix));
    check(LABELAPI_GetIsLabelAvoid(kMachine), QStringLiteral("label avoidance"));
    check(!LABELAPI_GetIsMergeWasteLabel(kMachine), QStringLiteral("leftover labels not merged"));
    QString error;
    // The second text is passed before the first. With first "一" and second "二" the rule gives
    // "一/二" under the key from the row's second column, "Mater".
    const QMap<QString, QString> data = LABELAPI_GetDataSource(QString(), kMachine, QStringLiteral("二"), QStringLiteral("一"), error);
    check(data == QMap<QString, QString>{{QStringLiteral("Mater"), QStringLiteral("一/二")}},
          QStringLiteral("label data %1 %2").arg(data.value(QStringLiteral("Mater")), error));
    QList<QVariant> axis;
    LABELAPI_CalCulateLabelAxis(QStringLiteral("job"), kMachine, axis);
    check(axis.size() == 10, QStringLiteral("label positions: %1 values").arg(axis.size()));
    // Another machine's position rule returns 30 nested tables: refused, and the host goes on.
    const auto hostile = LabelConfigManager::instance()->get(QStringLiteral("雕刻机9"));
    // Changed only in the manager's memory and under another machine's name, so the main machine's
    // record is not touched.
    hostile->IsLabelToEdge = true;
    // The result table is level 1 and the loop hangs 29 more below it, one inside the other, which
    // makes 30.
    hostile->set_PanelLabelFixFromEdgeScript(QStringLiteral("local t = result for i = 1, 29 do t.x = {} t = t.x end"));
    QList<QVariant> refused;
    LABELAPI_CalCulateLabelAxis(QStringLiteral("job"), QStringLiteral("雕刻机9"), refused);
    // A refused result still fills all ten places; the value at index 1 is then an empty list.
    check(refused.size() == 10 && refused.value(1).toStringList().isEmpty(), QStringLiteral("a 30-level position result refused"));
    // Its data rules: one that would run for good inside one library call (at the runner's own
    // 5 s deadline), one whose result is 20 MB. Each gives the host an error in time, and the
    // host goes on with the job.
    const QList<QPair<QString, QString>> hostileRules{{QStringLiteral("table.move({}, 1, 1e14, 2)"), QStringLiteral("script stopped")},
                                                      {QStringLiteral("return ('x'):rep(2e7)"), QStringLiteral("too large")}};
    for (const auto &[script, message] : hostileRules) {
        auto rule = QSharedPointer<PRODENTITY::DataRuleModel>::create();
        rule->set_Key(QStringLiteral("k"));
        rule->set_Script(script);
        // Replaces the whole rule list, so each pass runs exactly one hostile rule.
        hostile->set_DataRules({rule});
        QElapsedTimer clock;
        clock.start();
        QString why;
        const QMap<QString, QString> none = LABELAPI_GetDataSource(QString(), QStringLiteral("雕刻机9"), QString(), QString(), why);
        const qint64 elapsed = clock.elapsed();
        // The limit of 6000 ms leaves one second above the 5 s deadline. The error text is cut to
        // 200 characters to keep a failure line readable.
        check(none.isEmpty() && why.contains(message) && elapsed < 6000,
              QStringLiteral("rule %1: %2 ms, %3").arg(script).arg(elapsed).arg(why.left(200)));
    }
    error.clear();
    // The same call must give the same data as before, which shows that the stopped scripts left
    // nothing behind that disturbs later ones.
    check(LABELAPI_GetDataSource(QString(), kMachine, QStringLiteral("二"), QStringLiteral("一"), error) == data,
          QStringLiteral("label data after the hostile rules: %1").arg(error));

    // The job's data travels as application properties: board to cutting files here, and label ID
    // to label record in the next one.
    app.setProperty("P1_MapBoardName_NCName", QVariant::fromValue(QMap<QString, QStringList>{{QStringLiteral("B1"), {QStringLiteral("b1.nc")}},
                                                                                              {QStringLiteral("B2"), {QStringLiteral("b2.nc")}}}));
    app.setProperty("P1_MapPanelID_NCInfo", QVariant::fromValue(QMap<QString, QJsonObject>{{QStringLiteral("1001"), labelRecord(QStringLiteral("左侧板"), 1)},
                                                                                           {QStringLiteral("1002"), labelRecord(QStringLiteral("右侧板"), 2)},
                                                                                           {QStringLiteral("1003"), labelRecord(QStringLiteral("顶板"), 3)}}));
    const QString cutting = labeltest::cuttingFiles(home.filePath(QStringLiteral("job")));
    // Rendering comes before the export, and works on the cutting file and its ".bak" companion
    // copied just above.
    check(LabelManager::getInstance(kMachine, kType, cutting, QString())->ChangeLabel(true), QStringLiteral("labels rendered"));
    QList<QSharedPointer<PRODENTITY::CPanel>> panels;
    for (const char *id : {"1001", "1002", "1003"}) {
        auto panel = QSharedPointer<PRODENTITY::CPanel>::create();
        // The panels carry nothing but their ID, which matches the keys of the label records and
        // the IDs listed for the boards.
        panel->set_ID(QString::fromLatin1(id));
        panels << panel;
    }
    // The trailing slash is needed because the export takes the folder as a prefix.
    const QString out = home.filePath(QStringLiteral("out")) + QLatin1Char('/');
    const QMap<QString, QStringList> boards{{QStringLiteral("B1"), {QStringLiteral("1001"), QStringLiteral("1002")}},
                                            {QStringLiteral("B2"), {QStringLiteral("1003")}}};
    check(LABELAPI_ExportLabel({kProduct, out, QVariant::fromValue(boards), QVariant::fromValue(QMap<QString, QMap<int, QString>>()),
                                QVariant::fromValue(panels)}),
          QStringLiteral("export"));
    for (const char *name : {"左侧板_01.bmp", "右侧板_02.bmp", "顶板_03.bmp"}) {
        // For the first record the pattern gives "颗粒板-白/左侧板_01": number 1 appears with two digits,
        // and the suffix is the format chosen on the label page.
        const QString image = out + QStringLiteral("颗粒板-白/") + QString::fromUtf8(name);
        check(labeltest::isDrawn(QImage(image)), QStringLiteral("label image %1").arg(image));
    }
    // The hostile scripts reported through return values and error texts, so no message to the
    // user may have been sent in the whole run.
    check(host.messages().isEmpty(), QStringLiteral("messages: %1").arg(host.messages().join(QLatin1Char('|'))));

    std::fprintf(stderr, "%s\n", failures ? "label host: failed" : "label host: every step answered");
    return failures ? 1 : 0;
}
