/*
 * Serves the packing page from a local folder in place of a back end. Construction loads the
 * order, either from the data file saved earlier or, the first time, from the source files, and
 * then the stored packs. Part IDs tie the two together: cabinets, panels and metals are indexed by
 * them, and a pack is kept as its record plus a list of part IDs. Each change to the packs is made
 * in memory first and then written out as a whole, and a failed write puts the former packs back.
 */
#include "LocalDataProxy.h"
#include "LocalDataProxy_p.h"

#include "CommonConfig.h"
#include "OrderImport.h"
#include "PackingLog.h"
#include "QuentaProcess.h"
#include "common/AtomicFile.h"
#include "common/SafePath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

const char *const progressTitle = "加载进度";
// packages.json holds a few hundred packs; a file far beyond that is not one of ours.
constexpr qint64 MaxPackagesFileSize = 64 * 1024 * 1024;

// 32 hex digits, without braces or hyphens.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString dataFileOf(const QString &folder)
{
    return folder + QStringLiteral("/files/KeltraData.xml");
}

QString packagesFileOf(const QString &folder)
{
    return folder + QStringLiteral("/packages.json");
}

} // namespace

// A failed load shows in errorText and leaves the folder empty; on success errorText is not
// touched. cleanPath() drops a trailing slash, which the later rename relies on: "/orders/job/"
// plus "_A17" would otherwise name an entry inside the folder.
LocalDataProxy::LocalDataProxy(const QString &folder, QString &errorText)
    : m_folder(QDir::cleanPath(folder))
{
    QDir().mkpath(m_folder + QStringLiteral("/files"));
    QDir().mkpath(m_folder + QStringLiteral("/srcFiles"));
    if (loadLocalPackages())
        return;
    errorText = m_loadError;
    m_folder.clear();
    m_loadError.clear();
    // The load may have set this global before it failed.
    g_localDataFile.clear();
    QuentaProcess::GetInstance()->showProcess(100, QStringLiteral("加载本地文件失败"), QString::fromUtf8(progressTitle), 0, 100);
}

// Needs the files and srcFiles subfolders, which the constructor creates beforehand. A false
// return leaves the reason in m_loadError.
bool LocalDataProxy::loadLocalPackages()
{
    QString dataFile = dataFileOf(m_folder);
    QList<QSharedPointer<PRODENTITY::CCabinet>> cabinets;
    // The saved data file wins over the source files, because it holds the part IDs that the
    // stored packs refer to.
    if (QFileInfo::exists(dataFile)) {
        g_localDataFile = dataFile;
        if (!importOrderFiles({dataFile}, cabinets, m_loadError)) {
            qCDebug(lcPacking).noquote() << m_loadError;
            return false;
        }
    } else {
        QStringList sources;
        const QDir srcFiles(m_folder + QStringLiteral("/srcFiles"));
        const QStringList patterns{QStringLiteral("*.xml"), QStringLiteral("*.xlsx"), QStringLiteral("*.xls"),
                                   QStringLiteral("*.csv"), QStringLiteral("*.pnx")};
        // Takes files directly in srcFiles, not in subfolders, in whatever order the file system
        // lists them.
        for (const QString &name : srcFiles.entryList(patterns, QDir::Files, QDir::Unsorted))
            sources.append(srcFiles.absoluteFilePath(name));
        if (!importOrderFiles(sources, cabinets, m_loadError)) {
            qCDebug(lcPacking).noquote() << m_loadError;
            return false;
        }
        if (cabinets.isEmpty()) {
            m_loadError = tr("导入的文件中没有柜体！");
            return false;
        }
        // First load: the folder's own part IDs, kept from now on.
        for (const auto &cabinet : qAsConst(cabinets)) {
            for (const auto &panel : cabinet->get_Panels())
                panel->set_PartID(newId());
            for (const auto &metal : cabinet->get_Metals())
                metal->set_PartID(newId());
        }
        // Without the data file the next load would give the parts new IDs and orphan
        // every stored pack.
        if (!saveCabinetsToXml(dataFile, cabinets)) {
            m_loadError = tr("保存订单数据失败：%1").arg(dataFile);
            return false;
        }
        g_localDataFile = dataFile;
        // The first cabinet's order number names the folder for the whole import.
        const QString orderNo = velmor::orderPathName(cabinets.first()->get_OrderNo());
        const QString renamed = m_folder + QLatin1Char('_') + orderNo;
        // Done after the save so that the data file moves along: "/orders/job" with order "A17"
        // becomes "/orders/job_A17". A failed rename is no error; the folder keeps its name. Later
        // loads find the data file and skip this branch, so the suffix is not added twice.
        if (!orderNo.isEmpty() && QDir().rename(m_folder, renamed)) {
            m_folder = renamed;
            // Both paths still point into the old folder name and must be built again.
            dataFile = dataFileOf(m_folder);
            g_localDataFile = dataFile;
        }
    }

    // The members change only after the import has succeeded. The three indexes are rebuilt from
    // the same cabinets so that they agree with one another.
    m_cabinets = cabinets;
    m_cabinetByPartId.clear();
    m_panelByPartId.clear();
    m_metalByPartId.clear();
    for (const auto &cabinet : qAsConst(m_cabinets)) {
        for (const auto &panel : cabinet->get_Panels()) {
            m_cabinetByPartId.insert(panel->get_PartID(), cabinet);
            m_panelByPartId.insert(panel->get_PartID(), panel);
        }
        for (const auto &metal : cabinet->get_Metals()) {
            m_cabinetByPartId.insert(metal->get_PartID(), cabinet);
            m_metalByPartId.insert(metal->get_PartID(), metal);
        }
    }
    m_packs.clear();
    m_packPartIds.clear();
    const QString packages = packagesFileOf(m_folder);
    // No packages file means that nothing has been packed yet, which counts as success.
    return !QFileInfo::exists(packages) || readPackages(packages);
}

