// The warehouse, shelf and location table over Config/UserConfig.ini: the rows it reads
// (storage-table locations read-only), new and deleted rows, the default radio, the
// checks before a save, and the StoreInfo groups a save writes, read back by configparser
// and by CommonConfig::getStoreList.
#include "StationTestSupport.h"

#include "StoreSettingDlg.h"

#include "BaseFolder.h"
#include "CommonConfig.h"
#include "FileBytes.h"
#include "IniReader.h"

#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace stationtest;

namespace {

// Renders each table row as one string: columns 1 to 3 joined by spaces, then " *" when the radio
// in column 4 is checked, so W, S, F as default reads "W S F *". The radio must be the cell widget
// itself, not a child of a wrapper, or the cast gives null.
QStringList rows(StoreSettingDlg &dialog)
{
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r) {
        auto *radio = qobject_cast<QRadioButton *>(table->cellWidget(r, 4));
        out << QStringLiteral("%1 %2 %3%4")
                   .arg(table->item(r, 1)->text(), table->item(r, 2)->text(), table->item(r, 3)->text(),
                        radio->isChecked() ? QStringLiteral(" *") : QString());
    }
    return out;
}

QTableWidget *tableOf(StoreSettingDlg &dialog)
{
    return dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
}

// The click runs the connected slots before it returns, so a test that expects a box has to arm
// whenBoxShows first; a box without a handler would block here.
void click(StoreSettingDlg &dialog, const char *name)
{
    dialog.findChild<QPushButton *>(QLatin1String(name))->click();
}

} // namespace

class TestStoreSettingDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void loadRows_data();
    void loadRows();
    void newRowsAndDefault();
    void deleteDefault();
    void refusedSaves_data();
    void refusedSaves();
    void twelveRowsInOrder();
    void saveListsEachLocationOnce();

private:
    QString path() const { return Velmor::basePath(QStringLiteral("Config/UserConfig.ini")); }
};

// Qt Test calls this before each test function and each data row, so no row sees a file saved by
// the one before. CommonConfig is shared by the whole process and is pointed at the same path the
// tests write.
void TestStoreSettingDlg::init()
{
    QDir().mkpath(Velmor::basePath(QStringLiteral("Config")));
    QFile::remove(path());
    CommonConfig::instance()->setUserCfgPath(path());
}

void TestStoreSettingDlg::loadRows_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("no groups") << QByteArray() << QStringList{};
    QTest::newRow("other groups only") << QByteArray("[StorageSort]\nAreas=A\n") << QStringList{};
    // Of the four storage names, just the last is expected to give a row, split into B, 12 and 7.
    // It stands ahead of the StoreInfo row, and both rows show a checked radio.
    QTest::newRow("storage names")
        << QByteArray("[StorageArea1]\nstorageName=A区1-001\n[StorageArea2]\nstorageName=a区01-001\n"
                      "[StorageArea3]\nstorageName=AB区01-001\n[StorageArea4]\nstorageName=B区12-7\n"
                      "[StoreInfo1]\nwareHouse=W\nstorage=S\nfreight=F\nisDefault=true\n")
        << QStringList{"B 12 7 *", "W S F *"};
}

void TestStoreSettingDlg::loadRows()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, rows);
    // Empty data leaves the file absent, so "no groups" covers a missing file rather than an empty
    // one.
    if (!file.isEmpty())
        velmor::test::writeFile(path(), file);
    StoreSettingDlg dialog;
    // The fetched variable hides the helper of the same name, hence the global qualifier.
    QCOMPARE(::rows(dialog), rows);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestStoreSettingDlg::newRowsAndDefault()
{
    StoreSettingDlg dialog;
    click(dialog, "btnStoreNew");
    click(dialog, "btnStoreNew");
    click(dialog, "btnStoreNew");
    // The numbers follow the row count, and the first row added to an empty table becomes the
    // default.
    QCOMPARE(rows(dialog), (QStringList{"A仓库 01货架 01 *", "A仓库 02货架 02", "A仓库 03货架 03"}));
    // The radio clicked is the default, whichever row is current.
    tableOf(dialog)->setCurrentCell(0, 1);
    qobject_cast<QRadioButton *>(tableOf(dialog)->cellWidget(2, 4))->click();
    QCOMPARE(rows(dialog), (QStringList{"A仓库 01货架 01", "A仓库 02货架 02", "A仓库 03货架 03 *"}));
    QSignalSpy saved(&dialog, &StoreSettingDlg::sig_defaultStoreChanged);
    click(dialog, "btnSave");
    QCOMPARE(saved.count(), 1);
    // The groups keep the table order, so the default is marked in StoreInfo3 and not moved to the
    // front of the file.
    const QMap<QString, QString> ini = velmor::test::readIniWithPython(path());
    QCOMPARE(ini.value("StoreInfo3/isDefault"), QStringLiteral("true"));
    QCOMPARE(ini.value("StoreInfo1/storage"), QStringLiteral("01货架"));
    // getStoreList puts the default first and leaves the rest in order: rows 3, 1, 2.
    QCOMPARE(CommonConfig::instance()->getStoreList(),
             (QStringList{"A仓库-03货架-03", "A仓库-01货架-01", "A仓库-02货架-02"}));
}

