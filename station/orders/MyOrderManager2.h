#pragma once
// The order page: the order list of the configured back end (the platform's cloud orders,
// the order platform, or the MES gateway), downloads into the local order folders, the
// downloaded and changed marks, the operation log and the hand-over to the sorting page.
// One form holds the three tabs; the page keeps the one of its back end.

#include "BaseWidget.h"

#include "QuentaOrderInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QCustomComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStandardItem;
class QStandardItemModel;
class QTabWidget;
class QTableView;

class MyOrderManager2 : public BaseWidget
{
    Q_OBJECT
public:
    explicit MyOrderManager2(QWidget *parent = nullptr);
    ~MyOrderManager2() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Event type of the re-download request (order number and force flag on "EventParams").
    static constexpr int ReloadEvent = 1008;

signals:
    void sig_ReloadData(QString orderNo);
    void sig_sortCrmOrderXmls(QStringList filPaths, QStringList orderList);

public slots:
    void slotSearchCloudOrder();
    void on_btn_download_clicked();
    void InitOrderSystem();
    void slotSearchOrderSystem();
    void slotSearchMesSystem();
    void GetOrderSystem();
    void GetMesOrderSystem();
    QStringList DownOneCloudOrder(QString orderId, QString order, QString &errorMsg, bool isfocus);
    QStringList DownOneMesOrder(QString orderId, QString order, QString &errorMsg, bool isfocus);
    void RefreshDownloadState_CloudOrder();
    void SetTableItem_CloudOrder(QStandardItem *item, QString text);
    void SetTableItem_MesOrder(QStandardItem *item, QString text);
    int convertToOrderStatus(int comboIndex);
    void slotSearchOrdersOperateLog();
    void slotSearchSorvelOrdersOperateLog();
    void combo_OrderSta_IndexChanged(int index);
    void importOrdersForSort();
    void importCloudOrdersForSort();
    void importMesOrdersForSort();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The controls of one order tab, by role (their object names are those of the form).
    struct OrderTab
    {
        QWidget *page = nullptr;
        QDateEdit *begin = nullptr;
        QDateEdit *end = nullptr;
        QCustomComboBox *field = nullptr;
        QLineEdit *text = nullptr;
        QCustomComboBox *state = nullptr; // cloud only
        QPushButton *log = nullptr;       // cloud and MES
        QPushButton *query = nullptr;
        QPushButton *reset = nullptr;     // cloud and MES
        QPushButton *download = nullptr;
        QPushButton *sort = nullptr;
        QTableView *table = nullptr;
        QLabel *pageCount = nullptr;
        QPushButton *first = nullptr;
        QPushButton *pre = nullptr;
        QSpinBox *pageIndex = nullptr;
        QPushButton *next = nullptr;
        QPushButton *last = nullptr;
        QComboBox *pageSize = nullptr;
    };
    struct TabNames;
    void setupForm();
    OrderTab buildTab(const TabNames &names);

    // Cloud tab.
    void initCloudTab();
    void fillCloudTable(const QList<dbg::QuentaOrderInfo> &rows);
    void setCloudTableHeader(QStandardItemModel *model);
    void refreshCloudDownloadStates();
    QStringList downloadCloudOrder(QString orderNo, QString &errorMsg, bool &reDownloaded, bool force);
    void resetCloudFilters();
    QStandardItemModel *cloudModel() const;

    // MES tab.
    void InitMesSystem();
    void RefreshDownloadState_MesOrder();
    void downloadMesOrders();

    // What the MES and order-platform tabs share: the state cell, the download of one order
    // through the back end's proxy, the download action and the hand-over.
    void setFolderState(QStandardItem *item, const QString &orderNo);
    QStringList downloadOrder(const QString &orderNo, QString &errorMsg, bool force);
    void downloadTicked(const OrderTab &tab, bool askBeforeForcing, const QString &logPrefix);
    void handOverTicked(const OrderTab &tab);
    QStandardItemModel *modelOf(const OrderTab &tab) const;
    QCheckBox *createSelectAllBox(const OrderTab &tab);

    static void clearOrderCache();
    static int pageSizeOf(const QComboBox *box);
    void setDownloadState(QStandardItem *item, bool downloaded);

    QString m_strDownloaded;
    QString m_strNotDownloaded;
    int m_cloudRecordCount = 1;
    int m_orderSysRecordCount = 1;
    int m_cloudOrderState = 2;
    QCheckBox *m_cloudSelectAllBox = nullptr;
    QCheckBox *m_mesSelectAllBox = nullptr;
    QCheckBox *m_orderSysSelectAllBox = nullptr;
    int m_mesRecordCount = 1;
    int m_systemType = 0;

    QTabWidget *tabWidget = nullptr;
    OrderTab m_cloud;
    OrderTab m_orderSys;
    OrderTab m_mes;
};
