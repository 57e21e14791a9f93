#pragma once
// How many packs each custom-count pack type of a profile order gets: one spin box per
// type name; the chosen numbers go back through sig_diyPkgSet before the dialog accepts.

#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>

class QPushButton;
class QWidget;

class diyPkgCntSetDlg : public QDialog
{
    Q_OBJECT
public:
    diyPkgCntSetDlg(QWidget *parent, QMap<QString, int> counts);

signals:
    // Type names and, at the same positions, the chosen counts in decimal.
    void sig_diyPkgSet(QStringList diyPackLst, QStringList diyPackCntLst);

private:
    void confirm();

    QWidget *m_packs = nullptr;
    QPushButton *m_submit = nullptr;
    QPushButton *m_cancel = nullptr;
};
