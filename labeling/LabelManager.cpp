/*
 * Keeps label data and a template loaded for one machine and type at a time and has the label
 * engine design, preview, print or save from them. getInstance() selects the machine and type on
 * one shared object; the actions then go through ChangeLabel(), which loads only if the selection
 * is not the label already loaded. A second part puts panel ids into working order, by machining
 * number or in strips that start from a chosen board corner.
 */
#include "LabelManager.h"

#include "HostBridge.h"
#include "LabelConfigManager.h"
#include "LabelingLog_p.h"
#include "LabelAPI.h"
#include "cSettingConfig.h"
#include "common/SafePath.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineF>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// One entry for each machine and type asked for so far. Entries are kept, so paths given once hold
// for later calls that pass empty ones.
QMap<QString, QSharedPointer<LabelManager::LabelInfo>> LabelManager::_mapLabels;
// Key of the label loaded last; empty makes the next ChangeLabel() load again.
QString LabelManager::m_curLabel;

namespace {

// Compared literally with the machine type given to getInstance(), to choose the template file and
// the data loader.
const QString kRouter = QStringLiteral("雕刻机");
const QString kAluminiumRouter = QStringLiteral("铝板雕刻机");
const QString kPanelSaw = QStringLiteral("电子锯");
const QString kLeftover = QStringLiteral("余料");

// The text itself is the translation key; without a translation it is shown as it stands.
void tell(const char *text)
{
    velmor::labeling::sendAppEvent(velmor::labeling::MessageEvent,
                                   QCoreApplication::translate("LabelManager", "提示信息"),
                                   QCoreApplication::translate("LabelManager", text));
}

// Both arguments go in with one arg() call, so a "%2" inside a machine name is not taken for a
// placeholder.
QString labelKey(const QString &machineName, const QString &machineType)
{
    return QStringLiteral("%1_%2").arg(machineName, machineType);
}

// The panel's corner point that faces board corner `corner`.
QPointF panelCorner(const cPanelView &p, int corner)
{
    // Corners are numbered round the board: 0 is at low x and high y, 1 at the origin, 2 at high x
    // and low y, 3 at high x and high y. The offsets belong to the panel's low corner.
    const double x = p.getOffsetX(), y = p.getOffsetY(), l = p.getActualLength(), w = p.getActualWidth();
    switch (corner) {
    case 0: return {x, y + w};
    case 1: return {x, y};
    case 2: return {x + l, y};
    case 3: return {x + l, y + w};
    default: return {};
    }
}

// The next two functions treat an unknown number as corner 3, so it has to be caught with this
// check where that matters.
bool hasBoardCorner(int corner)
{
    return corner >= 0 && corner <= 3;
}

QPointF boardCorner(double width, double length, int corner)
{
    switch (corner) {
    case 0: return {0, width};
    case 1: return {0, 0};
    case 2: return {length, 0};
    default: return {length, width};
    }
}

// Regions are built with the larger y as top() and the smaller as bottom(), so corner 0 is (left,
// top). A region must not be normalized on the way: that would swap the two and pick the wrong
// corner.
QPointF regionCorner(const QRectF &r, int corner)
{
    switch (corner) {
    case 0: return {r.left(), r.top()};
    case 1: return {r.left(), r.bottom()};
    case 2: return {r.right(), r.bottom()};
    default: return {r.right(), r.top()};
    }
}

// For an unknown corner all distances are 0, so a sort by distance has nothing to tell panels
// apart by.
double cornerDistance(const cPanelView &p, double width, double length, int corner)
{
    if (!hasBoardCorner(corner))
        return 0;
    return QLineF(panelCorner(p, corner), boardCorner(width, length, corner)).length();
}

// The point that decides which region a panel belongs to: on the panel's edge, 20 along x from its
// corner. For corner 1 and a panel at (600, 0) it is (620, 0).
QPointF probePoint(const cPanelView &p, int corner)
{
    const double x = p.getOffsetX(), y = p.getOffsetY(), l = p.getActualLength(), w = p.getActualWidth();
    switch (corner) {
    case 0: return {x + 20, y + w};
    case 1: return {x + 20, y};
    case 2: return {x + l - 20, y};
    case 3: return {x + l - 20, y + w};
    default: return {0, 0};
    }
}

// Between the two x values and the two y values, bounds included; a flat rectangle holds nothing.
bool regionHolds(const QRectF &r, const QPointF &p)
{
    // Regions have top() above bottom(), so the bounds are put in order first.
    const double x1 = std::min(r.left(), r.right()), x2 = std::max(r.left(), r.right());
    const double y1 = std::min(r.top(), r.bottom()), y2 = std::max(r.top(), r.bottom());
    if (x1 == x2 || y1 == y2)
        return false;
    return p.x() >= x1 && p.x() <= x2 && p.y() >= y1 && p.y() <= y2;
}

// The strip from the board's edge at the corner to `limit`. Order 1 cuts by y over the full
// length, order 2 by x over the full width. On a board 2440 long and 1220 wide, order 1, corner 1
// and limit 400 give x 0 to 2440 and y 0 to 400. Any other order or corner gives an empty
// rectangle, which holds nothing.
QRectF band(int order, int corner, double limit, double width, double length)
{
    if (order == 1 && (corner == 0 || corner == 3))
        return QRectF(QPointF(0, width), QPointF(length, limit));
    if (order == 1 && (corner == 1 || corner == 2))
        return QRectF(QPointF(0, limit), QPointF(length, 0));
    if (order == 2 && (corner == 0 || corner == 1))
        return QRectF(QPointF(0, width), QPointF(limit, 0));
    if (order == 2 && (corner == 2 || corner == 3))
        return QRectF(QPointF(limit, width), QPointF(length, 0));
    return QRectF();
}

// What lies beyond `region` as seen from the corner: after the strip y 0 to 400 on a board 1220
// wide, y 400 to 1220. For the whole board this is flat and holds nothing, so panels outside the
// board end up as stragglers.
QRectF remainder(int order, int corner, const QRectF &region, double width, double length)
{
    if (order == 1 && (corner == 0 || corner == 3))
        return QRectF(QPointF(0, region.bottom()), QPointF(length, 0));
    if (order == 1 && (corner == 1 || corner == 2))
        return QRectF(QPointF(0, width), QPointF(length, region.top()));
    if (order == 2 && (corner == 0 || corner == 1))
        return QRectF(QPointF(region.right(), width), QPointF(length, 0));
    if (order == 2 && (corner == 2 || corner == 3))
        return QRectF(QPointF(0, width), QPointF(region.left(), 0));
    return QRectF();
}

} // namespace

