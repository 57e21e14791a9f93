// The engine's preview and designer, offscreen.

#include "LabelFixture.h"
#include "ToolRun.h"
#include "ReportEngine.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

using LimeReport::ReportEngine;

namespace {

// Finds an open window by its object name. The visibility test passes over a dialog that was
// closed but not yet destroyed, so a null result means that no such window is open.
QDialog *topDialog(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return qobject_cast<QDialog *>(w);
    return nullptr;
}

} // namespace

// The windows are reached only through object names, so renaming a widget in the preview or the
// designer breaks these tests. Each test writes its template under its own file name, while the
// models are shared.
class WindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void previewShowsThePagesAtItsScale_data();
    void previewShowsThePagesAtItsScale();
    void modalPreviewReturnsWhenClosed();
    void previewIgnoredWithoutTemplate();
    void designerSavesAnEditedText();
    void designerClosedWithoutSaveChangesNothing();

private:
    void setUp(ReportEngine &engine, const QString &file);
    QTemporaryDir m_dir;
    QStandardItemModel *m_package = nullptr;
    QStandardItemModel *m_lines = nullptr;
};

void WindowsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Starts with no rows because appendRow adds one per package. The remarks cell stays empty, so
    // on the label only the fixed text 备注 remains of that item.
    m_package = new QStandardItemModel(0, 5, this);
    m_package->setHorizontalHeaderLabels({"pageIndex_标签页索引", "id_包ID", "orderNo_订单号", "customerName_客户名称", "remarks_备注"});
    for (const fixture::Package &p : fixture::packages())
        m_package->appendRow({new QStandardItem(QString::number(p.pageIndex)), new QStandardItem(p.id),
                              new QStandardItem(p.orderNo), new QStandardItem(p.customer), new QStandardItem()});
    // Has its header but no rows, so the panel fields exist while the list itself is empty.
    m_lines = new QStandardItemModel(0, 3, this);
    m_lines->setHorizontalHeaderLabels({"id_包ID", "name_板件名称", "count_数量"});
}

void WindowsTest::setUp(ReportEngine &engine, const QString &file)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(fixture::packageTemplate());
    // Closed before loading so that the buffered bytes are on disk when the engine opens the file
    // by name.
    f.close();
    QVERIFY(engine.loadFromFile(file, false));
    engine.dataManager()->addModel(QStringLiteral("Package"), m_package, true);
    engine.dataManager()->addModel(QStringLiteral("Package_Panel"), m_lines, true);
    engine.setCurrentUseSqlTableName(QStringLiteral("Package"));
}

void WindowsTest::previewShowsThePagesAtItsScale_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("percent");
    QTest::newRow("every page at 50%") << QStringList() << true << 50;
    QTest::newRow("one page at 100%") << QStringList{"PKG-0002"} << false << 100;
}

void WindowsTest::previewShowsThePagesAtItsScale()
{
    QFETCH(QStringList, ids);
    QFETCH(bool, all);
    QFETCH(int, percent);
    ReportEngine engine;
    setUp(engine, m_dir.filePath(QStringLiteral("preview.lrxml")));
    engine.setPreviewScaleType(LimeReport::ScaleType::Percents, percent);
    // A null list asks for every package, while a list limits the preview to the IDs in it.
    engine.previewReport(all ? nullptr : &ids, QStringLiteral("zh-CN"), LimeReport::HidePreviewToolBar);
    QDialog *preview = topDialog(QStringLiteral("LabelPreview"));
    QVERIFY(preview);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    const QList<QLabel *> pages = preview->findChildren<QLabel *>();
    // The dialog may hold other labels, so only those that carry a picture count as pages.
    QList<QLabel *> shown;
    for (QLabel *l : pages)
        if (!l->pixmap(Qt::ReturnByValue).isNull())
            shown << l;
    QCOMPARE(shown.size(), all ? 3 : 1);
    // 100 mm at the screen's dots per millimetre times the scale.
    const int expectedWidth = qRound(100 * preview->logicalDpiX() / 25.4 * percent / 100.0);
    // At 96 dots per inch, 100 mm is 377.95 dots, which gives 378 at 100% and 189 at 50%.
    QCOMPARE(shown.first()->pixmap(Qt::ReturnByValue).width(), expectedWidth);
    if (!all)
        QCOMPARE(shown.first()->toolTip(), QStringLiteral("PKG-0002"));
    // Has to be checked while the dialog is open: once it is closed its children count as
    // invisible too, and the check would prove nothing.
    QVERIFY(!preview->findChild<QWidget *>(QStringLiteral("previewToolBar"))->isVisible());
    preview->close();
    // Runs the event loop until the window is gone, so that the next test does not find it.
    QTRY_VERIFY(!topDialog(QStringLiteral("LabelPreview")));
}

void WindowsTest::modalPreviewReturnsWhenClosed()
{
    ReportEngine engine;
    setUp(engine, m_dir.filePath(QStringLiteral("modal.lrxml")));
    engine.setPreviewScaleType(LimeReport::ScaleType::Percents, 50);
    bool seen = false;
    // previewReport does not return while the modal dialog is open, so the checks are queued
    // beforehand and run in the dialog's own event loop. They also have to close it, or the call
    // would never end.
    QTimer::singleShot(0, this, [&] {
        QDialog *preview = topDialog(QStringLiteral("LabelPreview"));
        seen = preview && preview->isModal();
        if (preview)
            preview->close();
    });
    engine.previewReport(nullptr, QStringLiteral("en-US"), LimeReport::PreviewModal);
    // Stays false if previewReport returned without running an event loop, because the timer would
    // not have fired yet.
    QVERIFY(seen);
}

