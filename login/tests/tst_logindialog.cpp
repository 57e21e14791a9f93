// The login dialog on real widgets, offscreen, logging in against the platform fake.
#include "CustomDialog.h"
#include "LoginAPI.h"
#include "LoginTestSupport.h"
#include "WidgetEvents.h"

#include "BraskoServicesManeger.h"
#include "HttpUtil.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <functional>

using namespace velmor::test;

namespace {

// Mixes ASCII and Chinese, so typing it takes both branches of typeText. The "pw-Secret" at its
// start is the mark that stopLogCaptureCheckingSecrets looks for in the captured log.
const QString secretPassword = QStringLiteral("pw-Secret-密码");

// Finds a child widget by type and object name. A missing one ends the whole run through qFatal,
// so callers use the result without a null check.
template<typename T>
T *part(QWidget *dialog, const char *name)
{
    T *w = dialog->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no %s in the dialog", name);
    return w;
}

// Runs `steps` on the login dialog once LoginAPI_ShowLogin has shown it; a dialog the steps
// leave open is closed, so a failed check never leaves the test waiting.
void onLoginDialog(QObject *context, std::function<void(CustomDialog *)> steps)
{
    // The zero timer fires once an event loop runs, here the modal dialog's own. The steps must
    // therefore be queued before LoginAPI_ShowLogin is called, since that call blocks until the
    // dialog ends.
    QTimer::singleShot(0, context, [steps] {
        auto *dialog = qobject_cast<CustomDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        steps(dialog);
        // A failed QVERIFY inside the steps returns from the steps alone, so control still arrives
        // here and ends the dialog.
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
}

// Key by key, as a keyboard (or an input method, for Chinese) would send them.
void typeText(QWidget *field, const QString &text)
{
    // Characters below 0x80 go out as ordinary key clicks. The others have no key code that fits,
    // so they travel as the text of an unknown key. In "pw-Secret-密码" the first ten characters
    // take the first branch and the last two the second.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(field, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Fields may be prefilled from remembered values, so both are cleared first. The account is typed
// before the password because typing in the account field empties the password field. Return in
// the password field then starts the login.
void typeAndEnter(CustomDialog *d, const QString &account, const QString &password)
{
    auto *accountEdit = part<QLineEdit>(d, "lineEdit_Account");
    auto *passwordEdit = part<QLineEdit>(d, "lineEdit_Password");
    accountEdit->clear();
    passwordEdit->clear();
    typeText(accountEdit, account);
    typeText(passwordEdit, password);
    QTest::keyClick(passwordEdit, Qt::Key_Return);
}


// The account service: checks the typed texts reached it unchanged.
FakeHandler loginService(const QString &account, const QString &password)
{
    // The expected texts are captured by value, because the handler runs long after this function
    // has returned. A text that was trimmed or garbled on the way gets a refusal, which makes the
    // login itself fail in the test.
    return [account, password](const RecordedRequest &r) {
        const QJsonObject in = unscrambledBody(r);
        if (in.value("account").toString() != account || in.value("pwd").toString() != password)
            return platformRefusal("账号或密码错误");
        return platformEncipheredReply(platformUser("U1", "张三"));
    };
}

} // namespace

// One fake service and one log capture serve the whole suite, while the settings file is rebuilt
// before each test row. Tests that need the modal entry point queue their steps with
// onLoginDialog, and the others build a CustomDialog directly and drive it without a modal loop.
class TestLoginDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void defaultsOnConstruction_data();
    void defaultsOnConstruction();
    void loginWithEnter_data();
    void loginWithEnter();
    void uncheckRemoveRememberedPassword();
    void refusal_data();
    void refusal();
    void emptyField_data();
    void emptyField();
    void reopened();
    void accountEditClearsPassword();
    void eyeButton();
    void dragging();
    void closeDuringLogin();
    void closedBeforeAnyAttempt();
    void withoutDesignKey();

private:
    FakeHttpService m_service;
};

void TestLoginDialog::initTestCase()
{
    // Set before a dialog is built, because the ProductVesion default takes the application
    // version at the time it is written.
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2.1"));
    QVERIFY(m_service.listen());
    startLogCapture();
    bool ok = false;
    // Trial run, so that a machine without openssl stops here with a clear message instead of
    // failing in each test that deciphers a stored value.
    opensslCfb("probe", false, &ok);
    QVERIFY2(ok, "openssl is needed to check the remembered values");
}

// Runs before each data row, so no remembered account, password or default carries over from the
// row before.
void TestLoginDialog::init()
{
    resetSettings(m_service.baseUrl());
}

void TestLoginDialog::cleanup()
{
    // closeDuringLogin sets short time limits. Setting them back here works even when that test
    // stops early at a failed check.
    dbg::HttpUtil::setTimeoutsForTest(0, 0);
    m_service.clearRequests();
}

void TestLoginDialog::cleanupTestCase()
{
    // The check comes last, so it covers what all the tests logged.
    stopLogCaptureCheckingSecrets();
}

void TestLoginDialog::defaultsOnConstruction_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("empty settings file gains the defaults") << false;
    QTest::newRow("existing values stay") << true;
}

// The dialog is built and closed without a login, so whatever the file holds afterwards comes from
// construction alone.
void TestLoginDialog::defaultsOnConstruction()
{
    QFETCH(bool, existing);
    const QList<QPair<QString, QString>> keys{
        {"Login", "AccessTokenUrl"}, {"Login", "AccessConfigUrl"}, {"Login", "GatewayUrl"},
        {"AutoUpdate", "ProductStamp"}, {"AutoUpdate", "ProductVesion"}, {"AutoUpdate", "ProductSwitch"},
        {"SystemConfig", "CurrentSystem"}};
    auto settings = SettingManager::getSetting();
    // Values such as "kept-ProductSwitch" equal no default, so an overwritten key shows up in the
    // comparison below.
    if (existing) {
        for (const auto &k : keys)
            QVERIFY(settings->setValue(k.first, k.second, "kept-" + k.second));
    }
    {
        // The inner scope destroys the dialog before the file is read back.
        CustomDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(part<QPushButton>(&dialog, "ButtonClose"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(part<QLineEdit>(&dialog, "lineEdit_Account")->text(), QString());
        QVERIFY(!part<QCheckBox>(&dialog, "checkBox_hasPassword")->isChecked());
    }
    // Read back with a reader of its own.
    QSettings file(settingsPath(), QSettings::IniFormat);
    // Qt 5 reads INI files as Latin-1 unless told otherwise, which would garble text stored as
    // UTF-8.
    file.setIniCodec("UTF-8");
    if (existing) {
        for (const auto &k : keys)
            QCOMPARE(file.value(k.first + "/" + k.second).toString(), "kept-" + k.second);
        return;
    }
    // The expected addresses come from the built-in values, so the test follows the configuration
    // instead of repeating it.
    QCOMPARE(file.value("Login/AccessTokenUrl").toString(), Velmor::builtInValue("Login", "AccessTokenUrl").value);
    QCOMPARE(file.value("Login/AccessConfigUrl").toString(), Velmor::builtInValue("Login", "AccessConfigUrl").value);
    QCOMPARE(file.value("Login/GatewayUrl").toString(), Velmor::builtInValue("Login", "GatewayUrl").value);
    QVERIFY(file.value("Login/GatewayUrl").toString().startsWith("https://"));
    // The same derivation as in writeMissingDefaults; the application file here is the test
    // program itself.
    const QDateTime built = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    QCOMPARE(file.value("AutoUpdate/ProductStamp").toString(), built.toString("yyyyMMddhhmmsszzz"));
    QCOMPARE(file.value("AutoUpdate/ProductVesion").toString(), QStringLiteral("3.2.1"));
    // The INI format hands numbers back as text, so the default 1 is compared as "1".
    QCOMPARE(file.value("AutoUpdate/ProductSwitch").toString(), QStringLiteral("1"));
    QCOMPARE(file.value("SystemConfig/CurrentSystem").toString(), QStringLiteral("0"));
    // Adding defaults must leave the address written by resetSettings in place, and opening a
    // dialog without logging in must remember no account.
    QCOMPARE(file.value("Login/MachineUrl").toString(), m_service.baseUrl());
    QVERIFY(!file.contains("Login/CloudAccount"));
}

void TestLoginDialog::loginWithEnter_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("remember");
    QTest::newRow("remembered") << QStringLiteral("station01") << secretPassword << true;
    QTest::newRow("not remembered") << QStringLiteral("工位一") << secretPassword << false;
    // Neither field may be trimmed: the fake service compares the sent texts exactly, and the
    // stored values must decipher to the same blanks.
    QTest::newRow("blanks go out as typed") << QStringLiteral(" a b ") << QStringLiteral("  pw-Secret ") << true;
}

// Follows one login from the key presses through the service's answer to the returned user and the
// values left in the settings file.
void TestLoginDialog::loginWithEnter()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(bool, remember);
    m_service.route("POST", "/api/login/encryptLoginII", loginService(account, password));
    // Queued here but run inside LoginAPI_ShowLogin below. Capturing by reference works because
    // the locals outlive that call.
    onLoginDialog(this, [&](CustomDialog *d) {
        // The click lands 5 pixels from the left edge, on the indicator. The default position is
        // the middle of the widget, which can lie beyond the part of a check box that reacts to
        // clicks.
        if (remember)
            QTest::mouseClick(part<QCheckBox>(d, "checkBox_hasPassword"), Qt::LeftButton,
                              {}, QPoint(5, part<QCheckBox>(d, "checkBox_hasPassword")->height() / 2));
        QCOMPARE(part<QCheckBox>(d, "checkBox_hasPassword")->isChecked(), remember);
        typeAndEnter(d, account, password);
    });
    QString userId;
    QString userName;
    QVERIFY(LoginAPI_ShowLogin(userId, userName));
    QCOMPARE(userId, QStringLiteral("U1"));
    QCOMPARE(userName, QStringLiteral("张三"));
    // One press of Return must send one request.
    QCOMPARE(m_service.requests("/api/login/encryptLoginII").size(), 1);

    QSettings file(settingsPath(), QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    bool ok = false;
    const QString storedAccount = file.value("Login/CloudAccount").toString();
    QVERIFY(!storedAccount.isEmpty());
    QVERIFY(!storedAccount.contains(account.trimmed()));
    // Deciphering with openssl instead of decipherRemembered ties the stored form to standard
    // AES-256-CFB. A mistake made alike in both of the login's own directions would otherwise go
    // unnoticed.
    QCOMPARE(opensslDecipher(storedAccount, &ok), account);
    QVERIFY(ok);
    // The account is kept in either case, the password only when the box was ticked.
    QCOMPARE(file.contains("Login/CloudPassword"), remember);
    if (remember) {
        const QString storedPassword = file.value("Login/CloudPassword").toString();
        QCOMPARE(opensslDecipher(storedPassword, &ok), password);
        QVERIFY(ok);
        // getUserPassword hands out the enciphered text exactly as stored, not the typed password.
        QCOMPARE(dbg::BraskoServicesManeger::getUserPassword(), storedPassword);
    }
}

// Starts with both values remembered. A login with the box unticked must remove the password key
// and keep the account.
void TestLoginDialog::uncheckRemoveRememberedPassword()
{
    bool ok = false;
    auto settings = SettingManager::getSetting();
    QVERIFY(settings->setValue("Login", "CloudAccount", opensslEncipher("station01", &ok)));
    QVERIFY(settings->setValue("Login", "CloudPassword", opensslEncipher(secretPassword, &ok)));
    QVERIFY(ok);
    m_service.route("POST", "/api/login/encryptLoginII", loginService("station01", secretPassword));
    onLoginDialog(this, [&](CustomDialog *d) {
        auto *box = part<QCheckBox>(d, "checkBox_hasPassword");
        // The box starts ticked because a CloudPassword key exists.
        QVERIFY(box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QVERIFY(!box->isChecked());
        // Nothing is typed, so the login sends the prefilled texts. The service accepts only the
        // right pair, which means success also proves that both values were deciphered correctly.
        QTest::mouseClick(part<QPushButton>(d, "Button_login"), Qt::LeftButton);
    });
    QString userId;
    QString userName;
    QVERIFY(LoginAPI_ShowLogin(userId, userName));
    QSettings file(settingsPath(), QSettings::IniFormat);
    QVERIFY(file.contains("Login/CloudAccount"));
    QVERIFY(!file.contains("Login/CloudPassword"));
}

void TestLoginDialog::refusal_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("secret"); // in neither the label nor the log
    QTest::newRow("plain") << secretPassword << "账号已停用" << "账号已停用" << QString();
    // The refusal breaks off inside the value, with no closing quote. Masking must still replace
    // the value, and the shown text ends with *** and a quote.
    QTest::newRow("cut name/value pair") << secretPassword << R"({"key":"token","value":"hunter4)"
                                         << R"({"key":"token","value":"***")" << "hunter4";
    QTest::newRow("the password echoed") << secretPassword << "密码 " + secretPassword + " 错误" << "密码 *** 错误"
                                         << secretPassword;
    // The label would render the entities: a&b<9 must not show there.
    QTest::newRow("the password echoed with entities") << "a&b<9" << "密码a&amp;b&lt;9错误,cookie:SID=CK"
                                                       << "密码***错误,cookie:***" << "b&lt;9";
    // The label loses the <b> tags as well as the password, whose escaped form a&amp;b&lt;9 must
    // be recognised as the typed a&b<9.
    QTest::newRow("markup around the echoed password") << "a&b<9" << "<b>密码a&amp;b&lt;9错误</b>" << "密码***错误"
                                                       << "&amp;b";
}

// Makes two refused attempts in one dialog and checks what the user sees, what the caller gets
// back, what the log holds and that the settings file is unchanged.
void TestLoginDialog::refusal()
{
    QFETCH(QString, password);
    QFETCH(QString, refusal);
    QFETCH(QString, shown);
    QFETCH(QString, secret);
    m_service.route("POST", "/api/login/encryptLoginII", platformRefusal(refusal));
    // The capture runs through the whole suite, so the count so far marks where this row's log
    // lines begin.
    const int logged = capturedLog().size();
    // Construction writes the defaults; what follows must leave the file as it is then.
    { CustomDialog first; }
    const QByteArray before = settingsBytes();
    // A failed check inside the steps leaves only the lambda. The flag is set on its last line, so
    // testing it later proves that every step was reached.
    bool checked = false;
    onLoginDialog(this, [&](CustomDialog *d) {
        // The checks that follow read the result at once, so they rely on the login being over
        // when the key click returns.
        typeAndEnter(d, QStringLiteral("station01"), password);
        QVERIFY(d->isVisible());
        auto *err = part<QLabel>(d, "labelErr");
        QVERIFY(err->isVisible());
        QCOMPARE(err->text(), shown);
        // With plain text, markup that arrives in a refusal would be shown as characters and not
        // rendered.
        QCOMPARE(err->textFormat(), Qt::PlainText);
        QVERIFY(part<QPushButton>(d, "Button_login")->isEnabled());
        // A refusal keeps the typed password, which is what lets the second attempt go out without
        // typing again.
        QCOMPARE(part<QLineEdit>(d, "lineEdit_Password")->text(), password);
        // Enter in the account field tries again from the same dialog.
        QTest::keyClick(part<QLineEdit>(d, "lineEdit_Account"), Qt::Key_Enter);
        QCOMPARE(m_service.requests("/api/login/encryptLoginII").size(), 2);
        QVERIFY(part<QPushButton>(d, "Button_login")->isEnabled());
        QTest::mouseClick(part<QPushButton>(d, "ButtonClose"), Qt::LeftButton);
        checked = true;
    });
    // The old texts show that a failed login overwrites both outputs with empty strings instead of
    // leaving them alone.
    QString userId = "stale";
    QString userName = "stale";
    QVERIFY(!LoginAPI_ShowLogin(userId, userName));
    QVERIFY(checked);
    QCOMPARE(userId, QString());
    QCOMPARE(userName, QString());
    // Comparing the raw bytes catches any write at all, including an account remembered from a
    // refused login.
    QCOMPARE(settingsBytes(), before);
    const QStringList lines = capturedLog().mid(logged);
    // The log keeps the refusal's own form, markup included.
    QVERIFY(!lines.filter(QStringLiteral("m_isLogined is false! ") + (refusal.startsWith('<') ? QString() : shown)).isEmpty());
    // An empty filter text matches every line, so rows without a secret must skip this check.
    if (!secret.isEmpty())
        QVERIFY2(lines.filter(secret).isEmpty(), qPrintable(lines.filter(secret).join('\n')));
}

void TestLoginDialog::emptyField_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::newRow("no account") << QString() << secretPassword;
    QTest::newRow("no password") << QStringLiteral("station01") << QString();
    QTest::newRow("neither") << QString() << QString();
}

