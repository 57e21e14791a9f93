#pragma once
// What the gateway suites share: a fresh RSA key pair whose public half the clients encipher
// passwords with, a fake gateway answering for the built-in appId, and a Keltra login to it.

#include "BuiltInValues.h"
#include "KeltraServiceManager.h"
#include "SettingManager.h"
#include "StringCipher_p.h"

#include "GatewayFake.h"

namespace velmor::test {

// Makes the key pair in `folder` and hands its public half to the clients; false when openssl
// could not make it (the reason in key.error).
inline bool installTestRsaKey(const QString &folder, TestRsaKey &key)
{
    key = TestRsaKey::create(folder);
    if (!key.isValid())
        return false;
    setRsaPublicKeyForTest(key.publicKeyBase64.toStdString());
    return true;
}

inline FakeGateway *newFakeGateway(FakeHttpService &service, const TestRsaKey &key)
{
    return new FakeGateway(service, key, Velmor::builtInValue("Gateway", "appId").value);
}

// The gateway knows "mes01"; the Keltra client is pointed at it and logged in.
inline bool logInMes01(const FakeHttpService &service, FakeGateway &gateway)
{
    gateway.addAccount("mes01", "pw", "TK");
    return SettingManager::getSetting()->setValue("Login", "GatewayUrl", service.baseUrl())
        && dbg::KeltraServiceManager::KeltraLogin("mes01", "pw");
}

} // namespace velmor::test
