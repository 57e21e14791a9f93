/*
 * Turns a label template and its data into finished pages, then paints them on any device.
 * render() goes through the rows of the page table and lets renderItems place each item in
 * millimetres, with fields, barcodes and images already resolved; paint() needs just such a page
 * and a scale. List bands may spread one row over several pages, and m_listStart, m_listStop,
 * m_listDrew and m_listBroke carry that state from one page to the next. The image cache belongs
 * to the caller and is attached while render() runs.
 */
#include "PageRenderer.h"

#include "DataSourceManager.h"
#include "ReportEngineLog.h"

#include "common/FontSubstitutes.h"

#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace LimeReport {

namespace {

const QString kPageIndexColumn = QStringLiteral("pageIndex_标签页索引");
const QString kPanelIdColumn = QStringLiteral("panelID_板件ID");
const QString kPackageIdColumn = QStringLiteral("id_包ID");
constexpr qreal kMmPerPoint = 25.4 / 72.0;

// Panel rows store a double quote as "&quot;"; a label shows the quote.
QString unescapeQuotes(QString text)
{
    return text.replace(QLatin1String("&quot;"), QLatin1String("\""));
}

} // namespace

// Says which rows field names refer to at this point: the page's row, and inside a list band also
// the band's table and row.
struct PageRenderer::Context {
    int row = -1;               // row of the page table
    QString subTable;           // the sub-detail band's table, when inside one
    int subRow = -1;
};

PageRenderer::PageRenderer(const LabelTemplate &tpl, const DataSourceManager &data, const QString &table)
    : m_page(tpl.page())
    , m_data(data)
    , m_tableName(table)
{
    if (m_tableName.isEmpty()) {
        // Without a given table the first data band that names one decides which table makes the
        // pages.
        for (const TemplateItem &item : qAsConst(m_page.items))
            if (item.kind == TemplateItem::DataBand && !item.datasource.isEmpty()) {
                m_tableName = item.datasource;
                break;
            }
    }
    m_table = data.table(m_tableName);
    if (!m_table.isValid())
        qCWarning(lcReportEngine) << "no data source named" << m_tableName << "- no pages";
}

// Picks the column that identifies a page: the panel id, else the package id, else the page index.
// The last is returned without checking that the table has it; its lookup may then fail and the
// page id stays empty.
QString PageRenderer::idColumn(const DataTable &table)
{
    if (table.column(kPanelIdColumn) >= 0)
        return kPanelIdColumn;
    if (table.column(kPackageIdColumn) >= 0)
        return kPackageIdColumn;
    return kPageIndexColumn;
}

QVector<RenderedPage> PageRenderer::render(QHash<QString, QImage> &imageCache, const Progress &progress)
{
    // image() uses this pointer, so it may be called only while render() runs.
    m_imageCache = &imageCache;
    QVector<RenderedPage> pages;
    const int rows = m_table.rowCount();
    pages.reserve(rows);
    const int idCol = m_table.column(idColumn(m_table));
    const int indexCol = m_table.column(kPageIndexColumn);
    const QPointF origin(m_page.margins.left(), m_page.margins.top());
    for (int row = 0; row < rows; ++row) {
        // A list longer than the label runs on to further pages of the same label: the
        // same items, the list going on where the last page stopped.
        m_listStart.clear();
        for (int part = 0;; ++part) {
            RenderedPage page;
            page.size = m_page.size;
            page.id = m_table.value(row, idCol);
            page.row = row;
            page.part = part;
            bool ok = false;
            page.pageIndex = m_table.value(row, indexCol).toInt(&ok);
            // A missing column or a value that is no number falls back to the row's position,
            // counted from 0.
            if (!ok)
                page.pageIndex = row;
            Context ctx;
            ctx.row = row;
            m_listStop.clear();
            m_listDrew = m_listBroke = false;
            renderItems(m_page.items, origin, ctx, page);
            pages.append(page);
            // Carries the stops over as the starting points of the next part. A list that was not
            // reached on this page keeps its earlier start.
            for (auto it = m_listStop.cbegin(); it != m_listStop.cend(); ++it)
                m_listStart[it.key()] = it.value();
            // A page on which no list moved on would repeat for ever.
            if (!m_listBroke || !m_listDrew)
                break;
        }
        // The callback gets the number of finished rows. When it returns false the job ends here,
        // and the pages made so far are still returned.
        if (progress && !progress(row + 1))
            break;
    }
    m_imageCache = nullptr;
    return pages;
}