void TestLoginDialog::emptyField()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    // Shown directly and not modally, so the test can act on it in sequence without a queued step.
    CustomDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *err = part<QLabel>(&dialog, "labelErr");
    // The label already holds a different text while hidden, so the checks after the attempt need
    // both its visibility and its new text.
    QVERIFY(!err->isVisible());
    QCOMPARE(err->text(), QStringLiteral("账号或密码错误"));
    typeAndEnter(&dialog, account, password);
    QVERIFY(err->isVisible());
    QCOMPARE(err->text(), QStringLiteral("请输入用户名或者密码!"));
    QVERIFY(dialog.isVisible());
    // An empty field is caught in the dialog, before any request goes out.
    QVERIFY(m_service.requests().isEmpty());
    QVERIFY(!dialog.isLogined());
}

void TestLoginDialog::reopened()
{
    bool ok = false;
    auto settings = SettingManager::getSetting();
    // Written by openssl, as another station would have stored it, so prefilling is checked
    // without the login's own encipherRemembered.
    QVERIFY(settings->setValue("Login", "CloudAccount", opensslEncipher(QStringLiteral("工位一"), &ok)));
    QVERIFY(settings->setValue("Login", "CloudPassword", opensslEncipher(secretPassword, &ok)));
    QVERIFY(ok);
    CustomDialog dialog;
    QCOMPARE(part<QLineEdit>(&dialog, "lineEdit_Account")->text(), QStringLiteral("工位一"));
    QCOMPARE(part<QLineEdit>(&dialog, "lineEdit_Password")->text(), secretPassword);
    QVERIFY(part<QCheckBox>(&dialog, "checkBox_hasPassword")->isChecked());

    // The check box follows the key's presence, whatever the value deciphers to.
    QVERIFY(settings->setValue("Login", "CloudPassword", QStringLiteral("not hex")));
    // A second dialog is needed because the stored values are read at construction. Its box is
    // ticked since the key exists, while the undecipherable value leaves the password field empty.
    CustomDialog broken;
    QVERIFY(part<QCheckBox>(&broken, "checkBox_hasPassword")->isChecked());
    QCOMPARE(part<QLineEdit>(&broken, "lineEdit_Password")->text(), QString());
}

