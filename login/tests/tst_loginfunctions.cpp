// The silent login, the logout and the about box against the platform fake.
#include "AboutClass.h"
#include "LoginAPI.h"
#include "LoginTestSupport.h"

#include "BraskoServicesManeger.h"
#include "common/EventParams.h"

#include <QLabel>
#include <QPushButton>

using namespace velmor::test;

namespace {

// Records what the host-event bridge hands the application object.
class HostEvents : public QObject
{
public:
    // One event as it was delivered: its type and the topmost stack entry at that moment, or an
    // invalid variant when the stack was empty.
    struct Seen
    {
        int type = 0;
        QVariant params;
    };
    QList<Seen> seen;
    // Stands in for the host's reply; the filter puts it into ReturnParams for each event it
    // records.
    QVariant answer;

protected:
    // Takes the events in Qt's user range that are aimed at the application object and lets
    // everything else through. The parameters must be copied here, during delivery, because
    // sendAppEvent pops the stack as soon as sendEvent returns. Returning true ends the delivery.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() >= QEvent::User && event->type() < QEvent::MaxUser) {
            const EventParamStack stack = velmor::readEventParamStack("EventParams");
            seen.append({int(event->type()), stack.isEmpty() ? QVariant() : QVariant(stack.top())});
            qApp->setProperty("ReturnParams", answer);
            return true;
        }
        return false;
    }
};

} // namespace

// Runs each entry point that needs no login dialog against one fake service. A filter on the
// application object plays the host and records the error events that a failed silent login sends.
class TestLoginFunctions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void silentBoundUser();
    void silentPassword();
    void silentFailure_data();
    void silentFailure();
    void logout();
    void aboutBox_data();
    void aboutBox();

private:
    FakeHttpService m_service;
    HostEvents m_host;
};

void TestLoginFunctions::initTestCase()
{
    // Deliberately unlike the "v1.0" that aboutBox expects, so that test also shows the label does
    // not follow the application version.
    QCoreApplication::setApplicationVersion(QStringLiteral("9.9.9"));
    QVERIFY(m_service.listen());
    qApp->installEventFilter(&m_host);
    startLogCapture();
}

void TestLoginFunctions::init()
{
    resetSettings(m_service.baseUrl());
}

void TestLoginFunctions::cleanup()
{
    m_service.clearRequests();
    m_host.seen.clear();
}

void TestLoginFunctions::cleanupTestCase()
{
    stopLogCaptureCheckingSecrets();
}

