#pragma once

#include <QWidget>

class QButtonGroup;

// The sort page of the settings dialog: a form only, it reads and stores no setting.
class SortSettingDlg : public QWidget
{
    Q_OBJECT
public:
    explicit SortSettingDlg(QWidget *parent = nullptr);
    ~SortSettingDlg() override;

private:
    QButtonGroup *m_sortGroup = nullptr;
};
