/*
 * Exercises the page helpers through Qt Test: state names, random digits, combo box sizing and
 * views, file tests, console bytes, style sheets and page counts, plus the shared CommonConfig
 * object. For a slot with a table, Qt Test first runs the slot of the same name ending in _data,
 * then calls the check once per row. Files are made in temporary folders that go away with the
 * test. The console check runs a helper program, because the exact bytes have to be captured from
 * another process's standard output.
 */
#include "CommonConfig.h"
#include "PageUtil.h"

#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTime>
#include <QVBoxLayout>
#include <QTest>

class TestPageUtil : public QObject
{
    Q_OBJECT
private slots:
    void packStateNames_data();
    void packStateNames();
    void randomDigits_data();
    void randomDigits();
    void randomDigitsSameMillisecond();
    void randomDigitsFavourZeroToTwo();
    void comboBoxWidth_data();
    void comboBoxWidth();
    void pageCounts_data();
    void pageCounts();
    void comboBoxesGetListViews();
    void fileTests();
    void writeStdoutBytes_data();
    void writeStdoutBytes();
    void styleSheetUpToZeroByte();
    void oneCommonConfig();
};

void TestPageUtil::packStateNames_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("name");
    QTest::newRow("0 not packed") << 0 << QStringLiteral("未包装");
    QTest::newRow("1 packed") << 1 << QStringLiteral("已包装");
    QTest::newRow("2 in storage") << 2 << QStringLiteral("已入库");
    QTest::newRow("3 shipped") << 3 << QStringLiteral("已发货");
    // States outside 0 to 3, on either side, take the name of state 0.
    QTest::newRow("4 unknown") << 4 << QStringLiteral("未包装");
    QTest::newRow("-1 unknown") << -1 << QStringLiteral("未包装");
}

void TestPageUtil::packStateNames()
{
    QFETCH(int, state);
    QFETCH(QString, name);
    QCOMPARE(packStateName(state), name);
}

void TestPageUtil::randomDigits_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("none") << 0;
    QTest::newRow("negative") << -3;
    QTest::newRow("one") << 1;
    QTest::newRow("eleven") << 11;
    QTest::newRow("long") << 500;
}

void TestPageUtil::randomDigits()
{
    QFETCH(int, count);
    const QString text = randomDigitString(count);
    // A count of zero or less gives an empty string: -3 expects length 0. The pattern below
    // accepts the empty string too.
    QCOMPARE(text.size(), qMax(count, 0));
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]*$")).match(text).hasMatch(), qPrintable(text));
}

void TestPageUtil::randomDigitsSameMillisecond()
{
    // The seed is the current second and millisecond: two calls within one millisecond agree.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QTime before = QTime::currentTime();
        const QString a = randomDigitString(11);
        const QString b = randomDigitString(11);
        // Equal readings before and after put both calls in one millisecond, so the strings must
        // agree. If the clock moved on, they may differ and the attempt proves nothing.
        if (QTime::currentTime() == before) {
            QCOMPARE(a, b);
            return;
        }
    }
    QSKIP("no two calls fell into one millisecond");
}

void TestPageUtil::randomDigitsFavourZeroToTwo()
{
    // The 13-character alphabet repeats 0, 1 and 2, which come twice as often as the rest.
    const QString text = randomDigitString(130000);
    QMap<QChar, int> counts;
    for (QChar c : text)
        ++counts[c];
    // Must come before the comparisons below: reading counts[] with a missing digit would insert
    // it and make up the ten.
    QCOMPARE(counts.size(), 10);
    for (QChar twice : {QChar('0'), QChar('1'), QChar('2')}) {
        // 130000 draws over 13 places give about 10000 per place, so 20000 for a doubled digit.
        // The limit of 1.5 times (15000) leaves room for chance, while an even spread of 13000
        // each would fail.
        for (QChar once : {QChar('3'), QChar('5'), QChar('9')})
            QVERIFY2(counts[twice] > counts[once] * 3 / 2, qPrintable(QStringLiteral("%1 vs %2").arg(twice).arg(once)));
    }
}

void TestPageUtil::comboBoxWidth_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::newRow("empty") << QStringList();
    QTest::newRow("one short") << QStringList{QStringLiteral("A")};
    // With the widest item neither first nor last, measuring just one end of the list would fail.
    QTest::newRow("widest in the middle") << QStringList{QStringLiteral("ab"), QStringLiteral("一条很长的生产线名称"), QStringLiteral("c")};
}

void TestPageUtil::comboBoxWidth()
{
    QFETCH(QStringList, items);
    QComboBox box;
    box.addItems(items);
    // Measured with the box's own font, so the expected width follows the fonts of the machine.
    const QFontMetrics metrics(box.font());
    int widest = 0;
    for (const QString &item : items)
        widest = qMax(widest, metrics.horizontalAdvance(item));
    fitComboBoxWidth(&box);
    QCOMPARE(box.minimumWidth(), widest + 60);
    if (items.isEmpty())
        QCOMPARE(box.minimumWidth(), 60);
}

