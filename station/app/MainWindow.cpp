/*
 * Builds the station's frameless main window, switches its pages and watches over the session. The
 * constructor builds the form, maximises it, starts the heartbeat and logs in to the configured
 * back end; page visibility and the quit-flag timer follow when that login succeeds. Afterwards
 * control comes from the page buttons, two timers and close requests. These can arrive while a
 * dialog or page request still waits in a nested event loop, so the timer slots and closeEvent
 * share flags for open questions and a confirmed close, and ask PageRequestGuard whether a page is
 * waiting.
 */
#include "MainWindow.h"

#include "CancelableProgress.h"
#include "AppIdentity.h"
#include "HeartBeatStopDlg.h"
#include "HttpUtil.h"
#include "PageRequestGuard.h"
#include "OrderSystemIOMsgDlg.h"
#include "PageUtil.h"
#include "QEventProcess.h"
#include "StationPages.h"
#include "VelmorMessageBox.h"

#include "BaseFolder.h"
#include "common/ScreenFit.h"
#include "BraskoServicesManeger.h"
#include "CommonConfig.h"
#include "KeltraServiceManager.h"
#include "OrderServiceManager.h"
#include "ServiceProxy.h"
#include "SettingManager.h"
#include "UICommonFunction.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QDebug>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

using station::stationPage;

// Both intervals are in milliseconds: a beat every 30 s, a look for the flag file every 0.8 s.
constexpr int heartbeatInterval = 30000;
constexpr int quitFlagInterval = 800;

bool isPlatformProcess()
{
    // An application without this property yields an invalid QVariant, which reads as false.
    return qApp->property("IsPlatform").toBool();
}

QString quitFlagPath()
{
    return Velmor::baseFolder() + QStringLiteral("/quitFlag.Velmor");
}

// Connects by signature text, so a page that does not declare the signal or the slot
// yet is skipped without a warning.
void connectByName(QObject *sender, const char *signal, QObject *receiver, const char *slot)
{
    if (!sender || !receiver)
        return;
    // The lookup compares text, so both signatures must list the parameter types as the
    // meta-object does, without parameter names; normalising removes differences in spacing. An
    // index of -1 means that the class does not declare the member.
    const int s = sender->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal));
    const int r = receiver->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(slot));
    if (s < 0 || r < 0)
        return;
    QObject::connect(sender, sender->metaObject()->method(s), receiver, receiver->metaObject()->method(r));
}