void PageRenderer::renderItems(const QVector<TemplateItem> &items, const QPointF &origin, const Context &ctx,
                               RenderedPage &page)
{
    // A list band takes as many rows as it shows: what lies below it moves down by the
    // rows beyond its first (and up by that one when it shows none), so that lists placed
    // one under the other follow each other.
    qreal pushed = 0;
    qreal pushFrom = std::numeric_limits<qreal>::max();
    for (const TemplateItem &item : items) {
        // Compares positions as the template has them, before any shift, so earlier pushes do not
        // affect the test. The 0.01 mm absorbs floating-point error for an item that starts
        // exactly at the band's lower edge.
        const qreal shift = item.geometry.top() >= pushFrom - 0.01 ? pushed : 0;
        const QRectF rect = item.geometry.translated(origin + QPointF(0, shift));
        // What every drawn item starts from: its kind and place, and for text and barcodes its text.
        auto placed = [&item, &rect] {
            RenderedItem out;
            out.kind = item.kind;
            out.rect = rect;
            return out;
        };
        auto placedWithText = [&] {
            RenderedItem out = placed();
            // The quotes are replaced after the fields are filled in, because the "&quot;" comes
            // with the field values. A barcode thus encodes the real quote too.
            out.text = unescapeQuotes(resolve(item.content, ctx));
            return out;
        };
        switch (item.kind) {
        case TemplateItem::DataBand:
            // A data band is drawn once per page with the page's row; its children are placed from
            // its top left corner.
            renderItems(item.children, rect.topLeft(), ctx, page);
            break;
        case TemplateItem::SubDetailBand: {
            const int shown = renderSubDetail(item, origin + QPointF(0, shift), ctx, page);
            // With rows 10 mm high, three rows push what follows down by 20 mm, one row leaves it
            // in place, and none pulls it up by 10 mm.
            pushed += (shown - 1) * item.geometry.height();
            pushFrom = std::min(pushFrom, item.geometry.bottom());
            break;
        }
        case TemplateItem::Text: {
            RenderedItem out = placedWithText();
            out.font = item.font;
            out.alignment = item.alignment ? item.alignment : int(Qt::AlignLeft | Qt::AlignVCenter);
            page.items.append(out);
            break;
        }
        case TemplateItem::Barcode: {
            RenderedItem out = placedWithText();
            auto symbol = QSharedPointer<BarcodeSymbol>::create();
            QString error;
            // If encoding fails, the item still joins the page without a symbol, and paint()
            // leaves its place empty.
            if (symbol->encode(BarcodeSymbol::symbologyId(item.symbology), out.text, &error))
                out.symbol = symbol;
            else
                qCWarning(lcReportEngine).noquote() << QStringLiteral("no %1 symbol for \"%2\" on page %3: %4")
                                                           .arg(item.symbology, out.text, page.id, error);
            page.items.append(out);
            break;
        }
        case TemplateItem::Image: {
            RenderedItem out = placed();
            const QString table = item.datasource.isEmpty() ? m_tableName : item.datasource;
            const QString path = fieldValue(table, item.field, ctx);
            // An empty path means the row has no picture, which is no reason for a warning; a path
            // that cannot be read is reported by image().
            out.image = path.isEmpty() ? QImage() : image(path);
            page.items.append(out);
            break;
        }
        case TemplateItem::Other:
            break;
        }
    }
}

