// The template library chooser over a library of pictures and templates written here: the grid,
// the naming rule, and the replacement of the machine's template (confirmed, declined, failed).
#include "LabelingTestSupport.h"

#include "LabelTemplatePreviewDlg.h"

#include "BaseFolder.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using labeltest::Host;

namespace {

// A file that cannot be opened reads as empty bytes, just as an empty file does. Comparisons
// therefore rest on a template whose content is known not to be empty, such as m_oldTemplate.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first, because QFile creates a file but not its folder. WriteOnly
// truncates, so an existing file is replaced, and a short write counts as failure. The file is
// closed when the local object goes out of scope at the return.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The picture is 80 by 60, the same 4:3 shape as the 400 by 300 preview that grid() expects, so
// scaling fills the preview without a margin. With a null format QImage picks the encoder from the
// suffix; only .jpeg names its format outright.
bool writePicture(const QString &path, QColor colour)
{
    QImage picture(80, 60, QImage::Format_RGB32);
    picture.fill(colour);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return picture.save(path, QFileInfo(path).suffix() == QLatin1String("jpeg") ? "JPG" : nullptr);
}

} // namespace

class TestTemplateChooser : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void form();
    void grid();
    void undecodablePreview();
    void emptyLibrary();
    void templateNames_data();
    void templateNames();
    void confirmed();
    void notConfirmed_data();
    void notConfirmed();
    void copyFails_data();
    void copyFails();
    void grab();

private:
    // With no name this gives the library folder itself, with a trailing slash, which is how
    // init() removes it whole.
    QString library(const QString &name = QString()) const
    {
        return Velmor::basePath(QStringLiteral("LabelTemplates")) + QLatin1Char('/') + name;
    }
    // The file the chooser replaces. m_machine is one temporary folder for the whole run, so what
    // a test leaves here is seen by the next one unless init() can write over it.
    QString target() const { return m_machine.filePath(QStringLiteral("LabelConfig/label.lrxml")); }
    // Tests that need library files write them before calling this. The dialog is a child of
    // m_page, but cleanup() deletes it after each test, so that the next one starts with a new
    // dialog.
    LabelTemplatePreviewDlg *makeChooser()
    {
        m_chooser = new LabelTemplatePreviewDlg(&m_page, m_machine.path() + QLatin1Char('/'));
        m_chooser->show();
        return m_chooser;
    }
    // Finds a button by its text, which is the picture's file name with the suffix. Null means the
    // library offers no such choice; pick() uses the pointer unchecked, so pass it only names that
    // are there.
    QRadioButton *choice(const QString &name) const
    {
        for (QRadioButton *button : m_chooser->findChildren<QRadioButton *>()) {
            if (button->text() == name)
                return button;
        }
        return nullptr;
    }
    // At the indicator: the button is as wide as its grid column, its text is not.
    static void pick(QRadioButton *button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2)); }
    // The click is handled before this returns, so a test can look at the host's record and the
    // files right after it.
    void apply() const { QTest::mouseClick(m_chooser->findChild<QPushButton *>(QStringLiteral("btn_apply")), Qt::LeftButton); }

    QWidget m_page;
    QTemporaryDir m_machine;
    Host m_host;
    LabelTemplatePreviewDlg *m_chooser = nullptr;
    const QByteArray m_oldTemplate = QByteArrayLiteral("<old template/>");
};

void TestTemplateChooser::init()
{
    m_page.resize(1400, 800);
    m_page.show();
    // Pictures of an earlier test would add choices to this one's grid, so each test starts
    // without a library.
    QDir(library()).removeRecursively();
    QVERIFY(writeBytes(target(), m_oldTemplate));
    // Setting an invalid QVariant removes the dynamic property. The failure tests rely on this
    // when they check that it is still not valid.
    qApp->setProperty("LabelTemplateChanged", QVariant());
    // The default answer to the question (type 1015) is yes. notConfirmed() replaces or removes it
    // before it applies.
    m_host.answers.insert(1015, [](const QVariantList &) { return QVariant(true); });
}

void TestTemplateChooser::cleanup()
{
    // Also runs after a test that failed before makeChooser(); the pointer is null then and the
    // delete does nothing. Deleting the child takes it off m_page, so the page does not delete it
    // again.
    delete m_chooser;
    m_chooser = nullptr;
    m_host.clear();
    m_host.answers.clear();
}