LabelManager::LabelManager() = default;
LabelManager::~LabelManager() = default;

// Selects a machine and type and returns the one shared object, which a later call for another
// type redirects for everybody who holds the pointer. Nothing is loaded here; that is left to
// ChangeLabel().
LabelManager *LabelManager::getInstance(const QString &machineName, const QString &machineType,
                                        const QString &dataPath, const QString &templatePath)
{
    static LabelManager instance;
    static QString lastPrinterName;

    const QString key = labelKey(machineName, machineType);
    const QSharedPointer<PRODENTITY::LabelModel> record = LabelConfigManager::instance()->get(machineName);
    const bool merge = record->IsMergeWasteLabel;

    // The engine is told the printer only when the name differs from the last one, and never an
    // empty name.
    if (lastPrinterName.isEmpty() || lastPrinterName != record->get_LabelPrinterName()) {
        lastPrinterName = record->get_LabelPrinterName();
        if (!lastPrinterName.isEmpty())
            LabelAPI_SetPrintName(lastPrinterName);
    }

    const auto known = _mapLabels.constFind(key);
    if (known != _mapLabels.constEnd()) {
        LabelInfo &info = *known.value();
        info.mergeWasteLabel = merge;
        bool changed = false;
        // An empty path means "keep the stored one". That lets callers name the data once and then
        // ask for the same type with empty paths.
        if (!templatePath.isEmpty()) {
            changed = info.templatePath != templatePath;
            info.templatePath = templatePath;
        }
        if (!dataPath.isEmpty()) {
            changed = changed || info.dataPath != dataPath;
            info.dataPath = dataPath;
        }
        // The loaded label has got another data or template path, so it counts as not loaded. For
        // a label that is not current this is needless: the differing key already causes a load.
        if (m_curLabel == key && changed)
            m_curLabel.clear();
    } else {
        // For these types the file comes from the machine's own folder and the templatePath
        // argument is not used for a new entry. ConfigDir "/cfg" and router M1 give
        // "/cfg/Machines/M1/LabelConfig/label.lrxml". Other types take templatePath as passed.
        QString templateFile;
        if (machineType == kRouter || machineType == kAluminiumRouter)
            templateFile = QStringLiteral("label.lrxml");
        else if (machineType == kPanelSaw)
            templateFile = QStringLiteral("dzj_label.lrxml");
        else if (machineType == kLeftover)
            templateFile = QStringLiteral("yuliao_label.lrxml");
        QString path = templatePath;
        if (!templateFile.isEmpty()) {
            const QString config = velmor::labeling::getAppProperty(QStringLiteral("ConfigDir"));
            if (velmor::isSafePathComponent(machineName) && !config.isEmpty()) {
                path = QStringLiteral("%1/Machines/%2/LabelConfig/%3").arg(config, machineName, templateFile);
            } else {
                // Never "/Machines" at the filesystem root.
                qCWarning(lcLabeling) << "no ConfigDir, or the machine name cannot be a folder name: no label template for"
                                      << machineName;
                // With an empty path ChangeLabel() leaves out loading a template.
                path.clear();
            }
        }
        auto info = QSharedPointer<LabelInfo>::create();
        info->machineType = machineType;
        info->machineName = machineName;
        info->templatePath = path;
        info->dataPath = dataPath;
        info->mergeWasteLabel = merge;
        _mapLabels.insert(key, info);
    }
    // The object shares the entry in the map, so a path changed there by a later call is seen here
    // too.
    instance.m_curInfo = _mapLabels.value(key);
    return &instance;
}

