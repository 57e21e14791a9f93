#pragma once
// The cloud that the main window talks to, for the station's window tests: the platform
// fake (account, heartbeat, customer service) and the gateway fake (the gateway logins of
// the back ends and of the order platform), with the settings pointing at them.

#include "FakeCloud.h"
#include "GatewayFake.h"

#include "BraskoServicesManeger.h"
#include "BuiltInValues.h"
#include "CommonConfig.h"
#include "KeltraServiceManager.h"
#include "SettingManager.h"
#include "StringCipher_p.h"

#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTest>

namespace stationtest {

// Reads what the back-end login handed the platform client.
struct PlatformPeek : dbg::BraskoServicesManeger
{
    static QString reportingToken() { return m_ReportingToken; }
    static bool isCrmAccount() { return m_isCRMAccount; }
};

class CloudFixture
{
public:
    // Call from initTestCase.
    bool start()
    {
        if (!platform.listen() || !gateway.listen())
            return false;
        cloud.reset(new velmor::test::FakeCloud(platform));
        cloud->addAccount(QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("U1"), QStringLiteral("演示用户"));
        cloud->addAccount(QStringLiteral("other"), QStringLiteral("pw2"), QStringLiteral("U2"), QStringLiteral("李四"));
        key = velmor::test::TestRsaKey::create(keyDir.path());
        if (!key.isValid())
            return false;
        setRsaPublicKeyForTest(key.publicKeyBase64.toStdString());
        fakeGateway.reset(new velmor::test::FakeGateway(gateway, key, Velmor::builtInValue("Gateway", "appId").value));
        fakeGateway->addAccount(QStringLiteral("mes01"), QStringLiteral("pw-mes"), QStringLiteral("GW-TOKEN"));
        return writeAddresses();
    }

    bool writeAddresses()
    {
        auto settings = SettingManager::getSetting();
        bool ok = true;
        for (const char *key : {"MachineUrl", "OmsUrl", "AccessTokenUrl"})
            ok = ok && settings->setValue("Login", key, platform.baseUrl());
        ok = ok && settings->setValue("Login", "GatewayUrl", gateway.baseUrl());
        ok = ok && settings->setValue("Login", "AccessConfigUrl", gateway.baseUrl());
        return ok;
    }

    // The platform login that main made before the window.
    static bool logInToPlatform(const QString &account = QStringLiteral("demo"), const QString &password = QStringLiteral("demo"))
    {
        const bool ok = !dbg::BraskoServicesManeger::Login(account, password).userID.isEmpty();
        CommonConfig::instance()->setLoginUserName(dbg::BraskoServicesManeger::getUserName());
        return ok;
    }

    // Back end `type` with the gateway account in every login record, or none.
    static void configure(int type, bool withAccounts, bool boardSort = false)
    {
        CommonConfig *config = CommonConfig::instance();
        config->setSystemConfig(type);
        const QString user = withAccounts ? QStringLiteral("mes01") : QString();
        const QString password = withAccounts ? QStringLiteral("pw-mes") : QString();
        config->setCRMLogin({user, password});
        config->setNivexaLogin({user, password});
        config->setSorvelLogin({user, password});
        OrderLoginSetting order;
        order.OrderUserName = user;
        order.OrderPassword = password;
        config->setOrderLogin(order);
        BoardSortConfig sort;
        sort.IsOpenBoardSort = boardSort;
        config->setBoardSortSetting(sort);
    }

    velmor::test::FakeHttpService platform;
    velmor::test::FakeHttpService gateway;
    QScopedPointer<velmor::test::FakeCloud> cloud;
    QTemporaryDir keyDir;
    velmor::test::TestRsaKey key;
    QScopedPointer<velmor::test::FakeGateway> fakeGateway;
};

} // namespace stationtest
