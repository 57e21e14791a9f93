#pragma once

#include "IDataSourceManager.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QStringList>

namespace LimeReport {

// One registered table as the renderer reads it: every row fetched, columns by name.
class DataTable
{
public:
    DataTable() = default;
    explicit DataTable(QAbstractItemModel *model);
    bool isValid() const { return m_model; }
    int rowCount() const { return m_rows; }
    int column(const QString &name) const { return m_columns.value(name, -1); }
    QString value(int row, int column) const;

private:
    QPointer<QAbstractItemModel> m_model;
    QHash<QString, int> m_columns;
    int m_rows = 0;
};

class DataSourceManager : public IDataSourceManager
{
public:
    ~DataSourceManager() override;
    bool addModel(const QString &name, QAbstractItemModel *model, bool owned) override;
    void updateDatasourceModel() override;

    DataTable table(const QString &name) const;
    bool contains(const QString &name) const;
    // "table.field" texts for the designer, as of the last update.
    QStringList fieldNames() const { return m_fieldNames; }
    // Counts changes so that rendered pages know when the data moved on.
    quint64 generation() const { return m_generation; }

private:
    struct Source {
        QPointer<QAbstractItemModel> model;
        bool owned = false;
    };
    void release(Source &source);

    QMap<QString, Source> m_sources;
    QStringList m_fieldNames;
    quint64 m_generation = 0;
};

} // namespace LimeReport
