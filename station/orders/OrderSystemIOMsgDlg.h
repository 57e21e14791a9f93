#pragma once
// The last request to the gateway and its reply, side by side, for reading: every secret
// reads "***" before the text reaches the panes.

#include <QDialog>
#include <QString>

class OrderSystemIOMsgDlg : public QDialog
{
    Q_OBJECT
public:
    OrderSystemIOMsgDlg(QWidget *parent, QString request, QString response);
    ~OrderSystemIOMsgDlg() override;
};
