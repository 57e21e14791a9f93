#include "SecretText.h"
#include "common/NestingDepth.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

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

// Families of secret names, matched on the name without case and separators ("api_key",
// "X-Api-Key" and "apiKey" alike).
bool isSecretName(const QString &name)
{
    static const char *const parts[] = {"password",   "passwd",     "passphrase", "pwd",       "token",
                                        "ticket",     "secret",     "authcode",   "credential", "authorization",
                                        "cookie",     "session",    "signature",  "apikey",    "accesskey",
                                        "privatekey", "signingkey", "clientkey",  "authkey"};
    QString joined;
    for (const QChar c : name)
        if (c.isLetterOrNumber())
            joined += c.toLower();
    for (const char *part : parts)
        if (joined.contains(QLatin1String(part)))
            return true;
    // Short names only as whole words: "pass", "pw" and "sign", not "compass", "pwm" or "design".
    for (const QString &word : nameWords(name))
        if (word == QLatin1String("pass") || word == QLatin1String("pw") || word == QLatin1String("sign"))
            return true;
    return false;
}

// A held secret as a URL or a form body may carry it: any of its bytes percent-encoded (hex
// in either case), a space also as "+".
QRegularExpression percentEncoded(const QString &secret)
{
    QString pattern;
    for (int i = 0; i < secret.size(); ++i) {
        // A character outside the basic plane is encoded whole, both its halves.
        const int length =
            secret.at(i).isHighSurrogate() && i + 1 < secret.size() && secret.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString c = secret.mid(i, length);
        i += length - 1;
        const QByteArray bytes = c.toUtf8();
        if (bytes.size() == 1 && (std::isalnum(uchar(bytes.at(0))) || QByteArray("-._~").contains(bytes.at(0)))) {
            pattern += QRegularExpression::escape(c);
            continue;
        }
        QString encoded;
        for (const char b : bytes)
            encoded += QStringLiteral("%%1").arg(uchar(b), 2, 16, QLatin1Char('0'));
        pattern += QStringLiteral("(?:%1|(?i:%2)%3)")
                       .arg(QRegularExpression::escape(c), encoded,
                            c == QLatin1String(" ") ? QStringLiteral("|\\+") : QString());
    }
    return QRegularExpression(pattern);
}

QString maskHeld(QString text, const QStringList &heldSecrets)
{
    for (const QString &secret : heldSecrets) {
        if (secret.isEmpty())
            continue;
        text.replace(secret, mask);
        if (text.contains(QLatin1Char('%')))
            text.replace(percentEncoded(secret), mask);
    }
    return text;
}

// `text` as a JSON string writes it, without the quotes.
QString jsonEscaped(const QString &text)
{
    const QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(quoted.mid(2, quoted.size() - 4));
}

// A name/value pair that carries a secret under a neutral name: {"key": "password", "value": "x"},
// <add name="token" value="x"/>.
bool isPairName(const QString &name)
{
    return name.compare(QLatin1String("key"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0;
}

bool namesASecret(const QJsonObject &object)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (isPairName(it.key()) && it.value().isString() && isSecretName(it.value().toString()))
            return true;
    return false;
}

// The "value" attribute of a start tag whose "key" or "name" attribute names a secret.
QString maskKeyValueTags(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral(R"(<[A-Za-z_][^<>]*)"));
    // Quotes also as a JSON string escapes them (XML carried in cut JSON): key=\"token\".
    static const QRegularExpression attribute(QStringLiteral(
        R"re((?:^|\s)([A-Za-z_][\w:.-]*)\s*=\s*(?:\\?"((?:[^"\\]|\\(?!"))*)(?:\\?")?|'([^']*)'?))re"));
    if (!text.contains(QLatin1Char('<')))
        return text;
    QString out;
    int copied = 0;
    QRegularExpressionMatchIterator tags = tag.globalMatch(text);
    while (tags.hasNext()) {
        const QRegularExpressionMatch t = tags.next();
        bool secret = false;
        int valueAt = -1;
        int valueLength = 0;
        QRegularExpressionMatchIterator it = attribute.globalMatch(t.captured());
        while (it.hasNext()) {
            const QRegularExpressionMatch a = it.next();
            const int group = a.capturedStart(2) >= 0 ? 2 : 3;
            if (isPairName(a.captured(1)) && isSecretName(a.captured(group)))
                secret = true;
            else if (a.captured(1).compare(QLatin1String("value"), Qt::CaseInsensitive) == 0 && a.capturedLength(group) > 0) {
                valueAt = t.capturedStart() + a.capturedStart(group);
                valueLength = a.capturedLength(group);
            }
        }
        if (!secret || valueAt < 0)
            continue;
        out += text.midRef(copied, valueAt - copied) + mask;
        copied = valueAt + valueLength;
    }
    if (copied == 0)
        return text;
    return out + text.midRef(copied);
}

QJsonValue masked(const QJsonValue &value, const QStringList &heldSecrets, int depth);
QString maskText(const QString &text, const QStringList &heldSecrets, int depth);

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
    // A signed link or a header quoted in a value ("https://x/f?Signature=s"), or JSON cut short.
    return maskText(text, heldSecrets, depth);
}

