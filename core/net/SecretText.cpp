#include "SecretText.h"
#include "common/NestingDepth.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Velmor {

namespace {

const QString mask = QStringLiteral("***");

bool isSecretName(const QString &name)
{
    static const char *const parts[] = {"password", "pwd", "token", "ticket", "secret", "authcode"};
    const QString lower = name.toLower();
    for (const char *part : parts)
        if (lower.contains(QLatin1String(part)))
            return true;
    return false;
}

QJsonValue masked(const QJsonValue &value)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = isSecretName(it.key()) && !it.value().isNull() ? QJsonValue(mask) : masked(it.value());
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i)
            array[i] = masked(array.at(i));
        return array;
    }
    return value;
}

} // namespace

QString maskSecrets(const QString &text, const QStringList &heldSecrets)
{
    QString out = text;
    QJsonParseError error;
    const QJsonDocument doc = velmor::jsonFromOutside(text.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && (doc.isObject() || doc.isArray())) {
        const QJsonValue value = masked(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
        const QJsonDocument shown = value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
        out = QString::fromUtf8(shown.toJson(QJsonDocument::Indented));
    }
    for (const QString &secret : heldSecrets)
        if (!secret.isEmpty())
            out.replace(secret, mask);
    return out;
}

} // namespace Velmor
