#pragma once
// What the Excel list writers share: where templates are, where lists go, the cell format.

#include "common/BaseFolder.h"
#include "common/SafePath.h"

#include <xlsxdocument.h>
#include <xlsxformat.h>

#include <QDir>
#include <QString>

namespace excellist {

// "<base>/Config/ExcelFormTemplate/<name>".
inline QString templatePath(const QString &fileName)
{
    return velmor::baseSubFolder(QStringLiteral("Config/ExcelFormTemplate")) + QLatin1Char('/') + fileName;
}

// "<folder>/<prefix><number>.xlsx". Order and list numbers come from servers and callers,
// so the number is named by the rule for order numbers: two numbers never share a file,
// and a long one is cut to a name the file system takes. Empty for an empty number.
inline QString outputPath(const QString &folder, const QString &prefix, const QString &number)
{
    const QString name = velmor::orderPathName(number);
    return name.isEmpty() ? QString() : velmor::joinInside(folder, prefix + name + QStringLiteral(".xlsx"));
}

// Thin border on every side, vertically centred, not bold, size 10.
inline QXlsx::Format dataFormat()
{
    QXlsx::Format format;
    format.setBorderStyle(QXlsx::Format::BorderThin);
    format.setVerticalAlignment(QXlsx::Format::AlignVCenter);
    format.setFontBold(false);
    format.setFontSize(10);
    return format;
}

// The writes of one list into a workbook; the first refused one is kept, so that a list
// with a value missing (a name longer than a cell holds) is never reported as written.
class ListSheet
{
public:
    explicit ListSheet(QXlsx::Document &xlsx)
        : m_xlsx(xlsx)
    {
    }

    void write(int row, int column, const QVariant &value, const QXlsx::Format &format = QXlsx::Format())
    {
        check(m_xlsx.write(row, column, value, format));
    }
    void mergeCells(const QXlsx::CellRange &range, const QXlsx::Format &format = QXlsx::Format())
    {
        check(m_xlsx.mergeCells(range, format));
    }
    void setRowHeight(int first, int last, double height) { check(m_xlsx.setRowHeight(first, last, height)); }
    void setColumnWidth(int first, int last, double width) { check(m_xlsx.setColumnWidth(first, last, width)); }

    bool ok() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

private:
    void check(bool done)
    {
        if (!done && m_error.isEmpty())
            m_error = m_xlsx.errorString();
    }

    QXlsx::Document &m_xlsx;
    QString m_error;
};

} // namespace excellist
