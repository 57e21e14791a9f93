/*
 * Turns order files into cabinets, choosing the reader by file suffix: split-order XML is
 * deserialized directly, cutting lists go through a configured column map. When every file has
 * been read, the board sort settings flatten nested panels and drop unwanted ones. The IDs of
 * dropped panels stay in one process-wide list until the next run. OrderFilesCache wraps this path
 * and replays its last result while files and settings are unchanged; saveCabinetsToXml goes the
 * other way, from cabinets to a file.
 */
#include "OrderImport.h"

#include "CommonConfig.h"
#include "ImportExcelFile.h"
#include "OrderFile.h"
#include "XmlStream.h"
#include "common/YieldPoint.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QUuid>

Q_LOGGING_CATEGORY(lcOrderImport, "velmor.station.orderimport")

using namespace PRODENTITY;

namespace {

QStringList &removedPanelIds()
{
    static QStringList ids;
    return ids;
}

QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

// Appends to `cabinets` only after every check has passed, so a refused list leaves it as it was.
bool importCuttingList(const QString &path, bool text, CabinetList &cabinets, QString &error)
{
    const QString name = QFileInfo(path).fileName();
    CImportExcelFile reader;
    // Keys are 0-based and sorted, so a highest key of 7 makes the reader keep 8 values per row.
    QMap<int, QString> columns;
    if (!reader.loadConfig(columns)) {
        error = QObject::tr("文件[%1]导入失败,详见日志！").arg(name);
        return false;
    }
    // Values right of the last configured column are never used.
    const int columnCount = columns.isEmpty() ? 0 : columns.lastKey() + 1;
    if (!(text ? reader.readTextFile(path, columnCount) : reader.readExcelFile(path, columnCount))) {
        // A file that opened but was refused says why; only one that did not open may be held by another program.
        error = reader.errorString().isEmpty()
            ? QObject::tr("文件[%1]打开失败,请检查是否已经打开了该文件！").arg(name)
            : QObject::tr("文件[%1]导入失败：%2").arg(name, reader.errorString());
        return false;
    }
    const CabinetList read = reader.rowsToCabinets(columns);
    int parts = 0;
    for (const auto &cabinet : read)
        parts += cabinet->get_Panels().size() + cabinet->get_Metals().size();
    // A list that yields nothing was read wrongly (encoding, columns); saying so beats an empty order.
    if (parts == 0 && QFileInfo(path).size() > 0) {
        error = QObject::tr("文件[%1]中没有读到任何板件或五金,请检查文件内容和导入列设置！").arg(name);
        return false;
    }
    cabinets.append(read);
    return true;
}

} // namespace

// Stops at the first file that fails; cabinets from earlier files then remain in the list,
// unsorted. Files with any other suffix are skipped without a message.
bool importOrderFiles(const QStringList &files, CabinetList &cabinets, QString &error)
{
    // Callers keep one error member across runs: each run's text stands alone.
    error.clear();
    removedPanelIds().clear();
    for (const QString &path : files) {
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix == QLatin1String("xml")) {
            CabinetList read;
            QString why;
            if (!readSplitOrderXml({path}, read, why)) {
                error = QObject::tr("文件[%1]导入失败：%2.").arg(QFileInfo(path).fileName(), why);
                return false;
            }
            error += why; // what the reader noted about a file it read
            cabinets.append(read);
        } else if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xls")) {
            if (!importCuttingList(path, false, cabinets, error))
                return false;
        } else if (suffix == QLatin1String("csv") || suffix == QLatin1String("pnx")) {
            if (!importCuttingList(path, true, cabinets, error))
                return false;
        }
    }
    // Runs once over the whole list, including cabinets the caller had put there before the call.
    removedPanelIds() = applyBoardSortSettings(cabinets);
    return true;
}

