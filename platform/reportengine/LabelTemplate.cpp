/*
 * Reads a label template from XML and writes edits back into the same document tree. load checks
 * the document and keeps it; page() then builds plain TemplateItem values from it, each with a
 * handle to its element. The static setters change the tree through such a handle, and save()
 * writes the tree out, including items the engine does not draw. Lengths leave here in
 * millimetres, whatever unit the XML uses.
 */
#include "LabelTemplate.h"


#include "ReportEngineLog.h"
#include "common/OutsideXml.h"

#include <QtMath>

namespace LimeReport {

namespace {

// Geometry is kept in tenths of a millimetre, margins in millimetres.
constexpr qreal kGeometryUnit = 0.1;

QDomElement child(const QDomElement &parent, const QString &tag)
{
    return parent.firstChildElement(tag);
}

QString text(const QDomElement &parent, const QString &tag)
{
    // A missing element reads as an empty string, just like an empty one, so optional properties
    // need no check.
    return child(parent, tag).text();
}

// Numbers past ten metres (in either unit) are no label's; they are held there.
qreal number(const QString &value)
{
    bool ok = false;
    const qreal v = value.toDouble(&ok);
    // Text that is no number, as well as "inf" and "nan", counts as 0, so a damaged attribute
    // cannot spread through the layout arithmetic.
    return ok && qIsFinite(v) ? qBound<qreal>(-100000, v, 100000) : 0.0;
}

QRectF geometry(const QDomElement &item)
{
    const QDomElement g = child(item, QStringLiteral("geometry"));
    // An x of "125" becomes 12.5 mm. Position may be negative, but a negative width or height
    // becomes 0, which load then refuses for a page.
    return QRectF(number(g.attribute(QStringLiteral("x"))) * kGeometryUnit,
                  number(g.attribute(QStringLiteral("y"))) * kGeometryUnit,
                  qMax<qreal>(0, number(g.attribute(QStringLiteral("width"))) * kGeometryUnit),
                  qMax<qreal>(0, number(g.attribute(QStringLiteral("height"))) * kGeometryUnit));
}

QFont font(const QDomElement &item)
{
    QFont f;
    const QDomElement e = child(item, QStringLiteral("font"));
    if (e.isNull())
        return f;
    const QString family = e.attribute(QStringLiteral("family"));
    if (!family.isEmpty())
        f.setFamily(family);
    const qreal size = number(e.attribute(QStringLiteral("pointSize")));
    // A missing or unusable size leaves the default font's own size in place.
    if (size > 0 && size < 500)
        f.setPointSizeF(size);
    f.setBold(e.attribute(QStringLiteral("bold")) == QLatin1String("1")
              || e.attribute(QStringLiteral("bold")) == QLatin1String("true"));
    return f;
}

TemplateItem::Kind kindOf(const QString &className)
{
    // The match is exact, including case. A class not listed here becomes Other: it stays in the
    // document but is not drawn.
    if (className == QLatin1String("TextItem"))
        return TemplateItem::Text;
    if (className == QLatin1String("BarcodeItem"))
        return TemplateItem::Barcode;
    if (className == QLatin1String("ImageItem"))
        return TemplateItem::Image;
    if (className == QLatin1String("DataBand"))
        return TemplateItem::DataBand;
    if (className == QLatin1String("SubDetailBand"))
        return TemplateItem::SubDetailBand;
    return TemplateItem::Other;
}

QVector<TemplateItem> readChildren(const QDomElement &owner, int depth)
{
    QVector<TemplateItem> items;
    // The page's own items are depth 0, so nine levels are read. Anything deeper is missing from
    // the result but still in the document, and is saved with it.
    if (depth > 8)      // bands hold items; deeper nesting is not a label
        return items;
    const QDomElement children = child(owner, QStringLiteral("children"));
    for (QDomElement e = children.firstChildElement(QStringLiteral("item")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("item"))) {
        TemplateItem item;
        item.className = e.attribute(QStringLiteral("ClassName"));
        item.kind = kindOf(item.className);
        item.name = text(e, QStringLiteral("objectName"));
        item.geometry = geometry(e);
        item.content = text(e, QStringLiteral("content"));
        item.datasource = text(e, QStringLiteral("datasource"));
        item.field = text(e, QStringLiteral("field"));
        item.symbology = text(e, QStringLiteral("barcodeType"));
        item.font = font(e);
        item.alignment = text(e, QStringLiteral("alignment")).toInt();
        // A QDomElement shares its node with the document, so a change made through this handle
        // reaches the loaded template even though the item itself is a copy.
        item.element = e;
        if (item.kind == TemplateItem::DataBand || item.kind == TemplateItem::SubDetailBand)
            item.children = readChildren(e, depth + 1);
        else if (item.kind == TemplateItem::Other)
            qCInfo(lcReportEngine) << "template item kept but not drawn:" << item.className << item.name;
        items.append(item);
    }
    return items;
}

QDomElement firstPageItem(const QDomDocument &doc)
{
    const QDomElement object = doc.documentElement().firstChildElement(QStringLiteral("object"));
    const QDomElement pages = object.firstChildElement(QStringLiteral("pages"));
    for (QDomElement p = pages.firstChildElement(QStringLiteral("item")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("item"))) {
        // An entry without a pageItem is skipped; the first one that has it is the label, and
        // later pages are not looked at.
        const QDomElement pageItem = p.firstChildElement(QStringLiteral("pageItem"));
        if (!pageItem.isNull())
            return pageItem;
    }
    return QDomElement();
}

void collectEditable(const QVector<TemplateItem> &items, QVector<TemplateItem> &out)
{
    for (const TemplateItem &item : items) {
        // Bands are not listed themselves, but the items inside them are, at the place where the
        // band stands in the document.
        if (item.kind == TemplateItem::Text || item.kind == TemplateItem::Barcode
            || item.kind == TemplateItem::Image)
            out.append(item);
        collectEditable(item.children, out);
    }
}

// Finds the property element of an item or adds it. The item is passed by value, yet the copy
// refers to the same node, so the new element lands in the real tree. An existing element keeps
// its Type.
QDomElement ensureProperty(QDomElement item, const QString &tag, const QString &type)
{
    QDomElement e = item.firstChildElement(tag);
    if (e.isNull()) {
        e = item.ownerDocument().createElement(tag);
        e.setAttribute(QStringLiteral("Type"), type);
        item.appendChild(e);
    }
    return e;
}

void setText(QDomElement e, const QString &value)
{
    // Removes every child and not just the first, since the old value may be split over several
    // nodes and leftovers would be read together with the new text.
    while (!e.firstChild().isNull())
        e.removeChild(e.firstChild());
    e.appendChild(e.ownerDocument().createTextNode(value));
}

} // namespace

LabelTemplate LabelTemplate::clone() const
{
    LabelTemplate copy;
    // A plain copy of a QDomDocument shares its nodes, so edits to the copy would show up in the
    // original; the deep clone separates them.
    copy.m_doc = m_doc.cloneNode(true).toDocument();
    return copy;
}

bool LabelTemplate::load(const QByteArray &xml, QString *error)
{
    // Saving walks the tree recursively: a template nested deeper than any real one (a
    // few dozen levels) is refused before it is built.
    constexpr int kMaxTemplateDepth = 128;
    QString text;
    QString refusal;
    // The checks work on local variables, and m_doc is set at the very end. A refused file
    // therefore leaves the template that was loaded before untouched.
    if (!velmor::outsideXmlText(xml, &text, &refusal, velmor::SmallXmlBounds, kMaxTemplateDepth)) {
        if (error)
            *error = refusal;
        return false;
    }
    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(text, false, &message, &line, &column)) {
        if (error)
            *error = QStringLiteral("not a template: %1 (line %2, column %3)").arg(message).arg(line).arg(column);
        return false;
    }
    if (doc.documentElement().tagName() != QLatin1String("Report")) {
        if (error)
            *error = QStringLiteral("not a template: the root element is not Report");
        return false;
    }
    const QDomElement pageItem = firstPageItem(doc);
    if (pageItem.isNull()) {
        if (error)
            *error = QStringLiteral("the template has no page");
        return false;
    }
    const QRectF g = geometry(pageItem);
    // The limits are in millimetres, after conversion: a width attribute of 20000 is 2000 mm and
    // passes, 20001 is refused.
    if (g.width() <= 0 || g.height() <= 0 || g.width() > 2000 || g.height() > 2000) {
        if (error)
            *error = QStringLiteral("the template's page size is not usable");
        return false;
    }
    const QDomElement datasources = doc.documentElement().firstChildElement(QStringLiteral("object"))
                                        .firstChildElement(QStringLiteral("datasources"));
    if (!datasources.isNull() && datasources.hasChildNodes())
        qCInfo(lcReportEngine) << "template data sources are kept but never run; data comes from registered models";
    m_doc = doc;
    return true;
}

