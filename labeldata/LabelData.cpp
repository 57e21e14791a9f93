/*
 * Entry points that load a job, join its records into boards and panels, and start the thumbnails.
 * A load reads the files into records, lets the shared cIntegration build the caller's lists,
 * remembers the boards and then draws, at once or through cDataThread. The process-wide cache lets
 * a later call redraw one board without reading the order again, and lets composite pictures be
 * made after the load. Loaders return 0 on success, -1 for missing arguments, -2 or -3 when the
 * board or order file cannot be read, and -4 when the join fails.
 */
#include "LabelData.h"

#include "cBoardInfo.h"
#include "cCabinet.h"
#include "cDataThread.h"
#include "cIntegration.h"
#include "cPackageXml.h"

namespace {

// What a later load for one board id reuses, and the boards of the last load.
struct JobCache
{
    QList<sCabinetInfo> cabinets;
    QList<sBoardInfo> boards;
    QList<sPackInfo> packs;
    // A copy of the caller's board pointers: the caller's list may be gone by the
    // time the composite pictures are asked for.
    QList<QSharedPointer<cBoard>> rememberedBoards;
    // Stays false until a load has produced boards, which is how saveBoardComposeThumnail knows
    // there is something to draw.
    bool remembered = false;
};

JobCache &cache()
{
    static JobCache c;
    return c;
}

void remember(const QList<QSharedPointer<cBoard>> &boards)
{
    cache().rememberedBoards = boards;
    cache().remembered = true;
}

// A new job starts from empty folders; boards still queued from the last job would
// otherwise draw into them afterwards.
void clearThumbnails(const QList<QSharedPointer<cBoard>> &boards)
{
    // Clearing is a member of cBoard, so without a first board neither the queue nor the folders
    // are touched.
    if (boards.isEmpty() || !boards.first())
        return;
    cDataThread::cancelPending();
    boards.first()->clearThumnailImageDir(QString());
}

} // namespace

int openQuentaFile(QList<QSharedPointer<sPackObject>> *packs, QList<QSharedPointer<cPanel>> *panels,
                   QList<QSharedPointer<cBoard>> *boards, QList<QSharedPointer<cPanelView>> *views,
                   const QString &boardFile, const QString &orderFile, bool withLeftovers, bool queue,
                   QString boardId)
{
    Q_UNUSED(packs)
    if (boardFile.isEmpty() || orderFile.isEmpty() || !panels || !boards)
        return -1;
    JobCache &c = cache();
    cBoardInfo boardReader;
    cCabinet orderReader;
    // An empty boardId means a full load, which drops the cached records before reading. With an
    // id the cached cabinets are reused and only the board file is read again.
    if (boardId.isEmpty()) {
        c.cabinets.clear();
        c.boards.clear();
        c.packs.clear();
    }
    if (!boardReader.read(boardFile, &c.boards, &c.packs))
        return -2;
    if (boardId.isEmpty() && !orderReader.readLabelData({orderFile}, &c.cabinets))
        return -3;
    if (!cIntegration::getInstance()->integrate(&c.cabinets, &c.boards, panels, boards, views, withLeftovers))
        return -4;
    if (boards->isEmpty())
        return 0;
    remember(*boards);
    // Redrawing one board keeps the folders: its existing panel pictures are skipped, while its
    // board pictures are written anew.
    if (boardId.isEmpty())
        clearThumbnails(*boards);

    for (const QSharedPointer<cBoard> &board : qAsConst(*boards)) {
        if (!board)
            continue;
        if (!boardId.isEmpty()) {
            if (board->getStrId() == boardId) {
                board->saveAllPanelsThumnailImage();
                board->saveBoardThumnailImage();
                break;
            }
        } else if (queue) {
            // This QVariant constructor copies the value behind the pointer, so the queue does not
            // share the caller's object.
            cDataThread::instance()->addBoard(QVariant(cBoardMetaTypeId(), board.data()));
        } else {
            board->saveAllPanelsThumnailImage();
            board->saveBoardThumnailImage();
        }
    }
    return 0;
}