QToolButton *pageButton(QWidget *parent, const char *objectName, const QString &text)
{
    auto *button = new QToolButton(parent);
    // The object name is more than a label: connectSlotsByName in setupForm uses it to find the
    // on_<name>_clicked slot.
    button->setObjectName(QLatin1String(objectName));
    button->setText(text);
    button->setCheckable(true);
    button->setProperty("customBtn", true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

QPushButton *windowButton(QWidget *parent, const char *objectName, QStyle::StandardPixmap icon)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(objectName));
    // No text: the style's title-bar symbols, so the buttons are seen without a style sheet rule.
    button->setIcon(parent->style()->standardIcon(icon));
    button->setFlat(true);
    // Clicking a window button leaves the keyboard focus in the field that had it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

MainWindow::MainWindow(bool isPlatformLaunch, QWidget *parent)
    : QMainWindow(parent),
      m_isPlatformLaunch(isPlatformLaunch),
      m_heartbeatTimer(new QTimer(this)),
      m_quitFlagTimer(new QTimer(this)),
      m_statusLabel(new QLabel(this)),
      m_versionLabel(new QLabel(this))
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    setWindowIcon(QIcon(QStringLiteral(":/MainWidget/Resources/logo.ico")));

    setupForm();
    // Selected before tabSelectedChanged is connected below, so this first selection does not ask
    // CommonConfig for an order number.
    settabMenuCurrentIndex(station::PackingPage);

    // With a platform launch the window goes without its own title bar, so neither the window
    // buttons nor the bar's event filter are wired. The constructor argument decides this; the
    // quit flag and size grip further down go by the application's IsPlatform property instead.
    if (m_isPlatformLaunch) {
        m_titleBar->hide();
        m_titleRow->hide();
        m_btnCustomer->setEnabled(false);
    } else {
        connect(m_btnClose, &QPushButton::clicked, this, &QWidget::close);
        // This binds QWidget's own showMinimized, so m_windowState keeps its value while the
        // window is minimised from the button.
        connect(m_btnMin, &QPushButton::clicked, this, &QWidget::showMinimized);
        connect(m_btnMax, &QPushButton::clicked, this, &MainWindow::maximiseFromButton);
        connect(m_btnRestore, &QPushButton::clicked, this, &MainWindow::restoreFromButton);
        // The frameless window has no system title bar to drag; eventFilter provides dragging and
        // double-click from the events of this widget.
        m_titleBar->installEventFilter(this);
    }

    showMaximized();
    appendStyleSheetResource(this, QStringLiteral(":/MainWidget/Resources/BraskoStyle.qss"));

    connect(m_tabMenu, &QTabWidget::currentChanged, this, &MainWindow::tabSelectedChanged);
    connect(CommonConfig::instance(), &CommonConfig::CurOrderNoChanged, this, &MainWindow::onCurrentOrderChanged);

    m_btnCustomer->setText(CommonConfig::instance()->getLoginUserName());
    m_pageButtons[station::HelpPage]->hide();
    // Hidden until applyPageVisibility finds board sorting switched on.
    m_pageButtons[station::SortingPage]->hide();
    m_btnIOParam->hide();

    m_statusLabel->setText(tr("已与服务器连接"));
    m_versionLabel->setText(QLatin1String(station::version));
    statusBar()->addWidget(m_statusLabel);
    statusBar()->addPermanentWidget(m_versionLabel);

    connect(m_heartbeatTimer, &QTimer::timeout, this, &MainWindow::timerUpdateEvent);
    // Started before the login, so the beat also runs in a window whose back-end login failed.
    m_heartbeatTimer->start(heartbeatInterval);

    // The slot is connected here but the timer starts after a successful login. Without the
    // IsPlatform property its ticks reach no slot, and the flag file is ignored.
    if (isPlatformProcess()) {
        connect(m_quitFlagTimer, &QTimer::timeout, this, &MainWindow::checkQuitFlag);
        setSizeGripEnabled(false);
    }

    m_backEndLoggedIn = loginBackEnd();
    if (!m_backEndLoggedIn)
        return; // the window stays open but unfinished

    applyPageVisibility();
    m_quitFlagTimer->start(quitFlagInterval);
    UICommonFunction::setToolTipToAllWidgets(this);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    m_heartbeatTimer->stop();
    m_quitFlagTimer->stop();
}

