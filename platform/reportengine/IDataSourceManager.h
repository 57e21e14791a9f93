#pragma once
// The engine's data sources: models registered under a table name. Templates
// read rows only from these; they never bring a query of their own.

#include "velmor_label_core_export.h"

#include <QString>

class QAbstractItemModel;

namespace LimeReport {

class VELMOR_LABEL_CORE_EXPORT IDataSourceManager
{
public:
    virtual ~IDataSourceManager() = default;
    // Registers `model` under `name`, replacing an earlier source of that name.
    // With `owned` the engine frees a model that has no parent when it is replaced
    // or the engine goes; a model with a parent always stays its parent's.
    virtual bool addModel(const QString &name, QAbstractItemModel *model, bool owned) = 0;
    // Reads the column names of every source again, for the designer's field list.
    virtual void updateDatasourceModel() = 0;
};

} // namespace LimeReport