// Makes the selected label the loaded one: first the data, then the template, and the key is noted
// only when both succeeded. `force` is for data files whose content changed under the same path. A
// path that is empty is skipped and does not count as a failure.
bool LabelManager::ChangeLabel(bool force)
{
    if (!m_curInfo)
        return false;
    const QString key = labelKey(m_curInfo->machineName, m_curInfo->machineType);
    if (!force && key == m_curLabel)
        return true;
    bool ok = true;
    if (!m_curInfo->dataPath.isEmpty()) {
        // These two types read their data from an XML or bak file; other types need a Quenta file
        // with its companion.
        if (m_curInfo->machineType == kPanelSaw || m_curInfo->machineType == kLeftover)
            ok = LoadBakXmlData(m_curInfo->dataPath);
        else
            ok = LoadQuentaData(m_curInfo->dataPath);
    }
    if (!m_curInfo->templatePath.isEmpty()) {
        if (!ok || !LoadTemplate(m_curInfo->templatePath))
            return false;
    } else if (!ok) {
        return false;
    }
    m_curLabel = key;
    return true;
}

void LabelManager::CheckLabel()
{
    if (LabelAPI_GetTableDataCount() == 0)
        tell("标签数据源为空，请先操作一次导入订单优化预览标签.");
}

bool LabelManager::LabelAPI_Design(const QString &templatePath)
{
    if (!ChangeLabel(false))
        return false;
    LabelAPI_DesignReport(templatePath);
    return true;
}

void LabelManager::LabelAPI_Preview(QStringList &ids, const QString &extra)
{
    if (ChangeLabel(false))
        LabelAPI_PreviewReport(&ids, extra);
    else
        tell("标签预览失败，原因：解析标签数据失败，请检查XML里面是否存在特殊字符");
}

void LabelManager::LabelAPI_PrintByPanelID(const QString &id)
{
    if (!ChangeLabel(false)) {
        tell("标签打印失败，原因：解析标签数据失败，请检查XML里面是否存在特殊字符");
        return;
    }
    if (!LabelAPI_Print(id))
        tell("标签打印失败");
}

void LabelManager::LabelAPI_PrintByPanelID(const QStringList &ids)
{
    if (!ChangeLabel(false)) {
        tell("标签打印失败，原因：解析标签数据失败，请检查XML里面是否存在特殊字符");
        return;
    }
    QStringList pages = ids;
    if (!LabelAPI_Print(&pages))
        tell("标签打印失败");
}

