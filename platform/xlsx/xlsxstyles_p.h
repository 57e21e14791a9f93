#pragma once
// The workbook's styles part: which cell styles show dates, and the formats that
// writes add to it (each once).

#include "xlsxformat.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>
#include <QXmlStreamAttributes>

#include <vector>

namespace QXlsx::detail {

class ReadBudget;

// True when a number format shows a date or a time.
bool isDateFormatCode(const QString &code);
bool isBuiltInDateFormat(int id);

class Styles
{
public:
    // An empty part (the package has none) starts from a minimal style sheet.
    bool load(const QByteArray &xml, ReadBudget *budget, QString *error);

    bool isDateStyle(int xf) const;
    // Index of the cell style for a format, added on first use.
    int styleFor(const Format &format);

    bool hasNewStyles() const { return !m_added.isEmpty(); }
    bool existed() const { return m_existed; }
    bool write(QByteArray *out, QString *error) const;

private:
    struct Added
    {
        Format format;
        int font = 0;
        int border = 0;
    };
    int fontFor(const Format &format);
    int borderFor(const Format &format);

    QByteArray m_xml;
    bool m_existed = false;
    QHash<int, QString> m_numFmts;
    std::vector<int> m_xfNumFmt;
    int m_fontCount = 0;
    int m_borderCount = 0;
    int m_fillCount = 0;
    bool m_hasCellStyleXfs = false;
    // The default font's children, local name and attributes, to base new fonts on.
    QVector<QPair<QString, QXmlStreamAttributes>> m_baseFont;
    QVector<Added> m_added;
    QVector<QPair<bool, int>> m_newFonts;    // bold, size
    QVector<Format::BorderStyle> m_newBorders;
};

} // namespace QXlsx::detail