QJsonValue masked(const QJsonValue &value, const QStringList &heldSecrets, int depth)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        const bool namesSecret = namesASecret(object);
        for (auto it = object.begin(); it != object.end(); ++it) {
            const bool secret = isSecretName(it.key())
                || (namesSecret && it.key().compare(QLatin1String("value"), Qt::CaseInsensitive) == 0);
            it.value() = secret && !it.value().isNull() ? QJsonValue(mask) : masked(it.value(), heldSecrets, depth);
        }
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

// A query or form pair: what stands before it, its name and its value. A quoted value is
// the attribute's, its quotes also escaped as in a JSON string.
const QRegularExpression &formPair()
{
    static const QRegularExpression pair(
        QStringLiteral(R"((^|[?&;\s>])([A-Za-z0-9_.%-]+)=((?:[^&#;\s"'\\<]|\\(?!["']))*))"));
    return pair;
}

// The "value" pair of a form or query whose "name" or "key" pair names a secret, in either
// order: name=password&value=x.
QString maskFormNamePairs(const QString &text)
{
    struct Pair
    {
        int valueAt, valueEnd;
        bool isValue, namesSecret;
    };
    std::vector<std::vector<Pair>> forms;
    int lastEnd = -1;
    QRegularExpressionMatchIterator it = formPair().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // A pair after "&" or ";" right behind the last one belongs to the same form, also
        // where an HTML page wrote the "&" as "&amp;".
        const bool behind = m.capturedStart() == lastEnd
            || (lastEnd >= 0 && text.midRef(lastEnd, m.capturedStart() - lastEnd) == QLatin1String("&amp"));
        const bool joined = behind && !m.captured(1).isEmpty()
            && (m.captured(1) == QLatin1String("&") || m.captured(1) == QLatin1String(";"));
        if (!joined || forms.empty())
            forms.emplace_back();
        lastEnd = m.capturedEnd();
        const QString name = QUrl::fromPercentEncoding(m.captured(2).toUtf8());
        forms.back().push_back({m.capturedStart(3), m.capturedEnd(3),
                                name.compare(QLatin1String("value"), Qt::CaseInsensitive) == 0,
                                isPairName(name) && isSecretName(QUrl::fromPercentEncoding(m.captured(3).toUtf8()))});
    }
    QString out;
    int copied = 0;
    for (const std::vector<Pair> &form : forms) {
        if (std::none_of(form.begin(), form.end(), [](const Pair &p) { return p.namesSecret; }))
            continue;
        for (const Pair &p : form) {
            if (!p.isValue || p.valueEnd == p.valueAt)
                continue;
            out += text.midRef(copied, p.valueAt - copied) + mask;
            copied = p.valueEnd;
        }
    }
    if (copied == 0)
        return text;
    return out + text.midRef(copied);
}

