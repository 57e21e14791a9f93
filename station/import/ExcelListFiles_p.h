#pragma once
// What the Excel list writers share: where templates are, where lists go, the cell format.

#include "common/BaseFolder.h"
#include "common/SafePath.h"

#include <xlsxformat.h>

#include <QDir>
#include <QString>

namespace excellist {

// "<base>/Config/ExcelFormTemplate/<name>".
inline QString templatePath(const QString &fileName)
{
    return velmor::baseSubFolder(QStringLiteral("Config/ExcelFormTemplate")) + QLatin1Char('/') + fileName;
}

// The list's file inside `folder`; order numbers and list numbers come from servers and
// callers, so the name is made one path component. Empty when no usable name is left.
inline QString outputPath(const QString &folder, const QString &fileName)
{
    return velmor::joinInside(folder, velmor::sanitizePathComponent(fileName));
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

} // namespace excellist
