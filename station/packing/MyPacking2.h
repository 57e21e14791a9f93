#pragma once
// The packing page: the operator scans parts into packs, completes them and finishes the
// order; parts and packs come from and go to the page's part source.

#include "BaseWidget.h"
#include "DataInterface.h"
#include "PartInfo.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTableWidgetItem;
class OrderPartIndex;
class QtPanel2DDrawWidget;
class RowButtonDelegate;
class ScanEntryFocus;

class MyPacking2 : public BaseWidget
{
    Q_OBJECT
public:
    explicit MyPacking2(QWidget *parent = nullptr);
    ~MyPacking2() override;

    // Loads the order the scan entry names (keepScan) or the last one again; true when the
    // order is on the page and the query was a part, not the order number.
    bool loadOrderParts(bool keepScan);
    void changeOrder();
    bool readDiyWaitPackColumns(QStringList &columns);

    // Opens a new pack; false (after telling the operator) when none opened.
    bool fetchPackBarCode(int packType, QString packNo, int packSeq);
    void completePack();
    void printPackLabels(const QStringList &packIds);
    void printAllPackLabels();
    void printPackingList();
    void importLocalOrderFiles();
    void chooseLocalPackingFolder();

    bool rebuildPartInfo();
    void fillWaitTable(const QString &groupValue, int groupMode);
    void refreshCounters();
    void setPackRow(int row, PackModel *pack);
    // Renumbers the packs listed after `deletedRow`, keeping those in storage or shipped.
    void recomputePackNumbers(int deletedRow);
    void selectPartsForRepack(const QStringList &partIds);
    void resetPage();
    void clearScanEntry();
    PackModel *findOpenPack() const;

public slots:
    void slot_orderSystemChange(int index);
    void slotEdit_clicked();
    void slot_selected_clicked();
    void slot_tmpDel_clicked();
    void slot_packageDel_clicked();
    void rePackAction();
    void combo_Type_IndexChanged(int index);
    void slot_printOneLable_clicked();
    void on_btn_outputNoPack_clicked();
    void tableWidget_Panel_selectChanged(int currentRow, int currentColumn, int previousRow, int previousColumn);
    void tableWidget_temp_selectChanged(int currentRow, int currentColumn, int previousRow, int previousColumn);
    void oneClickPackMetal();
    void on_btn_confirmPack_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void showPackParts(QTableWidgetItem *current, QTableWidgetItem *previous);
    // After an action and its dialogs the scanner types into the entry again.
    void takeScanFocus();

private:
    void setupForm();
    // Asks the operator to finish first when any table has rows.
    bool pageIsBusy();
    // Makes the folder the page's part source and loads its order; false (after telling the
    // operator) when the folder does not load, leaving the page's source as it was.
    bool openLocalFolder(const QString &folder);
    // The labels of the packs, from these cabinets; false after telling the operator.
    const OrderPartIndex &labelIndexOf(const QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets);
    bool printLabelsOf(const QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets, const QStringList &packIds);
    // Once an order is loaded: which of its booked packs an earlier run owed a label (a kill
    // between the save and the print), so that the row's print gives it one.
    void tellPacksWithoutLabel();
    // Every part of the order is in a finished pack: the pack list is the order's whole.
    bool orderPacked() const;
    // No part of the order waits outside the open pack, whatever the type filter and the
    // pack's group leave in the wait table: completing the open pack ends the order.
    bool nothingLeftToPack() const;
    void setupTables(const QStringList &columns);
    void wire();
    void feedback(bool accepted, const QString &phrase);
    bool quantityMode() const;
    QString kindOf(const PackModel *pack) const;
    QString groupField(const PartModel *part, int condition) const;
    void reindexParts();
    QTableWidgetItem *waitItemOf(const PartModel *part) const;
    // Writes the wait-table row `r` of a part, by the configured columns.
    void writeWaitRow(int r, PartModel *part, const QString &quantity);
    // Appends a wait row for a part taken back out of the open pack, where the type filter
    // shows its kind.
    void appendWaitRow(PartModel *part, const QString &quantity);
    // The type filter ("全部", "板件", "五金") in force lists the part's kind.
    bool typeFilterShows(const PartModel *part) const;
    // The scanned units the part's record says (after a reload from the source).
    int recordedScans(const PartModel *part, const PartInfo &info) const;
    int waitQuantityColumn() const;
    void removeWaitRow(int row);
    void appendCurrentRow(PartModel *part, const PartInfo *info, const QString &units);
    void showDetails(PartModel *part, bool withToolTips);
    // The counters' sums follow every change of a part's packed units, so a scan does not
    // walk all parts; index 0 panels, 1 hardware.
    void setScanned(PartInfo *info, int count);
    void recountSums();
    qulonglong m_totalSum[2] = {0, 0};
    qulonglong m_scannedSum[2] = {0, 0};
    void repeatScan(const QString &code, PartModel *found);
    // Call after every change of m_PackList.
    void packListChanged();
    PackModel *m_openCandidate = nullptr;
    int m_openCandidates = 0;
    void trackPackUnits();
    qlonglong unitsOfCurrentRow(int row) const;
    qlonglong currentPackUnits();
    QVector<qlonglong> m_packUnits;
    qlonglong m_packUnitsSum = 0;
    bool m_packUnitsKnown = false;

