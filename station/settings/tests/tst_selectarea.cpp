// The storage-location chooser over Config/UserConfig.ini: rows of at most six locations
// per area in the configured order, only locations in use, the current one checked, and
// the empty dialog for missing, empty and broken files.
#include "StationTestSupport.h"

#include "SelectArea.h"

#include "CommonConfig.h"
#include "FileBytes.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One entry for userConfig(). The flag is written as the status key, and the position in the list
// gives the group number.
struct Location
{
    QString name;
    bool inUse;
};

// A UserConfig.ini as the settings page writes it: one group per location, then the order.
QByteArray userConfig(const QList<Location> &locations, const QStringList &areas, const QMap<QString, QStringList> &order)
{
    QByteArray out;
    // Group numbers run from 1 through all locations and do not restart per area: two of A
    // followed by two of B become StorageArea1 to StorageArea4.
    int n = 1;
    for (const Location &l : locations)
        out += QStringLiteral("[StorageArea%1]\nstorageName=%2\nstatus=%3\n\n")
                   .arg(n++)
                   .arg(l.name, l.inUse ? QStringLiteral("true") : QStringLiteral("false"))
                   .toUtf8();
    // The order of areas comes from this line alone. The SortOrder_ lines follow in the map's key
    // order, so with areas {"B", "A"} the file says "Areas=B, A" and still lists SortOrder_A
    // before SortOrder_B.
    out += "[StorageSort]\nAreas=" + areas.join(QStringLiteral(", ")).toUtf8() + '\n';
    for (auto it = order.cbegin(); it != order.cend(); ++it)
        out += "SortOrder_" + it.key().toUtf8() + '=' + it.value().join(QStringLiteral(", ")).toUtf8() + '\n';
    return out;
}

QStringList names(const QString &area, int count)
{
    QStringList out;
    // The number is padded with zeros to three digits: names("A", 2) gives A区01-001 and A区01-002.
    for (int i = 1; i <= count; ++i)
        out << QStringLiteral("%1区01-%2").arg(area).arg(i, 3, 10, QLatin1Char('0'));
    return out;
}

// Despite the name it also builds locations that are not in use, when `on` is false.
QList<Location> inUse(const QStringList &list, bool on = true)
{
    QList<Location> out;
    for (const QString &n : list)
        out.append({n, on});
    return out;
}

// The rows as shown: the buttons' texts, "+" for a trailing stretch, "*" before the checked one.
QStringList shownRows(SelectArea &dialog)
{
    QStringList rows;
    // The scroll area is looked up by type inside the named group box, so the box must hold the
    // one with the rows.
    auto *scroll = dialog.findChild<QGroupBox *>(QStringLiteral("gBox_area"))->findChild<QScrollArea *>();
    auto *column = qobject_cast<QVBoxLayout *>(scroll->widget()->layout());
    for (int i = 0; i < column->count(); ++i) {
        // An entry of the column that is not a horizontal layout, such as a stretch, gives null
        // here and is skipped instead of counting as a row.
        auto *row = qobject_cast<QHBoxLayout *>(column->itemAt(i)->layout());
        if (!row)
            continue;
        QStringList cells;
        for (int j = 0; j < row->count(); ++j) {
            QLayoutItem *item = row->itemAt(j);
            // The widget is tested first; a spacer has none, so the cast yields null and the next
            // branch handles it. A row with only the checked A区01-007 reads "*A区01-007 +".
            if (auto *button = qobject_cast<QRadioButton *>(item->widget()))
                cells << (button->isChecked() ? QStringLiteral("*") : QString()) + button->text();
            else if (item->spacerItem())
                cells << QStringLiteral("+");
        }
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}

} // namespace

class TestSelectArea : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void offeredLocations_data();
    void offeredLocations();
    void turnOnThenChoose_data();
    void turnOnThenChoose();
    void form();

private:
    // Replaced by init() for every row, and the previous folder is deleted with its file. The
    // "missing file" row relies on this.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSelectArea::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Only the path is set; no file exists until a test writes one.
    CommonConfig::instance()->setUserCfgPath(m_dir->filePath(QStringLiteral("UserConfig.ini")));
}