// Named values of text that is not JSON: header lines ("Authorization: Bearer x", "X-Api-Key: k",
// "Cookie: s=1"), query or form pairs ("?token=x&user=a", "password=p"), quoted attributes
// (password="p"), XML elements (<password>p</password>), masked by the same names, and a
// bearer token wherever it stands.
QString maskNamedValues(const QString &text)
{
    static const QRegularExpression header(
        QStringLiteral(R"((^|[\r\n])([ \t]*([A-Za-z0-9_-]+)[ \t]*:[ \t]*)[^\r\n]*)"));
    const QRegularExpression &pair = formPair();
    static const QRegularExpression attribute(QStringLiteral(
        R"((^|[\s<,;{(])([A-Za-z_][\w:.-]*)\s*=\s*(?:\\?"((?:[^"\\]|\\(?!"))*)|'([^']*)))"));
    static const QRegularExpression element(QStringLiteral(
        R"(<([A-Za-z_][\w:.-]*)(?:\s[^<>]*)?>(<!\[CDATA\[(?:(?!\]\]>)[\s\S])*(?:\]\]>)?|[^<]+))"));
    // "password: x" inside a line of prose, not only at a header line's start.
    static const QRegularExpression inlineName(
        QStringLiteral(R"((^|[\s,;({\[])([A-Za-z0-9_-]+)[ \t]*:(?=[ \t]*([^\s,;)\]}"'<]+)))"));
    static const QRegularExpression bearer(QStringLiteral(R"(\b(Bearer)\s+([A-Za-z0-9._~+/-]+=*))"),
                                           QRegularExpression::CaseInsensitiveOption);
    enum Form { Header, Inline, Pair, Attribute, Element, Bearer };
    struct Rule
    {
        const QRegularExpression *pattern;
        Form form;
    };
    // Most values of a large reply name nothing: no pattern runs over them.
    if (!text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('=')) && !text.contains(QLatin1Char('<'))
        && !text.contains(QLatin1String("bearer"), Qt::CaseInsensitive))
        return text;
    QString out = maskFormNamePairs(maskKeyValueTags(text));
    for (const Rule &rule : {Rule{&header, Header}, Rule{&inlineName, Inline}, Rule{&pair, Pair}, Rule{&attribute, Attribute},
                             Rule{&element, Element}, Rule{&bearer, Bearer}}) {
        QString next;
        int copied = 0;
        QRegularExpressionMatchIterator it = rule.pattern->globalMatch(out);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            int valueAt = 0;
            int valueEnd = m.capturedEnd();
            switch (rule.form) {
            case Header:
                if (!isSecretName(m.captured(3)))
                    continue;
                valueAt = m.capturedEnd(2);
                break;
            case Inline:
                // The value is only looked at: a name that is no secret does not swallow the
                // "password:" after it.
                if (!isSecretName(m.captured(2)) || m.capturedLength(3) == 0)
                    continue;
                valueAt = m.capturedStart(3);
                valueEnd = m.capturedEnd(3);
                break;
            case Pair:
                // A query name may be percent-encoded ("%70assword").
                if (!isSecretName(QUrl::fromPercentEncoding(m.captured(2).toUtf8())) || m.capturedLength(3) == 0)
                    continue;
                valueAt = m.capturedStart(3);
                break;
            case Attribute: {
                const int value = m.capturedStart(3) >= 0 ? 3 : 4;
                if (!isSecretName(m.captured(2)) || m.capturedLength(value) == 0)
                    continue;
                valueAt = m.capturedStart(value);
                break;
            }
            case Element:
                if (!isSecretName(m.captured(1)) || m.captured(2).trimmed().isEmpty())
                    continue;
                valueAt = m.capturedStart(2);
                break;
            case Bearer:
                valueAt = m.capturedStart(2);
                break;
            }
            if (valueAt < copied)
                continue;
            next += out.midRef(copied, valueAt - copied) + mask;
            copied = valueEnd;
        }
        if (copied > 0)
            out = next + out.midRef(copied);
    }
    return out;
}

// Text that was not parsed (a cut reply, JSON inside other text) with the escapes of its JSON
// strings that hide a name or a value ("pass\u0077ord", "a\/b", "ab\u003dcd") written plainly;
// quote, backslash and control escapes stay, so strings still end where they ended.
QString plainEscapes(const QString &text)
{
    if (!text.contains(QLatin1Char('\\')))
        return text;
    const auto hex4 = [&text](int at, ushort *code) {
        if (at + 4 > text.size())
            return false;
        *code = 0;
        for (int k = at; k < at + 4; ++k) {
            const int digit = QChar::isDigit(text.at(k).unicode()) ? text.at(k).unicode() - '0'
                : (text.at(k).toLower() >= QLatin1Char('a') && text.at(k).toLower() <= QLatin1Char('f'))
                ? text.at(k).toLower().unicode() - 'a' + 10
                : -1;
            if (digit < 0)
                return false;
            *code = ushort(*code * 16 + digit);
        }
        return true;
    };
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(i + 1);
        ushort code = 0;
        if (next == QLatin1Char('/')) {
            out += next;
            ++i;
        } else if (next == QLatin1Char('u') && hex4(i + 2, &code)) {
            ushort low = 0;
            if (QChar::isHighSurrogate(code) && text.midRef(i + 6, 2) == QLatin1String("\\u") && hex4(i + 8, &low)
                && QChar::isLowSurrogate(low)) {
                out += QChar(code);
                out += QChar(low);
                i += 11;
            } else if (code == '"' || code == '\\' || code < 0x20) {
                // As the JSON writer escapes it, so that a held secret written by it is found.
                out += jsonEscaped(QString(QChar(code)));
                i += 5;
            } else if (QChar::isSurrogate(code)) {
                out += text.midRef(i, 6);
                i += 5;
            } else {
                out += QChar(code);
                i += 5;
            }
        } else {
            out += c;
            out += next;
            ++i;
        }
    }
    return out;
}

