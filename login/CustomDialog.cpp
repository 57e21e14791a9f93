/*
 * Runs the login dialog from remembered values to a finished login. The constructor builds the
 * form, fills it through loadSettings and wires the buttons. A click on the login button copies
 * both fields into members, asks the service and, on a non-empty user ID, stores the credentials
 * and accepts; otherwise the refusal appears in the error label and the dialog stays open. The
 * flag m_loginRunning blocks a second login and a reject during that request. The mouse handlers
 * let the user drag the window, which has no frame.
 */
#include "CustomDialog.h"
#include "common/Translucency.h"
#include "ui_CustomDialog.h"

#include "LoginLog_p.h"
#include "RememberedLogin_p.h"

#include "BraskoServicesManeger.h"
#include "SecretText.h"
#include "SettingManager.h"

#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTextDocument>
#include <QTextDocumentFragment>

using velmor::login::decipherRemembered;
using velmor::login::encipherRemembered;

namespace {

// A refusal is the peer's text. Markup in it is shown as the words it renders to, masked
// again as rendered (an entity-escaped password reads plainly there), never as markup.
QString shownRefusal(const QString &message, const QString &password)
{
    if (!Qt::mightBeRichText(message))
        return message;
    // Rendering drops tags and resolves entities, so "<b>a&amp;b</b>" becomes "a&b", the form in
    // which a password "a&b" can be matched.
    const QString seen = QTextDocumentFragment::fromHtml(message).toPlainText();
    const QString masked = Velmor::maskSecrets(seen, {password});
    return masked.contains(QLatin1String("***")) ? masked : seen;
}

} // namespace

