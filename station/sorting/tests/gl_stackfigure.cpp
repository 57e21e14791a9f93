// The stack figure as an operator sees it on an X display: in the real main window the big
// number stands over the middle of the stack table, wherever the panes put the table.
#include "MainWindow.h"
#include "MySorting.h"
#include "MySortingTestAccess.h"
#include "StationPages.h"

#include "Cabinet.h"
#include "Panel.h"
#include "config/CommonConfig.h"

#include "station/app/tests/CloudFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using PRODENTITY::CCabinet;
using PRODENTITY::CPanel;


namespace {

SortCabinetList threeCabinets()
{
    SortCabinetList cabinets;
    for (int i = 1; i <= 3; ++i) {
        auto panel = QSharedPointer<CPanel>::create();
        panel->set_ID(QStringLiteral("F%1").arg(i));
        panel->set_Name(QStringLiteral("板%1").arg(i));
        panel->set_Length(600);
        panel->set_Width(400);
        panel->set_Thickness(18);
        panel->set_PartQty(1);
        auto cabinet = QSharedPointer<CCabinet>::create();
        cabinet->set_OrderNo(QStringLiteral("F-1"));
        cabinet->set_OrderName(QStringLiteral("名F-1"));
        cabinet->set_Name(QStringLiteral("柜%1").arg(i));
        cabinet->set_Uid(QStringLiteral("u%1").arg(i));
        cabinet->AddPanels({panel});
        cabinets.append(cabinet);
    }
    return cabinets;
}

// The box around the figure's pure red pixels, in the image's coordinates.
QRect redFigure(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            if (qRed(p) >= 240 && qGreen(p) <= 20 && qBlue(p) <= 20)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

class TestStackFigure : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void centredOverTheTable();

private:
    stationtest::CloudFixture m_fixture;
};

void TestStackFigure::initTestCase()
{
    QVERIFY(m_fixture.start());
    // The sorting page in the real window; the other pages stay placeholders (a fresh home
    // would make some of them ask about their missing files first).
    station::registerStationPage(station::SortingPage, [] { return new MySorting(); });
    stationtest::CloudFixture::configure(0, false, true);
    BoardSortConfig sort = CommonConfig::instance()->getBoardSortSetting();
    sort.BoardSortCondition = 2;
    CommonConfig::instance()->setBoardSortSetting(sort);
    QVERIFY(stationtest::CloudFixture::logInToPlatform());
}

void TestStackFigure::centredOverTheTable()
{
    MainWindow w(false);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.findChild<QToolButton *>(QStringLiteral("btn_sortScaned"))->click();
    auto *page = w.findChild<MySorting *>();
    QVERIFY(page);
    QTRY_VERIFY(page->isVisible());
    QVERIFY(MySortingTestAccess::load(*page, threeCabinets()));
    auto *entry = page->findChild<QLineEdit *>(QStringLiteral("scanEnter"));
    QTest::keyClicks(entry, QStringLiteral("F2"));
    QTest::keyClick(entry, Qt::Key_Return);
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("stackNoLabel"))->text(), QStringLiteral("2"));

    QTableWidget *table = MySortingTestAccess::stackTable(*page);
    const auto offCentre = [&] {
        QCoreApplication::processEvents();
        const QImage shot = w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QRect figure = redFigure(shot);
        const QRect t(table->mapTo(&w, QPoint(0, 0)), table->size());
        return figure.isEmpty() ? 9999 : qAbs(figure.center().x() - t.center().x());
    };
    // The glyph's own side bearings allow a few pixels; a figure set for another layout is off by a hundred.
    QTRY_VERIFY2(offCentre() <= 12, qPrintable(QString::number(offCentre())));
}

int main(int argc, char **argv)
{
    // What the X server shows, as an operator sees it.
    if (qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestStackFigure test;
    return QTest::qExec(&test, argc, argv);
}
#include "gl_stackfigure.moc"
