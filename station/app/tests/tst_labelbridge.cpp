#include "LabelPrintBridge.h"

#include "LabelReportTestHooks_p.h"
#include "ReportEngine.h"
#include "ReportEngineTestHooks_p.h"
#include "core/BaseFolder.h"
#include "labelsetting/cSettingConfig.h"
#include "platform/reportengine/tests/ToolRun.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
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

// Closes every modal window that opens while it lives (the designer, a preview)
// and counts them.
class ModalCloser
{
public:
    ModalCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                // A loaded machine can fire the timer again before the box has gone.
                if (!m_seen.contains(w)) {
                    m_seen.insert(w);
                    ++closed;
                }
                if (auto *dialog = qobject_cast<QDialog *>(w))
                    dialog->reject();
                else
                    w->close();
            }
        });
        m_timer.start(50);
    }
    int closed = 0;

private:
    QTimer m_timer;
    QSet<QWidget *> m_seen;
};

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
        QTest::qWait(120);
        QCOMPARE(closer.closed, 0);
    }
}

QTEST_MAIN(LabelBridgeTest)
#include "tst_labelbridge.moc"