void TestLoginFunctions::silentBoundUser()
{
    m_service.route("POST", "/api/login/getBindAccess", platformReply(QJsonObject{{"access_token", "ACCESS-1"}}));
    // The second step answers with the user only when it carries the token handed out by the
    // first, so success proves the token was passed on.
    m_service.route("POST", "/api/login/ssoLogin", [](const RecordedRequest &r) {
        return r.header("VelmorMes") == "ACCESS-1" ? platformReply(platformUser("U7", "李四"))
                                                   : platformRefusal("no token");
    });
    const QByteArray before = settingsBytes();
    QString userName;
    QVERIFY(LoginAPI_ShowLogin(QStringLiteral("bound-user-7"), QString(), userName));
    QCOMPARE(userName, QStringLiteral("李四"));
    const QList<RecordedRequest> requests = m_service.requests();
    // Exactly two requests in this order: the token must be fetched before it can be used.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).path, QStringLiteral("/api/login/getBindAccess"));
    QCOMPARE(requests.at(1).path, QStringLiteral("/api/login/ssoLogin"));
    // A silent login leaves the settings file untouched, byte for byte, unlike a successful one
    // through the dialog.
    QCOMPARE(settingsBytes(), before);
    QVERIFY(m_host.seen.isEmpty());
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// A password that is not empty selects the account login, which takes a single request and no
// token step.
void TestLoginFunctions::silentPassword()
{
    m_service.route("POST", "/api/login/clientLogin", [](const RecordedRequest &r) {
        const QJsonObject in = r.json();
        return in.value("account") == "station01" && in.value("pwd") == "pw-Secret 1"
            ? platformReply(platformUser("U8", "王五"))
            : platformRefusal("账号或密码错误");
    });
    const QByteArray before = settingsBytes();
    QString userName;
    QVERIFY(LoginAPI_ShowLogin(QStringLiteral("station01"), QStringLiteral("pw-Secret 1"), userName));
    QCOMPARE(userName, QStringLiteral("王五"));
    QCOMPARE(m_service.requests().size(), 1);
    QCOMPARE(m_service.requests().first().path, QStringLiteral("/api/login/clientLogin"));
    QCOMPARE(settingsBytes(), before);
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestLoginFunctions::silentFailure_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("path");
    QTest::newRow("bound user refused") << QString() << QStringLiteral("/api/login/getBindAccess");
    QTest::newRow("password refused") << QStringLiteral("pw-Secret 2") << QStringLiteral("/api/login/clientLogin");
}

void TestLoginFunctions::silentFailure()
{
    QFETCH(QString, password);
    QFETCH(QString, path);
    m_service.route("POST", path, platformRefusal(QStringLiteral("鉴权失败")));
    // Only the bound-user row logs a critical message. Announcing it for the other row too would
    // fail that row, since an expected message that never arrives counts as a failure.
    if (password.isEmpty())
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("getBindAccess"));
    const QByteArray before = settingsBytes();
    qApp->setProperty("ReturnParams", QVariant());
    // The host's 1 gives the final check its meaning: ReturnParams can read 0 afterwards only if
    // the bridge has reset it.
    m_host.answer = 1;
    QString userName = QStringLiteral("unchanged");
    QVERIFY(!LoginAPI_ShowLogin(QStringLiteral("station01"), password, userName));
    // Unlike the dialog form, which empties its outputs, a failed silent login leaves the caller's
    // name as it was.
    QCOMPARE(userName, QStringLiteral("unchanged"));
    QCOMPARE(m_host.seen.size(), 1);
    // The value lies in Qt's user range, which starts at 1000; the filter above would not record
    // an event below it.
    QCOMPARE(m_host.seen.first().type, 1007);
    QCOMPARE(m_host.seen.first().params.toStringList(),
             (QStringList{QStringLiteral("错误"), QStringLiteral("鉴权失败，请联系管理员处理！")}));
    // The bridge pops its entry and resets the answer.
    QVERIFY(velmor::readEventParamStack("EventParams").isEmpty());
    QCOMPARE(qApp->property("ReturnParams").toInt(), 0);
    QCOMPARE(settingsBytes(), before);
}

void TestLoginFunctions::logout()
{
    m_service.route("POST", "/api/login/logout", platformReply(QJsonValue()));
    LoginAPI_Logout();
    QCOMPARE(m_service.requests("/api/login/logout").size(), 1);
    QVERIFY(!dbg::BraskoServicesManeger::isLogin());
}

void TestLoginFunctions::aboutBox_data()
{
    QTest::addColumn<bool>("withParent");
    QTest::newRow("no parent: a top-level window") << false;
    QTest::newRow("under a parent") << true;
}

void TestLoginFunctions::aboutBox()
{
    QFETCH(bool, withParent);
    QWidget parent;
    QWidget *widget = LoginAPI_ShowAbout(withParent ? &parent : nullptr);
    // Exactly one owner in each row. With a parent, the parent deletes the box as its child and
    // the pointer stays null; without one, the pointer deletes it.
    QScopedPointer<QWidget> owned(withParent ? nullptr : widget);
    auto *about = qobject_cast<AboutClass *>(widget);
    QVERIFY(about);
    QCOMPARE(about->parentWidget(), withParent ? &parent : nullptr);
    // The box must be a window of its own even under a parent, not a widget embedded in it.
    QCOMPARE(about->isWindow(), true);
    QVERIFY(!about->isVisible());
    QCOMPARE(about->objectName(), QStringLiteral("AboutClass"));
    QCOMPARE(about->windowTitle(), QStringLiteral("关于"));
    QCOMPARE(about->findChild<QLabel *>("label_20")->text(), QStringLiteral("v1.0"));

    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QVERIFY(about->findChild<QLabel *>("label_22")->isVisible());
    auto *update = about->findChild<QPushButton *>("btn_checkUpdate");
    QCOMPARE(update->text(), QStringLiteral("立即更新"));
    // The button must neither close the box nor contact the service.
    QTest::mouseClick(update, Qt::LeftButton);
    QVERIFY(about->isVisible());
    QVERIFY(m_service.requests().isEmpty());
    about->close();
}

QTEST_MAIN(TestLoginFunctions)
#include "tst_loginfunctions.moc"
