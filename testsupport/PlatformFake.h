#pragma once
// The platform service's side of the enciphered requests, for tests that link Velmor.Core:
// undo the scrambled {"obj": ...} bodies, and answer with enciphered results.
// Header-only so that test suites without Velmor.Core never see it.

#include "FakeHttpService.h"

#include "AESText.h"
#include "PayloadScrambler.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmor::test {

// What the service does with a scrambled text; false in *ok when a check does not hold.
inline QByteArray unscramblePayload(const QString &encoded, bool *ok)
{
    *ok = false;
    const QByteArray all = QByteArray::fromBase64(encoded.toLatin1());
    if (all.size() < 7)
        return QByteArray();
    const QByteArray u = all.left(all.size() - 4);
    if (QCryptographicHash::hash(u, QCryptographicHash::Md5).left(4) != all.right(4))
        return QByteArray();
    const int k = static_cast<unsigned char>(u.back());
    if (k < 2)
        return QByteArray();
    const QByteArray t = u.left(u.size() - 1);
    const int length = t.size();
    const int rows = (length + k - 1) / k;
    QByteArray m(length, '\0');
    int next = 0;
    for (int x = 0; x < k; ++x)
        for (int r = 0; r < rows; ++r)
            if (x + r * k < length)
                m[x + r * k] = t[next++];
    const int h = (length - 2) / 2;
    const char a = m[0];
    const char b = m[1 + h];
    const QByteArray e2 = m.mid(1, h) + m.mid(2 + h);
    auto key = [](char salt) {
        return QCryptographicHash::hash(QByteArray(1, salt), QCryptographicHash::Sha256).mid(16);
    };
    const QByteArray e1c = scrambleStream(e2, key(b));
    const QByteArray e1 = e1c.left(e1c.size() - 2);
    if (QCryptographicHash::hash(e1, QCryptographicHash::Md5).left(2) != e1c.right(2))
        return QByteArray();
    *ok = true;
    return scrambleStream(e1, key(a));
}

// The JSON object inside a request body {"obj": scrambled text}; empty when it does not undo.
inline QJsonObject unscrambledBody(const RecordedRequest &request)
{
    bool ok = false;
    const QByteArray inner = unscramblePayload(request.json().value(QLatin1String("obj")).toString(), &ok);
    return ok ? QJsonDocument::fromJson(inner).object() : QJsonObject();
}

// {"success":true,"errorMessage":"","result": <result>}
inline FakeReply platformReply(const QJsonValue &result)
{
    return FakeReply::json(QJsonObject{{"success", true}, {"errorMessage", ""}, {"result", result}});
}

// A success whose "result" is the enciphered text of `inner` (login and heartbeat answers).
inline FakeReply platformEncipheredReply(const QJsonObject &inner)
{
    return platformReply(encryptAESText(QString::fromUtf8(QJsonDocument(inner).toJson(QJsonDocument::Compact))));
}

inline FakeReply platformRefusal(const QString &message)
{
    return FakeReply::json(QJsonObject{{"success", false}, {"errorMessage", message}});
}

} // namespace velmor::test
