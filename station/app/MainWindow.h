#pragma once

#include <QMainWindow>
#include <QRect>
#include <QStringList>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTimer;
class QToolButton;

// The station's window while an operator is logged in: a frameless window with its own
// title bar of page buttons over one tab widget of pages. It logs in to the configured
// back end when built, keeps the platform login alive and, for a host platform, watches
// for the host's quit flag.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(bool isPlatformLaunch, QWidget *parent = nullptr);
    ~MainWindow() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    Q_INVOKABLE bool isMaximized() const;
    // 0 freshly built, 1 minimised, 2 maximised, 8 normal.
    int windowStateCode() const { return m_windowState; }
    // False when the back-end login failed and the window was left unfinished.
    bool isBackEndLoggedIn() const { return m_backEndLoggedIn; }

public slots:
    void tabSelectedChanged(int tabIndex);
    void settabMenuCurrentIndex(int index);
    void on_btn_orderManager_clicked();
    void on_btn_pkgScaned_clicked();
    void on_btn_sortScaned_clicked();
    void on_btn_doveZavScaned_clicked();
    void on_btn_inStorageScaned_clicked();
    void on_btn_outStorageScaned_clicked();
    void on_btn_sysSetting_clicked();
    void on_btn_help_clicked();
    void on_btn_IOParam_clicked();
    void on_btn_customer_clicked();
    void on_btn_service_clicked();
    void on_btn_pkgRecord_clicked();
    void slot_switchSortPage(QStringList orderNos, QStringList xmlFiles);
    void timerUpdateEvent();
    void checkQuitFlag();
    void slot_switchSortPageVisable(int state);
    void showMaximized();
    void showNormal();
    void showMinimized();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void fitTitleArea();
    void setupForm();
    bool loginBackEnd();
    void applyPageVisibility();
    void setPageVisible(int index, bool visible);
    void onCurrentOrderChanged(QString &text);
    void maximiseFromButton();
    void restoreFromButton();
    void setSizeGripEnabled(bool enabled);

    bool m_isPlatformLaunch = false;
    bool m_backEndLoggedIn = false;
    bool m_heartbeatNoticeOpen = false;
    bool m_quitQuestionOpen = false;
    bool m_closePending = false;
    bool m_closeConfirmed = false;
    QTimer *m_heartbeatTimer = nullptr;
    QTimer *m_quitFlagTimer = nullptr;
    QLabel *m_statusLabel = nullptr;
    QLabel *m_versionLabel = nullptr;
    int m_windowState = 0;
    QRect m_normalGeometry;
    QString m_titleText; // composed for the current order; no widget shows it

    QWidget *m_titleBar = nullptr;
    QScrollArea *m_titleArea = nullptr;
    QWidget *m_titleRow = nullptr;
    QPushButton *m_btnMin = nullptr;
    QPushButton *m_btnRestore = nullptr;
    QPushButton *m_btnMax = nullptr;
    QPushButton *m_btnClose = nullptr;
    QButtonGroup *m_buttonGroup = nullptr;
    QToolButton *m_pageButtons[9] = {};
    QToolButton *m_btnService = nullptr;
    QToolButton *m_btnCustomer = nullptr;
    QPushButton *m_btnIOParam = nullptr;
    QLineEdit *m_titleMsg = nullptr;
    QTabWidget *m_tabMenu = nullptr;
    QWidget *m_pages[9] = {};
};