void MainWindow::setupForm()
{
    setObjectName(QStringLiteral("MainWindowClass"));
    setWindowTitle(tr("VelmorTorvik扫描信息管理软件"));
    // The form's size where the screen holds it; a smaller screen gets the window fitted to
    // its available area, so the title bar's buttons stay on it.
    QSize size(1400, 867);
    // boundedTo takes the smaller value of each dimension: an available area of 1280 x 720 gives
    // 1280 x 720, one of 1920 x 1040 leaves 1400 x 867.
    if (QScreen *s = screen())
        size = size.boundedTo(s->availableGeometry().size());
    resize(size);
    setMinimumWidth(size.width());
    // Restoring before any maximise goes back to the form's own size.
    m_normalGeometry = QRect(QPoint(0, 0), size);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QWidget(central);
    frame->setObjectName(QStringLiteral("frameBg"));
    centralLayout->addWidget(frame);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);

    m_titleBar = new QWidget(frame);
    m_titleBar->setObjectName(QStringLiteral("w_titleBar"));
    m_titleBar->setAttribute(Qt::WA_StyledBackground);
    auto *titleLayout = new QHBoxLayout(m_titleBar);
    titleLayout->setContentsMargins(8, 0, 0, 0);

    auto *logo = new QLabel(m_titleBar);
    logo->setObjectName(QStringLiteral("labe_mainLogo"));
    logo->setPixmap(QIcon(QStringLiteral(":/MainWidget/Resources/logo.ico")).pixmap(32, 32));
    titleLayout->addWidget(logo);
    m_titleMsg = new QLineEdit(m_titleBar);
    m_titleMsg->setObjectName(QStringLiteral("label_titleMsg"));
    m_titleMsg->setReadOnly(true);
    m_titleMsg->setFocusPolicy(Qt::NoFocus);
    m_titleMsg->setFrame(false);
    m_titleMsg->setText(tr("Velmor 扫描工作站"));
    // A narrow window squeezes the title bar: the product name stays whole.
    m_titleMsg->setMinimumWidth(m_titleMsg->fontMetrics().horizontalAdvance(m_titleMsg->text())
                                + 2 * m_titleMsg->fontMetrics().averageCharWidth());
    titleLayout->addWidget(m_titleMsg);

    m_buttonGroup = new QButtonGroup(this);
    m_buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    m_buttonGroup->setExclusive(true);
    // One index serves the page table, m_pageButtons, m_pages and the tabs. The tabs are added in
    // the same order further down, so a station page constant can be used directly as a tab index.
    for (int i = 0; i < station::PageCount; ++i) {
        const station::StationPage &page = stationPage(i);
        m_pageButtons[i] = pageButton(m_titleBar, page.buttonName, tr(page.tabText));
        m_buttonGroup->addButton(m_pageButtons[i]);
        titleLayout->addWidget(m_pageButtons[i]);
    }
    m_pageButtons[station::PackingPage]->setChecked(true);
    titleLayout->addStretch(1);

    m_btnIOParam = new QPushButton(tr("接口入参返回"), m_titleBar);
    m_btnIOParam->setObjectName(QStringLiteral("btn_IOParam"));
    titleLayout->addWidget(m_btnIOParam);
    m_btnService = new QToolButton(m_titleBar);
    m_btnService->setObjectName(QStringLiteral("btn_service"));
    m_btnService->setText(tr("客服"));
    titleLayout->addWidget(m_btnService);
    m_btnCustomer = new QToolButton(m_titleBar);
    m_btnCustomer->setObjectName(QStringLiteral("btn_customer"));
    titleLayout->addWidget(m_btnCustomer);

    // A window narrower than the title bar's controls scrolls the bar sideways; the window's
    // own buttons stand beside it and stay in view.
    m_titleRow = new QWidget(frame);
    m_titleRow->setObjectName(QStringLiteral("w_titleRow"));
    auto *rowLayout = new QHBoxLayout(m_titleRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    m_titleArea = velmor::plainScrollArea(m_titleRow);
    m_titleArea->setObjectName(QStringLiteral("scrollArea_titleBar"));
    m_titleArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar becomes the content of the scroll area, which is why fitTitleArea has to set the
    // area's height from the bar's size hint.
    velmor::setScrolledWidget(m_titleArea, m_titleBar);
    rowLayout->addWidget(m_titleArea, 1);
    m_btnMin = windowButton(m_titleRow, "btn_min", QStyle::SP_TitleBarMinButton);
    m_btnRestore = windowButton(m_titleRow, "btn_restore", QStyle::SP_TitleBarNormalButton);
    m_btnMax = windowButton(m_titleRow, "btn_max", QStyle::SP_TitleBarMaxButton);
    m_btnClose = windowButton(m_titleRow, "btn_close", QStyle::SP_TitleBarCloseButton);
    // Top alignment keeps these buttons at the upper edge when the title area grows to make room
    // for its scroll bar.
    for (QPushButton *b : {m_btnMin, m_btnRestore, m_btnMax, m_btnClose})
        rowLayout->addWidget(b, 0, Qt::AlignTop);
    frameLayout->addWidget(m_titleRow);

    m_tabMenu = new QTabWidget(frame);
    m_tabMenu->setObjectName(QStringLiteral("tabMenu"));
    // The page buttons switch the pages.
    m_tabMenu->tabBar()->hide();
    for (int i = 0; i < station::PageCount; ++i) {
        m_pages[i] = station::createStationPage(i);
        m_tabMenu->addTab(m_pages[i], tr(stationPage(i).tabText));
    }
    // The pages' area needs what the page shown needs, not what the widest of them does.
    connect(m_tabMenu, &QTabWidget::currentChanged, this, [this](int current) {
        // The stacked layout counts an Ignored page as needing no space, so just the current page
        // shapes the size hint. The policies change with the tab, which lets the surrounding
        // scroll area follow the page on view.
        for (int i = 0; i < station::PageCount; ++i)
            m_pages[i]->setSizePolicy(i == current ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                      i == current ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    });
    // On a screen smaller than a page needs, the page keeps its size and scrolls.
    QScrollArea *pages = velmor::plainScrollArea(frame);
    pages->setObjectName(QStringLiteral("scrollArea_pages"));
    velmor::setScrolledWidget(pages, m_tabMenu);
    frameLayout->addWidget(pages, 1);
    setCentralWidget(central);

    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("statusBar"));
    setStatusBar(bar);

    // Runs after the controls have been created and named, because it searches the existing
    // children. A button whose object name and on_..._clicked slot no longer match loses its
    // action.
    QMetaObject::connectSlotsByName(this);
}

