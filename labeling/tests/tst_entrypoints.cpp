// The small entry points, and the exports a host links against.
#include "DataRuleSettingView.h"
#include "LabelConfigManager.h"
#include "LabelConfigView.h"
#include "LabelingAPI.h"
#include "QStringHelper.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Calls the exported labeling functions as a host would, inside one application whose "ConfigDir"
// property points at a temporary folder, and then looks the expected names up in the built
// library. The slots run in declaration order, and the property has to be set before the first
// record is fetched. The records are shared through the manager, so a change made through one
// pointer is what the exported getters answer.
class TestEntryPoints : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qApp->setProperty("ConfigDir", m_config.path());
    }

    void initTwice()
    {
        // A second init installs nothing more: one 7001 empties the cache once.
        LABELAPI_Init();
        LABELAPI_Init();
        // Holding the old record keeps its address in use, so the pointer comparison below cannot
        // match by accident.
        const auto before = LabelConfigManager::instance()->get(QStringLiteral("雕刻机1"));
        QEvent reload(static_cast<QEvent::Type>(7001));
        // sendEvent runs the handlers before it returns, so the cache is already empty at the next
        // get.
        QCoreApplication::sendEvent(qApp, &reload);
        QVERIFY(LabelConfigManager::instance()->get(QStringLiteral("雕刻机1")) != before);
    }

    void getters()
    {
        const QString machine = QStringLiteral("新机器");
        // Asking about a machine with no folder yet creates its file, and the answer comes from
        // the defaults.
        QVERIFY(!LABELAPI_GetIsLabelAvoid(machine));
        QVERIFY(QFile::exists(m_config.filePath(QStringLiteral("Machines/新机器/LabelConfig.xml"))));
        QVERIFY(!LABELAPI_GetIsMergeWasteLabel(machine));
        // Starting from a filled string shows that the function replaces the text and does not
        // append to it.
        QString out = QStringLiteral("earlier");
        LABELAPI_GetConfig(machine, out);
        QCOMPARE(out, QStringLiteral("png"));
        const auto record = LabelConfigManager::instance()->get(machine);
        // Changed in memory without a save: the getters must answer from the cached record, not
        // from the file.
        record->IsLabelAvoid = true;
        record->IsMergeWasteLabel = true;
        record->set_LableFormat(QStringLiteral("bmp"));
        QVERIFY(LABELAPI_GetIsLabelAvoid(machine));
        QVERIFY(LABELAPI_GetIsMergeWasteLabel(machine));
        LABELAPI_GetConfig(machine, out);
        QCOMPARE(out, QStringLiteral("bmp"));
    }

    void settingViews()
    {
        // With a parent the page belongs to it; without, to the caller.
        QPointer<QWidget> rules;
        QPointer<QWidget> labels;
        {
            // Destroying this host at the end of the scope deletes both pages, which sets the two
            // QPointers to null.
            QWidget host;
            rules = LABELAPI_DataSettingView(&host);
            labels = LABELAPI_LabelSettingView(&host);
            QVERIFY(qobject_cast<DataRuleSettingView *>(rules));
            QVERIFY(qobject_cast<LabelConfigView *>(labels));
            QCOMPARE(rules->parentWidget(), &host);
            QCOMPARE(labels->parentWidget(), &host);
        }
        QVERIFY(!rules && !labels);
        QScopedPointer<QWidget> own(LABELAPI_LabelSettingView(nullptr));
        QVERIFY(!own->parent());
    }

    void doubleToString_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 100.0 << "100";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("tiny") << 1e-7 << "1e-07";
        QTest::newRow("long") << 123456789.123 << "123456789.123";
        // The shortest text that still reads back as the same double; for 1/3 that takes 16
        // digits.
        QTest::newRow("third") << 1.0 / 3 << "0.3333333333333333";
        QTest::newRow("negative") << -12.5 << "-12.5";
    }

    void doubleToString()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QStringHelper::DoubleToString(value), text);
        // Compared with == because QCOMPARE on doubles tolerates a small difference.
        QVERIFY(QStringHelper::DoubleToString(value).toDouble() == value);
    }

    void exports()
    {
        QProcess nm;
        // -D reads the dynamic symbol table, C demangles the names, and --defined-only drops
        // symbols that the library merely imports.
        nm.start(QStringLiteral("nm"), {QStringLiteral("-DC"), QStringLiteral("--defined-only"),
                                        QCoreApplication::applicationDirPath() + QStringLiteral("/libVelmor.Labeling.so")});
        QVERIFY(nm.waitForFinished(30000));
        const QString symbols = QString::fromUtf8(nm.readAllStandardOutput());
        // A name ending in "(" leaves the parameters open; those written with QWidget* pin the
        // whole signature.
        for (const char *name : {"LABELAPI_Init()", "LABELAPI_GetConfig(", "LABELAPI_GetIsLabelAvoid(",
                                 "LABELAPI_GetIsMergeWasteLabel(", "LABELAPI_DataSettingView(QWidget*)",
                                 "LABELAPI_LabelSettingView(QWidget*)", "LABELAPI_GetLabelName(", "LABELAPI_GetLabelPDFDirName(",
                                 "LABELAPI_GetLabelDirName(", "getLabelRelativePath(", "LABELAPI_GetDataSource(",
                                 "LABELAPI_CalCulateLabelAxis(", "LABELAPI_ExportLabel(", "LabelManager::getInstance(",
                                 "LabelManager::LabelAPI_SortPanelIDs(", "LabelManager::_mapLabels", "LabelManager::m_curLabel"})
            QVERIFY2(symbols.contains(QLatin1String(name)), name);
    }

private:
    QTemporaryDir m_config;
};

QTEST_MAIN(TestEntryPoints)
#include "tst_entrypoints.moc"
