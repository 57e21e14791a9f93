#pragma once

#include <QDialog>
#include <QMap>

class QTableWidget;

// "语音设置": the texts spoken at ten scanning events as a table of event and text. Save
// writes them to the VoiceTips group of Config/LocalConfig.ini and the voice record; the
// switches, the speed and the pack-completed text are left as they are.
class VoiceSettingDlg : public QDialog
{
    Q_OBJECT
public:
    explicit VoiceSettingDlg(QWidget *parent = nullptr);
    ~VoiceSettingDlg() override;

public slots:
    void slot_cellChanged(int row, int col);
    void on_btnSave_clicked();
    void on_btnClose_clicked();

private:
    QTableWidget *m_table = nullptr;
    QMap<QString, QString> m_eventKeys; // translated event name -> key
    QMap<QString, QString> m_texts;     // key -> spoken text
};