void LabelManager::LabelAPI_ResetCurLabel()
{
    m_curLabel.clear();
}

// Saves images of all loaded labels and reports each failure to the user itself. `dir` is
// remembered as the last image folder before it is checked, so a caller that saves to a passing
// folder has to set the old one again.
bool LabelManager::LabelAPI_SaveImage(const QString &dir, const QString &imageSuffix, int resolution,
                                      QImage::Format format)
{
    if (!ChangeLabel(false)) {
        tell("导出标签失败，原因：解析标签数据失败，请检查XML里面是否存在特殊字符");
        return false;
    }
    cSettingConfig().setParameter(QString::fromLatin1(cSettingConfig::SaveImageDir), dir);
    if (dir.isEmpty()) {
        tell("导出标签失败，原因：输出路径为空");
        return false;
    }
    if (!LabelAPI_SaveAllLabelImage(dir, imageSuffix, resolution, format)) {
        tell("导出标签失败");
        return false;
    }
    return true;
}

bool LabelManager::LabelAPI_SaveImageByPanelID(const QString &id, const QString &dir)
{
    if (!ChangeLabel(false))
        return false;
    QString folder = dir;
    // Without a folder the user is asked; closing the dialog gives an empty string and ends the
    // call with false.
    if (folder.isEmpty())
        folder = QFileDialog::getExistingDirectory(nullptr, QString(), QString(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return false;
    return LabelAPI_SaveLabelImageByPanelId(folder, id, QStringLiteral("bmp"), 10);
}

// Writes one PDF for each entry, path -> label ids in page order. When that fails, the ids are
// compared with the loaded panels so that the message can name the labels the data lacks.
bool LabelManager::LabelAPI_SavePDF(QMap<QString, QStringList> &pages)
{
    if (!ChangeLabel(false))
        return false;
    if (LabelAPI_SaveToPdf(pages))
        return true;
    // A PDF that lists a label the data has none of is not written; the host learns which.
    QSet<QString> known;
    for (const QSharedPointer<cPanel> &panel : qAsConst(*m_panels)) {
        if (panel)
            known.insert(panel->getStrId());
    }
    QStringList missing;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        for (const QString &id : it.value()) {
            // A label listed in several PDFs is named once.
            if (!known.contains(id) && !missing.contains(id))
                missing << id;
        }
    }
    const QString title = QCoreApplication::translate("LabelManager", "提示信息");
    // The message stays readable with many missing labels: of 23 the first 20 are listed, followed
    // by "…". If none is missing, the failure had another cause and the plain text is sent.
    const QString text = missing.isEmpty()
        ? QCoreApplication::translate("LabelManager", "导出PDF失败")
        : QCoreApplication::translate("LabelManager", "导出PDF失败，原因：没有以下标签：%1")
              .arg(missing.mid(0, 20).join(QStringLiteral("、")) + (missing.size() > 20 ? QStringLiteral("…") : QString()));
    velmor::labeling::sendAppEvent(velmor::labeling::MessageEvent, title, text);
    return false;
}

void LabelManager::LabelAPI_Setlanguage(const QString &language)
{
    LabelAPI_SetlanguageStr(language);
}

bool LabelManager::SaveBoardComposeThumnail(const QString &a, const QString &b, bool c)
{
    if (!ChangeLabel(false))
        return false;
    // The engine call reports success as 0, which is turned into true here and in the two data
    // loaders.
    return ::LabelAPI_SaveBoardComposeThumnail(a, b, c) == 0;
}

QStringList LabelManager::getAllPrinterName()
{
    return LabelAPI_GetAllPrintNames();
}

// New lists instead of cleared ones: whoever still shares the old lists keeps their content.
// Called before each load, so a failed load does not leave the former label's panels behind.
void LabelManager::replaceLists()
{
    m_panels = QSharedPointer<QList<QSharedPointer<cPanel>>>::create();
    m_boards = QSharedPointer<QList<QSharedPointer<cBoard>>>::create();
}

bool LabelManager::LoadBakXmlData(const QString &path)
{
    replaceLists();
    return ::LabelAPI_LoadXmlOrBakFile(path, *m_panels, *m_boards) == 0;
}

// The lists are replaced and the path is remembered before anything is checked, so a refused file
// leaves both lists empty.
bool LabelManager::LoadQuentaData(const QString &path)
{
    replaceLists();
    cSettingConfig().setParameter(QString::fromLatin1(cSettingConfig::OpenQuentaFilePath), path);
    // Only these two spellings pass; any other ending is refused without a message.
    if (!path.endsWith(QLatin1String(".Quenta")) && !path.endsWith(QLatin1String(".quenta")))
        return false;
    const QFileInfo info(path);
    // completeBaseName() drops just the last extension: "/d/job.v2.quenta" needs "/d/job.v2.bak"
    // beside it.
    const QString companion = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".bak");
    if (!QFileInfo::exists(companion)) {
        tell("没有对应的bak数据文件");
        return false;
    }
    const bool merge = m_curInfo && m_curInfo->mergeWasteLabel;
    return ::LabelAPI_LoadQuentaFile(path, *m_panels, *m_boards, merge, false) == 0;
}

