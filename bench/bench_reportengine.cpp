// 1,000 package labels to one PDF through the report engine (template, data rows,
// text fields, list lines, QR Code and Code 128 symbols), against a bare QPdfWriter
// loop that draws the same texts and the same zint symbols at fixed places.
#include "platform/reportengine/ReportEngine.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include <zint.h>

namespace {

// Both benchmarks make this many labels per iteration and report it as items, so their rates
// compare label by label.
constexpr int kLabels = 1000;
constexpr int kLinesPerLabel = 3;

// The order must follow the values in packageRow(), and there must be no more names than values:
// model() pairs names and cells by position, and BM_BareQPdfWriter picks its cells by index.
const QStringList kPackageColumns{
    "pageIndex_标签页索引", "id_包ID", "cabinetName_柜体名称", "orderNo_订单号", "customerName_客户名称",
    "customAddress_客户地址", "currentUser_包装人员", "createTime_包装时间", "pkgNo_包号", "pkgCount_总包数"};
const QStringList kLineColumns{"id_包ID", "name_板件名称", "material_材质", "length_长度", "width_宽度",
                               "thickness_厚度", "count_数量"};

// The values depend on i alone, so both benchmarks get the same texts. For i = 12 the row starts
// 13, PKG-000013, 厨房吊柜5, DD2026-0001, and its package number is 12 % 9 + 1 = 4; ten labels in a
// row share an order number.
QStringList packageRow(int i)
{
    return {QString::number(i + 1), QStringLiteral("PKG-%1").arg(i + 1, 6, 10, QLatin1Char('0')),
            QStringLiteral("厨房吊柜%1").arg(i % 7), QStringLiteral("DD2026-%1").arg(i / 10, 4, 10, QLatin1Char('0')),
            QStringLiteral("客户%1").arg(i % 13), QStringLiteral("上海市浦东新区%1号").arg(i), QStringLiteral("李工"),
            QStringLiteral("2026-12-16 08:00"), QString::number(i % 9 + 1), QStringLiteral("9")};
}

// The first cell repeats the id from packageRow(i), the value that ties a line to its label.
QStringList lineRow(int i, int n)
{
    return {packageRow(i).at(1), QStringLiteral("侧板%1").arg(n), QStringLiteral("暖白"), QStringLiteral("720"),
            QStringLiteral("560"), QStringLiteral("18"), QString::number(n)};
}

// The items belong to the model once set; the model has no parent, so it belongs to the caller.
QStandardItemModel *model(const QStringList &columns, const QList<QStringList> &rows)
{
    auto *m = new QStandardItemModel(rows.size(), columns.size());
    m->setHorizontalHeaderLabels(columns);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c)
            m->setItem(r, c, new QStandardItem(rows.at(r).at(c)));
    return m;
}

struct Job {
    QTemporaryDir dir;
    QStandardItemModel *packages;
    QStandardItemModel *lines;
    QStringList ids;
    Job()
    {
        QList<QStringList> p;
        QList<QStringList> l;
        for (int i = 0; i < kLabels; ++i) {
            p << packageRow(i);
            ids << p.last().at(1);
            for (int n = 1; n <= kLinesPerLabel; ++n)
                l << lineRow(i, n);
        }
        packages = model(kPackageColumns, p);
        lines = model(kLineColumns, l);
    }
};

// Built on the first call, which both benchmarks make before their timed loop, so filling the
// models is not timed.
Job &job()
{
    static Job j;
    return j;
}

