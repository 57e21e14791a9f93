// The storage-location table over Config/UserConfig.ini: location order, runs of names,
// adding, deleting and sorting as single writes, the initial order, and the page's grid
// with its in-use buttons, read back by Python's configparser.
#include "StationTestSupport.h"

#include "MySysSetting.h"
#include "StorageLocations.h"

#include "CommonConfig.h"
#include "FileBytes.h"
#include "IniReader.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QMap<QString, QString> ini(const QString &path)
{
    return velmor::test::readIniWithPython(path);
}

QByteArray locations(const QStringList &names, const QList<bool> &inUse = {})
{
    QByteArray out;
    for (int i = 0; i < names.size(); ++i)
        out += QStringLiteral("[StorageArea%1]\nstorageName=%2\nstatus=%3\n")
                   .arg(i + 1)
                   .arg(names.at(i), inUse.value(i, true) ? QStringLiteral("true") : QStringLiteral("false"))
                   .toUtf8();
    return out;
}

} // namespace

class TestStorageTable : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void locationOrder_data();
    void locationOrder();
    void runs_data();
    void runs();
    void nameProblems_data();
    void nameProblems();
    void initialOrder();
    void addAndRemove();
    void sortAgain();
    void pageGrid();

private:
    QString path() const { return m_dir->filePath(QStringLiteral("UserConfig.ini")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStorageTable::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    CommonConfig::instance()->setUserCfgPath(path());
    CommonConfig::instance()->setLocalCfgPath(m_dir->filePath(QStringLiteral("LocalConfig.ini")));
}

void TestStorageTable::locationOrder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("9 before 10") << "A区01-9" << "A区01-10";
    QTest::newRow("B-2 before B-10") << "B-2" << "B-10";
    QTest::newRow("prefix first") << "A区01-999" << "A区02-001";
    QTest::newRow("prefixes in code-unit order") << "B区01-1" << "a区01-1";
}

void TestStorageTable::locationOrder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QVERIFY(storageLocationLess(first, second));
    QVERIFY(!storageLocationLess(second, first));
}

void TestStorageTable::runs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("run of 3") << "A区01-001" << 3 << QStringList{"A区01-001", "A区01-002", "A区01-003"};
    QTest::newRow("width kept") << "A区01-009" << 2 << QStringList{"A区01-009", "A区01-010"};
    QTest::newRow("past the width") << "A-99" << 2 << QStringList{"A-99", "A-100"};
    QTest::newRow("no digit") << "A区01-x" << 2 << QStringList{"A区01-x", "A区01-x"};
    QTest::newRow("no dash") << "7" << 2 << QStringList{"7", "8"};
}

void TestStorageTable::runs()
{
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(QStringList, names);
    QCOMPARE(storageLocationRun(name, count), names);
}

void TestStorageTable::nameProblems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain") << "A区01-001" << false;
    QTest::newRow("blank") << "   " << true;
    QTest::newRow("leading space") << " A区01-001" << true;
    QTest::newRow("control character") << "A区01\t-001" << true;
}

void TestStorageTable::nameProblems()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    QCOMPARE(!storageNameProblem(name).isEmpty(), refused);
}

void TestStorageTable::initialOrder()
{
    velmor::test::writeFile(path(), locations({"B区01-10", "7号", "B区01-9", "A区01-001", "a区"}));
    QString error;
    QVERIFY(StorageTableFile(path()).buildInitialOrder(&error));
    QMap<QString, QString> file = ini(path());
    QCOMPARE(file.value("StorageSort/Areas"), QStringLiteral("A, B, special"));
    QCOMPARE(file.value("StorageSort/SortOrder_B"), QStringLiteral("B区01-9, B区01-10"));
    QCOMPARE(file.value("StorageSort/SortOrder_special"), QStringLiteral("7号, a区"));
    // Present: left alone.
    const QByteArray bytes = velmor::test::readFile(path());
    QVERIFY(StorageTableFile(path()).buildInitialOrder(&error));
    QCOMPARE(velmor::test::readFile(path()), bytes);
    // No locations: no order.
    velmor::test::writeFile(path(), "[Other]\nx=1\n");
    QVERIFY(StorageTableFile(path()).buildInitialOrder(&error));
    QVERIFY(!ini(path()).contains("StorageSort/Areas"));
}

