#pragma once
// The sorting page: imported or handed-over orders become a task of numbered stacks, and
// each scanned panel is shown with its stack number, details and drawing. The running task
// is recorded on disk so that it can be continued.

#include "BaseWidget.h"
#include "SortRecord.h"
#include "SortTaskInfo.h"

#include "config/SettingRecords.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QSharedPointer>
#include <QStringList>
#include <QTimer>
#include <QVarLengthArray>
#include <QVector>

namespace PRODENTITY {
class CCabinet;
class CPanel;
}

class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTreeWidget;
class QtPanel2DDrawWidget;
class RecordJournal;
class SortTableCtrl;

using SortCabinetList = QList<QSharedPointer<PRODENTITY::CCabinet>>;

// One panel line of a loaded sort record.
struct SortRecordItem
{
    QString orderNo;
    QString ID;
    int stackNo = 0;
    int num = 0;
    int sortedNum = 0;
};

class MySorting : public BaseWidget
{
    Q_OBJECT

public:
    explicit MySorting(QWidget *parent = nullptr);
    ~MySorting() override;

    // For the record and the tests: the task as it stands.
    const QList<QSharedPointer<SortOrderInfo>> &orders() const { return m_orders; }
    const QList<QSharedPointer<SortStackInfo>> &stacks() const { return m_stacks; }
    int sortedCount() const { return m_sortedCount; }
    int totalCount() const { return m_totalCount; }
    int sortCondition() const { return m_sortCmd; }
    QString taskPath() const { return m_taskPath; }
    QString errorText() const { return m_errorText; }
    const QMap<QString, SortCabinetList> &cabinetsByOrder() const { return m_cabinetsByOrder; }

public slots:
    void slot_sortCrmOrderXmls(QStringList filePaths, QStringList orderList);
    void slot_sortCmdChange(int);
    void btn_importSort_clicked();
    void scanEnterEdit_clicked();
    void selectBoardChanged(QString id, int stackID, bool isSelect, bool isScan = true);
    void btn_outputNoSort_clicked();
    void on_btn_continueSort_clicked();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class MySortingTestAccess;
    using TaskBuilder = bool (MySorting::*)(SortCabinetList &cabinets);

    void buildForm();
    void placeStackOverlay();
    void setupStackTable();
    void clearSortTask();
    void switchTask();
    bool readSortCondition();
    bool collectCabinetsByOrder(const SortCabinetList &cabinets);
    // Import, hand-over and continue: read the files, check, collect and build the new
    // orders (in `sequence`, or in order-number order when it is empty).
    bool importCabinets(const QStringList &files, bool checkCabinets, const QStringList &sequence);
    // Builds the orders the task did not hold, in the given sequence; false at a refusal.
    bool buildNewOrders(const QStringList &sequence, const QStringList &heldBefore);
    bool buildOrder(const QString &orderNo);
    void failBox(const QString &title);

    void insertStackRow(int row);
    void addOrderNode(int lastStackNo, const QList<SortPanelPtr> &panels, int totalCount,
                      const QSharedPointer<PRODENTITY::CCabinet> &firstCabinet);
    void updateStackRow(int stackNo, const QString &orderNo, const QString &name, int sortedNum, int num);
    void updateSortCounters();

    bool buildTaskByOrder(SortCabinetList &cabinets);
    bool buildTaskByRoom(SortCabinetList &cabinets);
    bool buildTaskByCabinet(SortCabinetList &cabinets);
    bool buildTaskByGroupCabinet(SortCabinetList &cabinets);
    bool takesPanel(const PRODENTITY::CPanel &panel) const;
    SortPanelPtr makeEntry(const QSharedPointer<PRODENTITY::CPanel> &panel, const QString &stackNo,
                           const PRODENTITY::CCabinet &nameSource, const QString &cabinetName, int multiplier);
    // Entries for the taken panels; returns their pieces.
    int addEntries(const QList<QSharedPointer<PRODENTITY::CPanel>> &panels, int stackNo,
                   const PRODENTITY::CCabinet &nameSource, const QString &cabinetName, int multiplier,
                   QList<SortPanelPtr> &entries);
    bool closeOrder(const SortCabinetList &cabinets, int lastStackNo, const QList<SortPanelPtr> &entries,
                    int orderTotal, const QString &refusal);
    void closeStack(int stackNo, const QString &orderNo, const QString &name, const QList<SortPanelPtr> &entries,
                    int total, QList<SortPanelPtr> &orderEntries);