bool LabelManager::LoadTemplate(const QString &path)
{
    const bool ok = ::LabelAPI_LoadFromTemplateFile(path);
    if (!ok)
        tell("加载标签模板失败！");
    return ok;
}

// Returns the ids board after board. `order` 0 sorts a board's panels by machining number, 1 and 2
// by strips from `corner`, and any other value leaves them as the board lists them. Before data is
// loaded the result is empty.
QStringList LabelManager::LabelAPI_SortPanelIDs(int order, int corner)
{
    QStringList ids;
    if (!m_panels || !m_boards)
        return ids;
    // Panel saw labels keep the order of the loaded panels; `order` and `corner` have no effect.
    if (m_curInfo && m_curInfo->machineType == kPanelSaw) {
        for (const QSharedPointer<cPanel> &panel : qAsConst(*m_panels)) {
            if (panel)
                ids.append(panel->getStrId());
        }
        return ids;
    }
    // This sorts the shared list itself, so later readers see the boards in this order too. A null
    // board counts as index 0 and is skipped below.
    std::sort(m_boards->begin(), m_boards->end(),
              [](const QSharedPointer<cBoard> &a, const QSharedPointer<cBoard> &b) {
                  return (a ? a->getTaskBoardIndex() : 0) < (b ? b->getTaskBoardIndex() : 0);
              });
    for (const QSharedPointer<cBoard> &board : qAsConst(*m_boards)) {
        if (!board)
            continue;
        // A copy, so sorting does not change the board's own list.
        QList<cPanelView> panels = board->getPanelViewList();
        if (order == 0) {
            std::sort(panels.begin(), panels.end(), [](const cPanelView &a, const cPanelView &b) {
                return a.getMachiningNo() < b.getMachiningNo();
            });
        } else if (order == 1 || order == 2) {
            QList<cPanelView> ordered;
            sortPanelByX(panels, ordered, double(board->getWidth()), double(board->getLength()), order, corner);
            if (!ordered.isEmpty())
                panels = ordered;
        }
        for (const cPanelView &panel : qAsConst(panels))
            ids.append(panel.getStrID());
    }
    return ids;
}

// Prepares a board's panels for ordering: marks them as not yet numbered, turns their sizes to how
// they lie, and sorts them by distance from the corner. It works on its own copy of the list and
// delivers through `out`.
void LabelManager::sortPanelByX(QList<cPanelView> panels, QList<cPanelView> &out, double boardWidth,
                                double boardLength, int order, int corner)
{
    if (panels.isEmpty())
        return;
    for (cPanelView &panel : panels) {
        // -1 stands for "not placed yet"; the ordering passes over panels with any other number.
        panel.setMachiningNo(-1);
        // Each started quarter turn swaps length and width: 90 degrees swaps once, 180 twice and
        // so changes nothing. Zero and negative angles leave the size alone.
        const float turns = float(panel.getRollAngle()) / 90.0f;
        float length = float(panel.getActualLength());
        float width = float(panel.getActualWidth());
        if (turns > 0) {
            for (int i = 0, n = int(std::ceil(turns)); i < n; ++i)
                std::swap(length, width);
        }
        panel.setActualSize(length, width);
    }
    // This order survives the splitting below, so of panels equally near a region's corner the one
    // nearer the board's corner is picked.
    std::sort(panels.begin(), panels.end(), [&](const cPanelView &a, const cPanelView &b) {
        return cornerDistance(a, boardWidth, boardLength, corner) < cornerDistance(b, boardWidth, boardLength, corner);
    });
    int counter = 0;
    // The whole board, with the larger y as top, as regionCorner() and remainder() expect.
    const QRectF region(QPointF(0, boardWidth), QPointF(boardLength, 0));
    calculatePanelInRect_order(panels, out, region, boardWidth, boardLength, counter, order, corner);
}