void TestTemplateChooser::form()
{
    makeChooser();
    QCOMPARE(m_chooser->windowTitle(), QStringLiteral("LabelTemplatePreviewDlg"));
    auto *apply = m_chooser->findChild<QPushButton *>(QStringLiteral("btn_apply"));
    auto *cancel = m_chooser->findChild<QPushButton *>(QStringLiteral("btn_cancel"));
    QCOMPARE(apply->text(), QStringLiteral("切换模板"));
    QVERIFY(apply->property("mainButton").toBool());
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    QCOMPARE(cancel->property("type").toString(), QStringLiteral("normal"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(m_chooser->isHidden());
}

void TestTemplateChooser::grid()
{
    QStringList names;
    // Seven is two full rows of three and one picture over, so both a full row and a partly filled
    // one are checked.
    for (int i = 0; i < 7; ++i) {
        names << QStringLiteral("t%1.png").arg(i);
        QVERIFY(writePicture(library(names.last()), QColor::fromHsv(i * 40, 200, 200)));
    }
    // A file without a picture suffix must get no cell; the comparison of seen with names below
    // would show it as an extra entry.
    QVERIFY(writeBytes(library(QStringLiteral("readme.txt")), "not a preview"));
    makeChooser();
    auto *scroll = m_chooser->findChild<QScrollArea *>();
    QVERIFY(scroll && scroll->widgetResizable());
    auto *layout = qobject_cast<QGridLayout *>(scroll->widget()->layout());
    QVERIFY(layout);
    // Seven pictures, three to a row, need three picture rows, and each has a row of buttons under
    // it: 3 * 2 = 6 rows.
    QCOMPARE(layout->rowCount(), 6);
    QCOMPARE(layout->columnCount(), 3);
    QStringList seen;
    for (int i = 0; i < layout->count(); ++i) {
        int row, column, rows, columns;
        layout->getItemPosition(i, &row, &column, &rows, &columns);
        QWidget *cell = layout->itemAt(i)->widget();
        if (auto *picture = qobject_cast<QLabel *>(cell)) {
            // Pictures sit in the even rows 0, 2 and 4, their buttons in the odd rows 1, 3 and 5.
            QCOMPARE(row % 2, 0);
            // The 80 by 60 source is enlarged five times in both directions.
            QCOMPARE(picture->pixmap(Qt::ReturnByValue).size(), QSize(400, 300));
            // The radio button right below names the picture.
            auto *below = qobject_cast<QRadioButton *>(layout->itemAtPosition(row + 1, column)->widget());
            QVERIFY(below);
            seen << below->text();
        }
    }
    // Sorted because the items come in layout order. The test fixes which pictures are shown and
    // which name belongs below each, not their sequence.
    seen.sort();
    QCOMPARE(seen, names);
    // Row 4 holds the seventh picture alone.
    QVERIFY(layout->itemAtPosition(4, 0));
    QVERIFY(!layout->itemAtPosition(4, 1));
    QVERIFY(!layout->itemAtPosition(5, 2));

    // One choice at a time.
    pick(choice(QStringLiteral("t1.png")));
    pick(choice(QStringLiteral("t2.png")));
    QVERIFY(choice(QStringLiteral("t2.png"))->isChecked());
    QVERIFY(!choice(QStringLiteral("t1.png"))->isChecked());
}

// A file with a picture suffix that does not decode keeps its choice and only loses its image, so
// its template can still be picked. Of the two labels exactly one may be without a pixmap.
void TestTemplateChooser::undecodablePreview()
{
    QVERIFY(writeBytes(library(QStringLiteral("broken.png")), "this is no picture"));
    QVERIFY(writePicture(library(QStringLiteral("good.bmp")), Qt::red));
    makeChooser();
    QVERIFY(choice(QStringLiteral("broken.png")));
    QVERIFY(choice(QStringLiteral("good.bmp")));
    int empty = 0;
    for (QLabel *picture : m_chooser->findChild<QScrollArea *>()->widget()->findChildren<QLabel *>())
        empty += picture->pixmap(Qt::ReturnByValue).isNull() ? 1 : 0;
    QCOMPARE(empty, 1);
}

// A template without a picture offers no choice. With an empty grid, applying does nothing at all:
// no message, no copy, and the dialog stays open. This differs from the "nothing picked" row of
// templateNames, where pictures exist and a message comes.
void TestTemplateChooser::emptyLibrary()
{
    QVERIFY(writeBytes(library(QStringLiteral("a.lrxml")), "<t/>"));
    makeChooser();
    apply();
    QVERIFY(m_host.seen.isEmpty());
    QVERIFY(m_chooser->isVisible());
    QCOMPARE(fileBytes(target()), m_oldTemplate);
}

void TestTemplateChooser::templateNames_data()
{
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<QString>("picked");   // empty: nothing picked
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<bool>("present");
    QTest::newRow("png") << QStringList{"a.png", "a.jpg"} << "a.png" << "a.lrxml" << true;
    // Two pictures may share one template: a.png and a.jpg both lead to a.lrxml.
    QTest::newRow("jpg of the same base") << QStringList{"a.png", "a.jpg"} << "a.jpg" << "a.lrxml" << true;
    QTest::newRow("jpeg") << QStringList{"b.jpeg"} << "b.jpeg" << "b.lrxml" << true;
    // Both shelf.lrxml and shelf.old.lrxml exist in the library, so cutting at the last dot
    // instead of the first would copy the wrong one and fail the comparison.
    QTest::newRow("base up to the first dot") << QStringList{"shelf.old.png"} << "shelf.old.png" << "shelf.lrxml" << true;
    QTest::newRow("template missing") << QStringList{"c.png"} << "c.png" << "c.lrxml" << false;
    // With no choice the base name is empty, which leaves the bare suffix as the template's name.
    QTest::newRow("nothing picked") << QStringList{"a.png"} << "" << ".lrxml" << false;
}

void TestTemplateChooser::templateNames()
{
    QFETCH(QStringList, pictures);
    QFETCH(QString, picked);
    QFETCH(QString, templateName);
    QFETCH(bool, present);
    for (const QString &picture : pictures)
        QVERIFY(writePicture(library(picture), Qt::blue));
    // Each template holds its own name, so comparing bytes shows which one was copied. There is no
    // c.lrxml, which the "template missing" row needs.
    for (const char *name : {"a.lrxml", "b.lrxml", "shelf.lrxml", "shelf.old.lrxml"})
        QVERIFY(writeBytes(library(QLatin1String(name)), QByteArray("<template ") + name + "/>"));
    makeChooser();
    if (!picked.isEmpty())
        pick(choice(picked));
    apply();
    if (!present) {
        // A single message, and not of type 1015: the template's existence is checked before the
        // user is asked to confirm.
        QCOMPARE(m_host.seen.size(), 1);
        QCOMPARE(m_host.seen.first().type, 1007);
        QCOMPARE(m_host.seen.first().params,
                 (QVariantList{QStringLiteral("提示信息"),
                               library(templateName) + QStringLiteral("标签模板不存在，请检查标签图片名称是否和标签模板一致！")}));
        QVERIFY(m_chooser->isVisible());
        QCOMPARE(fileBytes(target()), m_oldTemplate);
        return;
    }
    QCOMPARE(fileBytes(target()), fileBytes(library(templateName)));
    QCOMPARE(m_host.messages().value(0), QStringLiteral("标签模板 %1 切换成功！").arg(templateName));
}

void TestTemplateChooser::confirmed()
{
    QVERIFY(writePicture(library(QStringLiteral("panel.png")), Qt::green));
    QVERIFY(labeltest::copyOver(labeltest::panelTemplate(), library(QStringLiteral("panel.lrxml"))));
    // The file goes first because rmdir removes only an empty folder. Applying must then create
    // the folder itself.
    QFile::remove(target());
    QDir().rmdir(QFileInfo(target()).absolutePath());   // the machine has no template folder yet
    makeChooser();
    pick(choice(QStringLiteral("panel.png")));
    apply();
    // The question comes first and the success message second; the checks below depend on that
    // order.
    QCOMPARE(m_host.seen.size(), 2);
    QCOMPARE(m_host.seen.at(0).type, 1015);
    QCOMPARE(m_host.seen.at(0).params,
             (QVariantList{QStringLiteral("询问"), QStringLiteral("此操作将会覆盖原来的标签模板，是否确认切换模板？")}));
    QCOMPARE(m_host.seen.at(1).type, 1007);
    QCOMPARE(m_host.seen.at(1).params, (QVariantList{QStringLiteral("提示"), QStringLiteral("标签模板 panel.lrxml 切换成功！")}));
    QCOMPARE(fileBytes(target()), fileBytes(labeltest::panelTemplate()));
    QCOMPARE(qApp->property("LabelTemplateChanged"), QVariant(true));
    QVERIFY(m_chooser->isHidden());
    // Nothing but the template is left in the machine's folder.
    QCOMPARE(QDir(QFileInfo(target()).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("label.lrxml")});
}

void TestTemplateChooser::notConfirmed_data()
{
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<bool>("answered");
    QTest::newRow("no") << QVariant(false) << true;
    // A reply of another type must count as a refusal, and so must no reply at all in the next
    // row.
    QTest::newRow("not a boolean") << QVariant(QStringList{QStringLiteral("x")}) << true;
    QTest::newRow("left unanswered") << QVariant() << false;
}

void TestTemplateChooser::notConfirmed()
{
    QFETCH(QVariant, reply);
    QFETCH(bool, answered);
    if (answered)
        m_host.answers.insert(1015, [reply](const QVariantList &) { return reply; });
    else
        m_host.answers.clear();
    QVERIFY(writePicture(library(QStringLiteral("a.png")), Qt::green));
    QVERIFY(writeBytes(library(QStringLiteral("a.lrxml")), "<new/>"));
    makeChooser();
    pick(choice(QStringLiteral("a.png")));
    apply();
    // Only the question was put: a refusal brings no second message. The dialog stays open, so the
    // user can choose again.
    QCOMPARE(m_host.seen.size(), 1);
    QCOMPARE(m_host.seen.first().type, 1015);
    QCOMPARE(fileBytes(target()), m_oldTemplate);
    QVERIFY(m_chooser->isVisible());
    QVERIFY(!qApp->property("LabelTemplateChanged").isValid());
}

void TestTemplateChooser::copyFails_data()
{
    QTest::addColumn<bool>("folderAsSource");
    QTest::newRow("a folder in the library template's place") << true;
    QTest::newRow("a folder in the machine template's place") << false;
}

void TestTemplateChooser::copyFails()
{
    QFETCH(bool, folderAsSource);
    QVERIFY(writePicture(library(QStringLiteral("a.png")), Qt::green));
    if (folderAsSource) {
        // A folder named like the template passes the existence check, so the question is still
        // asked and the failure comes only at the copy.
        QVERIFY(QDir().mkpath(library(QStringLiteral("a.lrxml"))));
    } else {
        QVERIFY(writeBytes(library(QStringLiteral("a.lrxml")), "<new/>"));
        QVERIFY(QFile::remove(target()));
        QVERIFY(QDir().mkpath(target()));
    }
    makeChooser();
    pick(choice(QStringLiteral("a.png")));
    apply();
    QCOMPARE(m_host.seen.size(), 2);
    QCOMPARE(m_host.seen.at(1).type, 1007);
    const QString message = m_host.seen.at(1).params.value(1).toString();
    QVERIFY2(message.contains(target()), qPrintable(message));
    // section() from index 1 gives all that follows the first line break, so the message must go
    // on after its first line.
    QVERIFY2(message.section(QLatin1Char('\n'), 1).size() > 0, qPrintable(message));   // the reason
    if (folderAsSource)
        QCOMPARE(fileBytes(target()), m_oldTemplate);
    else
        QVERIFY(QFileInfo(target()).isDir());
    // No half-written or temporary file may stay beside the target. In the second case the target
    // is itself a folder, which QDir::Files leaves out, so the list is empty.
    QCOMPARE(QDir(QFileInfo(target()).absolutePath()).entryList(QDir::Files | QDir::Hidden), folderAsSource ? QStringList{"label.lrxml"} : QStringList());
    QVERIFY(!qApp->property("LabelTemplateChanged").isValid());
    // A failed copy closes the dialog, whereas a refusal leaves it open.
    QVERIFY(m_chooser->isHidden());
    // init() cannot write a file where a folder of that name stands, so the folder is taken away
    // here for the tests that follow.
    if (!folderAsSource) {
        QDir(target()).removeRecursively();
        QVERIFY(writeBytes(target(), m_oldTemplate));
    }
}

void TestTemplateChooser::grab()
{
    for (int i = 0; i < 4; ++i)
        QVERIFY(writePicture(library(QStringLiteral("模板%1.png").arg(i)), QColor::fromHsv(i * 80, 160, 220)));
    makeChooser();
    m_chooser->resize(1366, 768);
    QVERIFY(QTest::qWaitForWindowExposed(m_chooser));
    const QImage image = m_chooser->grab().toImage();
    QVERIFY(labeltest::isDrawn(image));
    // The image is kept only when this variable names a folder; unset or empty, the test just
    // checks that something was drawn.
    const QByteArray keep = qgetenv("VELMOR_KEEP_GRABS");
    if (!keep.isEmpty())
        image.save(QString::fromLocal8Bit(keep) + QStringLiteral("/LabelTemplatePreviewDlg.png"));
}

QTEST_MAIN(TestTemplateChooser)
#include "tst_templatechooser.moc"