    // The scan road and the record.
    // A scan (or a replayed one) of `id` for the order at `order`: only that order's table
    // takes it, so a panel ID that two orders share is sorted once per scan.
    void scanIntoOrder(int order, const QString &id, int stackNo);
    void showPanel(const SortPanelPtr &panel, int stackNo);
    void prompt(const SortPanelPtr &panel, int stackNo);
    bool createPanelSortRecordToFile(const SortPanelPtr &panel);
    bool updatePanelSortRecord(const QString &path, const SortPanelPtr &panel);
    bool loadSortRecord(const QString &path, QList<SortRecordItem> &items);
    bool importSortFiles(const QStringList &orderNos, const QStringList &files);
    // Whether every panel of the loaded record file and every journal line it took names a
    // panel of the built task, with the task's count; false with the refusal in m_errorText.
    bool recordFitsTask();
    void flushSortRecord();

    QString m_errorText;
    QWidget *m_stackOverlay = nullptr;
    QLabel *m_stackNoLabel = nullptr;
    QList<QSharedPointer<SortOrderInfo>> m_orders;
    QList<QPointer<SortTableCtrl>> m_orderTables; // the table of each order of m_orders
    QList<QSharedPointer<SortStackInfo>> m_stacks;
    QStringList m_sourceFiles;
    QHash<QString, QSharedPointer<PRODENTITY::CPanel>> m_panelShapes; // the imported panels, by ID
    QHash<QString, QString> m_panelCrafts;
    QHash<QString, QString> m_panelProduceNos;
    QHash<QString, int> m_panelRemaining;
    QMap<QString, SortCabinetList> m_cabinetsByOrder;
    SortCabinetList m_importedCabinets;
    int m_sortCmd = -1;
    int m_sortedCount = 0;
    int m_totalCount = 0;
    QMap<int, QString> m_sortCmdNames;
    QMutex m_scanLock;
    bool m_replaying = false;
    QString m_taskPath;
    BoardSortConfig m_sortConfig;
    TaskBuilder m_sortTaskBuilders[4];
    // Per panel ID, the first entry of each order holding it, in order sequence: a scan
    // signals each of those orders without walking 20,000 entries.
    struct ScanHit
    {
        int order;
        SortPanelPtr panel;
    };
    using ScanHits = QVarLengthArray<ScanHit, 1>; // one order holds most IDs: no allocation of its own
    QHash<QString, ScanHits> m_scanIndex;
    // The record in memory; the file is brought up to date when the page falls idle, the
    // journal carrying the scans in between.
    SortRecord m_record;
    QSharedPointer<RecordJournal> m_journal;
    // The record file and journal lines a continue read, until they are checked against the
    // built task.
    QString m_loadedRecordPath;
    SortRecord m_loadedRecordFile;
    QString m_loadedJournalPath;
    QList<QJsonObject> m_loadedJournal;
    bool m_loadedJournalTorn = false;
    QTimer m_idleFlush;
    QSharedPointer<PRODENTITY::CPanel> m_blankPanel;
    QSharedPointer<PRODENTITY::CPanel> m_shownPanel; // the drawing's copy of the panel shown

    QLineEdit *scanEnter = nullptr;
    QPushButton *btn_importSort = nullptr;
    QPushButton *btn_continueSort = nullptr;
    QPushButton *btn_changeOrder = nullptr;
    QPushButton *btn_outputNoSort = nullptr;
    QSplitter *splitter_total = nullptr;
    QSplitter *splitter_sortRight = nullptr;
    QTreeWidget *sortBoardTree = nullptr;
    QTableWidget *stackingTable = nullptr;
    QLabel *lbl_sortBoardTotal = nullptr;
    QLabel *lbl_sortedBoardTotal = nullptr;
    QLabel *lbl_waitSortBoardTotal = nullptr;
    QLabel *lbl_orderNum = nullptr;
    QLabel *lbl_orderName = nullptr;
    QLabel *lbl_boardName = nullptr;
    QLabel *lbl_material = nullptr;
    QLabel *lbl_boardSize = nullptr;
    QLabel *lbl_cabName = nullptr;
    QLabel *lbl_roomName = nullptr;
    QLabel *lbl_boardCntProgress = nullptr;
    QtPanel2DDrawWidget *panelView = nullptr;
};
