#include "LabelPrintBridge.h"

#include "LabelReportTestHooks_p.h"
#include "FileBytes.h"
#include "Sqlite3Tool.h"
#include "ReportEngine.h"
#include "ReportEngineTestHooks_p.h"
#include "core/BaseFolder.h"
#include "labelsetting/cSettingConfig.h"
#include "platform/reportengine/tests/ToolRun.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSet>
#include <QTimer>
#include <QTest>

namespace {

QString home(const QString &relative)
{
    return QDir(Velmor::baseFolder()).filePath(relative);
}

QString dataFile()
{
    return home(QStringLiteral("temp/labledata.xml"));
}

// Closes every modal window that shows while it lives (the designer, a preview) from
// inside the window's own event loop, and counts each showing. The loading progress boxes
// go by themselves and are left alone: closing one would cancel the load.
class ModalCloser : public QObject
{
public:
    ModalCloser() { qApp->installEventFilter(this); }
    ~ModalCloser() override { qApp->removeEventFilter(this); }
    int closed = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (event->type() != QEvent::Show || !w || !w->isWindow() || !w->isModal()
            || qobject_cast<QProgressDialog *>(w))
            return false;
        ++closed;
        // Queued: the window's event loop runs by then; dropped if the window is gone.
        QMetaObject::invokeMethod(
            w,
            [w] {
                if (auto *dialog = qobject_cast<QDialog *>(w))
                    dialog->reject();
                else
                    w->close();
            },
            Qt::QueuedConnection);
        return false;
    }
};

// No window of the test is left on screen.
bool noWindowShown()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return false;
    return true;
}

bool templateLoadedSince()
{
    // The bridge asked the label library for a load when it cleared the property.
    return !qApp->property("LabelTemplateChanged").toBool();
}

} // namespace

class LabelBridgeTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void templateFlags();
    void printDataFile();
    void refusedWithoutData_data();
    void refusedWithoutData();
    void heldDatabaseIsNamed();
    void damagedTemplateIsNamed();

private:
    // Runs the printing sequence of a page into a PDF; false when nothing was printed.
    bool printJob(const QString &pdf);
    QTemporaryDir m_dir;
};

void LabelBridgeTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const char *t : {"pdfinfo", "pdftotext", "pdftoppm", "zbarimg"})
        QVERIFY2(tool::available(QString::fromLatin1(t)), t);
    QVERIFY(QDir().mkpath(home(QStringLiteral("Config/LabelConfig"))));
    QVERIFY(QDir().mkpath(home(QStringLiteral("temp"))));
    for (const char *name : {"Label.lrxml", "wjLabel.lrxml"})
        QVERIFY(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/platform/reportengine/Config/LabelConfig/") + name,
                            home(QStringLiteral("Config/LabelConfig/")) + name));
    QVERIFY(g_labelTemplateStale);
    QVERIFY(!g_hardwareTemplateLoaded);
}

bool LabelBridgeTest::printJob(const QString &pdf)
{
    QFile::remove(pdf);
    LimeReport::setPrinterOutputFileForTesting(labelReportEngineForTesting(), pdf);
    ensurePackageLabelTemplate();
    loadPackageLabelData(dataFile());
    return printLabel(QString());
}