QByteArray LabelTemplate::save() const
{
    return m_doc.toByteArray(1);
}

TemplatePage LabelTemplate::page() const
{
    TemplatePage page;
    const QDomElement pageItem = firstPageItem(m_doc);
    if (pageItem.isNull())
        return page;
    // Only the size of the page's geometry is used; its position has no meaning for a label.
    // Margins are already in millimetres and are not multiplied by the geometry unit.
    page.size = geometry(pageItem).size();
    page.margins = QMarginsF(qMax<qreal>(0, number(text(pageItem, QStringLiteral("leftMargin")))),
                             qMax<qreal>(0, number(text(pageItem, QStringLiteral("topMargin")))),
                             qMax<qreal>(0, number(text(pageItem, QStringLiteral("rightMargin")))),
                             qMax<qreal>(0, number(text(pageItem, QStringLiteral("bottomMargin")))));
    // The items are built anew from the document on every call, so a list fetched earlier does not
    // show later edits.
    page.items = readChildren(pageItem, 0);
    return page;
}

QVector<TemplateItem> LabelTemplate::editableItems() const
{
    QVector<TemplateItem> out;
    collectEditable(page().items, out);
    return out;
}

void LabelTemplate::setContent(QDomElement item, const QString &value)
{
    setText(ensureProperty(item, QStringLiteral("content"), QStringLiteral("QString")), value);
}

void LabelTemplate::setField(QDomElement item, const QString &datasource, const QString &field)
{
    setText(ensureProperty(item, QStringLiteral("datasource"), QStringLiteral("QString")), datasource);
    setText(ensureProperty(item, QStringLiteral("field"), QStringLiteral("QString")), field);
}

void LabelTemplate::setGeometry(QDomElement item, const QRectF &mm)
{
    QDomElement g = ensureProperty(item, QStringLiteral("geometry"), QStringLiteral("QRect"));
    // Rounds to whole tenths: 12.34 mm is stored as 123 and reads back as 12.3 mm. Plain
    // truncation would lose a step, as 0.3 / 0.1 comes out just below 3 in floating point.
    g.setAttribute(QStringLiteral("x"), qRound(mm.x() / kGeometryUnit));
    g.setAttribute(QStringLiteral("y"), qRound(mm.y() / kGeometryUnit));
    g.setAttribute(QStringLiteral("width"), qRound(mm.width() / kGeometryUnit));
    g.setAttribute(QStringLiteral("height"), qRound(mm.height() / kGeometryUnit));
}

} // namespace LimeReport
