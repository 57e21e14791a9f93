// The label data source and the label position: the machine's scripts on the script runner.
#include "LabelingAPI.h"

#include "LabelConfigManager.h"
#include "LabelScriptFolder_p.h"
#include "LabelingLog_p.h"
#include "LuaHelper.h"
#include "common/AtomicFile.h"
#include "common/SafePath.h"

#include "BaseFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>

namespace velmor::labeling {

// Failures are only logged, so callers go on to run their script in any case. Existing files are
// skipped, which makes it cheap to call before each script run.
void prepareScriptFolder()
{
    const QString folder = LuaHelper::scriptFolder();
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        qCWarning(lcLabeling) << "cannot create the script folder" << folder;
    // Kept for the life of the process, so a missing library is logged once per name rather than
    // on each label.
    static QSet<QString> reported;
    const QString templates = QCoreApplication::applicationDirPath() + QStringLiteral("/lua_template/");
    for (const QString &name : {QStringLiteral("xmlSimple.lua"), QStringLiteral("dkjson.lua")}) {
        const QString target = folder + QLatin1Char('/') + name;
        if (QFileInfo::exists(target))
            continue;   // a copy there is the user's: never refreshed
        const QString source = templates + name;
        if (!QFileInfo::exists(source)) {
            if (!reported.contains(name)) {
                reported.insert(name);
                qCWarning(lcLabeling) << "label script library missing:" << source;
            }
            continue;
        }
        QString why;
        // The copy has to be all or nothing: a partial target would pass the exists test on the
        // next call and then be kept for good.
        if (!velmor::copyFileAtomically(source, target, &why))
            qCWarning(lcLabeling) << "cannot copy" << source << "to" << target << why;
    }
}

} // namespace velmor::labeling

// The parameters arrive as second, then first, but the script receives them as first, then second.
// An empty map can mean no rules, a failed script or a result that is no object; only the script
// failure is described in the error text here.
QMap<QString, QString> LABELAPI_GetDataSource(QString ignored, QString machine, QString second, QString first,
                                              QString &error)
{
    Q_UNUSED(ignored)
    first.replace(QLatin1String("Pre_Milling"), QLatin1String("PreMilling"));
    QMap<QString, QString> values;
    const QSharedPointer<PRODENTITY::LabelModel> record = LabelConfigManager::instance()->get(machine);
    // A machine without data rules needs no script, so neither the folder nor the error text is
    // touched.
    if (record->get_DataRules().isEmpty())
        return values;
    velmor::labeling::prepareScriptFolder();
    const QString script = record->getDataSrcLuaScript();
    QJsonDocument document;
    if (!CSingleton<LuaHelper>::instance()->RunContent(script, QStringList{first, second}, document, error,
                                                       QStringLiteral("main"))) {
        // The two-argument form fills both places in one pass, so a "%2" inside the script's
        // message is not taken for a placeholder.
        error = QStringLiteral("标签数据源脚本执行失败 msg:%1, 内容:%2").arg(error, script);
        return values;
    }
    if (!document.isObject())
        return values;
    const QJsonObject object = document.object();
    // Keys are kept even when their value is not a string: {"a":"x","b":5} gives "x" for a and an
    // empty string for b.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        values.insert(it.key(), it.value().isString() ? it.value().toString() : QString());
    return values;
}

// Appends ten values to the list without clearing it. Their order is the contract with the reader:
// edge flag, selected keys, odd length and width, then datum and two distances for LW, and the
// same for WL.
void LABELAPI_CalCulateLabelAxis(QString folderKey, QString machine, QList<QVariant> &out)
{
    const QSharedPointer<PRODENTITY::LabelModel> record = LabelConfigManager::instance()->get(machine);
    QStringList selected;
    // With the flag off no script runs and the selected list stays empty, yet it still takes its
    // place in the output.
    if (record->IsLabelToEdge) {
        velmor::labeling::prepareScriptFolder();
        const QString script = record->getLabelFixEdgeScript();
        QString input;
        // The key becomes a folder name in the path, so it is checked before the path is built.
        // When it is rejected or the file cannot be opened, the script still runs, with empty
        // input.
        if (velmor::isSafePathComponent(folderKey)) {
            QFile nesting(Velmor::basePath(QStringLiteral("temp/%1/NestingInputData.xml").arg(folderKey)));
            if (nesting.open(QIODevice::ReadOnly))
                input = QString::fromUtf8(nesting.readAll());
        } else {
            qCWarning(lcLabeling) << "folder key cannot be a folder name, no nesting input:" << folderKey;
        }
        input.replace(QLatin1String("Pre_Milling"), QLatin1String("PreMilling"));
        QJsonDocument document;
        QString error;
        // A failure here reaches only the debug log: the caller gets an empty selection together
        // with the configured distances.
        if (!CSingleton<LuaHelper>::instance()->RunContent(script, input, document, error, QStringLiteral("main"))) {
            qDebug().noquote() << QStringLiteral("板件固定贴标脚本执行错误 msg:%1, 内容:%2").arg(error, script);
        } else if (document.isObject()) {
            const QJsonObject object = document.object();
            // Only a real boolean true selects a key: {"P1":true,"P2":false,"P3":1} yields just
            // P1.
            for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
                if (it.value().isBool() && it.value().toBool())
                    selected << it.key();
            }
        }
    }
    // The string list goes in as a single element, so the positions after it do not shift with the
    // number of selected keys.
    out << record->IsLabelToEdge << selected << record->OddLabelToEdgeLength << record->OddLabelToEdgeWidth
        << record->get_LabelDatumLW() << record->LabelDatumLWDistance1 << record->LabelDatumLWDistance2
        << record->get_LabelDatumWL() << record->LabelDatumWLDistance1 << record->LabelDatumWLDistance2;
}