void LabelBridgeTest::templateFlags()
{
    QFile::remove(dataFile());
    QVERIFY(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/labelreport/tests/data/packages.xml"), dataFile()));
    const QString pdf = m_dir.filePath(QStringLiteral("flags.pdf"));

    // First print after start: the package template is loaded.
    qApp->setProperty("LabelTemplateChanged", true);
    QVERIFY(printJob(pdf));
    QVERIFY(templateLoadedSince());
    QVERIFY(!g_labelTemplateStale);

    // After the hardware designer: loaded again once.
    {
        ModalCloser closer;
        designHardwareLabelTemplate(QStringLiteral("zh-CN"));
        QCOMPARE(closer.closed, 1);
        QTRY_VERIFY(noWindowShown());
    }
    QVERIFY(g_hardwareTemplateLoaded);
    QVERIFY(!g_labelTemplateStale);
    qApp->setProperty("LabelTemplateChanged", true);
    QVERIFY(printJob(pdf));
    QVERIFY(templateLoadedSince());
    QVERIFY(!g_hardwareTemplateLoaded);
    QVERIFY(tool::pdfText(pdf, 1).contains(QStringLiteral("DD2026-101")));
    qApp->setProperty("LabelTemplateChanged", true);
    QVERIFY(printJob(pdf));
    QVERIFY(!templateLoadedSince());

    // After the package designer: not loaded again.
    {
        ModalCloser closer;
        designPanelLabelTemplate(QStringLiteral("en-US"));
        QCOMPARE(closer.closed, 1);
        QTRY_VERIFY(noWindowShown());
    }
    QVERIFY(!g_hardwareTemplateLoaded);
    QVERIFY(!g_labelTemplateStale);
    qApp->setProperty("LabelTemplateChanged", true);
    QVERIFY(printJob(pdf));
    QVERIFY(!templateLoadedSince());
    qApp->setProperty("LabelTemplateChanged", false);
}

void LabelBridgeTest::printDataFile()
{
    QFile::remove(dataFile());
    QVERIFY(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/labelreport/tests/data/packages.xml"), dataFile()));
    const QString pdf = m_dir.filePath(QStringLiteral("labels.pdf"));
    QVERIFY(printJob(pdf));

    QString stored;
    QVERIFY(cSettingConfig().getParameter(cSettingConfig::OpenQuentaFilePath, stored));
    QCOMPARE(stored, dataFile());

    const QStringList ids{"PKG-A01", "PKG-A02", "PKG-A03"};
    QCOMPARE(tool::pdfPages(pdf), ids.size());
    const QList<QStringList> symbols = tool::pdfPageSymbols(pdf, m_dir.filePath(QStringLiteral("page")));
    for (int i = 0; i < ids.size(); ++i) {
        QVERIFY(tool::pdfText(pdf, i + 1).contains(QStringLiteral("DD2026-10%1").arg(i + 1)));
        QCOMPARE(symbols.value(i), QStringList({"CODE-128:" + ids.at(i), "QR-Code:" + ids.at(i)}));
    }
}

void LabelBridgeTest::refusedWithoutData_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("malformed file") << QByteArray("<Root><Packages><Package ID=\"X\">") << true;
}

void LabelBridgeTest::refusedWithoutData()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);

    // A good job first: the engine holds its labels.
    QFile::remove(dataFile());
    QVERIFY(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/labelreport/tests/data/packages.xml"), dataFile()));
    QVERIFY(printJob(m_dir.filePath(QStringLiteral("before.pdf"))));

    QFile::remove(dataFile());
    if (exists) {
        QFile f(dataFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const QString pdf = m_dir.filePath(QStringLiteral("refused.pdf"));
    QVERIFY(!printJob(pdf));
    QVERIFY(!QFile::exists(pdf));
    QString stored;
    QVERIFY(cSettingConfig().getParameter(cSettingConfig::OpenQuentaFilePath, stored));
    QCOMPARE(stored, dataFile());
    {
        ModalCloser closer;
        previewLabel({QStringLiteral("PKG-A01")}, QStringLiteral("zh-CN"), true);
        QCOMPARE(closer.closed, 0);
        QTRY_VERIFY(noWindowShown());
    }
}

// While another program reads the label database (a database browser showing a table),
// a print fails after one bounded wait, during which the window keeps its turns, and the
// page's message says why. It once froze the window for seconds per statement and said
// only that printing failed.
void LabelBridgeTest::heldDatabaseIsNamed()
{
    QFile::remove(dataFile());
    QVERIFY(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/labelreport/tests/data/packages.xml"), dataFile()));
    QVERIFY(printJob(m_dir.filePath(QStringLiteral("before-held.pdf"))));
    QVERIFY(labelPrintError().isEmpty());

    velmor::test::Sqlite3Holder browser;
    QVERIFY(browser.hold(home(QStringLiteral("Velmor.Label.Database.db")), "BEGIN; SELECT count(*) FROM Package;"));

    int turns = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&turns] { ++turns; });
    tick.start(10);
    const QString pdf = m_dir.filePath(QStringLiteral("held.pdf"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not loaded, code -5")));
    const bool printed = printJob(pdf);
    tick.stop();
    browser.release();

    QVERIFY(!printed);
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(turns > 0);
    QVERIFY2(labelPrintError().contains(QStringLiteral("标签数据库被其他程序占用")), qPrintable(labelPrintError()));
    const QString message = withLabelPrintError(QStringLiteral("打印标签失败！"));
    QVERIFY2(message.startsWith(QStringLiteral("打印标签失败！\n")) && message.contains(QStringLiteral("locked")),
             qPrintable(message));

    QVERIFY(printJob(m_dir.filePath(QStringLiteral("after-held.pdf"))));
    QVERIFY(labelPrintError().isEmpty());
}

// A template that does not load refuses the print (never labels of the one loaded before),
// and the box names the template and the line; once mended, the next label prints.
void LabelBridgeTest::damagedTemplateIsNamed()
{
    QFile::remove(dataFile());
    QVERIFY(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/labelreport/tests/data/packages.xml"), dataFile()));
    const QString path = home(QStringLiteral("Config/LabelConfig/Label.lrxml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray sound = file.readAll();
    file.close();
    QByteArray damaged = sound;
    damaged.insert(damaged.indexOf('\n', damaged.indexOf('\n') + 1) + 1, '\xFF');
    QVERIFY(velmor::test::writeFile(path, damaged));

    g_labelTemplateStale = true;
    qApp->setProperty("LabelTemplateChanged", true);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Label.lrxml")));
    const QString pdf = m_dir.filePath(QStringLiteral("damaged-template.pdf"));
    QVERIFY(!printJob(pdf));
    QVERIFY(!QFile::exists(pdf));
    const QString message = withLabelPrintError(QStringLiteral("打印标签失败！"));
    QVERIFY2(message.startsWith(QStringLiteral("打印标签失败！\n")) && message.contains(path)
                 && message.contains(QStringLiteral("第3行的文字编码无法识别")),
             qPrintable(message));

    QVERIFY(velmor::test::writeFile(path, sound));
    qApp->setProperty("LabelTemplateChanged", true);
    QVERIFY(printJob(pdf));
    QVERIFY(labelPrintError().isEmpty());
}

QTEST_MAIN(LabelBridgeTest)
#include "tst_labelbridge.moc"
