// The row buttons of the large tables ("删除", "选择") stay readable in every state a row
// can be in: the label's colour stands out from the cell's background as drawn.

#include "RowButtonDelegate.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <cmath>

namespace {

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. The lambda undoes the
// sRGB curve of each channel before the weighted sum.
double luminance(QColor c)
{
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// WCAG contrast ratio: 1 for equal colours, 1.05 / 0.05 = 21 for black on white. The order of the
// arguments does not matter.
double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

class TestRowButtonDelegate : public QObject
{
    Q_OBJECT
private slots:
    void labelStandsOut_data();
    void labelStandsOut();
};

void TestRowButtonDelegate::labelStandsOut_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("activeWindow");
    QTest::newRow("plain row") << false << false << true << true;
    QTest::newRow("hovered row") << false << true << true << true;
    QTest::newRow("selected row") << true << false << true << true;
    QTest::newRow("selected, hovered row") << true << true << true << true;
    QTest::newRow("selected row, window in the back") << true << false << true << false;
    QTest::newRow("selected, inert row") << true << false << false << true;
}

void TestRowButtonDelegate::labelStandsOut()
{
    QFETCH(bool, selected);
    QFETCH(bool, hovered);
    QFETCH(bool, enabled);
    QFETCH(bool, activeWindow);
    QStandardItemModel model(1, 1);
    auto *item = new QStandardItem(QStringLiteral("删除"));
    // The inert row is marked in the model alone; option.state below says enabled in each case, so
    // the delegate has to ask the index.
    if (!enabled)
        item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    model.setItem(0, 0, item);
    QTableView view;
    view.setModel(&model);
    RowButtonDelegate delegate;

    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.widget = &view;
    option.rect = QRect(0, 0, 120, 32);
    option.font = view.font();
    option.showDecorationSelected = true;
    // Replaces the state that initFrom() took from a view that was never shown, so that the test
    // row alone decides the flags.
    option.state = QStyle::State_Enabled;
    if (selected)
        option.state |= QStyle::State_Selected;
    if (hovered)
        option.state |= QStyle::State_MouseOver;
    // Palette lookups that name no group use the current one, so it has to agree with
    // State_Active.
    option.palette.setCurrentColorGroup(activeWindow ? QPalette::Active : QPalette::Inactive);
    if (activeWindow)
        option.state |= QStyle::State_Active;

    QImage image(option.rect.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels; white stands in for the table's base where the delegate
    // paints no background.
    image.fill(Qt::white);
    {
        // The scope ends the painter before the pixels are read.
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    // The background at the cell's edge, the label the pixel farthest from it.
    const QColor background = image.pixelColor(1, 1);
    // Starting from the background, a label that cannot be seen leaves both colours equal, and the
    // contrast of 1 fails the check. Smoothed edge pixels lie between the two colours and lose to
    // the solid ones.
    QColor label = background;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (distance(image.pixelColor(x, y), background) > distance(label, background))
                label = image.pixelColor(x, y);
    // The link blues on white stand at 2.6 and 3.2; blue on the selection's blue was 1.1.
    QVERIFY2(contrast(label, background) >= 2.0,
             qPrintable(QStringLiteral("%1 on %2: %3").arg(label.name(), background.name()).arg(contrast(label, background))));
}

QTEST_MAIN(TestRowButtonDelegate)
#include "tst_rowbuttondelegate.moc"