// Logs in to the back end chosen by getSystemConfig and then hands the reporting token and account
// flag to BraskoServicesManeger. Types 0 and 3 can supply a token, types 1 and 2 log in without
// one, and an unlisted type succeeds with an empty token. A failed login returns before the
// hand-over, so the flag and token stay as they were.
bool MainWindow::loginBackEnd()
{
    using dbg::BraskoServicesManeger;
    using dbg::KeltraServiceManager;
    CommonConfig *config = CommonConfig::instance();
    const int type = config->getSystemConfig();
    // The pages' pack operations go to the configured back end.
    dbg::ServiceProxy::instance()->setServiceType(type);
    QString token;
    bool isCrmAccount = false;

    // Each message is marked with QT_TR_NOOP and translated here, so the box shows the translation
    // while the log keeps the source text. The constant false result lets a caller report and
    // leave in one statement.
    auto gatewayFailure = [this](const char *message) {
        const QString error = KeltraServiceManager::getErrorMsg();
        showMessageBox(this, tr("提示"), tr(message).arg(error));
        qWarning().noquote() << QString::fromUtf8(message).arg(error);
        return false;
    };

    switch (type) {
    case 0: {
        const CRMLoginSetting crm = config->getCRMLogin();
        // If either CRM field is empty, no gateway login is attempted: the ticket of the signed-in
        // user serves as the token and the account flag is set. timerUpdateEvent repeats this test
        // after a new login, so the two conditions have to stay the same.
        if (crm.CRMUserName.isEmpty() || crm.CRMPassword.isEmpty()) {
            isCrmAccount = true;
            token = BraskoServicesManeger::getUserTicket();
        } else if (KeltraServiceManager::KeltraLogin(crm.CRMUserName, crm.CRMPassword)) {
            token = KeltraServiceManager::getToken();
        } else {
            return gatewayFailure(QT_TR_NOOP("CRM报工系统账号登陆失败(%1)"));
        }
        break;
    }
    case 1: {
        const OrderLoginSetting order = config->getOrderLogin();
        QString error;
        if (!dbg::OrderServiceManager::instance()->Login(order.OrderUserName, order.OrderPassword, order.OrderUrl, order.OrderOrder,
                          order.OrderAuthCode, error)) {
            // This branch reports through an application event, where the gateway branches open a
            // message box directly.
            const QString text = tr("Grenda版订单系统用户%1登陆失败！").arg(order.OrderUserName) + error;
            qWarning().noquote() << QStringLiteral(" MyOrderManager2::Login() ") + text;
            sendAppEvent(QEventProcess::MessageEvent, tr("提示信息"), text);
            return false;
        }
        break;
    }
    case 2: {
        const NivexaLoginSetting nivexa = config->getNivexaLogin();
        if (!KeltraServiceManager::KeltraLogin(nivexa.NivexaUserName, nivexa.NivexaPassword))
            return gatewayFailure(QT_TR_NOOP("Nivexa登陆失败(%1)"));
        break;
    }
    case 3: {
        const SorvelLoginSetting sorvel = config->getSorvelLogin();
        if (!KeltraServiceManager::KeltraLogin(sorvel.SorvelUserName, sorvel.SorvelPassword))
            return gatewayFailure(QT_TR_NOOP("Sorvel登陆失败(%1)"));
        token = KeltraServiceManager::getToken();
        break;
    }
    default:
        break;
    }
    // The flag and token are set on each successful path, including the empty token of types 1 and
    // 2, so no earlier value remains.
    BraskoServicesManeger::setCRMAccountFlag(isCrmAccount);
    BraskoServicesManeger::setReportingToken(token);
    return true;
}