namespace {

// One region still to be ordered: indices into the board's panels. `stragglers` marks panels
// that no band or remainder can reach; they are gathered when the task comes up.
struct OrderTask
{
    // Kept in the order of the sorted list, which settles ties.
    std::vector<int> panels;
    QRectF region;
    bool stragglers = false;
};

// The index (into `candidates`) of the panel nearest the region's corner, the first of equal
// distances; -1 for none. `limit` becomes the picked panel's band limit.
int nearestPanel(const QList<cPanelView> &panels, const std::vector<QPointF> &corners,
                 const std::vector<int> &candidates, const QRectF &region, double &limit, int order, int corner)
{
    limit = 0;
    double best = std::numeric_limits<double>::max();
    int bestIndex = -1;
    const QPointF target = regionCorner(region, corner);
    for (int i = 0; i < int(candidates.size()); ++i) {
        // `candidates` holds indices into `panels`, while `i` and the result are positions in
        // `candidates`; mixing them up would number the wrong panel.
        const int index = candidates[size_t(i)];
        const double d = QLineF(corners[size_t(index)], target).length();
        if (d < best) {
            const cPanelView &p = panels.at(index);
            best = d;
            bestIndex = i;
            // The limit is the picked panel's side away from the corner. A panel at y 0 and 400
            // wide gives 400 from corner 1; one at y 820 gives 820 from corner 0. With another
            // order or corner it stays 0.
            if (order == 1 && (corner == 1 || corner == 2))
                limit = p.getOffsetY() + p.getActualWidth();
            else if (order == 1 && (corner == 0 || corner == 3))
                limit = p.getOffsetY();
            else if (order == 2 && (corner == 0 || corner == 1))
                limit = p.getOffsetX() + p.getActualLength();
            else if (order == 2 && (corner == 2 || corner == 3))
                limit = p.getOffsetX();
        }
    }
    return bestIndex;
}

std::vector<QPointF> cornerPoints(const QList<cPanelView> &panels, int corner)
{
    std::vector<QPointF> points;
    points.reserve(size_t(panels.size()));
    for (const cPanelView &p : panels)
        points.push_back(panelCorner(p, corner));
    return points;
}

} // namespace