void TestLoginDialog::accountEditClearsPassword()
{
    bool ok = false;
    auto settings = SettingManager::getSetting();
    QVERIFY(settings->setValue("Login", "CloudAccount", opensslEncipher(QStringLiteral("station01"), &ok)));
    QVERIFY(settings->setValue("Login", "CloudPassword", opensslEncipher(secretPassword, &ok)));
    CustomDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *account = part<QLineEdit>(&dialog, "lineEdit_Account");
    auto *password = part<QLineEdit>(&dialog, "lineEdit_Password");
    // A text set by the program does not count as an edit by the user: QLineEdit emits textEdited
    // only for the latter. The remembered password therefore survives this change.
    account->setText(QStringLiteral("station02"));
    QCOMPARE(password->text(), secretPassword);
    // One real key press is enough to clear the password. The cursor stands at the end after
    // setText, so the 3 is appended to "station02".
    QTest::keyClick(account, Qt::Key_3);
    QCOMPARE(account->text(), QStringLiteral("station023"));
    QCOMPARE(password->text(), QString());
}

void TestLoginDialog::eyeButton()
{
    CustomDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *password = part<QLineEdit>(&dialog, "lineEdit_Password");
    auto *eye = part<QPushButton>(&dialog, "pButton_display");
    QVERIFY(eye->isCheckable());
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // Each click flips the checkable button, and the echo mode follows: readable after the first
    // click, hidden again after the second.
    QTest::mouseClick(eye, Qt::LeftButton);
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(eye, Qt::LeftButton);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
}

