#pragma once
// A label template in the .lrxml subset that labels need. The document itself is
// the store, so elements the engine does not know are written back unchanged.

#include <QDomDocument>
#include <QFont>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

namespace LimeReport {

struct TemplateItem {
    enum Kind { Text, Barcode, Image, DataBand, SubDetailBand, Other };
    Kind kind = Other;
    QString className;
    QString name;
    QRectF geometry;            // millimetres, relative to the parent band or page area
    QString content;            // text, or barcode content; may hold $D{table.field}
    QString datasource;         // bands and images
    QString field;              // images: the column holding a file path
    QString symbology;          // barcodes: "CODE128", "QRCODE", ...
    QFont font;
    int alignment = 0;
    QVector<TemplateItem> children;
    QDomElement element;
};

struct TemplatePage {
    QSizeF size;                // millimetres
    QMarginsF margins;          // millimetres
    QVector<TemplateItem> items;
};

class LabelTemplate
{
public:
    bool load(const QByteArray &xml, QString *error);
    QByteArray save() const;
    bool isNull() const { return m_doc.isNull(); }
    // A copy of its own: a document copy shares the tree, so edits would reach the original.
    LabelTemplate clone() const;

    // The first report page; labels have one.
    TemplatePage page() const;
    // Every text, barcode and image item, bands flattened, in document order.
    QVector<TemplateItem> editableItems() const;

    // Edits write straight into the document.
    static void setContent(QDomElement item, const QString &text);
    static void setField(QDomElement item, const QString &datasource, const QString &field);
    static void setGeometry(QDomElement item, const QRectF &mm);

private:
    QDomDocument m_doc;
};

} // namespace LimeReport