    QMutex m_packMutex;
    QMutex m_selectMutex;
    QString m_errorText;
    QStringList m_conditionNames;
    int m_systemType = 0;

    QGridLayout *gridLayout = nullptr;
    QFrame *topTitleWidget = nullptr;
    QLabel *lbl_entry = nullptr;
    QLineEdit *scanEnter = nullptr;
    QPushButton *btn_ImportXml = nullptr;
    QPushButton *btn_localEditPackage = nullptr;
    QPushButton *btn_changeOrder = nullptr;
    QLabel *lbl_boardType = nullptr;
    QComboBox *combo_Type = nullptr;
    QPushButton *btn_confirmPack = nullptr;
    QSplitter *splitter_total = nullptr;
    QGroupBox *waitPackArea = nullptr;
    QLabel *lbl_packWaitPackArea = nullptr;
    QPushButton *btn_packMetal = nullptr;
    QPushButton *btn_outputNoPack = nullptr;
    QTableWidget *tableWidget_Panel = nullptr;
    QLabel *label_count = nullptr;
    QLabel *label_scandedtxt = nullptr;
    QLabel *label_noScan = nullptr;
    QSplitter *splitter_verMid = nullptr;
    QGroupBox *groupBox_2 = nullptr;
    QLabel *lbl_packedArea = nullptr;
    QPushButton *btn_comPacakage = nullptr;
    QTableWidget *tableWidget_temp = nullptr;
    QLabel *label_bjCount = nullptr;
    QLabel *label_curPkgNo = nullptr;
    QGroupBox *groupBox_3 = nullptr;
    QLabel *lbl_packedList = nullptr;
    QPushButton *btn_printLable = nullptr;
    QPushButton *btn_printDetail = nullptr;
    QTableWidget *tableWidget_Package = nullptr;
    QLabel *label_pkgCount = nullptr;
    QSplitter *splitter_verRight = nullptr;
    QWidget *sort_boardInfo = nullptr;
    QWidget *widget_boardInfo = nullptr;
    QtPanel2DDrawWidget *panelView = nullptr;
    QLabel *lbl_orderName = nullptr;
    QLabel *lbl_boardName = nullptr;
    QLabel *lbl_material = nullptr;
    QLabel *lbl_boardSize = nullptr;
    QLabel *lbl_cabName = nullptr;
    QLabel *lbl_roomName = nullptr;
    QGroupBox *groupBox_4 = nullptr;
    QLabel *lbl_panelCount = nullptr;
    QLabel *lbl_currentPkgNo = nullptr;
    // The tables' buttons (选择 of the wait table, 删除 of the current pack, 删除, 重新打包
    // and 打印标签 of the packed packs), drawn from their cells' texts.
    RowButtonDelegate *m_rowButtons = nullptr;
    ScanEntryFocus *m_scanFocus = nullptr;
    // Makes the clicked button's row current and runs its action.
    void rowButtonClicked(QTableWidget *table, const QModelIndex &index);

    QSharedPointer<DataInterface> m_dataInterface;
    QString m_orderFolder;
    QList<QSharedPointer<PartModel>> m_PartList;
    QList<QSharedPointer<PackModel>> m_PackList;
    QMap<QString, QList<QSharedPointer<PartModel>>> m_packParts;
    QHash<QString, QString> m_craftMarks;
    QHash<QString, QString> m_produceNumbers;
    QList<QSharedPointer<PRODENTITY::CCabinet>> m_marksOf; // the cabinets the marks were read from
    int m_repackSeq = 0;
    QString m_repackPackNo;
    int m_packCondition = 0;
    int m_metalPackCondition = 0;
    QList<QSharedPointer<PRODENTITY::CCabinet>> m_cabinetList;
    // The part index the labels read, and the cabinets it was built from: one per loaded order.
    QSharedPointer<const OrderPartIndex> m_labelIndex;
    QList<QSharedPointer<PRODENTITY::CCabinet>> m_labelIndexOf;
    QMap<QString, QSharedPointer<PartInfo>> m_partInfoList;
    QMap<int, QString> m_waitColumns;
    // What each wait-table column shows, decided once for the columns rather than per cell.
    enum class WaitField : quint8 { Other, Code, Name, Color, Spec, Thickness, Type, Cabinet, Quantity, Room };
    QVector<WaitField> m_waitFields;
    QMap<QString, QString> m_forbiddenParts;
    bool m_orderLoaded = false;
    QString m_labelsToldFor; // the order whose packs without a label were told
    bool m_selecting = false;

    // Scans find parts by index: bar code -> parts of m_PartList, part -> its wait-table cell.
    QHash<QString, QList<PartModel *>> m_partsByCode;
    QHash<const PartModel *, QTableWidgetItem *> m_waitItems;
    bool m_formReady = false;
    // The drawn panel stays alive while it is shown, whatever the part details do.
    QSharedPointer<PRODENTITY::CPanel> m_shownPanel;
    void showPanel(const QSharedPointer<PRODENTITY::CPanel> &panel);
};
