// A host with a QGuiApplication and no widgets (a converter, a service) renders labels
// too: no progress window, box or dialog may be made there.
#include "LabelAPI.h"
#include "platform/reportengine/tests/ToolRun.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

class GuiHostTest : public QObject
{
    Q_OBJECT

private slots:
    void rendersAPdf()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(LabelAPI_LoadPackageXmlFile(QStringLiteral(VELMOR_TEST_DATA_DIR "/data/packages.xml")), 0);
        QVERIFY(LabelAPI_LoadFromTemplateFile(
            QStringLiteral(VELMOR_SOURCE_DIR "/platform/reportengine/Config/LabelConfig/Label.lrxml")));
        const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
        QMap<QString, QStringList> files{{pdf, {QStringLiteral("PKG-A01")}}};
        QVERIFY(LabelAPI_SaveToPdf(files));
        QVERIFY2(tool::pdfText(pdf, 1).contains(QStringLiteral("DD2026-101")), qPrintable(tool::pdfText(pdf, 1)));
    }
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    GuiHostTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guihost.moc"
