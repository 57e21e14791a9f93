/*
 * Keeps item models under table names and hands them out as tables of display text. addModel
 * registers or swaps a model, table() wraps it in a fresh DataTable, and updateDatasourceModel
 * collects the "table.column" names. Registering a model and rereading the names both raise
 * m_generation.
 */
#include "DataSourceManager.h"

#include "ReportEngineLog.h"

namespace LimeReport {

DataTable::DataTable(QAbstractItemModel *model)
    : m_model(model)
{
    if (!model)
        return;
    // SQL models hand out rows in slices; a label job needs all of them.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    m_rows = model->rowCount();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString name = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // Of two columns with the same header the first one wins; a column without a header cannot
        // be found by name.
        if (!name.isEmpty() && !m_columns.contains(name))
            m_columns.insert(name, c);
    }
}

QString DataTable::value(int row, int column) const
{
    // A negative column gives an empty string, so the result of a failed column lookup can be
    // passed in as it is.
    if (!m_model || column < 0)
        return QString();
    return m_model->data(m_model->index(row, column), Qt::DisplayRole).toString();
}

DataSourceManager::~DataSourceManager()
{
    for (Source &s : m_sources)
        release(s);
}

void DataSourceManager::release(Source &source)
{
    QAbstractItemModel *model = source.model.data();
    // Cleared before the search below, or this entry would find itself in m_sources and the model
    // would not be deleted.
    source.model.clear();
    if (!source.owned || !model || model->parent())
        return;
    for (const Source &other : qAsConst(m_sources))
        if (other.model == model)
            return;                         // still registered under another name
    delete model;
}

bool DataSourceManager::addModel(const QString &name, QAbstractItemModel *model, bool owned)
{
    if (name.isEmpty() || !model) {
        qCWarning(lcReportEngine) << "a data source needs a name and a model:" << name;
        return false;
    }
    auto it = m_sources.find(name);
    if (it == m_sources.end()) {
        m_sources.insert(name, Source{model, owned});
    } else if (it->model == model) {
        it->owned = it->owned || owned;     // the same model again keeps its one owner
    } else {
        // The old model has to go first: once the entry points to the new one, nothing here could
        // free it.
        release(*it);
        it->model = model;
        it->owned = owned;
    }
    ++m_generation;
    return true;
}

void DataSourceManager::updateDatasourceModel()
{
    m_fieldNames.clear();
    for (auto it = m_sources.cbegin(); it != m_sources.cend(); ++it) {
        if (!it->model)
            continue;
        for (int c = 0; c < it->model->columnCount(); ++c)
            m_fieldNames.append(it.key() + QLatin1Char('.')
                                + it->model->headerData(c, Qt::Horizontal).toString());
    }
    ++m_generation;
}

DataTable DataSourceManager::table(const QString &name) const
{
    const auto it = m_sources.constFind(name);
    if (it == m_sources.cend() || !it->model)
        return DataTable();
    return DataTable(it->model);
}

bool DataSourceManager::contains(const QString &name) const
{
    const auto it = m_sources.constFind(name);
    return it != m_sources.cend() && it->model;
}

} // namespace LimeReport
