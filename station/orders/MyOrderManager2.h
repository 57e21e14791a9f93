#pragma once
// The order page: the order list of the configured back end (the platform's cloud orders,
// the order platform, or the MES gateway), downloads into the local order folders, the
// downloaded and changed marks, the operation log and the hand-over to the sorting page.
// One form holds the three tabs; the page keeps the one of its back end.

#include "BaseWidget.h"

#include "QuentaOrderInfo.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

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

    // Runs `run` from the event loop once no page action runs.
    void runWhenIdle(std::function<void()> run);
    // The tab's first search, that way, guarded, behind the progress box with its 取消; dropped
    // when a search of the operator's comes first.
    void searchWhenIdle(std::function<void()> search);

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
    // One download run over the ticked rows of a tab: new orders only when there are any,
    // else the downloaded ones again (forced), with the progress steps and one summary.
    struct DownloadRun
    {
        int numberColumn = 2;
        bool askBeforeForcing = false;
        QString failureLog;  // log line prefixes
        QString successLog;
        // Downloads one order; answers its success line (empty for none) or sets `error`.
        std::function<QString(const QString &orderNo, bool force, QString &error)> one;
        std::function<void()> refresh;
    };
    void downloadTicked(const OrderTab &tab, const DownloadRun &run);
    // Runs `one` for each of `orders` in turn while the progress shows with its 取消: a 取消
    // ends the request that waits and skips the orders after it (each passed to `skipped`).
    // The cancel ends with the run; what follows it is not cancelled.
    void downloadWithProgress(const QStringList &orders, const std::function<void(int index)> &one,
                              const std::function<void(const QString &orderNo)> &skipped);
    // One line of a download's failure box: the order and why.
    static QString downloadFailureLine(const QString &orderNo, const QString &reason);
    // The MES and order-platform tabs' one download with its success line.
    QString downloadReported(const QString &orderNo, bool force, QString &error);
    // Marks the downloaded rows the server changed (icon, amber) and clears marks it did not.
    void applyChangeMarks(QStandardItemModel *model, int numberColumn, const QMap<QString, bool> &changed);
    // Fetches the ticked orders not downloaded yet, shows their state (`refresh`) and hands
    // the files over to sorting.
    void handOverTicked(const OrderTab &tab, const std::function<void()> &refresh);
    QStandardItemModel *modelOf(const OrderTab &tab) const;
    QCheckBox *createSelectAllBox(const OrderTab &tab);

    // A new table model with these column headers (translated); unticks the header box.
    QStandardItemModel *newOrderModel(QObject *parent, const QList<const char *> &headers, QCheckBox *selectAll);
    // The row's tick item: checkable, unticked, centred, with `key` under the user role + 1.
    static QStandardItem *newTickItem(const QString &key = QString());
    static void setOrderTableBehaviour(QTableView *table, bool movableSections);
    static void enablePaging(const OrderTab &tab, int shownPage);
    // Count label and page range from one answer; false when a lower range pulled the page
    // down, which searched that page already.
    static bool showRecordCount(const OrderTab &tab, int records, int pageSize, int shownPage);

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
    bool m_firstSearchPending = false;

    QTabWidget *tabWidget = nullptr;
    OrderTab m_cloud;
    OrderTab m_orderSys;
    OrderTab m_mes;
};
