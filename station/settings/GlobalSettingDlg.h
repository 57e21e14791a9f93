#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class QPushButton;

// The settings dialog: a row of page buttons (pack, sort, general, software), the page
// shown, and Save, which asks the page to store its settings.
class GlobalSettingDlg : public QDialog
{
    Q_OBJECT
public:
    explicit GlobalSettingDlg(QWidget *parent = nullptr);
    ~GlobalSettingDlg() override;

    QWidget *currentPage() const { return m_page; }

signals:
    void sig_saveCfg();

public slots:
    void slot_cfgBtnChanged(int index);
    void on_btnSave_clicked();
    void on_btnClose_clicked();
    void on_btnDiversionNew_clicked();

private slots:
    void markSaveFailed();

private:
    QList<QPushButton *> m_pageButtons;
    QWidget *m_content = nullptr;
    QPointer<QWidget> m_page;
    bool m_saveFailed = false;
};
