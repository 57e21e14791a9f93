#pragma once
// The outbound scanning page: the packs in storage of the orders picked for an outbound
// order are scanned (or picked) out, delivered on the back end in one request and listed
// in the delivery list; every move is kept in a local record so that an interrupted run
// continues ("继续出库").

#include "BaseWidget.h"
#include "DeliveryRecord.h"
#include "OrderRowRecord.h"
#include "PackModel.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include "OutboundPackRow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QTimer;
class RowButtonDelegate;

class MyOutStorage2 : public BaseWidget
{
    Q_OBJECT
public:
    explicit MyOutStorage2(QWidget *parent = nullptr);
    ~MyOutStorage2() override;

private slots:
    bool slot_selected_clicked();
    void slot_tmpDel_clicked();
    void slotEdit_clicked();
    void on_btn_continueOutStore_clicked();
    void on_btn_changeOrder_clicked();
    void on_btn_createOutOrder_clicked();
    void on_btn_compeleteOut_clicked();
    void on_btn_printOutStorage_clicked();

private:
    void setupForm();
    void createModels();
    void initOutTable();
    bool loadOutOrderPacks();
    bool fetchPackList(const QString &orderNo, const QStringList &states, QList<QSharedPointer<PackModel>> &packs);
    void fillWaitingTable(QMap<QString, QList<QSharedPointer<PackModel>>> orderPacks);
    void moveRowToOut(int row, const OutStorePackRecord &entry);
    QList<DeliveryListRow> buildDeliveryRows(int &orderCount) const;
    bool runPicker(const QStringList &orderNumbers);
    void clearTables();
    void updateCounters();
    void rowButtonClicked(QTableView *view, const QModelIndex &index);
    void prompt(bool success, const QString &text);
    QStringList runOrders() const;
    QList<QStandardItem *> takeOutRow(int row, const QString &time);

    bool createLocalDeliveryRecord(const OutStorePackRecord &entry);
    bool updateLocalDeliveryRecord(const OutStorePackRecord &entry, bool remove);
    bool readLocalDeliveryRecord(QStringList &orders, QList<OutStorePackRecord> &entries);

    QSharedPointer<QStandardItemModel> m_waitModel;
    QSharedPointer<QStandardItemModel> m_outModel;
    QString m_deliveryNo;
    QMap<QString, QList<QSharedPointer<PackModel>>> m_orderPacks;
    QMap<QString, OrderRowRecord> m_selectedOrders;
    QStringList m_waitHeaders;
    QStringList m_outHeaders;
    QString m_errorText;
    int m_waitCount = 0;
    int m_outCount = 0;
    QString m_recordFile;
    int m_systemType = 0;
    bool m_recordStarted = false;
    // Orders reported to Lunder under the current outbound number: a retried completion
    // does not report them again.
    QSet<QString> m_reportedOrders;

    DeliveryRecord m_record;
    QTimer *m_idleFlush = nullptr;
    // Pack number -> its row's column-1 item, which moves with the row between the tables.
    QHash<QString, QStandardItem *> m_rowItems;

    QLineEdit *scanEnter = nullptr;
    QPushButton *btn_changeOrder = nullptr;
    QPushButton *btn_continueOutStore = nullptr;
    QPushButton *btn_createOutOrder = nullptr;
    QPushButton *btn_printOutStorage = nullptr;
    QPushButton *btn_compeleteOut = nullptr;
    QTableView *tableView_Panel = nullptr;
    QTableView *tableView_temp = nullptr;
    QLabel *label_noOutStorage = nullptr;
    QLabel *label_outStorage = nullptr;
    QLabel *label_total = nullptr;
    RowButtonDelegate *m_waitButtons = nullptr;
    RowButtonDelegate *m_outButtons = nullptr;
};