// Where the JSON value that starts at `at` ends: after its closing quote or bracket, before
// the delimiter after a bare value, or at the end of a text cut inside it.
int valueEnd(const QString &text, int at)
{
    const QChar first = text.at(at);
    if (first != QLatin1Char('"') && first != QLatin1Char('{') && first != QLatin1Char('[')) {
        while (at < text.size() && !QStringLiteral(",}]\r\n").contains(text.at(at)))
            ++at;
        return at;
    }
    int depth = 0;
    bool inString = false;
    for (; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (inString) {
            if (c == QLatin1Char('\\'))
                ++at;
            else if (c == QLatin1Char('"'))
                inString = false;
        } else if (c == QLatin1Char('"')) {
            inString = true;
        } else if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char('}') || c == QLatin1Char(']')) {
            --depth;
        }
        if (!inString && depth <= 0)
            return at + 1;
    }
    return int(text.size());
}

// The members of JSON that does not parse (a reply cut short, JSON inside other text): the
// value after a secret member's name, up to its end or the end of the text.
QString maskCutMembers(const QString &text)
{
    static const QRegularExpression member(QStringLiteral(R"re("((?:[^"\\]|\\.)*)"\s*:\s*)re"));
    QString out;
    int copied = 0;
    QRegularExpressionMatchIterator it = member.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() < copied || !isSecretName(m.captured(1)))
            continue;
        const int at = m.capturedEnd();
        if (at >= text.size())
            continue;
        const int end = qMin(valueEnd(text, at), int(text.size()));
        out += text.midRef(copied, at - copied);
        out += text.at(at) == QLatin1Char('"') ? QLatin1Char('"') + mask + QLatin1Char('"') : mask;
        copied = end;
    }
    if (copied == 0)
        return text;
    out += text.midRef(copied);
    return out;
}

// The name/value pairs of JSON that does not parse ({"name":"password","value":"x" cut short):
// the "value" member of each object whose "key" or "name" member names a secret, the two in
// either order, up to the value's end or the end of the text. An object the text cuts off
// ends with the text.
QString maskCutPairs(const QString &text)
{
    struct Object
    {
        bool namesSecret = false;
        std::vector<std::pair<int, int>> values; // where each "value" member's value stands
    };
    std::vector<Object> open(1); // the first: members outside any brace
    std::vector<std::pair<int, int>> secret;
    const auto close = [&open, &secret] {
        if (open.back().namesSecret)
            secret.insert(secret.end(), open.back().values.begin(), open.back().values.end());
        open.pop_back();
    };
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('{')) {
            open.emplace_back();
        } else if (c == QLatin1Char('}')) {
            if (open.size() > 1)
                close();
        } else if (c == QLatin1Char('"')) {
            const int end = valueEnd(text, i); // after the closing quote, or the end of the text
            int colon = end;
            while (colon < n && text.at(colon).isSpace())
                ++colon;
            if (colon >= n || text.at(colon) != QLatin1Char(':')) {
                i = end - 1;
                continue;
            }
            const QString name = text.mid(i + 1, end - i - 2);
            int at = colon + 1;
            while (at < n && text.at(at).isSpace())
                ++at;
            if (at < n && isPairName(name) && text.at(at) == QLatin1Char('"')) {
                const int valueStop = valueEnd(text, at);
                const bool closed = valueStop > at + 1 && text.at(valueStop - 1) == QLatin1Char('"');
                if (isSecretName(text.mid(at + 1, valueStop - at - (closed ? 2 : 1))))
                    open.back().namesSecret = true;
            } else if (at < n && name.compare(QLatin1String("value"), Qt::CaseInsensitive) == 0
                       && !text.midRef(at).startsWith(QLatin1String("null"))) {
                open.back().values.emplace_back(at, valueEnd(text, at));
            }
            // The value is read on: an object in it opens its own pairs.
            i = colon;
        }
    }
    while (!open.empty())
        close();
    if (secret.empty())
        return text;
    std::sort(secret.begin(), secret.end());
    QString out;
    int copied = 0;
    for (const auto &[at, end] : secret) {
        if (at < copied)
            continue;
        out += text.midRef(copied, at - copied);
        out += text.at(at) == QLatin1Char('"') ? QLatin1Char('"') + mask + QLatin1Char('"') : mask;
        copied = end;
    }
    out += text.midRef(copied);
    return out;
}