bool OrderFilesCache::importOrderFiles(const QStringList &files, CabinetList &cabinets, QString &error)
{
    // Only split-order XML is kept: a cutting list reads further settings.
    const bool xmlOnly = !files.isEmpty() && std::all_of(files.cbegin(), files.cend(), [](const QString &path) {
        return QFileInfo(path).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0;
    });
    // An empty key means "do not cache": it stays empty for mixed or non-XML input and is emptied
    // again when a file cannot be read, which leaves the error report to the real import.
    QByteArray key;
    if (xmlOnly) {
        const BoardSortConfig sort = CommonConfig::instance()->getBoardSortSetting();
        // Holds the settings that applyBoardSortSettings reads, then a 20-byte SHA-1 per file.
        // With a one-digit system setting and two files that is 1 + 4 + 40 = 45 bytes. Hashing the
        // content means a file edited under the same path is read again.
        key = QByteArray::number(CommonConfig::instance()->getSystemConfig()) + char(sort.IsOutsourceWithParent)
            + char(sort.IsShowChildPanel) + char(sort.IsShowParentPanel) + char(sort.IsOutsourceSort);
        for (const QString &path : files) {
            QFile file(path);
            QCryptographicHash digest(QCryptographicHash::Sha1);
            if (!file.open(QIODevice::ReadOnly) || !digest.addData(&file)) {
                key.clear();
                break;
            }
            key += digest.result();
        }
    }
    if (!key.isEmpty() && key == m_key && files == m_files) {
        // The list holds shared pointers, so a hit hands out the same cabinet objects as the
        // earlier run, not copies.
        cabinets.append(m_cabinets);
        // Restored so that lastRemovedPanelIds() answers for this run as well.
        removedPanelIds() = m_removed;
        return true;
    }
    // Emptied before the import, so a failed run leaves nothing to replay.
    m_key.clear();
    m_files.clear();
    m_cabinets.clear();
    m_removed.clear();
    // A separate list keeps cabinets the caller already holds out of both the sorting and the
    // cache.
    CabinetList read;
    // The leading :: picks the free function; without it the name would resolve to this method.
    if (!::importOrderFiles(files, read, error))
        return false;
    cabinets.append(read);
    if (!key.isEmpty()) {
        m_key = key;
        m_files = files;
        m_cabinets = read;
        m_removed = removedPanelIds();
    }
    return true;
}

// Text is added to `error` rather than replacing it, and may be set even when the result is true.
// Panel IDs must be unique across the files of one call.
bool readSplitOrderXml(const QStringList &files, CabinetList &cabinets, QString &error)
{
    QHash<QString, QString> panelFiles; // panel ID -> the file it was first met in
    for (const QString &path : files) {
        BaseModel root = XmlStream::DeserializeXml(path);
        if (root.get_Name().isEmpty()) {
            // A file that cannot be read or parsed is no order without cabinets.
            error += Velmor::xmlUnreadableReason(path);
            return false;
        }

        QList<BaseModel> elements;
        for (BaseModel &child : root.ChildNodes()) {
            if (child.get_Name() == QLatin1String("Cabinet")) {
                elements.append(child);
            } else if (child.get_Name() == QLatin1String("GroupCabinet")) {
                // One ID is shared by the whole group; a child that already carries a group ID
                // keeps both its ID and its group name.
                const QString groupId = newIdentifier();
                const QString groupName = child.GetProperty(QStringLiteral("Name"));
                for (BaseModel &grouped : child.ChildNodes()) {
                    if (grouped.GetProperty(QStringLiteral("GroupCabinetUID")).isEmpty()) {
                        grouped.SetProperty(QStringLiteral("GroupCabinetUID"), groupId);
                        grouped.SetProperty(QStringLiteral("GroupCabinetName"), groupName);
                    }
                }
                elements.append(child.ChildNodes());
            }
        }

        bool anyCabinet = false;
        for (const BaseModel &element : elements) {
            if (element.get_Name() != QLatin1String("Cabinet"))
                continue;
            anyCabinet = true;
            auto cabinet = QSharedPointer<CCabinet>::create(element, true);
            // Added before its panel IDs are checked, so after a false result the list may hold
            // the offending cabinet. importOrderFiles reads into a local list and drops it in that
            // case.
            cabinets.append(cabinet);
            velmor::yieldPoint();
            for (const auto &panel : cabinet->get_Panels()) {
                const QString id = panel->get_ID();
                const auto known = panelFiles.constFind(id);
                if (known == panelFiles.constEnd()) {
                    panelFiles.insert(id, path);
                    continue;
                }
                const QString where = *known == path ? path : QObject::tr("%1和%2").arg(*known, path);
                error += QObject::tr("文件【%1】存在相同的板件ID【%2】，请检查拆单文件；").arg(where, id);
                return false;
            }
        }
        // A parsed file without cabinets is only noted in `error`; reading goes on with the next
        // file.
        if (!anyCabinet) {
            error += QObject::tr("文件[%1]不是Velmor拆单文件格式，请导入正确拆单文件；")
                         .arg(QFileInfo(path).fileName());
        }
    }
    return true;
}