int openXmlFile(const QString &orderFile, QList<QSharedPointer<cPanel>> *panels,
                QList<QSharedPointer<cBoard>> *boards, QList<QSharedPointer<cPanelView>> *views)
{
    if (orderFile.isEmpty() || !panels || !boards)
        return -1;
    cCabinet orderReader;
    QList<sCabinetInfo> cabinets;
    if (!orderReader.readLabelData({orderFile}, &cabinets))
        return -3;
    // One board is made per cabinet, with one placement per panel: cabinets of 5 and 3 panels give
    // two boards with 5 and 3 placements. The cabinets are local, so those cached by
    // openQuentaFile stay as they are.
    QList<sBoardInfo> synthetic;
    for (const sCabinetInfo &cab : qAsConst(cabinets)) {
        sBoardInfo board;
        for (const sPanelInfo &panel : cab.panels) {
            sPanelOffset place;
            place.panelId = panel.id;
            board.panelOffsets.append(place);
        }
        synthetic.append(board);
    }
    cIntegration *join = cIntegration::getInstance();
    join->m_fromXmlOnly = true;
    const bool joined = join->integrate(&cabinets, &synthetic, panels, boards, views, false);
    // The flag sits on the shared instance, so it is reset before the result is checked; otherwise
    // a failed join would leave it set for the next openQuentaFile.
    join->m_fromXmlOnly = false;
    if (!joined)
        return -4;
    if (boards->isEmpty())
        return 0;
    remember(*boards);
    clearThumbnails(*boards);
    for (const QSharedPointer<cBoard> &board : qAsConst(*boards)) {
        if (board)
            board->saveAllPanelsThumnailImage();
    }
    return 0;
}

int openPackageXmlFile(QString path, QList<sPackageLabelDesign> &packages, QList<sPackagePanelLabelDesign> &panels,
                       QList<sPackageMetalLabelDesign> &metals, QList<sPackageSlidingDoorLabelDesign> &slidingDoors,
                       QList<sPackageTableExLabelDesign> &tables, QList<sPackageBaseLineLabelDesign> &baseLines)
{
    return cPackageXml::instance()->readPackageLabelData(path, packages, panels, metals, slidingDoors, tables,
                                                         baseLines);
}

bool packageLabelInfoList(QStringList &package, QStringList &panel, QStringList &metal, QStringList &slidingDoor,
                          QStringList &table, QStringList &baseLine)
{
    cPackageXml *reader = cPackageXml::instance();
    package = reader->packageFieldList();
    panel = reader->panelFieldList();
    metal = reader->metalFieldList();
    slidingDoor = reader->slidingDoorFieldList();
    table = reader->tableFieldList();
    baseLine = reader->baseLineFieldList();
    return true;
}

QStringList &panelLabelInfoList()
{
    // Returns the shared instance's own list, so a caller's changes are seen by everyone who uses
    // it.
    return cIntegration::getInstance()->m_panelLabelInfoList;
}

bool saveBoardComposeThumnail(QString folder, QString suffix, bool turn)
{
    JobCache &c = cache();
    // The empty folder must be refused here, because clearThumnailImageDir would take it as the
    // standard folders and clear those.
    if (!c.remembered || folder.isEmpty())
        return false;
    // Removes every plain file without a dash in its name from the folder, whatever its type, so
    // callers should pass a folder meant for these pictures.
    if (!c.rememberedBoards.isEmpty() && c.rememberedBoards.first())
        c.rememberedBoards.first()->clearThumnailImageDir(folder);
    for (const QSharedPointer<cBoard> &board : qAsConst(c.rememberedBoards)) {
        if (!board)
            continue;
        // The views are drawn through non-const references, so a copy keeps the remembered board
        // out of the drawing.
        cBoard copy(*board);
        copy.saveBoardComposeThumnail(folder, suffix, turn);
    }
    return true;
}