bool LocalDataProxy::readPackages(const QString &path)
{
    QFile file(path);
    QString reason;
    // A damaged file fails the load untouched: a save would otherwise replace every pack
    // it held with the packs of this run.
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
    } else if (file.size() > MaxPackagesFileSize) {
        // Checked before readAll(), so an oversized file is not read into memory. Exactly 64 MiB
        // still passes.
        reason = tr("文件过大");
    } else if (localpackages::parse(file.readAll(), m_packs, m_packPartIds, &reason)) {
        return true;
    }
    m_loadError = tr("读取包件信息失败：") + reason;
    return false;
}

bool LocalDataProxy::saveLocalPackages()
{
    QString reason;
    if (!velmor::writeFileAtomically(packagesFileOf(m_folder), localpackages::serialize(m_packs, m_packPartIds), &reason)) {
        m_ErrorMsg = tr("保存包件信息失败：") + reason;
        return false;
    }
    return true;
}

// Callers copy the old state, change the members and then call this. On failure the copies go
// back, so memory keeps matching what was stored before the change.
bool LocalDataProxy::saveOrRestore(const QMap<QString, QSharedPointer<PackModel>> &packs,
                                   const QMap<QString, QStringList> &partIds)
{
    if (saveLocalPackages())
        return true;
    m_packs = packs;
    m_packPartIds = partIds;
    return false;
}

// The query, its kind and the order folder are ignored, since the folder holds a single order.
// Parts and packs are appended to the caller's lists, while the cabinet list is replaced.
bool LocalDataProxy::loadParts(QString &, bool &, QString &, QList<QSharedPointer<PartModel>> &parts,
                               QList<QSharedPointer<PackModel>> &packs,
                               QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets)
{
    QuentaProcess *progress = QuentaProcess::GetInstance();
    progress->showProcess(50, tr("开始解析XML部件数据……"), QString::fromUtf8(progressTitle), 0, 100);
    QHash<QString, QString> packOf; // part ID -> the last pack (by pack ID) that lists it
    for (auto it = m_packPartIds.cbegin(); it != m_packPartIds.cend(); ++it)
        for (const QString &partId : it.value())
            packOf.insert(partId, it.key());

    for (auto it = m_panelByPartId.cbegin(); it != m_panelByPartId.cend(); ++it) {
        const PRODENTITY::CPanel &panel = *it.value();
        auto part = QSharedPointer<PartModel>::create();
        // A part that no pack lists gets an empty string here, and that alone marks it as
        // unpacked.
        const QString pack = packOf.value(it.key());
        part->basicMaterial = panel.get_BasicMaterial();
        part->category = tr("板件");
        part->id = panel.get_ID();
        part->material = panel.get_Material();
        part->num = 1;
        part->isPack = !pack.isEmpty();
        part->packedNum = part->isPack ? 1 : 0;
        part->packID = pack;
        part->partID = panel.get_PartID();
        part->partName = panel.get_Name();
        part->partNumber = panel.get_PartNumber();
        part->partLength = panel.get_Length();
        part->partWidth = panel.get_Width();
        part->partHeight = panel.get_Thickness();
        part->thickness = panel.get_Thickness();
        part->partType = 0;
        part->isCanPack = true;
        parts.append(part);
    }
    for (auto it = m_metalByPartId.cbegin(); it != m_metalByPartId.cend(); ++it) {
        const PRODENTITY::CMetal &metal = *it.value();
        auto part = QSharedPointer<PartModel>::create();
        const QString pack = packOf.value(it.key());
        part->category = tr("五金");
        part->id = metal.get_Id();
        part->num = metal.get_Num();
        part->isPack = !pack.isEmpty();
        // Metals are packed by the whole quantity: 8 pieces in a pack count as 8, unpacked as 0. A
        // panel counts as 1.
        part->packedNum = part->isPack ? part->num : 0;
        part->packID = pack;
        part->partID = metal.get_PartID();
        part->partName = metal.get_Name();
        part->partNumber = metal.get_PartNumber();
        part->partLength = metal.get_Length();
        part->partWidth = metal.get_Width();
        part->partHeight = metal.get_Height();
        part->thickness = 0;
        part->partType = 1;
        part->style = metal.get_Style();
        part->unit = metal.get_Unit();
        part->isCanPack = true;
        parts.append(part);
    }
    // The page gets copies, so its edits do not reach the stored packs. The cabinets below are
    // shared objects.
    for (const auto &pack : qAsConst(m_packs))
        packs.append(QSharedPointer<PackModel>::create(*pack));
    cabinets = m_cabinets;
    progress->showProcess(70, tr("XML部件数据解析完成……"), QString::fromUtf8(progressTitle), 0, 100);
    return true;
}