// A frameless window has no title bar to move it by, so the dialog does its own dragging, and that
// must start only from a press on the background.
void TestLoginDialog::dragging()
{
    CustomDialog dialog;
    QCOMPARE(dialog.size(), QSize(840, 501));
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *background = part<QLabel>(&dialog, "label_backGround");
    const QPoint start = dialog.pos();

    // A press on a field does not drag.
    QTest::mousePress(part<QLineEdit>(&dialog, "lineEdit_Account"), Qt::LeftButton);
    // The moves go to the dialog although the press went to the field, so the unchanged position
    // shows that it was the press which started no drag.
    moveMouse(&dialog, QPoint(200, 200));
    moveMouse(&dialog, QPoint(240, 230));
    QCOMPARE(dialog.pos(), start);
    QTest::mouseRelease(part<QLineEdit>(&dialog, "lineEdit_Account"), Qt::LeftButton);

    // One on the background does, by the mouse's own travel.
    QTest::mousePress(background, Qt::RightButton, {}, QPoint(100, 100));
    // The press point is given in the label's coordinates and the moves in the dialog's. Mapping
    // it makes the travel exactly (30, 12), which is the distance the dialog must then have moved.
    const QPoint pressAt = background->mapTo(&dialog, QPoint(100, 100));
    moveMouse(&dialog, pressAt + QPoint(30, 12));
    QCOMPARE(dialog.pos(), start + QPoint(30, 12));
    QTest::mouseRelease(&dialog, Qt::RightButton, {}, pressAt + QPoint(30, 12));
    const QPoint afterRelease = dialog.pos();
    // Once the button is released, further mouse travel must no longer move the dialog.
    moveMouse(&dialog, pressAt + QPoint(90, 90));
    QCOMPARE(dialog.pos(), afterRelease);
}