// Picks the panel nearest the region's corner, numbers it, finishes the strip it spans, then goes
// on with the rest. Order 1, corner 1: A at (0, 0), 600 by 400, is nearest and gets 0, with limit
// 400. B at (600, 0) lies in the strip y 0 to 400 and gets 1. C at (0, 400) does not, waits for
// the remainder and gets 2.
void LabelManager::calculatePanelInRect_order(QList<cPanelView> &panels, QList<cPanelView> &out, QRectF region,
                                              double boardWidth, double boardLength, int &counter, int order,
                                              int corner)
{
    // Over indices and with a stack of its own: copying the panel lists at every level made
    // one row of 5,000 panels take half a minute and gigabytes. The stack keeps the order of
    // the recursion it replaces: a band is finished before the remainder beside it.
    const auto number = [&](int index) {
        // The copy gets the number and `panels` is left unchanged, so the indices held by waiting
        // tasks stay valid. `counter` runs on through the caller's variable.
        cPanelView panel = panels.at(index);
        panel.setMachiningNo(counter++);
        out.append(panel);
    };
    // Each panel's points once: the regions are tested against them again and again.
    const std::vector<QPointF> corners = cornerPoints(panels, corner);
    std::vector<QPointF> probes;
    probes.reserve(size_t(panels.size()));
    for (const cPanelView &p : qAsConst(panels))
        probes.push_back(probePoint(p, corner));
    std::vector<int> stragglers;
    std::vector<OrderTask> tasks;
    {
        OrderTask all;
        all.panels.resize(size_t(panels.size()));
        for (int i = 0; i < panels.size(); ++i)
            all.panels[size_t(i)] = i;
        all.region = region;
        tasks.push_back(std::move(all));
    }
    while (!tasks.empty()) {
        OrderTask task = std::move(tasks.back());
        tasks.pop_back();
        if (task.stragglers) {
            // Only gathered here; they get their numbers after all regions are done.
            stragglers.insert(stragglers.end(), task.panels.cbegin(), task.panels.cend());
            continue;
        }
        std::vector<int> inside;
        std::vector<int> outside;
        for (const int i : task.panels) {
            const cPanelView &panel = panels.at(i);
            if (panel.getMachiningNo() != -1)
                continue;
            (panelInRect(probes[size_t(i)], task.region, corner) ? inside : outside).push_back(i);
        }
        // The rest is pushed before the strip, so the strip is popped and finished first. Swapping
        // the two pushes would change the order of the panels.
        if (!outside.empty()) {
            // A remainder that holds no probe point would hand the same panels on for ever.
            OrderTask rest;
            rest.region = remainder(order, corner, task.region, boardWidth, boardLength);
            rest.stragglers = std::none_of(outside.cbegin(), outside.cend(), [&](int i) {
                return panelInRect(probes[size_t(i)], rest.region, corner);
            });
            rest.panels = std::move(outside);
            tasks.push_back(std::move(rest));
        }
        if (inside.size() == 1) {
            number(inside.front());
        } else if (inside.size() > 1) {
            double limit = 0;
            // There are at least two candidates here, so a panel is found.
            const int picked = nearestPanel(panels, corners, inside, task.region, limit, order, corner);
            number(inside[size_t(picked)]);
            // The picked panel leaves the list, so the strip's task is always one panel shorter
            // and the loop comes to an end.
            inside.erase(inside.begin() + picked);
            OrderTask next;
            next.region = band(order, corner, limit, boardWidth, boardLength);
            next.panels = std::move(inside);
            tasks.push_back(std::move(next));
        }
    }
    // Panels that never fall into a band or remainder (at the far edge, off the board, or
    // an order or corner without bands) follow the others, nearest the corner first.
    std::stable_sort(stragglers.begin(), stragglers.end(), [&](int a, int b) {
        return cornerDistance(panels.at(a), boardWidth, boardLength, corner)
            < cornerDistance(panels.at(b), boardWidth, boardLength, corner);
    });
    // Stable sorting keeps stragglers at equal distance, or all of them for an unknown corner, in
    // the order they were gathered.
    for (const int i : stragglers)
        number(i);
}

// The same pick over a whole list: the nearest panel moves from `panels` to `picked` and `limit`
// receives its far side. For an empty list `picked` stays as it was and `limit` is 0.
void LabelManager::get_panel_metrics(QList<cPanelView> &panels, cPanelView &picked, const QRectF &region,
                                     double &limit, int order, int corner)
{
    std::vector<int> all(size_t(panels.size()));
    for (int i = 0; i < panels.size(); ++i)
        all[size_t(i)] = i;
    const int at = nearestPanel(panels, cornerPoints(panels, corner), all, region, limit, order, corner);
    if (at >= 0)
        picked = panels.takeAt(at);
}

// Shifts the point half a unit into the panel before testing, so a panel that merely starts on a
// region's bound belongs to the side it lies on. From corner 1 a panel at y 400 is tested at
// 400.5: outside the strip ending at 400, inside the remainder starting there.
bool LabelManager::panelInRect(QPointF point, QRectF region, int corner)
{
    switch (corner) {
    case 0: point += QPointF(0.5, -0.5); break;
    case 1: point += QPointF(0.5, 0.5); break;
    case 2: point += QPointF(-0.5, 0.5); break;
    case 3: point += QPointF(-0.5, -0.5); break;
    default: break;
    }
    return regionHolds(region, point);
}
