#pragma once
// Builds label pages from a template and the registered tables, and paints a
// built page on any device (PDF, printer, image, preview).

#include "BarcodeSymbol.h"
#include "DataSourceManager.h"
#include "LabelTemplate.h"

#include <QFont>
#include <QHash>
#include <QMap>
#include <QImage>
#include <QSet>
#include <QSharedPointer>
#include <QVector>

#include <functional>

class QPainter;

namespace LimeReport {


struct RenderedItem {
    TemplateItem::Kind kind = TemplateItem::Text;
    QRectF rect;                // millimetres on the page
    QString text;
    QFont font;
    int alignment = 0;
    QSharedPointer<const BarcodeSymbol> symbol;
    QImage image;
};

struct RenderedPage {
    QString id;                 // the row's id column (panel or package id)
    int pageIndex = -1;         // the row's pageIndex_标签页索引
    int row = -1;               // the row of the page table; a long list gives one row several pages
    int part = 0;               // 0 for a row's first page, 1, 2, ... for the pages its list runs on to
    QSizeF size;                // millimetres
    QVector<RenderedItem> items;
};

class PageRenderer
{
public:
    // Called after each page with its number (1-based); answers false to stop.
    using Progress = std::function<bool(int page)>;

    PageRenderer(const LabelTemplate &tpl, const DataSourceManager &data, const QString &table);
    int pageCount() const { return m_table.rowCount(); }
    QVector<RenderedPage> render(QHash<QString, QImage> &imageCache, const Progress &progress);

    // Pixels per millimetre is the device's; the page fills the device from (0, 0).
    static void paint(QPainter &painter, const RenderedPage &page, qreal pixelsPerMm);
    // The font a text item is drawn in on such a device.
    static QFont textFont(const RenderedItem &item, qreal pixelsPerMm);

    // The column that names a row: panels by their id, packages by theirs.
    static QString idColumn(const DataTable &table);

private:
    struct Context;
    void renderItems(const QVector<TemplateItem> &items, const QPointF &origin, const Context &ctx,
                     RenderedPage &page);
    // The number of list rows drawn.
    int renderSubDetail(const TemplateItem &band, const QPointF &origin, const Context &ctx,
                        RenderedPage &page);
    QString resolve(const QString &content, const Context &ctx);
    QString fieldValue(const QString &table, const QString &field, const Context &ctx);
    QImage image(const QString &path);
    void warnOnce(const QString &message);

    TemplatePage m_page;
    const DataSourceManager &m_data;
    QString m_tableName;
    DataTable m_table;
    struct SubTable {
        DataTable table;
        QHash<QString, QVector<int>> rowsByPackage;   // package id -> rows, in table order
    };
    const SubTable &subTable(const QString &name);

    QMap<QString, SubTable> m_subTables;     // references stay valid while bands nest
    // Per list band of the page being built: the first list row it shows, and the row it
    // stopped at (its end when the list ended); whether a list drew rows on this page and
    // whether one broke off for the next page.
    QHash<QString, int> m_listStart;
    QHash<QString, int> m_listStop;
    bool m_listDrew = false;
    bool m_listBroke = false;
    QHash<QString, QImage> *m_imageCache = nullptr;
    QSet<QString> m_warned;
};

} // namespace LimeReport