CustomDialog::CustomDialog(QWidget *parent)
    : QDialog(parent, Qt::WindowFlags())
    , ui(new Ui::CustomDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    velmor::setTranslucentBackground(this);

    loadSettings();

    ui->pButtonForgetPassword->hide();
    ui->label_hasAccount->hide();
    ui->pButtonRegistAccount->hide();
    ui->labelErr->hide();
    // Without this the label would detect markup by itself: a refusal holding "&lt;b&gt;" is
    // rendered to "<b>" by shownRefusal and would then be taken as a tag.
    ui->labelErr->setTextFormat(Qt::PlainText);
    ui->Button_login->setCursor(Qt::PointingHandCursor);
    ui->pButton_display->setCursor(Qt::PointingHandCursor);
    ui->ButtonMin->setToolTip(QObject::tr("最小化"));
    ui->ButtonClose->setToolTip(QObject::tr("关闭"));
    ui->Button_login->setDefault(true);

    // The host program carries the style sheet; without it the dialog keeps the default look.
    QFile style(QStringLiteral(":/LoginWin/Resources/LoginStyle.qss"));
    if (style.open(QIODevice::ReadOnly)) {
        QByteArray bytes = style.readAll();
        // The sheet ends at the first NUL byte, if there is one; what follows it never reaches the
        // parser.
        const int zero = bytes.indexOf('\0');
        if (zero >= 0)
            bytes.truncate(zero);
        setStyleSheet(styleSheet() + QString::fromLatin1(bytes));
    }

    connect(ui->ButtonMin, &QPushButton::clicked, this, &CustomDialog::onButtonMinClicked);
    connect(ui->ButtonClose, &QPushButton::clicked, this, &CustomDialog::reject);
    connect(ui->Button_login, &QPushButton::clicked, this, &CustomDialog::slot_Button_login_Clicked);
    connect(ui->pButton_display, &QPushButton::toggled, this, [this](bool shown) {
        ui->lineEdit_Password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    // A new account makes a remembered password meaningless; a program's setText does not count.
    connect(ui->lineEdit_Account, &QLineEdit::textEdited, ui->lineEdit_Password, &QLineEdit::clear);

    ui->lineEdit_Account->setPlaceholderText(QObject::tr("用户名"));
    ui->lineEdit_Password->setPlaceholderText(QObject::tr("密码"));
    ui->lineEdit_Account->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui->lineEdit_Password->setAttribute(Qt::WA_MacShowFocusRect, false);

    auto *shadow = new QGraphicsDropShadowEffect(ui->frameBg);
    shadow->setOffset(2, 2);
    shadow->setColor(Qt::gray);
    shadow->setBlurRadius(13);
    ui->frameBg->setGraphicsEffect(shadow);

    // Shifts the dialog by the distance between the two centres. A 400x300 dialog at (0,0) has its
    // centre at (199,149), a 1920x1080 screen at (959,539), so the dialog moves to (760,390).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(pos() + screen->geometry().center() - geometry().center());
    raise();
}

CustomDialog::~CustomDialog()
{
    delete ui;
}

// Fills the members and the fields from the settings. A stored CloudPassword entry is itself the
// sign that the password is remembered; there is no separate flag. Both entries are read before
// writeMissingDefaults runs, so nothing it writes can change what this dialog shows.
void CustomDialog::loadSettings()
{
    const QSharedPointer<SettingManager> settings = SettingManager::getSetting();
    const QString login = QStringLiteral("Login");
    m_account.clear();
    m_password.clear();
    bool remember = false;
    if (settings->value(login, QStringLiteral("CloudAccount")).isValid())
        m_account = decipherRemembered(settings->valueToString(login, QStringLiteral("CloudAccount")));
    if (settings->value(login, QStringLiteral("CloudPassword")).isValid()) {
        remember = true;
        m_password = decipherRemembered(settings->valueToString(login, QStringLiteral("CloudPassword")));
    }
    velmor::login::writeMissingDefaults();

    ui->lineEdit_Account->setText(m_account);
    ui->lineEdit_Password->setText(m_password);
    if (remember)
        ui->checkBox_hasPassword->setChecked(true);
}

void CustomDialog::onButtonMinClicked()
{
    showMinimized();
}

// Escape and the window system's close request also arrive here through QDialog, so this one check
// covers them along with the close button.
void CustomDialog::reject()
{
    if (m_loginRunning)
        return;
    QDialog::reject();
}

void CustomDialog::slot_Button_login_Clicked()
{
    if (m_loginRunning)
        return;
    // Read from the fields on each attempt, because rememberLogin later overwrites both members
    // with their enciphered form.
    m_account = ui->lineEdit_Account->text();
    m_password = ui->lineEdit_Password->text();
    if (m_account.isEmpty() || m_password.isEmpty()) {
        qCInfo(lcLogin).noquote() << QStringLiteral("用户名或者密码为空!");
        ui->labelErr->setText(QObject::tr("请输入用户名或者密码!"));
        ui->labelErr->show();
        return;
    }

    qCInfo(lcLogin).noquote() << QStringLiteral("%1 开始登陆...").arg(m_account);
    // Enabled again only after a refusal; on success the dialog closes with the button still
    // disabled.
    ui->Button_login->setEnabled(false);
    // The request waits in a local event loop: Enter, Escape and the close button must not
    // start a second login or close the dialog under it.
    m_loginRunning = true;
    m_customerInfo = dbg::BraskoServicesManeger::Login_Encrypt(m_account, m_password);
    m_loginRunning = false;

    // The user ID alone decides success; the message is used only for a refusal.
    if (!m_customerInfo.userID.isEmpty()) {
        m_isLogined = true;
        rememberLogin();
        accept();
        return;
    }
    m_isLogined = false;
    qCWarning(lcLogin).noquote() << QStringLiteral("m_isLogined is false!") << m_customerInfo.message;
    ui->labelErr->setText(shownRefusal(m_customerInfo.message, m_password));
    ui->labelErr->show();
    ui->Button_login->setEnabled(true);
}

// Runs only after a successful login and turns both members into enciphered text, so they no
// longer hold what the user typed. If either enciphering fails, the settings keep their earlier
// entries.
void CustomDialog::rememberLogin()
{
    bool accountOk = false;
    bool passwordOk = false;
    m_account = encipherRemembered(m_account, &accountOk);
    m_password = encipherRemembered(m_password, &passwordOk);
    dbg::BraskoServicesManeger::setUserPassword(m_password);
    if (!accountOk || !passwordOk)
        return; // already logged: nothing is remembered without the key

    // A failed write is logged by the settings layer; the login stands.
    const QSharedPointer<SettingManager> settings = SettingManager::getSetting();
    const QString login = QStringLiteral("Login");
    settings->setValue(login, QStringLiteral("CloudAccount"), m_account);
    // The account is stored in both cases, the password only when the box is ticked. Otherwise its
    // entry is removed, since loadSettings would take its presence as a wish to remember.
    if (ui->checkBox_hasPassword->isChecked())
        settings->setValue(login, QStringLiteral("CloudPassword"), m_password);
    else
        settings->removeGroup(login, QStringLiteral("CloudPassword"));
}

void CustomDialog::mousePressEvent(QMouseEvent *event)
{
    m_mousePressed = true;
    m_lastGlobalPos = event->globalPos();
    QDialog::mousePressEvent(event);
}

void CustomDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (m_mousePressed) {
        // Moves by the step since the last event: from (500,300) to (510,305) the window shifts by
        // (10,5). The reference point must then follow the pointer, or the next event would add
        // the same step again.
        move(pos() + event->globalPos() - m_lastGlobalPos);
        m_lastGlobalPos = event->globalPos();
    }
    QDialog::mouseMoveEvent(event);
}

void CustomDialog::mouseReleaseEvent(QMouseEvent *event)
{
    m_mousePressed = false;
    QDialog::mouseReleaseEvent(event);
}
