#pragma once
// Which columns the packing page's wait-to-pack table shows, and in which order:
// the dialog over Config/diyWaitPackTableCfg.xml and the page's reader of that file.

#include <QDialog>
#include <QSharedPointer>
#include <QStringList>

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTableView;

class DiyWaitPackTable : public QDialog
{
    Q_OBJECT
public:
    explicit DiyWaitPackTable(QWidget *parent = nullptr);
    ~DiyWaitPackTable() override;

private slots:
    void on_btnDiversionUp_clicked();
    void on_btnDiversionDown_clicked();

private:
    void buildForm();
    void loadConfig();
    bool saveConfig();
    void moveRow(int from, int to);
    void normalise();
    void selectAllChanged(int state);

    QSharedPointer<QStandardItemModel> m_model;
    QCheckBox *m_selectAll = nullptr;

    QGridLayout *gridLayout = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *btnDiversionUp = nullptr;
    QPushButton *btnDiversionDown = nullptr;
    QTableView *tableView = nullptr;
    QPushButton *btnSubmit = nullptr;
    QPushButton *btnCancel = nullptr;
};

// The enabled column names of the file, in file order; false when the file is missing
// (after telling the operator, over `parent`) or enables no column.
bool readDiyWaitPackColumns(QStringList &columns, QWidget *parent = nullptr);
