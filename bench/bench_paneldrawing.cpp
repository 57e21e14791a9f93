// Painting a 2400 × 1200 panel (arc outline, 300 face holes, 30 slots, every annotation)
// into a QImage the way the panel view paints it (building the primitives from the panel
// each time), against a bare QPainter pass drawing the same, already built primitives
// into the same image. The ratio is the cost of building the picture from the entities.
#include "PanelDrawing.h"

#include "Machining.h"
#include "Panel.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

namespace {

using namespace PRODENTITY;

// Gives the same panel on every call, so both benchmarks draw equal entities. The helper returns
// the machining after adding it; lines added through that shared pointer therefore reach the panel
// too.
QSharedPointer<CPanel> makePanel()
{
    auto panel = QSharedPointer<CPanel>::create();
    panel->set_Length(2400);
    panel->set_Width(1200);
    panel->set_Thickness(18);
    int id = 0;
    auto machining = [&](const char *type, double x, double y, double d, double depth, double width) {
        auto m = QSharedPointer<CMachining>::create();
        // One counter numbers everything in order of creation: the outline is "00001", the holes
        // "00002" to "00301", the slots "00302" to "00331".
        m->set_ID(QString::number(++id).rightJustified(5, QLatin1Char('0')));
        m->set_Type(QLatin1String(type));
        m->set_Face(QStringLiteral("5"));
        m->set_X(x);
        m->set_Y(y);
        m->set_Diameter(d);
        m->set_Depth(depth);
        m->set_Width(width);
        panel->AddMachines(m);
        return m;
    };
    auto line = [](CMachining &m, double x, double y, double angle) {
        auto l = QSharedPointer<CLine>::create();
        // Numbered from 1 in the order of the calls.
        l->set_LineID(m.get_Lines().size() + 1);
        l->set_EndX(x);
        l->set_EndY(y);
        l->set_Angle(angle);
        m.AddLines(l);
    };
    // The outline starts at (0, 0) and its last line returns there. The one non-zero angle, 90,
    // turns the step from (2200, 0) to (2400, 200) into the arc across that corner. Its depth, 18,
    // equals the panel's thickness.
    auto outline = machining("3", 0, 0, 0, 18, 0);
    line(*outline, 2200, 0, 0);
    line(*outline, 2400, 200, 90);
    line(*outline, 2400, 1200, 0);
    line(*outline, 0, 1200, 0);
    line(*outline, 0, 0, 0);
    // A grid of 30 columns, the row coming from the integer division: the last hole, i = 299, is
    // in column 29 and row 9, at (2225, 1040). Beyond 330 holes the rows would run off the 1200
    // wide panel. Diameters cycle through 5, 10, 15 and 20.
    for (int i = 0; i < 300; ++i)
        machining("2", 50 + (i % 30) * 75, 50 + (i / 30) * 110, 5 + (i % 4) * 5, 10 + (i % 3), 0);
    // Each slot is a single line from y = 100 to y = 900; the last one lies at x = 2130. Widths
    // cycle through 4, 5 and 6.
    for (int i = 0; i < 30; ++i) {
        auto slot = machining("3", 100 + i * 70, 100, 0, 8, 4 + (i % 3));
        line(*slot, 100 + i * 70, 900, 0);
    }
    return panel;
}

// The 1200 × 700 image less a margin of 40 on each side. The same 40 is passed to setUpPainter and
// buildPanelPicture, so image size, margin and these two constants have to change together.
const int DrawWidth = 1200 - 80;
const int DrawHeight = 700 - 80;

void BM_PanelPaint(benchmark::State &state)
{
    auto panel = makePanel();
    QImage image(1200, 700, QImage::Format_ARGB32_Premultiplied);
    // The panel size is repeated here as literals and must match makePanel.
    const paneldraw::FitResult fit = paneldraw::fitPanel(2400, 1200, DrawWidth, DrawHeight);
    for (auto _ : state) {
        image.fill(Qt::white);
        // Lives for one iteration only: a QImage takes one active painter at a time, so this one
        // must end before the next iteration's begins.
        QPainter painter(&image);
        paneldraw::setUpPainter(painter, DrawWidth, DrawHeight, 40, fit.scale, fit.offsetX, fit.offsetY, true);
        // The picture is built inside the timing; the bare pass below builds it before its loop,
        // and that is the difference being measured.
        paneldraw::paintPicture(painter, paneldraw::buildPanelPicture(*panel, paneldraw::DrawFlags(), 40, &image));
    }
}
BENCHMARK(BM_PanelPaint)->Unit(benchmark::kMillisecond);

void BM_PanelPaintBareQPainter(benchmark::State &state)
{
    auto panel = makePanel();
    QImage image(1200, 700, QImage::Format_ARGB32_Premultiplied);
    const paneldraw::FitResult fit = paneldraw::fitPanel(2400, 1200, DrawWidth, DrawHeight);
    const paneldraw::PanelPicture picture = paneldraw::buildPanelPicture(*panel, paneldraw::DrawFlags(), 40, &image);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        paneldraw::setUpPainter(painter, DrawWidth, DrawHeight, 40, fit.scale, fit.offsetX, fit.offsetY, true);
        // setWorldTransform replaces the transform instead of adding to it, so the one from
        // setUpPainter is kept and combined afresh for each item. In Qt's order, frame * base
        // applies the item's frame first.
        const QTransform base = painter.worldTransform();
        painter.setFont(picture.font);
        for (const paneldraw::Primitive &item : picture.items) {
            painter.setWorldTransform(picture.frameTransform(item.frame) * base);
            painter.setPen(item.pen);
            painter.setBrush(item.brush);
            switch (item.shape) {
            case paneldraw::Primitive::Polygon:
                painter.drawPolygon(item.polygon, item.fillRule);
                break;
            case paneldraw::Primitive::Lines:
                painter.drawLines(item.lines);
                break;
            case paneldraw::Primitive::Rect:
                painter.drawRect(item.rect);
                break;
            case paneldraw::Primitive::Ellipse:
                painter.drawEllipse(item.rect);
                break;
            case paneldraw::Primitive::Text:
                painter.drawText(item.rect, item.text, QTextOption());
                break;
            }
        }
    }
}
BENCHMARK(BM_PanelPaintBareQPainter)->Unit(benchmark::kMillisecond);

} // namespace

// Drawing text needs a QGuiApplication for its fonts, even into an image; no widgets are used, so
// a QApplication is not needed.
VELMOR_BENCHMARK_MAIN(QGuiApplication)