// Draws the rows of a list band that belong to the current page, from where the last part stopped,
// and returns how many it placed. renderItems needs that count to move the items below.
int PageRenderer::renderSubDetail(const TemplateItem &band, const QPointF &origin, const Context &ctx,
                                  RenderedPage &page)
{
    const SubTable &list = subTable(band.datasource);
    const DataTable &sub = list.table;
    if (!sub.isValid()) {
        warnOnce(QStringLiteral("no data source named %1 for the list band").arg(band.datasource));
        return 0;
    }
    // A list row belongs to the page whose package id it carries.
    const int pageKey = m_table.column(kPackageIdColumn);
    if (pageKey < 0 || sub.column(kPackageIdColumn) < 0) {
        warnOnce(QStringLiteral("%1 and %2 share no %3 column").arg(m_tableName, band.datasource, kPackageIdColumn));
        return 0;
    }
    // The ids are compared as display text. An id without list rows gives an empty vector, and the
    // band then shows nothing.
    const QVector<int> rows = list.rowsByPackage.value(m_table.value(ctx.row, pageKey));
    const qreal bottom = m_page.size.height() - m_page.margins.bottom();
    const qreal step = band.geometry.height();
    const int first = m_listStart.value(band.datasource, 0);
    int shown = 0;
    for (int i = first; i < rows.size(); ++i) {
        const QRectF rect = band.geometry.translated(origin + QPointF(0, shown * step));
        // With a page 100 mm high, margins of 5 mm and a band at 20 mm with 10 mm rows, the first
        // row ends at 35 mm and the seventh at 95 mm. The eighth would end at 105 mm, so index 7
        // is noted and the next part begins there. A band without height also stops here, as its
        // rows would lie on top of each other.
        if (step <= 0 || rect.bottom() > bottom + 0.01) {
            // The rest goes on the label's next page.
            m_listStop.insert(band.datasource, i);
            m_listBroke = true;
            // Alone on its page it never fits; below another list it may on the next page.
            if (shown == 0 && band.geometry.translated(m_page.margins.left(), m_page.margins.top()).bottom()
                                            > bottom + 0.01)
                qCWarning(lcReportEngine).noquote()
                    << QStringLiteral("page %1: not one %2 row fits the label; the list is left out")
                           .arg(page.id, band.datasource);
            m_listDrew = m_listDrew || shown > 0;
            return shown;
        }
        Context rowCtx = ctx;
        rowCtx.subTable = band.datasource;
        rowCtx.subRow = rows.at(i);
        renderItems(band.children, rect.topLeft(), rowCtx, page);
        ++shown;
    }
    // A finished list is marked at its end, so it draws nothing more if another list forces a
    // further page.
    m_listStop.insert(band.datasource, rows.size());
    m_listDrew = m_listDrew || shown > 0;
    return shown;
}

// Fetches a list table once and groups its row numbers by package id, so that a page finds its
// rows without searching the whole table. Within a package the rows keep the table's order. A
// table that does not exist is remembered as well.
const PageRenderer::SubTable &PageRenderer::subTable(const QString &name)
{
    auto it = m_subTables.find(name);
    if (it != m_subTables.end())
        return *it;
    SubTable list;
    list.table = m_data.table(name);
    const int key = list.table.column(kPackageIdColumn);
    if (key >= 0)
        for (int r = 0; r < list.table.rowCount(); ++r)
            list.rowsByPackage[list.table.value(r, key)].append(r);
    return *m_subTables.insert(name, list);
}

QString PageRenderer::resolve(const QString &content, const Context &ctx)
{
    // The table name ends at the first dot and the field may contain more: "$D{ parts.size.mm }"
    // reads field "size.mm" of table "parts". Spaces around the names are dropped.
    static const QRegularExpression field(QStringLiteral("\\$D\\{\\s*([^.{}]+)\\.([^{}]+?)\\s*\\}"));
    if (!content.contains(QLatin1String("$D{")))
        return content;
    QString out;
    int last = 0;
    auto it = field.globalMatch(content);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the plain text between two fields. A "$D{" that does not fit the pattern stays as
        // written, and a field value is not searched for further fields.
        out += content.midRef(last, m.capturedStart() - last);
        out += fieldValue(m.captured(1).trimmed(), m.captured(2), ctx);
        last = m.capturedEnd();
    }
    out += content.midRef(last);
    return out;
}

