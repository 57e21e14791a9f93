#include "SecretText.h"
#include "common/NestingDepth.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace Velmor {

namespace {

const QString mask = QStringLiteral("***");
// JSON that a string carries is opened this deep at most; deeper text stays as it is.
constexpr int deepestNesting = 8;

// The words of a member name: "userPw" -> user, pw; "user_pass" -> user, pass.
QStringList nameWords(const QString &name)
{
    QStringList words;
    QString word;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool newWord = c.isUpper() && i > 0 && (name.at(i - 1).isLower() || name.at(i - 1).isDigit());
        if (!c.isLetterOrNumber() || newWord) {
            if (!word.isEmpty())
                words << word.toLower();
            word.clear();
        }
        if (c.isLetterOrNumber())
            word += c;
    }
    if (!word.isEmpty())
        words << word.toLower();
    return words;
}

bool isSecretName(const QString &name)
{
    static const char *const parts[] = {"password", "passwd", "pwd",        "token",        "ticket",
                                        "secret",   "authcode", "credential", "authorization"};
    const QString lower = name.toLower();
    for (const char *part : parts)
        if (lower.contains(QLatin1String(part)))
            return true;
    // Short names only as whole words: "pass" and "pw", not "compass" or "pwm".
    for (const QString &word : nameWords(name))
        if (word == QLatin1String("pass") || word == QLatin1String("pw"))
            return true;
    return false;
}

QString maskHeld(QString text, const QStringList &heldSecrets)
{
    for (const QString &secret : heldSecrets)
        if (!secret.isEmpty())
            text.replace(secret, mask);
    return text;
}

QJsonValue masked(const QJsonValue &value, const QStringList &heldSecrets, int depth);

// A string that is itself a JSON object or array is masked inside and written back compact.
QJsonValue maskedString(const QString &text, const QStringList &heldSecrets, int depth)
{
    const QString trimmed = text.trimmed();
    if (depth < deepestNesting && (trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('[')))) {
        QJsonParseError error;
        const QJsonDocument inner = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && (inner.isObject() || inner.isArray())) {
            const QJsonValue value =
                masked(inner.isObject() ? QJsonValue(inner.object()) : QJsonValue(inner.array()), heldSecrets, depth + 1);
            const QJsonDocument shown =
                value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
            return QString::fromUtf8(shown.toJson(QJsonDocument::Compact));
        }
    }
    return maskHeld(text, heldSecrets);
}

QJsonValue masked(const QJsonValue &value, const QStringList &heldSecrets, int depth)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = isSecretName(it.key()) && !it.value().isNull() ? QJsonValue(mask)
                                                                        : masked(it.value(), heldSecrets, depth);
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i)
            array[i] = masked(array.at(i), heldSecrets, depth);
        return array;
    }
    if (value.isString())
        return maskedString(value.toString(), heldSecrets, depth);
    return value;
}

// "Authorization: Bearer x" and the like, one header per line, in text that is not JSON.
QString maskHeaderLines(QString text)
{
    static const QRegularExpression header(
        QStringLiteral(R"((^|[\r\n])([ \t]*(?:proxy-)?authorization[ \t]*[:=][ \t]*)[^\r\n]*)"),
        QRegularExpression::CaseInsensitiveOption);
    return text.replace(header, QStringLiteral("\\1\\2") + mask);
}

} // namespace

QString maskSecrets(const QString &text, const QStringList &heldSecrets)
{
    QString out = text;
    QJsonParseError error;
    const QJsonDocument doc = velmor::jsonFromOutside(text.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && (doc.isObject() || doc.isArray())) {
        // Held secrets are masked in the values before writing: written out, a `"` or `\`
        // in one would be escaped and no longer found.
        const QJsonValue value =
            masked(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()), heldSecrets, 0);
        const QJsonDocument shown = value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
        out = QString::fromUtf8(shown.toJson(QJsonDocument::Indented));
    } else {
        out = maskHeaderLines(out);
    }
    out = maskHeld(out, heldSecrets);
    // A held secret as JSON text writes it, in text that was not parsed (a cut reply).
    for (const QString &secret : heldSecrets) {
        if (secret.isEmpty())
            continue;
        const QByteArray quoted = QJsonDocument(QJsonArray{secret}).toJson(QJsonDocument::Compact);
        const QString escaped = QString::fromUtf8(quoted.mid(2, quoted.size() - 4));
        if (escaped != secret)
            out.replace(escaped, mask);
    }
    return out;
}

} // namespace Velmor