void WindowsTest::previewIgnoredWithoutTemplate()
{
    ReportEngine engine;
    // Must precede the call. The test also fails if this exact warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, "no template loaded");
    engine.previewReport(nullptr, QString(), LimeReport::ShowAllPreviewBars);
    QVERIFY(!topDialog(QStringLiteral("LabelPreview")));
}

void WindowsTest::designerSavesAnEditedText()
{
    const QString file = m_dir.filePath(QStringLiteral("design.lrxml"));
    ReportEngine engine;
    setUp(engine, file);
    engine.dataManager()->updateDatasourceModel();
    // Starts as an error and is cleared only after the last step, so a timer that finds no
    // designer still fails the test. A QVERIFY inside the lambda would leave only the lambda, with
    // the dialog still open, so each early exit records its reason and rejects the dialog.
    QString failure = QStringLiteral("the designer did not open");
    QTimer::singleShot(0, this, [&] {
        QDialog *designer = topDialog(QStringLiteral("LabelDesigner"));
        if (!designer)
            return;
        auto *items = designer->findChild<QListWidget *>(QStringLiteral("items"));
        auto *text = designer->findChild<QPlainTextEdit *>(QStringLiteral("text"));
        auto *x = designer->findChild<QDoubleSpinBox *>(QStringLiteral("x"));
        auto *save = designer->findChild<QPushButton *>(QStringLiteral("save"));
        if (!items || !text || !x || !save || items->count() < 2) {
            failure = QStringLiteral("designer widgets missing");
            designer->reject();
            return;
        }
        // Selecting the row fills the text field, which is why the text is compared before it is
        // overwritten. The count check above makes sure that row 1 exists.
        items->setCurrentRow(1);        // "Remarks"
        if (text->toPlainText() != QStringLiteral("备注 $D{Package.remarks_备注}")) {
            failure = QStringLiteral("wrong item text: ") + text->toPlainText();
            designer->reject();
            return;
        }
        text->setPlainText(QStringLiteral("包号 $D{Package.id_包ID}"));
        x->setValue(12.5);
        // click() runs the connected slots before it returns, so the file is written by the time
        // the dialog is rejected.
        save->click();
        failure.clear();
        designer->reject();
    });
    engine.designReport(QStringLiteral("zh-CN"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(f.readAll());
    QVERIFY(saved.contains(QStringLiteral("包号 $D{Package.id_包ID}")));
    QVERIFY(!saved.contains(QStringLiteral("备注 $D{Package.remarks_备注}")));
    // Only white space may stand between the name and the geometry, which ties the match to this
    // item and no other. Without a match the capture is empty and the check below fails.
    const QRegularExpression moved(QStringLiteral("<objectName Type=\"QString\">Remarks</objectName>\\s*<geometry ([^>]*)/>"));
    const QString geometry = moved.match(saved).captured(1);
    // The file counts in tenths of the designer's unit, so 12.5 becomes 125. y was not edited and
    // must still be 60.
    QVERIFY2(geometry.contains(QStringLiteral("x=\"125\"")) && geometry.contains(QStringLiteral("y=\"60\"")), qPrintable(geometry));
    // Everything else of the template is still there.
    QVERIFY(saved.contains(QStringLiteral("订单 $D{Package.orderNo_订单号}")));
    ReportEngine again;
    QVERIFY(again.loadFromFile(file, false));
}

void WindowsTest::designerClosedWithoutSaveChangesNothing()
{
    const QString file = m_dir.filePath(QStringLiteral("unsaved.lrxml"));
    ReportEngine engine;
    setUp(engine, file);
    const QByteArray before = fixture::packageTemplate();
    // Without this flag the test would pass when the designer never opened, since nothing would
    // have changed then either.
    bool edited = false;
    QTimer::singleShot(0, this, [&] {
        QDialog *designer = topDialog(QStringLiteral("LabelDesigner"));
        if (!designer)
            return;
        auto *items = designer->findChild<QListWidget *>(QStringLiteral("items"));
        auto *text = designer->findChild<QPlainTextEdit *>(QStringLiteral("text"));
        if (items && text && items->count() >= 2) {
            items->setCurrentRow(1);
            text->setPlainText(QStringLiteral("未保存的文字"));
            edited = true;
        }
        // Runs whether or not the edit was possible, because designReport waits for the dialog to
        // close.
        designer->reject();
    });
    engine.designReport(QStringLiteral("zh-CN"));
    QVERIFY(edited);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compared byte for byte, so even a rewrite with the same meaning would fail.
    QCOMPARE(f.readAll(), before);
    // The file alone does not show whether the edit reached the template held in memory, so a
    // label is rendered from the same engine. Finding 备注 proves that text was read at all, without
    // which the missing edit would mean nothing.
    const QString pdf = m_dir.filePath(QStringLiteral("unsaved.pdf"));
    QMap<QString, QStringList> files{{pdf, {fixture::packages().first().id}}};
    QVERIFY(engine.saveToPdf(files));
    const QString text = tool::pdfText(pdf, 1);
    QVERIFY2(!text.contains(QStringLiteral("未保存的文字")) && text.contains(QStringLiteral("备注")), qPrintable(text));
}

QTEST_MAIN(WindowsTest)
#include "tst_windows.moc"