QString PageRenderer::fieldValue(const QString &table, const QString &field, const Context &ctx)
{
    const DataTable *source = nullptr;
    int row = -1;
    // Just two tables can be read here, the page's and that of the surrounding list band, because
    // no row is known for another one. Other names give an empty text and a warning.
    if (table == m_tableName) {
        source = &m_table;
        row = ctx.row;
    } else if (table == ctx.subTable) {
        source = &subTable(table).table;
        row = ctx.subRow;
    }
    if (!source) {
        warnOnce(m_data.contains(table)
                     ? QStringLiteral("table %1 is neither the page's nor a list band's").arg(table)
                     : QStringLiteral("unknown table %1").arg(table));
        return QString();
    }
    const int column = source->column(field);
    if (column < 0) {
        warnOnce(QStringLiteral("unknown field %1.%2").arg(table, field));
        return QString();
    }
    return source->value(row, column);
}

QImage PageRenderer::image(const QString &path)
{
    auto it = m_imageCache->constFind(path);
    if (it != m_imageCache->cend())
        return *it;
    QImageReader reader(path);
    // Thumbnails are small; a huge picture must not eat the memory of a whole job.
    const QSize size = reader.size();
    QImage img;
    // The size is asked for before the picture is decoded: 8000 x 5000 pixels still pass, one more
    // line does not. The product is taken in 64 bits, since 50000 x 50000 would overflow an int. A
    // format that reports no size is not read.
    if (size.isValid() && qint64(size.width()) * size.height() <= 40LL * 1000 * 1000)
        img = reader.read();
    if (img.isNull())
        warnOnce(QStringLiteral("image %1 not read: %2").arg(path, reader.errorString()));
    // A failed picture is stored as a null image, so a bad path is not opened again for each page.
    m_imageCache->insert(path, img);
    return img;
}

void PageRenderer::warnOnce(const QString &message)
{
    // The same missing field would otherwise fill the log with one line per page.
    if (m_warned.contains(message))
        return;
    m_warned.insert(message);
    qCWarning(lcReportEngine).noquote() << message;
}

QFont PageRenderer::textFont(const RenderedItem &item, qreal pixelsPerMm)
{
    // Chinese in a Simplified Chinese face, whatever family the template names.
    QFont font = velmor::withChineseFallback(item.font);
    // Sizes in device pixels, so every device draws the same millimetres.
    const qreal points = item.font.pointSizeF() > 0 ? item.font.pointSizeF() : 9.0;
    // 9 points are 3.175 mm, which at 8 pixels per millimetre gives 25 pixels. At least 1 is
    // needed, as Qt rejects a pixel size of 0.
    font.setPixelSize(qMax(1, qRound(points * kMmPerPoint * pixelsPerMm)));
    return font;
}

void PageRenderer::paint(QPainter &painter, const RenderedPage &page, qreal pixelsPerMm)
{
    auto toDevice = [pixelsPerMm](const QRectF &mm) {
        return QRectF(mm.x() * pixelsPerMm, mm.y() * pixelsPerMm, mm.width() * pixelsPerMm,
                      mm.height() * pixelsPerMm);
    };
    painter.save();
    // Items are painted in the order they were placed, so a later one covers an earlier one.
    for (const RenderedItem &item : page.items) {
        const QRectF box = toDevice(item.rect);
        switch (item.kind) {
        case TemplateItem::Text: {
            painter.setFont(textFont(item, pixelsPerMm));
            painter.setPen(Qt::black);
            painter.drawText(box, item.alignment | Qt::TextWordWrap, item.text);
            break;
        }
        case TemplateItem::Barcode:
            if (item.symbol)
                item.symbol->paint(painter, box);
            break;
        case TemplateItem::Image:
            if (!item.image.isNull()) {
                // Fits the picture into the box without distortion and centres it: 400 x 200 in a
                // box of 100 x 100 becomes 100 x 50, with 25 free above and below.
                const QSizeF fitted = QSizeF(item.image.size()).scaled(box.size(), Qt::KeepAspectRatio);
                const QRectF target(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
                painter.drawImage(target, item.image);
            }
            break;
        default:
            break;
        }
    }
    painter.restore();
}

} // namespace LimeReport
