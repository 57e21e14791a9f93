/*
 * Gathers the station's preferences in one widget, laid out as groups of check boxes, combo boxes,
 * spin boxes and line edits that are held as member pointers. The private methods split the work
 * into building the controls, loading stored values into them and connecting them. Qt change
 * signals also fire when code sets a value, so loading into connected controls would count as an
 * edit and could start a write. Setting writes take a group name with key and value pairs and
 * return a bool, which lets the caller react to a failure.
 */
#pragma once

#include "BaseWidget.h"

#include <QSet>
#include <QStringList>
#include <QVariant>

// Forward declarations suffice because the class holds these types only by pointer; a source file
// that calls into one must include its Qt header.
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The settings tab of the main window: every local preference of the station, each written
// to Config/LocalConfig.ini and its CommonConfig record the moment it changes; the spoken
// texts and the production line wait for "保存", the back end for "应用", and a back end or
// language switch restarts the station.
class MySysSetting : public BaseWidget
{
    Q_OBJECT
public:
    explicit MySysSetting(QWidget *parent = nullptr);
    ~MySysSetting() override;

signals:
    // The three signals all carry a plain int, so the compiler cannot catch a value sent through
    // the wrong one; sender and receiver have to agree on the numbering.
    void sig_switchSortPageVisable(int state);
    void sig_sortCmdChange(int cmd);
    void sig_orderSystemChange(int system);

public slots:
    void slot_btn_newArea_clicked();
    void slot_btn_sortArea_clicked();
    void slot_btn_save_clicked();
    void slot_btn_delArea_clicked();
    void on_btn_EditExcel_clicked();
    void on_btn_diyPackTable_clicked();
    void slotLabelDesign();
    void slotAppSystemChange();
    void slotWjLabelDesign();
    void slot_btn_enable_clicked(bool status);
    // A QComboBox reports index -1 when it is cleared or has no current item, so an index slot
    // must rule that out before using the number as a list position.
    void combo_labelTime_IndexChanged(int index);
    void comboBox_sort_IndexChanged(int index);
    void systemChange_IndexChanged(int index);
    void systemLanguage_IndexChanged(int index);
    // With keyboard tracking on, a QSpinBox emits valueChanged for each keystroke: typing 12 can
    // deliver 1 and then 12.
    void voiceSpeedChanged(int value);
    void slot_packCmdChanged(int index);
    void slot_metalPackCmdChanged(int index);
    void xcPrintCntChanged(int value);
    void on_btn_prodlineSet_clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Qt sends a show event each time the widget becomes visible again, so work done here has to
    // tolerate being repeated.
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void buildStorageTable();
    void refreshStorageTable();
    void fillStorageGrid();
    // The storage section as tall as its locations need, up to the page's visible height.
    void fitStorageHeight();
    bool storageWritten(bool written, const QString &error);
    void loadVoice();
    void loadPrint();
    void loadFunctions();
    void loadBoardSort();
    void connectControls();
    void connectBoardSort();
    void fillPlayCombo(QComboBox *combo);
    // Writes the keys of one group of LocalConfig.ini; a failure shows a box naming the file.
    bool writeLocal(const QString &group, const QVector<QPair<QString, QVariant>> &values);
    // Same parameters and return type as writeLocal, so calling one in place of the other compiles
    // without a warning.
    bool writeSetting(const QString &group, const QVector<QPair<QString, QVariant>> &values);
    void restart();
    void setAccountRowsVisible(bool visible);

    QStringList m_languageCodes;

    // The storage-location table.
    QSet<QString> m_selectedLocations;
    QHBoxLayout *m_areaLayout = nullptr;
    QScrollArea *m_areaScroll = nullptr;
    // QScrollArea::setWidget takes ownership and deletes the widget it replaces, so this pointer
    // must be renewed if the scroll area is given another one.
    QWidget *m_areaHost = nullptr;
    QVBoxLayout *m_areaButtons = nullptr;
    bool m_storageTableBuilt = false;

    QGroupBox *gBox_voice = nullptr;
    QGroupBox *gBox_Area = nullptr;
    QGroupBox *groupBox_Excel = nullptr;
    QGroupBox *groupBox_proj = nullptr;
    QGroupBox *groupBox_Sorvel = nullptr;
    QGroupBox *group_prodSetting = nullptr;
    QCheckBox *chBox_startVoice = nullptr;
    QCheckBox *chBox_startMp3 = nullptr;
    QSpinBox *spbox_voiceSpeed = nullptr;
    // The empty braces set all eleven pointers to null; valid indexes run from 0 to 10.
    QLineEdit *m_voiceTexts[11] = {};
    QPushButton *btn_saveVoice = nullptr;
    QCheckBox *chBox_autoPrint = nullptr;
    QComboBox *combo_labelTime = nullptr;
    QCheckBox *chk_preViewPrint = nullptr;
    QPushButton *btn_WjEditLabel = nullptr;
    QPushButton *btn_EditLabel = nullptr;
    QCheckBox *chBox_ImportExcel = nullptr;
    QPushButton *btn_EditExcel = nullptr;
    QSpinBox *spx_printCnt = nullptr;
    QPushButton *btn_EditLabelXc = nullptr;
    QComboBox *cbx_packCmd = nullptr;
    QComboBox *cbx_metalPackCmd = nullptr;
    QComboBox *cb_playPackPanelInfo = nullptr;
    QPushButton *btn_diyPackTable = nullptr;
    QComboBox *combo_systemChange = nullptr;
    QLabel *label_dkUserName = nullptr;
    QLineEdit *le_dkUserName = nullptr;
    QLabel *label_dkPasswd = nullptr;
    QLineEdit *le_dkPasswd = nullptr;
    QPushButton *btn_AppChange = nullptr;
    QComboBox *cb_Language = nullptr;
    QPushButton *btn_copyright = nullptr;
    QCheckBox *chBox_outSort = nullptr;
    QCheckBox *chBox_outWithParent = nullptr;
    QCheckBox *chBox_nestedBoard = nullptr;
    QCheckBox *chBox_outBypass = nullptr;
    QCheckBox *chBox_boardSort = nullptr;
    QComboBox *comboBox_sort = nullptr;
    QCheckBox *chBox_sortSound = nullptr;
    QComboBox *cb_playSortPanelInfo = nullptr;
    QCheckBox *chBox_projFlag = nullptr;
    QCheckBox *cbx_confirmPacked = nullptr;
    QCheckBox *cb_isReturnReportAssist = nullptr;
    QCheckBox *cb_isProdPack = nullptr;
    QPushButton *btn_prodlineSet = nullptr;
};
