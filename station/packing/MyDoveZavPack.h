#pragma once
// Profile packing: the packs of a profile order are planned by the MES gateway. Every
// scanned profile goes to the gateway; packs it reports ready are printed, marked printed
// and the order is loaded again. Custom-count pack types are counted by the operator first.

#include "KeltraServiceManager.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class RowButtonDelegate;

class MyDoveZavPack : public QWidget
{
    Q_OBJECT
public:
    explicit MyDoveZavPack(QWidget *parent = nullptr);

    // processProfileScan's answers.
    enum ScanResult { ScanDone = 0, ScanFailed = -1, AlreadyPrinted = -2, CountCancelled = -3 };

public slots:
    void slotEdit_clicked();
    void slotPrintCurPack();
    void slotDiyPkgCntSet(QStringList diyPackLst, QStringList diyPackCntLst);
    void slotItemEnter(QTableWidgetItem *item);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setupForm();
    void initPackTable();
    int processProfileScan(const QString &code);
    void refreshPackTable();
    // True when the label was printed, or shown when the settings ask for a preview.
    bool printProfilePackLabel(const QString &packId);
    void promptScanResult(const QString &text, bool success);
    void changeProfileOrder();
    void printRowPacks();
    // Logs the text, then shows it in an error box.
    void showError(const QString &text);
    // The requests of a scan, behind the progress box with its 取消.
    bool scanPartCode(const QString &code, QList<dbg::XC_Order_Record> &work);
    bool fetchPackList(); // the order's packs into m_packList

    QWidget *topTitleWidget = nullptr;
    QLabel *lbl_entry = nullptr;
    QLineEdit *scanEnter = nullptr;
    QPushButton *btn_changeOrder = nullptr;
    QTableWidget *tableWidget_pack = nullptr;
    RowButtonDelegate *m_rowButtons = nullptr;

    QString m_orderNo;
    QString m_orderId;
    QList<dbg::XC_Order_Record> m_packList;
    QMap<QString, QString> m_customTypeNames; // type code -> type name
    bool m_customCountOk = true;
};
