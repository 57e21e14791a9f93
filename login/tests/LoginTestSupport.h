#pragma once
// What the login suites share: the platform fake's login answers, a log capture that
// checks no password was written, and the design key for openssl.

#include "BuiltInValues.h"
#include "LogCapture.h"
#include "PlatformFake.h"
#include "SettingManager.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace velmor::test {

// Gives the log handler back and checks that no password or ticket was written.
inline void stopLogCaptureCheckingSecrets()
{
    stopLogCapture();
    for (const QString &line : qAsConst(capturedLog())) {
        QVERIFY2(!line.contains(QStringLiteral("pw-Secret")), qPrintable(line));
        QVERIFY2(!line.contains(QStringLiteral("TK-")), qPrintable(line));
    }
}

inline QJsonObject platformUser(const QString &id, const QString &name)
{
    return QJsonObject{{"userTicket", "TK-" + id}, {"userID", id}, {"userName", name}, {"organName", "维莫工厂"}};
}

// The design key and vector as openssl takes them: the texts completed with the fill text.
inline QPair<QByteArray, QByteArray> designKeyHex()
{
    const QByteArray fill = Velmor::builtInValue("Crypto", "FillText").value.toUtf8();
    const QByteArray keyText = Velmor::builtInValue("Crypto", "DesignKeyText").value.toUtf8();
    const QByteArray ivText = Velmor::builtInValue("Crypto", "DesignIVText").value.toUtf8();
    QByteArray key = fill + fill;
    QByteArray iv = fill;
    key.replace(0, qMin(32, keyText.size()), keyText.left(32));
    iv.replace(0, qMin(16, ivText.size()), ivText.left(16));
    return {key.toHex(), iv.toHex()};
}

// Runs openssl enc -aes-256-cfb over the bytes; `decrypt` picks the direction.
inline QByteArray opensslCfb(const QByteArray &input, bool decrypt, bool *ok)
{
    const auto keys = designKeyHex();
    QStringList args{QStringLiteral("enc"), decrypt ? QStringLiteral("-d") : QStringLiteral("-e"),
                     QStringLiteral("-aes-256-cfb"), QStringLiteral("-K"), QString::fromLatin1(keys.first),
                     QStringLiteral("-iv"), QString::fromLatin1(keys.second)};
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    *ok = p.waitForStarted();
    if (!*ok)
        return QByteArray();
    p.write(input);
    p.closeWriteChannel();
    *ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return p.readAllStandardOutput();
}

// The text behind a remembered settings value, deciphered by openssl.
inline QString opensslDecipher(const QString &hex, bool *ok)
{
    return QString::fromUtf8(opensslCfb(QByteArray::fromHex(hex.toLatin1()), true, ok));
}

// A remembered value as another station would have written it.
inline QString opensslEncipher(const QString &plain, bool *ok)
{
    return QString::fromLatin1(opensslCfb(plain.toUtf8(), false, ok).toHex().toUpper());
}

inline QString settingsPath()
{
    return SettingManager::getSetting()->settingPath();
}

inline QByteArray settingsBytes()
{
    QFile f(settingsPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A settings file that names only the platform service's address.
inline void resetSettings(const QString &machineUrl)
{
    QFile::remove(settingsPath());
    QVERIFY(SettingManager::getSetting()->setValue("Login", "MachineUrl", machineUrl));
}

} // namespace velmor::test