void BM_ReportEngine(benchmark::State &state)
{
    LimeReport::ReportEngine engine;
    engine.loadFromFile(QStringLiteral(VELMOR_SOURCE_DIR "/platform/reportengine/Config/LabelConfig/Label.lrxml"));
    // false leaves the model with job(), which outlives this engine.
    engine.dataManager()->addModel(QStringLiteral("Package"), job().packages, false);
    engine.dataManager()->addModel(QStringLiteral("Package_Panel"), job().lines, false);
    engine.setCurrentUseSqlTableName(QStringLiteral("Package"));
    const QString pdf = job().dir.filePath(QStringLiteral("engine.pdf"));
    for (auto _ : state) {
        engine.initCurrentPages(false);
        QMap<QString, QStringList> files{{pdf, job().ids}};
        if (!engine.saveToPdf(files))
            state.SkipWithError("PDF not written");
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}

// Encodes the text with zint and paints its vector rectangles scaled to the box, from the top left
// corner. Results below ZINT_ERROR, warnings included, are drawn; an error leaves the box empty.
void drawSymbol(QPainter &p, int symbology, const QString &text, const QRectF &box, bool square)
{
    zint_symbol *s = ZBarcode_Create();
    s->symbology = symbology;
    s->input_mode = UNICODE_MODE;
    s->show_hrt = 0;
    s->output_options |= BARCODE_QUIET_ZONES;
    const QByteArray utf8 = text.toUtf8();
    if (ZBarcode_Encode_and_Buffer_Vector(s, reinterpret_cast<const unsigned char *>(utf8.constData()),
                                          utf8.size(), 0) < ZINT_ERROR) {
        qreal sx = box.width() / s->vector->width;
        qreal sy = box.height() / s->vector->height;
        if (square)
            sx = sy = qMin(sx, sy);
        // A pen would outline the rectangles and thicken the bars. It stays off after the return,
        // so the caller must set one again before drawing text.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (zint_vector_rect *r = s->vector->rectangles; r; r = r->next)
            p.drawRect(QRectF(box.x() + r->x * sx, box.y() + r->y * sy, r->width * sx, r->height * sy));
    }
    ZBarcode_Delete(s);
}

void BM_BareQPdfWriter(benchmark::State &state)
{
    const QString pdf = job().dir.filePath(QStringLiteral("bare.pdf"));
    // Device units per millimetre, about 23.62; the 600 must match setResolution() below, or
    // positions and sizes shift.
    const qreal mm = 600 / 25.4;
    for (auto _ : state) {
        QPdfWriter writer(pdf);
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QSizeF(100, 100), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF());
        // Declared after the writer so that it is destroyed first: that ends the painting and
        // completes the PDF within the timed iteration.
        QPainter p(&writer);
        QFont font(QStringLiteral("Liberation Sans"));
        // 9 pt is 3.175 mm, or 75 device units at 600 dpi.
        font.setPixelSize(qRound(9 * 25.4 / 72 * mm));
        for (int i = 0; i < kLabels; ++i) {
            // The first page is already open once the painter has started.
            if (i > 0)
                writer.newPage();
            const QStringList row = packageRow(i);
            p.setFont(font);
            // drawSymbol() left the painter without a pen on the previous label.
            p.setPen(Qt::black);
            const QStringList texts{
                QStringLiteral("订单号：") + row.at(3), QStringLiteral("客户：") + row.at(4),
                QStringLiteral("地址：") + row.at(5), QStringLiteral("柜体：") + row.at(2),
                QStringLiteral("包号：%1 / %2").arg(row.at(8), row.at(9)),
                QStringLiteral("包装：%1 %2").arg(row.at(6), row.at(7)), QStringLiteral("板件名称　材质　长×宽×厚　数量")};
            // The rows end at 63 mm across, clear of the QR box, which starts at 67 mm.
            for (int t = 0; t < texts.size(); ++t)
                p.drawText(QRectF(3 * mm, (3 + 5 * t) * mm, 60 * mm, 5 * mm), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                           texts.at(t));
            for (int n = 1; n <= kLinesPerLabel; ++n) {
                const QStringList l = lineRow(i, n);
                p.drawText(QRectF(3 * mm, (53 + 5 * n) * mm, 94 * mm, 5 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                           QStringLiteral("%1　%2　%3×%4×%5　%6").arg(l.at(1), l.at(2), l.at(3), l.at(4), l.at(5), l.at(6)));
            }
            drawSymbol(p, BARCODE_QRCODE, row.at(1), QRectF(67 * mm, 3 * mm, 30 * mm, 30 * mm), true);
            drawSymbol(p, BARCODE_CODE128, row.at(1), QRectF(3 * mm, 35 * mm, 94 * mm, 12 * mm), false);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}

// An iteration is a whole thousand labels, so the count is fixed at three rather than chosen by
// the library.
BENCHMARK(BM_ReportEngine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareQPdfWriter)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

VELMOR_BENCHMARK_MAIN(QGuiApplication)
