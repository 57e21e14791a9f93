#pragma once

#include "SettingManager.h"

#include <QSharedPointer>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The first page of the settings dialog: the packing station's label print options (written
// the moment they are clicked), the two label designers, the voice text table, the
// warehouse location table with the current location, and a table of packing rules that
// lives only while the page does. The voice kind, hardware label and part filter controls
// carry no setting.
class PackSettingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PackSettingWidget(QWidget *parent = nullptr);
    ~PackSettingWidget() override;

private slots:
    void slotLabelDesign();
    void slotWjLabelDesign();
    void on_btnVoiceCfg_clicked();
    void on_btnStoreCfg_clicked();
    void on_btnDiversionNew_clicked();
    void on_chb_packAutoPrint_clicked(bool state);
    void on_chb_orderAutoPrint_clicked(bool state);
    void on_chk_preViewPrint_clicked(bool state);
    void slot_cellChanged(int row, int col);
    void on_btnDiversionDelete_clicked();
    void on_select_clicked();

private:
    void setupForm();
    void showCurrentStore();
    // Writes the keys in order and, once written, the print record; a failure shows a box.
    bool writePrintOptions(const QVector<QPair<QString, QVariant>> &values);

    QStringList m_packRules;
    QSharedPointer<SettingManager> m_localSetting;

    QButtonGroup *m_voiceGroup = nullptr;
    QButtonGroup *m_printGroup = nullptr;
    QLineEdit *editCurStore = nullptr;
    QTableWidget *tableWidget = nullptr;
};
