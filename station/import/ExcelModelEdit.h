/*
 * Pairs a delegate that locks the field names with the dialog that holds the table model and the
 * select-all box. Edits reach the dialog through the model's itemChanged signal and stay in memory
 * until they are submitted. The child widgets belong to Qt's parent tree, so the raw pointers here
 * are never deleted by hand.
 */
#pragma once
// The import column editor: which cutting-list column holds which field, and the defaults.

#include "MyDialog.h"

#include <QSharedPointer>
#include <QStyledItemDelegate>

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QVBoxLayout;

// A column whose cells are shown but never edited.
class ReadOnlyDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
};

class ExcelModelEdit : public MyDialog
{
    Q_OBJECT
public:
    // `text` is accepted for the settings pages' call and not used.
    explicit ExcelModelEdit(QWidget *parent = nullptr, const QString &text = QString());
    ~ExcelModelEdit() override;

    // The dialog keeps ownership; the pointer must not be used after the dialog is gone.
    QStandardItemModel *model() const { return m_model.data(); }
    QCheckBox *selectAllBox() const { return m_selectAll; }
    int largestColumn() const { return m_largestColumn; }

public slots:
    // May change the item it is given: a refused column is emptied and a mandatory field is
    // checked again.
    void electronicSawChanged(QStandardItem *item);

private:
    void buildWidgets();
    void setUpTable();
    void loadConfig();
    bool saveConfig();
    void placeSelectAllBox();
    void selectAllChanged(int state);
    QString configPath() const;

    QSharedPointer<QStandardItemModel> m_model;
    QCheckBox *m_selectAll = nullptr;
    // Highest column number loaded or entered so far; saveConfig refuses a positive end column
    // below it.
    int m_largestColumn = 0;

    QVBoxLayout *verticalLayout_2 = nullptr;
    QFrame *frameBg = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *m_titleLayout = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    QLabel *label_2 = nullptr;
    QLineEdit *lineEdit_StartRow = nullptr;
    QLabel *label_3 = nullptr;
    QLineEdit *lineEdit_TotalColum = nullptr;
    QTableView *tableView__Cloud = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QLabel *label = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *btnSubmit = nullptr;
    QPushButton *btnCancel = nullptr;
};