void TestStoreSettingDlg::deleteDefault()
{
    StoreSettingDlg dialog;
    click(dialog, "btnStoreNew");
    click(dialog, "btnStoreNew");
    tableOf(dialog)->setCurrentCell(0, 1);
    // Armed before the click, because the delete asks for confirmation inside it.
    whenBoxShows([](VelmorMessageBox *box) { clickButton(box, "btn_OK"); });
    click(dialog, "btnStoreDelete");
    // The surviving row keeps its 02 values and inherits the default, while its number in column 0
    // drops from 2 to 1. The save then writes it as StoreInfo1 and leaves no second group.
    QCOMPARE(rows(dialog), (QStringList{"A仓库 02货架 02 *"}));
    QCOMPARE(tableOf(dialog)->item(0, 0)->text(), QStringLiteral("1"));
    click(dialog, "btnSave");
    const QMap<QString, QString> ini = velmor::test::readIniWithPython(path());
    QVERIFY(!ini.contains("StoreInfo2/wareHouse"));
    QCOMPARE(ini.value("StoreInfo1/freight"), QStringLiteral("02"));
}

void TestStoreSettingDlg::refusedSaves_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("message");
    // Both rows of the test file share warehouse and location 01, so giving row 2 the shelf of row
    // 1 makes them identical.
    QTest::newRow("duplicate") << "01货架" << "仓位1和仓位2信息重复";
    QTest::newRow("empty") << "" << "第2行货架不能为空！";
    QTest::newRow("spaces only") << "  " << "第2行货架不能为空！";
    // Stray spaces and control characters are expected to be refused with the same message as an
    // empty cell.
    QTest::newRow("trailing space") << "01货架 " << "第2行货架不能为空！";
    QTest::newRow("control character") << "01\t货架" << "第2行货架不能为空！";
}

void TestStoreSettingDlg::refusedSaves()
{
    QFETCH(QString, cell);
    QFETCH(QString, message);
    velmor::test::writeFile(path(), "[StoreInfo1]\nwareHouse=A仓库\nstorage=01货架\nfreight=01\nisDefault=true\n"
                                    "[StoreInfo2]\nwareHouse=A仓库\nstorage=02货架\nfreight=01\nisDefault=false\n");
    const QByteArray before = velmor::test::readFile(path());
    StoreSettingDlg dialog;
    QStringList seen;
    // The edit itself warns, and so does the save; nothing is written.
    for (int i = 0; i < 2; ++i)
        whenBoxShows([&](VelmorMessageBox *box) {
            seen << describe(box).text;
            clickButton(box, "btn_OK");
        });
    // Changing the item's text fires the table's change signal, so the first box appears during
    // this call and the second during the save.
    tableOf(dialog)->item(1, 2)->setText(cell);
    click(dialog, "btnSave");
    QCOMPARE(seen, (QStringList{message, message}));
    QCOMPARE(velmor::test::readFile(path()), before);
}

void TestStoreSettingDlg::twelveRowsInOrder()
{
    {
        StoreSettingDlg dialog;
        for (int i = 0; i < 12; ++i)
            click(dialog, "btnStoreNew");
        click(dialog, "btnSave");
    }
    // The first dialog is gone by now, so these rows can come only from the file. Twelve are
    // needed to catch text ordering, which would put StoreInfo10 right after StoreInfo1.
    StoreSettingDlg reopened;
    const QStringList shown = rows(reopened);
    QCOMPARE(shown.size(), 12);
    for (int i = 0; i < 12; ++i)
        QVERIFY2(shown.at(i).startsWith(QStringLiteral("A仓库 %1货架").arg(i + 1, 2, 10, QLatin1Char('0'))), qPrintable(shown.at(i)));
}

void TestStoreSettingDlg::saveListsEachLocationOnce()
{
    velmor::test::writeFile(path(), "[StorageArea1]\nstorageName=B区12-7\nstatus=true\n"
                                    "[StorageSort]\nAreas=B\nSortOrder_B=B区12-7\n"
                                    "[StoreInfo1]\nwareHouse=W\nstorage=S\nfreight=F\nisDefault=false\n");
    StoreSettingDlg dialog;
    // The table now holds the storage location, W-S-F and the new row, which is numbered 03
    // because both earlier rows count.
    click(dialog, "btnStoreNew");
    // The storage table's row is read-only, radio included.
    auto *storageRadio = qobject_cast<QRadioButton *>(tableOf(dialog)->cellWidget(0, 4));
    QVERIFY(!storageRadio->isEnabled());
    QVERIFY(!(tableOf(dialog)->item(0, 1)->flags() & Qt::ItemIsEditable));
    tableOf(dialog)->setCurrentCell(2, 1);
    qobject_cast<QRadioButton *>(tableOf(dialog)->cellWidget(1, 4))->click();
    click(dialog, "btnSave");
    const QMap<QString, QString> ini = velmor::test::readIniWithPython(path());
    // The storage row takes no StoreInfo number: W becomes StoreInfo1 and the new row StoreInfo2,
    // so a StoreInfo3 would mean the storage location had been written a second time.
    QCOMPARE(ini.value("StoreInfo1/wareHouse"), QStringLiteral("W"));
    QCOMPARE(ini.value("StoreInfo1/isDefault"), QStringLiteral("true"));
    QCOMPARE(ini.value("StoreInfo2/freight"), QStringLiteral("03"));
    QVERIFY(!ini.contains("StoreInfo3/wareHouse"));
    // A save must leave the storage groups as they were.
    QCOMPARE(ini.value("StorageArea1/storageName"), QStringLiteral("B区12-7"));
    QCOMPARE(ini.value("StorageSort/SortOrder_B"), QStringLiteral("B区12-7"));
    QCOMPARE(CommonConfig::instance()->getStoreList(), (QStringList{"W-S-F", "B-12-7", "A仓库-03货架-03"}));
}

QTEST_MAIN(TestStoreSettingDlg)
#include "tst_storesettingdlg.moc"
