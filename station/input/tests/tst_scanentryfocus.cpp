// A page's scan entry keeps the scanner's codes: after clicks on tables and buttons, a
// closed dialog and a code ended by Tab, the next code is handled; a field that takes
// typing of its own keeps the focus it is given.

#include "PageRequestGuard.h"
#include "ScanEntryFocus.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

struct Page
{
    QWidget widget;
    QLineEdit *entry = new QLineEdit(&widget);
    QLineEdit *search = new QLineEdit(&widget);
    QTableWidget *table = new QTableWidget(3, 2, &widget);
    QTreeWidget *tree = new QTreeWidget(&widget);
    QPushButton *dialogButton = new QPushButton(QStringLiteral("dialog"), &widget);
    QStringList scans;

    Page()
    {
        auto *layout = new QVBoxLayout(&widget);
        for (QWidget *w : {static_cast<QWidget *>(entry), static_cast<QWidget *>(search),
                           static_cast<QWidget *>(table), static_cast<QWidget *>(tree),
                           static_cast<QWidget *>(dialogButton)})
            layout->addWidget(w);
        QObject::connect(entry, &QLineEdit::returnPressed, [this] {
            if (entry->text().isEmpty())
                return;
            scans << entry->text();
            entry->clear();
        });
        // An action that asks in a dialog, as an import asks for its file.
        QObject::connect(dialogButton, &QPushButton::clicked, [this] {
            QDialog dialog(&widget);
            QTimer::singleShot(0, &dialog, &QDialog::reject);
            dialog.exec();
        });
        new ScanEntryFocus(&widget, entry);
        widget.resize(400, 500);
        widget.show();
    }

    void scan(const QString &code, Qt::Key end = Qt::Key_Return)
    {
        QTest::keyClicks(QApplication::focusWidget(), code);
        QTest::keyClick(QApplication::focusWidget(), end);
    }
};

} // namespace

class TestScanEntryFocus : public QObject
{
    Q_OBJECT

private slots:
    void codesReachTheEntry_data();
    void codesReachTheEntry();
    void typingFieldKeepsFocus();
    void listChosenByKeyboard();
};

void TestScanEntryFocus::codesReachTheEntry_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("end");
    QTest::newRow("click on a table, Return") << "table" << int(Qt::Key_Return);
    QTest::newRow("click on a table, Tab") << "table" << int(Qt::Key_Tab);
    QTest::newRow("tree focused by the page, Return") << "tree" << int(Qt::Key_Return);
    QTest::newRow("dialog closed, Tab") << "dialog" << int(Qt::Key_Tab);
    QTest::newRow("nothing, Backtab") << "none" << int(Qt::Key_Backtab);
}

void TestScanEntryFocus::codesReachTheEntry()
{
    QFETCH(QString, action);
    QFETCH(int, end);
    Page page;
    QVERIFY(QTest::qWaitForWindowActive(&page.widget));
    page.entry->setFocus();
    if (action == QLatin1String("table"))
        QTest::mouseClick(page.table->viewport(), Qt::LeftButton, {},
                          page.table->visualRect(page.table->model()->index(1, 1)).center());
    else if (action == QLatin1String("tree"))
        page.tree->setFocus();
    else if (action == QLatin1String("dialog"))
        QTest::mouseClick(page.dialogButton, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), page.entry);
    page.scan(QStringLiteral("1001"), Qt::Key(end));
    page.scan(QStringLiteral("1002"), Qt::Key(end));
    QCOMPARE(page.scans, QStringList({"1001", "1002"}));
    // A lone end key is no scan.
    QTest::keyClick(page.entry, Qt::Key(end));
    QCOMPARE(page.scans.size(), 2);
}

void TestScanEntryFocus::typingFieldKeepsFocus()
{
    Page page;
    QVERIFY(QTest::qWaitForWindowActive(&page.widget));
    QTest::mouseClick(page.search, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), page.search);
    QTest::keyClicks(page.search, QStringLiteral("VO-26"));
    QCOMPARE(page.search->text(), QStringLiteral("VO-26"));
    QVERIFY(page.scans.isEmpty());
}

// A filter list opened on the page, an item chosen with the arrows and Return, as the window
// system hands keys in (the Return offered as a shortcut first): the list takes the Return,
// which closes it and gives the entry the focus back; the entry sees no Return of its own.
void TestScanEntryFocus::listChosenByKeyboard()
{
    PageRequestGuard::install();
    Page page;
    QVERIFY(QTest::qWaitForWindowActive(&page.widget));
    auto *filter = new QComboBox(&page.widget);
    filter->addItems({QStringLiteral("全部"), QStringLiteral("板件"), QStringLiteral("五金")});
    page.widget.layout()->addWidget(filter);
    auto *focus = page.widget.findChild<ScanEntryFocus *>();
    QObject::connect(filter, QOverload<int>::of(&QComboBox::activated), focus, &ScanEntryFocus::take);
    page.entry->setFocus();
    QSignalSpy returns(page.entry, &QLineEdit::returnPressed);
    filter->showPopup();
    QTRY_VERIFY(filter->view()->isVisible());
    QTest::keyClick(page.widget.windowHandle(), Qt::Key_Down);
    QTest::keyClick(page.widget.windowHandle(), Qt::Key_Return);
    QTRY_VERIFY(!filter->view()->isVisible());
    QCOMPARE(filter->currentIndex(), 1);
    QTRY_VERIFY(page.entry->hasFocus());
    QTest::qWait(50);
    QCOMPARE(returns.count(), 0);
    page.scan(QStringLiteral("1001"));
    QTRY_COMPARE(page.scans, QStringList{QStringLiteral("1001")});
}

QTEST_MAIN(TestScanEntryFocus)
#include "tst_scanentryfocus.moc"