// A held secret as JSON text writes it (a `"` or `\\` in it escaped), in text that was not
// parsed (a cut reply).
QString maskHeldAsJson(QString text, const QStringList &heldSecrets)
{
    if (!text.contains(QLatin1Char('\\')))
        return text;
    for (const QString &secret : heldSecrets) {
        if (secret.isEmpty())
            continue;
        const QString escaped = jsonEscaped(secret);
        if (escaped != secret)
            text.replace(escaped, mask);
    }
    return text;
}

// The members and pairs of JSON written with single quotes ({'name':'password','value':'x'}):
// the quotes of either kind swapped, so that the same readers find them.
QString withQuotesSwapped(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char('"'))
            c = QLatin1Char('\'');
        else if (c == QLatin1Char('\''))
            c = QLatin1Char('"');
    }
    return text;
}

// A JSON string's text without its escapes; an escape it does not know stays as it stands.
QString jsonUnescaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        bool ok = false;
        switch (next.unicode()) {
        case '"': case '\\': case '/': out += next; break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'b': out += QLatin1Char('\b'); break;
        case 'f': out += QLatin1Char('\f'); break;
        case 'u': {
            const ushort code = text.midRef(i + 1, 4).toUShort(&ok, 16);
            if (ok && text.midRef(i + 1, 4).size() == 4) {
                out += QChar(code);
                i += 4;
                break;
            }
            Q_FALLTHROUGH();
        }
        default:
            out += c;
            out += next;
        }
    }
    return out;
}

// JSON that a string carries in a reply that does not parse ("data":"{\"name\":\"password\",...),
// or escaped JSON in other text: each stretch between unescaped quotes that holds an escaped
// quote is read as the string it is, masked, and written back escaped when it held a secret.
QString maskEscapedJson(const QString &text, const QStringList &heldSecrets, int depth)
{
    if (depth >= deepestNesting || !text.contains(QLatin1String("\\\"")))
        return text;
    QString out;
    int from = 0;
    const auto piece = [&](int to) {
        const QString raw = text.mid(from, to - from);
        QString shown = raw;
        if (raw.contains(QLatin1String("\\\""))) {
            const QString plain = jsonUnescaped(raw);
            const QString masked = maskedString(plain, heldSecrets, depth + 1).toString();
            if (masked != plain)
                shown = jsonEscaped(masked);
        }
        out += shown;
    };
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\')) {
            ++i;
        } else if (text.at(i) == QLatin1Char('"')) {
            piece(i);
            out += QLatin1Char('"');
            from = i + 1;
        }
    }
    piece(int(text.size()));
    return out;
}

// Text that is not JSON as a whole, whatever escapes and quotes its JSON pieces use.
QString maskText(const QString &text, const QStringList &heldSecrets, int depth)
{
    QString out = maskNamedValues(maskHeld(plainEscapes(text), heldSecrets));
    if (out.contains(QLatin1Char('"')))
        out = maskCutPairs(maskCutMembers(out));
    // From the first brace on: an apostrophe in the words before would open a string.
    const int json = int(out.indexOf(QLatin1Char('{')));
    if (json >= 0 && out.indexOf(QLatin1Char('\''), json) >= 0)
        out = out.left(json) + withQuotesSwapped(maskCutPairs(maskCutMembers(withQuotesSwapped(out.mid(json)))));
    return maskEscapedJson(maskHeldAsJson(out, heldSecrets), heldSecrets, depth);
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
        return maskHeldAsJson(maskHeld(out, heldSecrets), heldSecrets);
    }
    return maskText(out, heldSecrets, 0);
}

} // namespace Velmor