// Fits buttons and tabs to the configuration after the login. It also makes the signal connections
// for the sorting page, so a second call would connect them twice and run each slot twice per
// signal.
void MainWindow::applyPageVisibility()
{
    const int type = CommonConfig::instance()->getSystemConfig();
    // Both the button and the tab have to go: hiding just the button would leave the page
    // selectable from code.
    if (type != 3) {
        m_pageButtons[station::PackRecordPage]->hide();
        setPageVisible(station::PackRecordPage, false);
    }
    m_pageButtons[station::ProfilePackingPage]->hide();
    setPageVisible(station::ProfilePackingPage, false);
    settabMenuCurrentIndex(station::PackingPage);
    for (int i : {station::PackingPage, station::InStoragePage, station::OutStoragePage})
        m_pageButtons[i]->show();

    // The page objects exist in either case; this setting decides whether the sorting page can be
    // reached and receives signals. With it off, the button stays hidden from the constructor.
    if (CommonConfig::instance()->getBoardSortSetting().IsOpenBoardSort) {
        m_pageButtons[station::SortingPage]->show();
        QWidget *orders = m_pages[station::OrderPage];
        QWidget *sorting = m_pages[station::SortingPage];
        QWidget *settings = m_pages[station::SettingPage];
        // Slots run in the order they were connected, so a sort request first brings the sorting
        // page to the front and then gives it the order lists.
        connectByName(settings, "sig_switchSortPageVisable(int)", this, "slot_switchSortPageVisable(int)");
        connectByName(orders, "sig_sortCrmOrderXmls(QStringList,QStringList)", this,
                      "slot_switchSortPage(QStringList,QStringList)");
        connectByName(orders, "sig_sortCrmOrderXmls(QStringList,QStringList)", sorting,
                      "slot_sortCrmOrderXmls(QStringList,QStringList)");
        connectByName(settings, "sig_sortCmdChange(int)", sorting, "slot_sortCmdChange(int)");
    } else {
        setPageVisible(station::SortingPage, false);
    }
}

// Hides or shows a page's tab and brings the page widget into line. The widget is shown only if
// its tab is current, because the tab widget keeps the other pages hidden. The tab goes first, as
// hiding the current one makes the tab widget choose another index, which the second line then
// reads.
void MainWindow::setPageVisible(int index, bool visible)
{
    m_tabMenu->setTabVisible(index, visible);
    m_pages[index]->setVisible(visible && m_tabMenu->currentIndex() == index);
}

void MainWindow::onCurrentOrderChanged(QString &text)
{
    const int tab = m_tabMenu->currentIndex();
    if (tab == station::PackingPage || tab == station::ProfilePackingPage || tab == station::InStoragePage)
        m_titleText = tr("当前订单号:") + text;
    else
        m_titleText = tr("VelmorTorvik扫描信息管理软件");
}

void MainWindow::tabSelectedChanged(int tabIndex)
{
    // These are tab positions, so reordering the station pages changes which of them refresh the
    // current order number.
    if (tabIndex == 2 || tabIndex == 3 || tabIndex == 4)
        CommonConfig::instance()->upDateCurrentOrderNoByTab(tabIndex);
}

// Changes the page without touching the title-bar buttons. A clicked button checks itself; other
// callers have to check the matching button, as slot_switchSortPage does.
void MainWindow::settabMenuCurrentIndex(int index)
{
    m_tabMenu->setCurrentIndex(index);
}

void MainWindow::on_btn_orderManager_clicked() { settabMenuCurrentIndex(station::OrderPage); }
void MainWindow::on_btn_pkgScaned_clicked() { settabMenuCurrentIndex(station::PackingPage); }
void MainWindow::on_btn_sortScaned_clicked() { settabMenuCurrentIndex(station::SortingPage); }
void MainWindow::on_btn_doveZavScaned_clicked() { settabMenuCurrentIndex(station::ProfilePackingPage); }
void MainWindow::on_btn_inStorageScaned_clicked() { settabMenuCurrentIndex(station::InStoragePage); }
void MainWindow::on_btn_outStorageScaned_clicked() { settabMenuCurrentIndex(station::OutStoragePage); }
void MainWindow::on_btn_sysSetting_clicked() { settabMenuCurrentIndex(station::SettingPage); }
void MainWindow::on_btn_help_clicked() { settabMenuCurrentIndex(station::HelpPage); }
void MainWindow::on_btn_pkgRecord_clicked() { settabMenuCurrentIndex(station::PackRecordPage); }

void MainWindow::on_btn_IOParam_clicked()
{
    const int type = CommonConfig::instance()->getSystemConfig();
    // For other configured types the request does nothing, even if the button is visible.
    if (type != 2 && type != 3)
        return;
    OrderSystemIOMsgDlg dialog(this, dbg::KeltraServiceManager::getRequestMsg(), dbg::KeltraServiceManager::getResponseMsg());
    dialog.exec();
}

