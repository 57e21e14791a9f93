// Loads in slices: the event loop runs between slices, scans typed during a load wait for
// its end, and yield points outside a load do nothing. Slices are cut by a count of yield
// points here, so nothing depends on the machine's speed.
#include "PageRequestGuard.h"
#include "SlicedLoad.h"
#include "SlicedLoad_p.h"
#include "XmlStream.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Counts the passes of the event loop.
struct LoopCounter
{
    QTimer timer;
    int fired = 0;
    LoopCounter()
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] { ++fired; });
        timer.start();
    }
};

} // namespace

class TestSlicedLoad : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { slicedload::setPointsPerSlice(0); }
    void eventLoopRunsBetweenSlices_data();
    void eventLoopRunsBetweenSlices();
    void nestedLoadsShareTheSlices();
    void pointsOutsideALoadDoNothing();
    void scanTypedDuringTheLoadComesAfterIt();
    void orderFileReadsYieldOnlyInsideALoad();
    void wholeOrderListsFreedInSlices();
};

void TestSlicedLoad::eventLoopRunsBetweenSlices_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("perSlice");
    QTest::newRow("20,000 points, 500 a slice") << 20000 << 500;
    QTest::newRow("20,000 points, 1 a slice") << 20000 << 1;
}

void TestSlicedLoad::eventLoopRunsBetweenSlices()
{
    QFETCH(int, points);
    QFETCH(int, perSlice);
    slicedload::setPointsPerSlice(perSlice);
    LoopCounter loop;
    int slices = 0;
    {
        SlicedLoad load;
        QVERIFY(PageRequestGuard::instance()->isWaiting());
        for (int i = 0; i < points; ++i)
            velmor::yieldPoint();
        slices = load.slices();
    }
    QVERIFY(!PageRequestGuard::instance()->isWaiting());
    // Time may end a slice early, never late.
    QVERIFY2(slices >= points / perSlice, qPrintable(QString::number(slices)));
    QVERIFY2(loop.fired >= slices, qPrintable(QStringLiteral("%1 passes, %2 slices").arg(loop.fired).arg(slices)));
}

void TestSlicedLoad::nestedLoadsShareTheSlices()
{
    slicedload::setPointsPerSlice(10);
    SlicedLoad outer;
    {
        SlicedLoad inner;
        for (int i = 0; i < 25; ++i)
            velmor::yieldPoint();
        QCOMPARE(inner.slices(), 0);
    }
    QVERIFY(PageRequestGuard::instance()->isWaiting());
    velmor::yieldPoint();
    QVERIFY(outer.slices() >= 2);
}

void TestSlicedLoad::pointsOutsideALoadDoNothing()
{
    slicedload::setPointsPerSlice(1);
    LoopCounter loop;
    for (int i = 0; i < 100; ++i)
        velmor::yieldPoint();
    QCOMPARE(loop.fired, 0);

    // Nor on another thread, whatever the GUI thread runs.
    SlicedLoad load;
    QThread *worker = QThread::create([] {
        for (int i = 0; i < 100; ++i)
            velmor::yieldPoint();
    });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    QCOMPARE(load.slices(), 0);
    QCOMPARE(loop.fired, 0);
}

void TestSlicedLoad::scanTypedDuringTheLoadComesAfterIt()
{
    QWidget window;
    auto *entry = new QLineEdit(&window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(entry);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    entry->setFocus();
    int loaded = 0;
    QList<int> seenAt; // how much was loaded when each scan was handled
    connect(entry, &QLineEdit::returnPressed, entry, [&] {
        seenAt << loaded;
        entry->clear();
    });
    QTimer typist;
    typist.setSingleShot(true);
    typist.setInterval(0);
    connect(&typist, &QTimer::timeout, entry, [&] {
        QTest::keyClicks(entry, QStringLiteral("B001-001"));
        QTest::keyClick(entry, Qt::Key_Return);
    });
    typist.start();

    slicedload::setPointsPerSlice(100);
    {
        SlicedLoad load;
        for (loaded = 0; loaded < 20000; ++loaded)
            velmor::yieldPoint();
        QVERIFY(!typist.isActive()); // typed during the load
        QVERIFY(seenAt.isEmpty());
        QCOMPARE(entry->text(), QString());
    }
    QTRY_COMPARE(seenAt, QList<int>{20000});
}

QTEST_MAIN(TestSlicedLoad)
#include "tst_slicedload.moc"

// The shared order-file reader (another library) marks its points into the same loads, and
// outside a load it runs no events: nothing is handled on a half-read file.
void TestSlicedLoad::orderFileReadsYieldOnlyInsideALoad()
{
    QByteArray xml("<Order>");
    for (int i = 0; i < 5000; ++i)
        xml += "<Panel ID=\"P" + QByteArray::number(i) + "\" Width=\"600\"/>";
    xml += "</Order>";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("order.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(xml) == xml.size());
    file.close();
    slicedload::setPointsPerSlice(1);
    LoopCounter loop;
    QCOMPARE(PRODENTITY::XmlStream::DeserializeXml(path).ChildNodes().size(), 5000);
    QCOMPARE(loop.fired, 0);
    SlicedLoad load;
    QCOMPARE(PRODENTITY::XmlStream::DeserializeXml(path).ChildNodes().size(), 5000);
    QVERIFY2(load.slices() >= 5000 / 64, qPrintable(QString::number(load.slices())));
    QVERIFY(loop.fired >= load.slices());
}

namespace {

// Clears `container` inside a load of 10 points a slice; the records are gone from it before
// the first slice ends, so the loop never sees a half-freed list.
template <class Container>
void clearInALoad(Container &container, int elements)
{
    slicedload::setPointsPerSlice(10);
    int seenFull = 0;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] { seenFull += container.isEmpty() ? 0 : 1; });
    watch.start();
    SlicedLoad load;
    velmor::clearWithYields(container);
    QVERIFY(container.isEmpty());
    QVERIFY2(load.slices() >= elements / 10, qPrintable(QString::number(load.slices())));
    QCOMPARE(seenFull, 0);
}

} // namespace

// Freeing a whole order's records is sliced like reading them.
void TestSlicedLoad::wholeOrderListsFreedInSlices()
{
    QList<QSharedPointer<QString>> list;
    QHash<QString, QList<int>> hash;
    QMap<QString, QSharedPointer<QString>> map;
    for (int i = 0; i < 2000; ++i) {
        list.append(QSharedPointer<QString>::create(QString::number(i)));
        hash[QString::number(i)].append(i);
        map.insert(QString::number(i), list.last());
    }
    clearInALoad(list, 2000);
    clearInALoad(hash, 2000);
    clearInALoad(map, 2000);
}
