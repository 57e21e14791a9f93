#pragma once

#include "xlsxsheetmodel_p.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace QXlsx {

class WorksheetPrivate
{
public:
    QString name;
    std::unique_ptr<detail::SheetModel> model;
    QByteArray xml;      // the part the sheet was read from
    bool isCopy = false; // made by copySheet: written fresh, without the source's related parts
    bool dirty = false;
    QString failure; // why the part did not parse, once it was tried
    QString *error = nullptr; // the document's error text
};

} // namespace QXlsx