// Asks first, then logs out and ends the event loop with 1. This does not pass through closeEvent,
// so no second question follows, and the result differs from the 0 of an ordinary close and the -1
// of a forced end.
void MainWindow::on_btn_customer_clicked()
{
    const QString user = CommonConfig::instance()->getLoginUserName();
    const int answer =
        showMessageBox(this, tr("询问？"), tr("您确定要退出当前用户[%1]？").arg(user), 0x400, 0, true);
    if (answer != VelmorMessageBox::OkCode)
        return;
    dbg::BraskoServicesManeger::Logout();
    QCoreApplication::exit(1);
}

void MainWindow::on_btn_service_clicked()
{
    QString url;
    bool fetched = false;
    {
        // The block ends the life of the progress display before the browser opens or the error is
        // reported.
        const CancelableProgress progress(0, tr("获取客服平台地址……"), tr("加载进度"));
        fetched = dbg::BraskoServicesManeger::getCutomerServicePlatformUrl(url);
    }
    if (fetched)
        QDesktopServices::openUrl(QUrl(url));
    else
        sendAppEvent(QEventProcess::MessageEvent, tr("提示信息"), dbg::BraskoServicesManeger::errorString());
}

void MainWindow::slot_switchSortPage(QStringList, QStringList)
{
    // The switch comes from a signal and not from a click, so the button has to be checked here;
    // the exclusive group unchecks the previous one.
    m_pageButtons[station::SortingPage]->setChecked(true);
    settabMenuCurrentIndex(station::SortingPage);
}

// Sends one heartbeat and, when the service no longer accepts the session, makes the operator log
// in again or quit. The notice runs its own event loop, so timers keep firing beneath it.
void MainWindow::timerUpdateEvent()
{
    // One notice at a time: the timer goes on while it is open. Nor inside a page action: its
    // wait would sit under the action's slot, and its notice and a new login would change the
    // page under it; the next tick beats.
    if (m_heartbeatNoticeOpen || m_closeConfirmed || PageRequestGuard::instance()->isWaiting())
        return;
    QString reason;
    bool alive = false;
    {
        // No page waits for the beat: the operator keeps working while it is out.
        const dbg::HttpUtil::UnobservedWait unobserved;
        alive = dbg::BraskoServicesManeger::clientHeartBeat(reason);
    }
    // A close accepted meanwhile ends the loops, this beat's wait among them.
    if (alive || m_closeConfirmed)
        return;

    // This runs before the notice opens, so the setting is removed whichever button the operator
    // then chooses.
    const auto settings = SettingManager::getSetting(Velmor::baseFolder() + QStringLiteral("/Config/setting.ini"));
    settings->removeGroup(QStringLiteral("Login"), QStringLiteral("CloudPassword"));

    static const QRegularExpression triple(QStringLiteral("\\[([^,]*),([^,]*),([^}]*)\\]"));
    // The reason is the service's text inside our markup: escaped, it stays text.
    reason = reason.toHtmlEscaped();
    // Puts the three fields of a bracketed reason on lines of their own: "[a,b,c]" becomes
    // "<br/>a<br/>b<br/>c". It has to follow the escaping, which would otherwise turn these line
    // breaks into visible text. A reason without such a group is shown unchanged.
    reason.replace(triple, QStringLiteral("<br/>\\1<br/>\\2<br/>\\3"));
    const QString message = tr("<b>Sorry，您的账号被迫下线！</b><br/><br/>原因： ") + reason;

    // Set before exec(), whose nested loop delivers the next timer ticks.
    m_heartbeatNoticeOpen = true;
    auto *notice = new HeartBeatStopDlg(this, message);
    const int result = notice->exec();
    const QString newUser = notice->loggedInUserName();
    notice->deleteLater();
    m_heartbeatNoticeOpen = false;
    // Anything but an accepted new login ends the program's event loop with -1.
    if (result != QDialog::Accepted) {
        QCoreApplication::exit(-1);
        return;
    }
    // The operator may have logged in as someone else.
    CommonConfig::instance()->setLoginUserName(newUser);
    m_btnCustomer->setText(newUser);
    const CRMLoginSetting crm = CommonConfig::instance()->getCRMLogin();
    // In this configuration the reporting token is the user's ticket, as loginBackEnd set it, so a
    // new login has to replace it. With CRM credentials configured, the gateway token does not
    // depend on who is signed in here and is kept.
    if (CommonConfig::instance()->getSystemConfig() == 0 && (crm.CRMUserName.isEmpty() || crm.CRMPassword.isEmpty()))
        dbg::BraskoServicesManeger::setReportingToken(dbg::BraskoServicesManeger::getUserTicket());
}

