#pragma once

#include <QDialog>
#include <QString>

class QTableWidget;

// The production lines the station packs for on the MES back end: the gateway's lines in a
// table, the ones in use checked. Reads and writes no file.
class PackProdlineSetDlg : public QDialog
{
    Q_OBJECT
public:
    // `currentIds`: the identifiers in use, joined by ",".
    PackProdlineSetDlg(QWidget *parent, const QString &currentIds);
    ~PackProdlineSetDlg() override;

    // The checked lines, each text joined by "," in table order; after Accepted.
    void getSelectedProdline(QString &name, QString &workshopName, QString &id, QString &code, QString &mark) const;

private slots:
    void on_btnSave_clicked();
    void on_btnCancel_clicked();

private:
    void loadLines(const QString &currentIds);

    QTableWidget *m_table = nullptr;
    QString m_names;
    QString m_ids;
    QString m_codes;
    QString m_workshops;
    QString m_marks;
};