// While a login is waiting for its answer, the dialog must refuse to close and must not start
// another login. Once the wait has timed out it must be usable again.
void TestLoginDialog::closeDuringLogin()
{
    m_service.route("POST", "/api/login/encryptLoginII", FakeReply::stall());
    // The service stalls instead of answering, so these limits of 1.5 seconds are what ends the
    // attempt.
    dbg::HttpUtil::setTimeoutsForTest(1500, 1500);
    bool checkedWhileWaiting = false;
    // Runs when the request reaches the fake service, which is while the dialog is still waiting.
    // The close button, Escape, Return and close() are all tried at that moment and must leave the
    // dialog visible.
    QMetaObject::Connection probe = connect(&m_service, &FakeHttpService::requestReceived, this, [&] {
        auto *dialog = qobject_cast<CustomDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QVERIFY(!part<QPushButton>(dialog, "Button_login")->isEnabled());
        QTest::mouseClick(part<QPushButton>(dialog, "ButtonClose"), Qt::LeftButton);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::keyClick(part<QLineEdit>(dialog, "lineEdit_Password"), Qt::Key_Return);
        dialog->close();
        QVERIFY(dialog->isVisible());
        checkedWhileWaiting = true;
    });
    QString message;
    onLoginDialog(this, [&](CustomDialog *d) {
        typeAndEnter(d, QStringLiteral("station01"), secretPassword);
        QVERIFY(d->isVisible());
        // Copied out here because the dialog belongs to LoginAPI_ShowLogin and is not available
        // after that call.
        message = part<QLabel>(d, "labelErr")->text();
        QVERIFY(part<QPushButton>(d, "Button_login")->isEnabled());
        QTest::mouseClick(part<QPushButton>(d, "ButtonClose"), Qt::LeftButton);
        QVERIFY(!d->isVisible());
    });
    QString userId;
    QString userName;
    QVERIFY(!LoginAPI_ShowLogin(userId, userName));
    // Later tests use the same service and the lambda refers to a local of this function, so the
    // connection must end here.
    disconnect(probe);
    QVERIFY(checkedWhileWaiting);
    // A count of one shows that the Return pressed during the wait sent no second request.
    QCOMPARE(m_service.requests("/api/login/encryptLoginII").size(), 1);
    QVERIFY(!message.isEmpty());
}

