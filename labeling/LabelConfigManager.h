#pragma once
// The one owner of the machines' label records: loaded from "Machines/<name>/LabelConfig.xml"
// under the host's "ConfigDir" on first use, shared by every page and export, reloaded when
// the host announces changed files (7001, 7013).

#include "velmor_labeling_export.h"

#include "LabelModel.h"
#include "common/CSingleton.h"

#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class VELMOR_LABELING_EXPORT LabelConfigManager : public CSingleton<LabelConfigManager>, public QObject
{
public:
    ~LabelConfigManager() override;

    // The cached record of `machine`, loaded first when there is none; never null.
    QSharedPointer<PRODENTITY::LabelModel> get(const QString &machine);
    // Writes the cached record of `machine` to its file (creating the machine's folder).
    // False when nothing was written, with the path and the reason in `why`.
    bool save(const QString &machine, QString *why = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class CSingleton<LabelConfigManager>;
    LabelConfigManager();

    void load(const QString &machine);
    void loadMachinesOfTypes(const QStringList &types);

    QMap<QString, QSharedPointer<PRODENTITY::LabelModel>> m_models;
};

template <>
VELMOR_LABELING_EXPORT LabelConfigManager *CSingleton<LabelConfigManager>::instance();