// Polls for the flag file through which the station can be asked to quit, puts the question to the
// operator and removes the file afterwards.
void MainWindow::checkQuitFlag()
{
    // The question stays open while the timer goes on; one question at a time, and none
    // inside a page action (the next tick asks).
    if (m_quitQuestionOpen || m_closeConfirmed || PageRequestGuard::instance()->isWaiting())
        return;
    const QString flag = quitFlagPath();
    if (!isExistingFile(flag))
        return;
    m_quitQuestionOpen = true;
    const int answer = showMessageBox(this, tr("确认关闭软件?"),
                                      tr("提示:\n关闭软件将退出所有的操作，一般这在结束工作后进行！"), 0x400, 0, true);
    m_quitQuestionOpen = false;
    if (answer == VelmorMessageBox::OkCode) {
        // The logout comes before the window closes and the loop is told to end.
        dbg::BraskoServicesManeger::Logout();
        // Answered already: the window's own close question is not asked again.
        m_closeConfirmed = true;
        close();
        // closeEvent returns early for a confirmed close without ending the loop, so that is done
        // here.
        QCoreApplication::exit(-1);
    }
    // Removed after either answer. A refused request would otherwise be asked again at the next
    // tick, 0.8 s later.
    removeFileIfExists(flag);
}

void MainWindow::slot_switchSortPageVisable(int state)
{
    const bool on = CommonConfig::instance()->getBoardSortSetting().IsOpenBoardSort;
    // Acts only when the signal agrees with the stored setting: with sorting on, state 1 shows the
    // page and state 0 is ignored; with sorting off, state 0 hides it. The setting therefore has
    // to be stored before the signal is emitted.
    if (on != (state != 0))
        return;
    m_pageButtons[station::SortingPage]->setVisible(on);
    setPageVisible(station::SortingPage, on);
}

bool MainWindow::isMaximized() const
{
    // Answers from the window's own state, in which 2 is maximised, 8 normal and 1 minimised.
    // QWidget's functions of this name and of the show... family are not virtual, so a call
    // through a QWidget pointer bypasses these versions and m_windowState.
    return m_windowState == 2;
}

void MainWindow::showMaximized()
{
    // The geometry is remembered only from the normal state; otherwise a repeated call would store
    // the maximised rectangle as the one to restore.
    if (m_windowState == 8)
        m_normalGeometry = geometry();
    m_windowState = 2;

    const QRect g = geometry();
    QScreen *screen = nullptr;
    // Looks for the screen that holds the window: its centre first, then the corners, then the
    // mouse pointer. A window lying outside the screens thus still gets one, with the primary
    // screen as the last resort.
    for (const QPoint &p : {g.center(), g.topLeft(), g.bottomLeft(), g.topRight(), g.bottomRight(), QCursor::pos()}) {
        screen = QGuiApplication::screenAt(p);
        if (screen)
            break;
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect available = screen->availableGeometry();
        available.setHeight(available.height() - 1);
        // Sets the rectangle on the chosen screen before the base class maximises, so the window
        // is already there when that happens.
        setGeometry(available);
    }
    QMainWindow::showMaximized();
}

// Returns to the remembered size, then centres the window on the primary screen, so the remembered
// position does not survive. A caller that wants another position has to move the window
// afterwards, as the title-bar drag does.
void MainWindow::showNormal()
{
    setGeometry(m_normalGeometry);
    qInfo().noquote() << QStringLiteral("x=%1，y=%2，w=%3，h=%4")
                             .arg(m_normalGeometry.x())
                             .arg(m_normalGeometry.y())
                             .arg(m_normalGeometry.width())
                             .arg(m_normalGeometry.height());
    // Changed before the base call, so that resize events caused by it already see the normal
    // state and choose the maximise button.
    m_windowState = 8;
    QMainWindow::showNormal();
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        const QRect available = primary->availableGeometry();
        // A 1400 x 867 window in an available area of 1920 x 1040 at (0, 0) goes to x = 260 and y
        // = 86; adding the area's origin allows for a panel at the left or top.
        move((available.width() - width()) / 2 + available.x(), (available.height() - height()) / 2 + available.y());
    }
}

void MainWindow::showMinimized()
{
    if (m_windowState == 8)
        m_normalGeometry = geometry();
    m_windowState = 1;
}