bool LocalDataProxy::packParts(QList<QSharedPointer<PackPartModel>> packs)
{
    // Copying the maps is enough here, as packs are added and existing ones stay unaltered.
    const auto oldPacks = m_packs;
    const auto oldPartIds = m_packPartIds;
    const QString user = CommonConfig::instance()->getLoginUserName();
    for (const auto &record : qAsConst(packs)) {
        // An empty record makes no pack; the type check below also needs a first part.
        if (!record || record->partIDs.isEmpty())
            continue;
        auto pack = QSharedPointer<PackModel>::create();
        pack->packID = newId();
        pack->packDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        pack->packNo = record->packNo;
        pack->packQty = record->packQty;
        bool ok = false;
        // Text that is no number gives 0: "12" becomes 12, "A3" becomes 0.
        pack->packSeq = record->packSeq.toInt(&ok);
        if (!ok)
            pack->packSeq = 0;
        pack->packState = 1;
        // The first part decides the type of the whole pack: 1 for a metal, otherwise 0.
        pack->packType = m_metalByPartId.contains(record->partIDs.first()) ? 1 : 0;
        pack->packUserCode = user;
        pack->packUserName = user;
        pack->isDelete = false;
        m_packs.insert(pack->packID, pack);
        m_packPartIds[pack->packID].append(record->partIDs);
    }
    return saveOrRestore(oldPacks, oldPartIds);
}

bool LocalDataProxy::deletePacks(QStringList &packIds)
{
    // These copies share the pack objects, which keeps removed packs alive for a restore.
    const auto oldPacks = m_packs;
    const auto oldPartIds = m_packPartIds;
    for (const QString &id : qAsConst(packIds)) {
        // Unknown IDs are passed over without an error. Parts of a removed pack show as unpacked
        // at the next loadParts(), which works out their state from the remaining lists.
        m_packs.remove(id);
        m_packPartIds.remove(id);
    }
    return saveOrRestore(oldPacks, oldPartIds);
}

bool LocalDataProxy::updatePackSeq(QMap<QString, int> packSeqs)
{
    // The numbers change in place, so the old packs are copied first.
    QMap<QString, QSharedPointer<PackModel>> oldPacks;
    // A plain map copy would share the objects: after changing 3 to 7, the "old" pack would read 7
    // as well and a restore would bring nothing back.
    for (auto it = m_packs.cbegin(); it != m_packs.cend(); ++it)
        oldPacks.insert(it.key(), QSharedPointer<PackModel>::create(*it.value()));
    for (auto it = packSeqs.cbegin(); it != packSeqs.cend(); ++it)
        if (m_packs.contains(it.key()))
            m_packs[it.key()]->packSeq = it.value();
    // The part lists do not change here, so the member itself serves as its old value.
    return saveOrRestore(oldPacks, m_packPartIds);
}