// Escape closes the dialog with no login tried, and the old texts in both outputs must still be
// replaced by empty ones.
void TestLoginDialog::closedBeforeAnyAttempt()
{
    onLoginDialog(this, [](CustomDialog *d) { QTest::keyClick(d, Qt::Key_Escape); });
    QString userId = "stale";
    QString userName = "stale";
    QVERIFY(!LoginAPI_ShowLogin(userId, userName));
    QCOMPARE(userId, QString());
    QCOMPARE(userName, QString());
}

// Plays two roles. A program that has the design key builds a copy without it and runs this same
// test there. In the copy the condition below is false, so it goes on to the real checks instead
// of copying again.
void TestLoginDialog::withoutDesignKey()
{
    if (Velmor::builtInValue("Crypto", "DesignKeyText").ok) {
        // The defaults file sits beside the program: run this check in a copy of the program
        // whose defaults file lacks the design key.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString copy = folder.filePath(QStringLiteral("login-without-design-key"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("Config")));
        QFile defaults(Velmor::builtInValuesPath());
        QVERIFY(defaults.open(QIODevice::ReadOnly));
        QByteArray kept;
        // Only the key's own line is dropped, so everything else the login needs stays configured
        // and the outcome depends on that one value.
        for (const QByteArray &line : defaults.readAll().split('\n')) {
            if (!line.startsWith("DesignKeyText"))
                kept += line + '\n';
        }
        QFile reduced(folder.filePath(QStringLiteral("Config/defaults.ini")));
        QVERIFY(reduced.open(QIODevice::WriteOnly));
        QCOMPARE(reduced.write(kept), qint64(kept.size()));
        // Closing flushes the buffered bytes, so the copy started next reads a complete file.
        reduced.close();
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        // Naming the test function makes the copy run this test alone.
        run.start(copy, {QStringLiteral("withoutDesignKey")});
        QVERIFY(run.waitForFinished(120000));
        // The output channels are merged, so a failure in the copy is reported here together with
        // its own messages.
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, run.readAll().constData());
        return;
    }

    // A login without the key succeeds but remembers nothing, and says why.
    m_service.route("POST", "/api/login/encryptLoginII", loginService("station01", secretPassword));
    // Each ignoreMessage call stands for one message, and an expected message that never comes
    // fails the test. encipherRemembered looks the key up on every call, so the reason is logged
    // twice in this login.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("DesignKeyText.*remembers nothing"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("DesignKeyText.*remembers nothing"));
    onLoginDialog(this, [&](CustomDialog *d) {
        auto *box = part<QCheckBox>(d, "checkBox_hasPassword");
        // Ticking the box asks for the password to be kept as well; without that, its absence from
        // the file would prove nothing.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        typeAndEnter(d, QStringLiteral("station01"), secretPassword);
    });
    QString userId;
    QString userName;
    QVERIFY(LoginAPI_ShowLogin(userId, userName));
    QCOMPARE(userId, QStringLiteral("U1"));
    QSettings file(settingsPath(), QSettings::IniFormat);
    QVERIFY(!file.contains("Login/CloudAccount"));
    QVERIFY(!file.contains("Login/CloudPassword"));
}

QTEST_MAIN(TestLoginDialog)
#include "tst_logindialog.moc"
