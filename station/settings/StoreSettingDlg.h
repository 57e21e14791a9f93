#pragma once

#include <QDialog>
#include <QMap>

class QTableWidget;

struct StoreRow
{
    QString wareHouse;
    QString storage;
    QString freight;
    bool isDefault = false;
};

// The station's storage locations as warehouse, shelf and location rows, one of them the
// default, kept in the "StoreInfo" groups of Config/UserConfig.ini. Locations of the
// storage table ("StorageArea" groups) are shown read-only and are not written here.
class StoreSettingDlg : public QDialog
{
    Q_OBJECT
public:
    explicit StoreSettingDlg(QWidget *parent = nullptr);
    ~StoreSettingDlg() override;

signals:
    void sig_defaultStoreChanged();

public slots:
    void on_btnSave_clicked();
    void on_btnClose_clicked();
    void on_btnStoreNew_clicked();
    void on_btnStoreDelete_clicked();
    void on_defaultStore_changed(bool state);
    void slot_cellChanged(int row, int col);

private:
    bool loadStoreInfo();
    void fillTable();
    bool checkRows();
    void readRowsFromTable();
    void appendRow(const StoreRow &row, bool readOnly);
    bool isReadOnlyRow(int row) const;

    QTableWidget *m_table = nullptr;
    QMap<int, StoreRow> m_rows;
    QMap<int, QString> m_columnNames;
    int m_readOnlyRows = 0; // the storage table's locations come first
};