// Changes the cabinets in place and returns the IDs of the panels it took out.
QStringList applyBoardSortSettings(const CabinetList &cabinets)
{
    const CommonConfig *config = CommonConfig::instance();
    const BoardSortConfig sort = config->getBoardSortSetting();
    QStringList removed;
    for (const auto &cabinet : cabinets) {
        if (!cabinet)
            continue;
        QList<QSharedPointer<CPanel>> panels = cabinet->get_Panels();
        // Marks the border in the growing list: positions below n are the cabinet's own panels,
        // those from n on are appended children. Take A with children a1 and a2, then B, so n = 2.
        // Showing children but not parents gives B, a1, a2 with n = 1; showing no children gives
        // A, B.
        int n = panels.size();
        for (int i = 0; i < panels.size(); ++i) {
            const QSharedPointer<CPanel> panel = panels.at(i);
            const QList<QSharedPointer<CPanel>> children = panel->get_Panels();
            if (!children.isEmpty()) {
                // Copied down before the outsourcing filter below, so that children are kept or
                // dropped along with their parent's flag.
                if (sort.IsOutsourceWithParent) {
                    for (const auto &child : children)
                        child->set_IsOutsourcing(panel->get_IsOutsourcing());
                }
                // The loop rereads the size, so appended children are visited too and deeper
                // levels are flattened in turn.
                panels.append(children);
                // The children now stand in the flat list; left here as well, they would appear
                // twice.
                panel->set_Panels({});
                if (sort.IsShowChildPanel && !sort.IsShowParentPanel) {
                    removed.append(panel->get_ID());
                    panels.removeAt(i);
                    if (i < n)
                        --n;
                    // The next panel has moved into this position, so stepping back keeps it from
                    // being skipped.
                    --i;
                }
            } else if (i >= n && !sort.IsShowChildPanel) {
                removed.append(panel->get_ID());
                panels.removeAt(i);
                --i;
            }
        }
        // Outsourced panels stay when the system setting is 2 or IsOutsourceSort is on; otherwise
        // they go, and their IDs join the removed ones.
        if (config->getSystemConfig() != 2 && !sort.IsOutsourceSort) {
            for (int i = 0; i < panels.size(); ++i) {
                if (panels.at(i)->get_IsOutsourcing()) {
                    removed.append(panels.at(i)->get_ID());
                    panels.removeAt(i);
                    --i;
                }
            }
        }
        cabinet->set_Panels(panels);
    }
    return removed;
}

// Empty after a failed import, because the list is cleared at the start and filled only once all
// files are read.
QStringList lastRemovedPanelIds()
{
    return removedPanelIds();
}

// Null entries are skipped, and an empty list still writes a bare Root element.
bool saveCabinetsToXml(const QString &path, const CabinetList &cabinets)
{
    BaseModel root(QStringLiteral("Root"));
    for (const auto &cabinet : cabinets) {
        if (cabinet)
            root.AddChild(cabinet->Serialize());
    }
    return XmlStream::SerializeXml(root, path, true);
}