void MainWindow::maximiseFromButton()
{
    showMaximized();
    m_btnMax->hide();
    m_btnRestore->show();
    setSizeGripEnabled(false);
}

void MainWindow::restoreFromButton()
{
    showNormal();
    m_btnMax->show();
    m_btnRestore->hide();
    // In a platform process the grip stays off even for a restored window.
    setSizeGripEnabled(!isPlatformProcess());
}

void MainWindow::setSizeGripEnabled(bool enabled)
{
    statusBar()->setSizeGripEnabled(enabled);
}

// Gives the title area a fixed height: the bar's own, plus room for the horizontal scroll bar when
// the bar cannot shrink to the available width. With a 40 pixel bar that needs 1100 pixels, an
// area 900 wide and a 12 pixel scroll bar, the height is 52; at 1200 wide it is 40.
void MainWindow::fitTitleArea()
{
    const bool scrolls = m_titleBar->minimumSizeHint().width() > m_titleArea->width();
    const int bar = scrolls ? m_titleArea->horizontalScrollBar()->sizeHint().height() : 0;
    m_titleArea->setFixedHeight(m_titleBar->sizeHint().height() + bar);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    fitTitleArea();
    // Keeps the maximise and restore buttons in step for size changes that did not come from them,
    // such as a drag out of the maximised state. Minimised and full-screen windows leave the pair
    // as it was.
    if (m_windowState == 2) {
        m_btnMax->hide();
        m_btnRestore->show();
    } else if (!(windowState() & (Qt::WindowMinimized | Qt::WindowFullScreen))) {
        m_btnMax->show();
        m_btnRestore->hide();
    }
}

// Handles the title bar's events and passes them on to the base class afterwards, so the bar still
// receives them. The press state and position live in dynamic properties of the bar between
// events.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_titleBar)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    // The filter sees this event before the bar does, so the fit waits for the next turn of the
    // loop, after the bar has handled its request.
    case QEvent::LayoutRequest:
        // A page button shown or hidden changes what the bar needs.
        QTimer::singleShot(0, this, &MainWindow::fitTitleArea);
        break;
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_titleBar->setProperty("isMousePressed", true);
        m_titleBar->setProperty("mousePosition", mouse->pos());
        m_titleBar->setCursor(Qt::PointingHandCursor);
        break;
    }
    case QEvent::MouseButtonRelease:
        m_titleBar->setProperty("isMousePressed", false);
        m_titleBar->setCursor(Qt::ArrowCursor);
        break;
    case QEvent::MouseMove:
        if (m_titleBar->property("isMousePressed").toBool()) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // The window's new top-left corner is the pointer less the point where the bar was
            // gripped: pointer at (500, 300), grip at (120, 10), target (380, 290).
            const QPoint target = mouse->globalPos() - m_titleBar->property("mousePosition").toPoint();
            if (std::abs(target.x()) + std::abs(target.y()) > 5) {
                // Dragging a maximised window restores it first. showNormal centres the window, so
                // the move has to come after it.
                if (m_windowState == 2)
                    showNormal();
                move(target);
            }
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (m_windowState == 2) {
            showNormal();
            m_btnMax->show();
            m_btnRestore->hide();
        } else {
            showMaximized();
            m_btnMax->hide();
            m_btnRestore->show();
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Decides whether the window may close: at once if the close is already confirmed, later if a page
// action is waiting, otherwise after asking the operator.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_closeConfirmed) {
        event->accept();
        return;
    }
    // Refused by default, so the early returns below keep the window open; only the confirmed path
    // at the end accepts.
    event->ignore();
    // Asked once the running page action has returned: a close accepted inside it would
    // leave its slot waiting under a window that is gone.
    if (PageRequestGuard::instance()->isWaiting()) {
        // Several close requests during one wait register a single callback. It clears the flag
        // and calls close(), which comes back here and asks the question.
        if (!m_closePending) {
            m_closePending = true;
            PageRequestGuard::instance()->whenIdle(this, [this] {
                m_closePending = false;
                close();
            });
        }
        return;
    }
    const int answer = showMessageBox(this, tr("确认关闭软件?"),
                                      tr("提示:\n关闭软件将退出所有的操作，一般在结束工作后进行！"), 0x400, 0, true);
    if (answer != VelmorMessageBox::OkCode)
        return;
    // Set before the loop is ended, so that a heartbeat still waiting returns without opening its
    // notice.
    m_closeConfirmed = true;
    event->accept();
    // The station ends here, whatever other top-level window is still around.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}