void TestPageUtil::comboBoxesGetListViews()
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *top = new QComboBox(&page);
    auto *inner = new QWidget(&page);
    // A grandchild of the page: it is reached only if the search goes deeper than direct children.
    auto *nested = new QComboBox(inner);
    layout->addWidget(top);
    layout->addWidget(inner);
    // Kept as addresses to compare, not to follow: a combo box may delete its old view when it
    // gets a new one.
    QAbstractItemView *before[] = {top->view(), nested->view()};
    setComboBoxesListView(&page);
    QVERIFY(top->view() != before[0]);
    QVERIFY(nested->view() != before[1]);
    // The exact class name matters: the view a combo box makes for itself derives from QListView,
    // so a cast would accept it as well.
    QCOMPARE(top->view()->metaObject()->className(), "QListView");
    QCOMPARE(nested->view()->metaObject()->className(), "QListView");
    setComboBoxesListView(nullptr);
}

void TestPageUtil::fileTests()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("包装.txt"));
    const QString folder = dir.filePath(QStringLiteral("sub"));
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();

    QVERIFY(isExistingFile(file));
    QVERIFY(!isExistingFile(folder));
    QVERIFY(!isExistingFile(missing));

    // A missing file counts as success: the result says that no file is left, not that one was
    // deleted.
    QVERIFY(removeFileIfExists(missing));
    QVERIFY(removeFileIfExists(file));
    QVERIFY(!QFile::exists(file));
    // A folder is not a file to remove: it stays and the call says so.
    QVERIFY(!removeFileIfExists(folder));
    QVERIFY(QFileInfo(folder).isDir());
}

void TestPageUtil::writeStdoutBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("handshake") << QStringLiteral("{\n    \"code\": 1,\n    \"type\": 1\n}\n")
                               << QByteArray("{\n    \"code\": 1,\n    \"type\": 1\n}\n");
    // U+00E9 goes out as the single byte E9, where UTF-8 would give C3 A9.
    QTest::newRow("latin-1 letter is one byte") << QStringLiteral("caf\u00e9") << QByteArray("caf\xe9");
    QTest::newRow("beyond latin-1 is one byte each") << QStringLiteral("a中文b") << QByteArray("a??b");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestPageUtil::writeStdoutBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QProcess child;
    child.start(QStringLiteral(VELMOR_STATION_HELPER), {QStringLiteral("stdout"), text});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput(), bytes);
}

void TestPageUtil::styleSheetUpToZeroByte()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("style.qss"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The explicit length carries the zero byte into the file; without it the array would end
    // after the first rule, at 22 bytes. 47 is 22 + 1 + 23 and the literal's closing zero.
    f.write(QByteArray("QLabel { color: red; }\0QLabel { color: blue; }", 47));
    f.close();
    QWidget widget;
    widget.setStyleSheet(QStringLiteral("QWidget {}"));
    appendStyleSheetResource(&widget, path);
    QCOMPARE(widget.styleSheet(), QStringLiteral("QWidget {}QLabel { color: red; }"));
    // A file that cannot be found leaves the sheet as it was, neither cleared nor extended.
    appendStyleSheetResource(&widget, dir.filePath(QStringLiteral("missing.qss")));
    QCOMPARE(widget.styleSheet(), QStringLiteral("QWidget {}QLabel { color: red; }"));
    // The station's own style sheet is compiled in.
    QWidget styled;
    appendStyleSheetResource(&styled, QStringLiteral(":/MainWidget/Resources/BraskoStyle.qss"));
    QVERIFY(styled.styleSheet().contains(QLatin1String("btn_OK")));
}

void TestPageUtil::oneCommonConfig()
{
    CommonConfig *config = CommonConfig::instance();
    QVERIFY(config);
    QCOMPARE(CommonConfig::instance(), config);
    // The name stays set in the shared object for whatever runs later in this process.
    config->setLoginUserName(QStringLiteral("操作员"));
    QCOMPARE(CommonConfig::instance()->getLoginUserName(), QStringLiteral("操作员"));
}

void TestPageUtil::pageCounts_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("pages");
    QTest::newRow("none") << 0 << 20 << 1;
    QTest::newRow("one") << 1 << 20 << 1;
    // A full last page adds no further one: 40 / 20 is 2, while 45 / 20 rounds up to 3.
    QTest::newRow("exactly two pages") << 40 << 20 << 2;
    QTest::newRow("a part page") << 45 << 20 << 3;
    // A page size of 0 must not reach a division; it gives one page.
    QTest::newRow("page size 0") << 45 << 0 << 1;
    QTest::newRow("negative count") << -3 << 20 << 1;
}

// Whole pages only, at least one: no empty last page.
void TestPageUtil::pageCounts()
{
    QFETCH(int, records);
    QFETCH(int, pageSize);
    QFETCH(int, pages);
    QCOMPARE(pageCountOf(records, pageSize), pages);
}

QTEST_MAIN(TestPageUtil)
#include "tst_pageutil.moc"
