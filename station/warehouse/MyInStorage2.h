#pragma once
// The inbound scanning page: packs of one order are scanned (or picked) into a storage
// location and stored on the back end in one request; every choice is kept in a local
// record so that an interrupted run continues ("继续入库").

#include "BaseWidget.h"
#include "PackModel.h"
#include "InstoreRecord.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QSharedPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QComboBox;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QTimer;
class RowButtonDelegate;

class MyInStorage2 : public BaseWidget
{
    Q_OBJECT
public:
    explicit MyInStorage2(QWidget *parent = nullptr);
    ~MyInStorage2() override;

    void packStore();

public slots:
    void slotEdit_clicked();
    bool slot_selected_clicked();
    void slot_tmpDel_clicked();
    void on_btn_selectArea_clicked();
    void on_btn_continueInstore_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setupForm();
    void createModels();
    void initWaitTable();
    void initInstoreTable();
    bool loadOrderPacks();
    bool fetchPackList(const QString &orderNoOrPackNo, QList<QSharedPointer<PackModel>> &packs, QString &orderNo);
    void fillWaitingTable(const QList<PackModel *> &packs);
    void fillStoredTable(const QList<PackModel *> &packs);
    void moveRowToInstore(int row, const PackModel &recorded);
    void changeOrder();
    void clearTables();
    void rowButtonClicked(QTableView *view, const QModelIndex &index);
    QList<QStandardItem *> waitingRow(PackModel *pack, const QList<QStandardItem *> &taken);
    void promptSuccess();
    void promptError();
    void showRecordError();
    void recordChanged();

    bool createLocalInstoreRecord(const QSharedPointer<PackModel> &pack);
    bool updateLocalInstoreRecord(const QSharedPointer<PackModel> &pack, bool remove);
    bool readLocalInstoreRecord(QList<QSharedPointer<PackModel>> &packs);

    // Row lookup by pack number: the column-1 item of each row, which moves with its row.
    QStandardItem *rowItemOf(const QString &packNo, QStandardItemModel *model) const;

    QSharedPointer<QStandardItemModel> m_waitModel;
    QSharedPointer<QStandardItemModel> m_instoreModel;
    QList<QSharedPointer<PackModel>> m_packList;
    QMap<QString, PackModel *> m_waitStorePacks;
    QString m_instoreOrderNo;
    QString m_recordFile;
    // A record is being continued: its packs must be the order's.
    bool m_continuing = false;
    bool m_continueRefused = false;
    QList<QSharedPointer<PackModel>> m_continueBooks; // what the continue chose, as recorded
    QString m_errorText;
    bool m_recordStarted = false;
    // Packs reported to Lunder in this run; a retried store does not report them again.
    QSet<QString> m_reportedToLunder;

    InstoreRecord m_record;
    QTimer *m_idleFlush = nullptr;
    QHash<QString, QStandardItem *> m_rowItems;

    QLabel *lbl_noStorageList = nullptr;
    QLabel *lbl_entry = nullptr;
    QLineEdit *scanEnter = nullptr;
    QPushButton *btn_changeOrder = nullptr;
    QPushButton *btn_continueInstore = nullptr;
    QLabel *lbl_curStorage = nullptr;
    QLabel *lineEdit_storageName = nullptr;
    QComboBox *cbx_storeLst = nullptr;
    QPushButton *btn_selectArea = nullptr;
    QTableView *tableView_Package = nullptr;
    QLabel *label_noInstorage = nullptr;
    QLabel *lbl_inStoragedList = nullptr;
    QPushButton *btn_comPacakage = nullptr;
    QTableView *tableView_inStorageZone = nullptr;
    QLabel *label_pkgInstorageCount = nullptr;
    QLabel *label_InStroageTotal = nullptr;
    RowButtonDelegate *m_waitButtons = nullptr;
    RowButtonDelegate *m_instoreButtons = nullptr;
};