void TestSelectArea::offeredLocations_data()
{
    QTest::addColumn<QByteArray>("file"); // "missing": no file at all
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("rows");

    // Exactly six locations fill one row, so no stretch follows them.
    const QStringList six = names("A", 6);
    QTest::newRow("6 of one area") << userConfig(inUse(six), {"A"}, {{"A", six}}) << "A区01-002"
                                   << QStringList{"A区01-001 *A区01-002 A区01-003 A区01-004 A区01-005 A区01-006"};
    // The seventh location opens a second row (7 = 6 + 1), which is filled up with a stretch.
    const QStringList seven = names("A", 7);
    QTest::newRow("7 of one area") << userConfig(inUse(seven), {"A"}, {{"A", seven}}) << "A区01-007"
                                   << QStringList{"A区01-001 A区01-002 A区01-003 A区01-004 A区01-005 A区01-006",
                                                  "*A区01-007 +"};
    // Four locations would fit in one row, but each area starts its own. B comes first because the
    // configured order says so.
    const QStringList a2 = names("A", 2), b2 = names("B", 2);
    QTest::newRow("two areas of 2") << userConfig(inUse(a2) + inUse(b2), {"B", "A"}, {{"A", a2}, {"B", b2}}) << ""
                                    << QStringList{"B区01-001 B区01-002 +", "A区01-001 A区01-002 +"};
    // An area without a location in use gets no row at all. The current location lies in it, so
    // nothing is checked.
    QTest::newRow("an area all not in use")
        << userConfig(inUse(a2) + inUse(b2, false), {"A", "B"}, {{"A", a2}, {"B", b2}}) << "B区01-001"
        << QStringList{"A区01-001 A区01-002 +"};
    // The buttons follow the SortOrder_A list and not the group numbers: 003 stands before 001,
    // and 002 drops out because its status is false.
    QTest::newRow("one not in use, the order of the list")
        << userConfig({{"A区01-001", true}, {"A区01-002", false}, {"A区01-003", true}}, {"A"},
                      {{"A", {"A区01-003", "A区01-002", "A区01-001"}}})
        << "A区01-001" << QStringList{"A区01-003 *A区01-001 +"};
    // A location needs both a place in the list and a group of its own. This row lacks the group,
    // the next one the place in the list.
    QTest::newRow("listed name without group")
        << userConfig(inUse(a2), {"A"}, {{"A", {"A区01-001", "A区09-999", "A区01-002"}}}) << ""
        << QStringList{"A区01-001 A区01-002 +"};
    QTest::newRow("group not listed") << userConfig(inUse(names("A", 3)), {"A"}, {{"A", a2}}) << ""
                                      << QStringList{"A区01-001 A区01-002 +"};
    QTest::newRow("current location absent") << userConfig(inUse(a2), {"A"}, {{"A", a2}}) << "Z区99-999"
                                             << QStringList{"A区01-001 A区01-002 +"};
    // Without the order section nothing is offered, even though the one location is in use.
    QTest::newRow("no StorageSort") << QByteArray("[StorageArea1]\nstorageName=A区01-001\nstatus=true\n") << "A区01-001"
                                    << QStringList{};
    QTest::newRow("empty file") << QByteArray() << "A区01-001" << QStringList{};
    QTest::newRow("missing file") << QByteArray("missing") << "A区01-001" << QStringList{};
    // The structure is complete and the names match, but the bytes 0x80 0xff are not valid UTF-8.
    // The result must be the empty dialog, not a garbled button.
    QByteArray binary("[StorageSort]\nAreas=A\nSortOrder_A=A\x80\xff\n[StorageArea1]\nstorageName=A\x80\xff\nstatus=true\n");
    QTest::newRow("binary file") << binary << "A区01-001" << QStringList{};
}

void TestSelectArea::offeredLocations()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, current);
    QFETCH(QStringList, rows);
    if (file != "missing")
        QVERIFY(velmor::test::writeFile(CommonConfig::instance()->getUserCfgPath(), file));

    // The dialog is never shown; clicking the button directly is enough to set its result.
    SelectArea dialog(nullptr, current);
    QCOMPARE(shownRows(dialog), rows);
    // "确定" without a choice gives back the location passed in.
    dialog.findChild<QPushButton *>(QStringLiteral("btnSubmit"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Holds for locations that are not offered as well: "Z区99-999" comes back although no button
    // carries it.
    QCOMPARE(dialog.chosenLocation(), current);
}

void TestSelectArea::turnOnThenChoose_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("确定") << "btnSubmit" << int(QDialog::Accepted) << "B区01-002";
    // Cancelling changes only the result code; the dialog still reports the location clicked
    // before.
    QTest::newRow("取消") << "btnCancel" << int(QDialog::Rejected) << "B区01-002";
}

void TestSelectArea::turnOnThenChoose()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    QFETCH(QString, chosen);
    const QStringList a2 = names("A", 2), b2 = names("B", 2);
    QVERIFY(velmor::test::writeFile(CommonConfig::instance()->getUserCfgPath(),
                                    userConfig(inUse(a2) + inUse(b2), {"A", "B"}, {{"A", a2}, {"B", b2}})));
    QWidget page;
    // Created on the heap with a parent, as opposed to the stack dialogs of the other tests.
    auto *dialog = new SelectArea(&page, QStringLiteral("A区01-001"));
    QStringList seenRows;
    // Must be set up before exec(), which returns only when the callback has clicked one of the
    // two buttons.
    stationtest::whenModalShows<SelectArea>([&](SelectArea *shown) {
        // Finds the buttons of both areas at once, so the target can be picked by its text alone.
        const QList<QRadioButton *> buttons = shown->findChildren<QRadioButton *>();
        for (QRadioButton *b : buttons) {
            if (b->text() == QStringLiteral("B区01-002"))
                b->click();
        }
        // Recorded before the closing click, while the dialog is still open with the new choice.
        seenRows = shownRows(*shown);
        shown->findChild<QPushButton *>(button)->click();
    });
    QCOMPARE(dialog->exec(), result);
    // One location on at a time, across the areas.
    QCOMPARE(seenRows.join("|"), QStringLiteral("A区01-001 A区01-002 +|B区01-001 *B区01-002 +"));
    // The caller reads the choice only after "确定"; after "取消" it keeps its own.
    QCOMPARE(dialog->chosenLocation(), chosen);
    // Deleting the child also takes it off its parent, so `page` does not delete it again. If a
    // check above fails and returns early, the parent cleans it up.
    delete dialog;
}

void TestSelectArea::form()
{
    // There is no UserConfig.ini here, so this also shows that the form is complete without any
    // location.
    SelectArea dialog(nullptr, QString());
    QCOMPARE(dialog.objectName(), QStringLiteral("SelectArea"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("请选择仓位"));
    QCOMPARE(dialog.size(), QSize(837, 373));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    auto *submit = dialog.findChild<QPushButton *>(QStringLiteral("btnSubmit"));
    auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("btnCancel"));
    QCOMPARE(submit->text(), QStringLiteral("确定"));
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    // As the default button it answers the Enter key.
    QVERIFY(submit->isDefault());
    // Only the presence of an effect is checked, not its kind.
    QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("frameBg"))->graphicsEffect());
}

QTEST_MAIN(TestSelectArea)
#include "tst_selectarea.moc"