void TestStorageTable::addAndRemove()
{
    QString error;
    StorageTableFile table(path());
    QVERIFY(table.add({"1号"}, &error));
    QVERIFY(table.add(storageLocationRun("A区01-001", 3), &error));
    QMap<QString, QString> file = ini(path());
    QCOMPARE(file.value("StorageSort/Areas"), QStringLiteral("A, special"));
    QCOMPARE(file.value("StorageSort/SortOrder_A"), QStringLiteral("A区01-001, A区01-002, A区01-003"));
    QCOMPARE(file.value("StorageArea4/storageName"), QStringLiteral("A区01-003"));
    QCOMPARE(file.value("StorageArea4/status"), QStringLiteral("true"));

    // The last of an area takes the area with it; a special one leaves the special list.
    QVERIFY(table.remove({"1号", "A区01-002"}, &error));
    file = ini(path());
    QCOMPARE(file.value("StorageSort/Areas"), QStringLiteral("A"));
    QVERIFY(!file.contains("StorageSort/SortOrder_special"));
    QVERIFY(!file.contains("StorageArea1/storageName"));
    QCOMPARE(file.value("StorageSort/SortOrder_A"), QStringLiteral("A区01-001, A区01-003"));
    // Nothing to remove: the file stays as it is.
    const QByteArray bytes = velmor::test::readFile(path());
    QVERIFY(table.remove({"Z区99-999"}, &error));
    QCOMPARE(velmor::test::readFile(path()), bytes);
}

void TestStorageTable::sortAgain()
{
    QString error;
    StorageTableFile table(path());
    QVERIFY(table.add({"B区01-10", "B区01-9", "A区01-1"}, &error));
    QCOMPARE(ini(path()).value("StorageSort/SortOrder_B"), QStringLiteral("B区01-10, B区01-9"));
    QVERIFY(table.sort(&error));
    QCOMPARE(ini(path()).value("StorageSort/SortOrder_B"), QStringLiteral("B区01-9, B区01-10"));
    QCOMPARE(ini(path()).value("StorageSort/Areas"), QStringLiteral("A, B"));
}

void TestStorageTable::pageGrid()
{
    velmor::test::writeFile(path(), locations({"A区01-001", "A区01-002", "A区01-001", "B区01-001"}, {false, true, true, true}));
    MySysSetting page;
    page.resize(1200, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The initial order was built; two groups of one name show once, with the first one's state.
    QCOMPARE(ini(path()).value("StorageSort/SortOrder_A"), QStringLiteral("A区01-001, A区01-001, A区01-002"));
    QGroupBox *area = page.findChild<QGroupBox *>(QStringLiteral("gBox_Area"));
    auto *toggle = area->findChild<QPushButton *>(QStringLiteral("StorageArea1/status"));
    QVERIFY(toggle);
    QCOMPARE(toggle->text(), QStringLiteral("启用"));
    QVERIFY(toggle->isChecked());
    toggle->click();
    QCOMPARE(toggle->text(), QStringLiteral("停用"));
    QCOMPARE(ini(path()).value("StorageArea1/status"), QStringLiteral("true"));

    // Deleting with nothing selected changes nothing; a selected one goes, and the table is rebuilt.
    const QByteArray bytes = velmor::test::readFile(path());
    area->findChild<QPushButton *>(QStringLiteral("btn_delArea"))->click();
    QCOMPARE(velmor::test::readFile(path()), bytes);
    for (QRadioButton *radio : area->findChildren<QRadioButton *>()) {
        if (radio->text() == QStringLiteral("B区01-001"))
            radio->setChecked(true);
    }
    area->findChild<QPushButton *>(QStringLiteral("btn_delArea"))->click();
    QCOMPARE(ini(path()).value("StorageSort/Areas"), QStringLiteral("A"));
    QStringList shown;
    for (QRadioButton *radio : area->findChildren<QRadioButton *>()) {
        shown << radio->text();
        QVERIFY(!radio->isChecked());
    }
    QCOMPARE(shown, (QStringList{"A区01-001", "A区01-002"}));
    QVERIFY(!shown.contains(QStringLiteral("B区01-001")));
}

QTEST_MAIN(TestStorageTable)
#include "tst_storagetable.moc"
