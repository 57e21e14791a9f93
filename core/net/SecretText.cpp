#include "SecretText.h"
#include "common/NestingDepth.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTextCodec>

#include <algorithm>
#include <vector>

namespace Velmor {

namespace {

const QString mask = QStringLiteral("***");
// Escapes are undone this many times at most (a secret percent-encoded twice, entities
// inside JSON escapes).
constexpr int deepestEscape = 4;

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

// A name/value pair that carries a secret under a neutral name: {"key": "password", "value": "x"},
// <add name="token" value="x"/>, name=password&value=x.
bool isPairName(const QString &name)
{
    return name.compare(QLatin1String("key"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0;
}

bool isValueName(const QString &name)
{
    return name.compare(QLatin1String("value"), Qt::CaseInsensitive) == 0;
}

// Text with its escapes undone once, each character knowing the stretch of the original
// text it stands for.
struct Layer
{
    QString text;
    std::vector<int> from, to; // per character: [from, to) in the original text; none for the original

    int start(int i) const { return from.empty() ? i : from[size_t(i)]; }
    int end(int i) const { return to.empty() ? i + 1 : to[size_t(i)]; }
};

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The JSON escape, entity or run of percent-encoded bytes at `at`: the text it stands for and
// its length, or an empty text where none stands.
QString escapeAt(const QString &text, int at, int *length)
{
    const int n = int(text.size());
    const QChar c = text.at(at);
    if (c == QLatin1Char('\\') && at + 1 < n) {
        const QChar next = text.at(at + 1);
        *length = 2;
        switch (next.unicode()) {
        case '"': case '\\': case '/': case '\'': return QString(next);
        case 'n': return QStringLiteral("\n");
        case 'r': return QStringLiteral("\r");
        case 't': return QStringLiteral("\t");
        case 'u': {
            if (at + 6 > n)
                return {};
            int code = 0;
            for (int k = at + 2; k < at + 6; ++k) {
                const int d = hexDigit(text.at(k));
                if (d < 0)
                    return {};
                code = code * 16 + d;
            }
            *length = 6;
            return QString(QChar(ushort(code)));
        }
        default: return {};
        }
    }
    if (c == QLatin1Char('&')) {
        int semicolon = at + 1;
        while (semicolon < n && semicolon - at <= 10 && text.at(semicolon) != QLatin1Char(';'))
            ++semicolon;
        if (semicolon >= n || text.at(semicolon) != QLatin1Char(';'))
            return {};
        const QStringRef name = text.midRef(at + 1, semicolon - at - 1);
        *length = semicolon - at + 1;
        static const std::pair<const char *, char> named[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"equals", '='}, {"colon", ':'}};
        for (const auto &[entity, plain] : named)
            if (name == QLatin1String(entity))
                return QString(QLatin1Char(plain));
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                                          : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10ffff) {
                const char32_t point = code;
                return QString::fromUcs4(&point, 1);
            }
        }
        return {};
    }
    if (c == QLatin1Char('%')) {
        QByteArray bytes;
        int i = at;
        while (i + 2 < n + 0 && text.at(i) == QLatin1Char('%') && hexDigit(text.at(i + 1)) >= 0
               && hexDigit(text.at(i + 2)) >= 0) {
            bytes += char(hexDigit(text.at(i + 1)) * 16 + hexDigit(text.at(i + 2)));
            i += 3;
        }
        if (bytes.isEmpty())
            return {};
        QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
        const QString plain = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
        if (state.invalidChars > 0 || state.remainingChars > 0)
            return {};
        *length = i - at;
        return plain;
    }
    return {};
}

// `layer` with the escapes its text carries undone once into `undone`: JSON escapes, entities,
// percent-encoding. False where it holds none.
bool undoEscapes(const Layer &layer, Layer *undone)
{
    const QString &text = layer.text;
    // Looked for before anything is copied: a long text whose '&' and '%' stand for
    // themselves (a reply already undone once) is not copied again per round.
    bool holdsOne = false;
    for (int i = 0; i < text.size() && !holdsOne; ++i) {
        const QChar c = text.at(i);
        int length = 0;
        holdsOne = (c == QLatin1Char('\\') || c == QLatin1Char('&') || c == QLatin1Char('%'))
            && !escapeAt(text, i, &length).isEmpty();
    }
    if (!holdsOne)
        return false;
    Layer &out = *undone;
    out.text.clear();
    out.from.clear();
    out.to.clear();
    out.text.reserve(text.size());
    out.from.reserve(size_t(text.size()));
    out.to.reserve(size_t(text.size()));
    const auto add = [&out](QChar c, int from, int to) {
        out.text += c;
        out.from.push_back(from);
        out.to.push_back(to);
    };
    bool changed = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        int length = 0;
        const QString plain = c == QLatin1Char('\\') || c == QLatin1Char('&') || c == QLatin1Char('%')
            ? escapeAt(text, i, &length)
            : QString();
        if (plain.isEmpty()) {
            add(c, layer.start(i), layer.end(i));
            continue;
        }
        changed = true;
        const int from = layer.start(i);
        const int to = layer.end(i + length - 1);
        for (const QChar p : plain)
            add(p, from, to);
        i += length - 1;
    }
    return changed;
}

// A stretch of the original text shown as "***", closed by the original text's stretch
// [closeFrom, closeTo) when given (the quote of a value cut short, as the text writes it).
struct Cut
{
    int from, to;
    int closeFrom = -1, closeTo = -1;
};

// A word of a member name; ':' only inside a tag's name (ns:password).
bool isNameChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'
        || u == '.';
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// After a name: an optional closing quote (also escaped), spacing and ":" or "="; where the
// value starts, or -1.
int separatorAfter(const QString &t, int at)
{
    const int n = int(t.size());
    if (at < n && t.at(at) == QLatin1Char('\\') && at + 1 < n && isQuote(t.at(at + 1)))
        ++at;
    if (at < n && isQuote(t.at(at)))
        ++at;
    while (at < n && (t.at(at) == QLatin1Char(' ') || t.at(at) == QLatin1Char('\t')))
        ++at;
    if (at >= n || (t.at(at) != QLatin1Char(':') && t.at(at) != QLatin1Char('=')))
        return -1;
    if (at + 1 < n && t.at(at + 1) == t.at(at))
        return -1; // "::", "=="
    ++at;
    while (at < n && (t.at(at) == QLatin1Char(' ') || t.at(at) == QLatin1Char('\t')))
        ++at;
    return at;
}

// Whether only spacing (and an opening quote) stands between the line's start and `at`.
bool startsLine(const QString &t, int at)
{
    int i = at - 1;
    if (i >= 0 && isQuote(t.at(i)))
        --i;
    while (i >= 0 && (t.at(i) == QLatin1Char(' ') || t.at(i) == QLatin1Char('\t')))
        --i;
    return i < 0 || t.at(i) == QLatin1Char('\n') || t.at(i) == QLatin1Char('\r');
}

// An authorization scheme whose credentials follow it: one word, or parameters to the value's end.
enum class Scheme { None, Word, Parameters };

Scheme schemeAt(const QString &t, int at, int *credentials)
{
    static const char *const oneWord[] = {"bearer", "basic", "token", "negotiate", "ntlm", "apikey"};
    static const char *const parameters[] = {"digest", "oauth", "hoba", "mutual", "aws4-hmac-sha256"};
    int end = at;
    while (end < t.size() && isNameChar(t.at(end)))
        ++end;
    if (end == at || end >= t.size() || (t.at(end) != QLatin1Char(' ') && t.at(end) != QLatin1Char('\t')))
        return Scheme::None;
    const QString word = t.mid(at, end - at).toLower();
    while (end < t.size() && (t.at(end) == QLatin1Char(' ') || t.at(end) == QLatin1Char('\t')))
        ++end;
    *credentials = end;
    for (const char *s : oneWord)
        if (word == QLatin1String(s))
            return Scheme::Word;
    for (const char *s : parameters)
        if (word == QLatin1String(s))
            return Scheme::Parameters;
    return Scheme::None;
}

int endOfCredentials(const QString &t, int at)
{
    while (at < t.size() && (isNameChar(t.at(at)) || QStringLiteral("~+/=").contains(t.at(at))))
        ++at;
    return at;
}

// Where the quoted text, bracketed JSON or bare value that starts at `at` ends. A bare
// value at a line's start (a header, a settings line) runs to the line's end, one in a
// line of text to the first space or delimiter.
int endOfValue(const QString &t, int at, bool wholeLine)
{
    const int n = int(t.size());
    const QChar first = t.at(at);
    if (isQuote(first)) {
        for (int i = at + 1; i < n; ++i) {
            if (t.at(i) == QLatin1Char('\\'))
                ++i;
            else if (t.at(i) == first)
                return i + 1;
        }
        return n;
    }
    if (first == QLatin1Char('{') || first == QLatin1Char('[')) {
        int depth = 0;
        QChar inString;
        for (int i = at; i < n; ++i) {
            const QChar c = t.at(i);
            if (!inString.isNull()) {
                if (c == QLatin1Char('\\'))
                    ++i;
                else if (c == inString)
                    inString = QChar();
            } else if (isQuote(c)) {
                inString = c;
            } else if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
                ++depth;
            } else if ((c == QLatin1Char('}') || c == QLatin1Char(']')) && --depth == 0) {
                return i + 1;
            }
        }
        return n;
    }
    int credentials = 0;
    const Scheme scheme = schemeAt(t, at, &credentials);
    if (scheme == Scheme::Word && !wholeLine)
        return endOfCredentials(t, credentials);
    static const QString lineEnds = QStringLiteral("\r\n<");
    static const QString parameterEnds = QStringLiteral("\r\n<}]&");
    static const QString wordEnds = QStringLiteral("\r\n<> \t&;,}])#\"'\\");
    const QString &ends = wholeLine ? lineEnds : scheme == Scheme::Parameters ? parameterEnds : wordEnds;
    int i = at;
    while (i < n && !ends.contains(t.at(i)))
        ++i;
    return i;
}

// The group a member stands in, so that a "value" finds the "key" or "name" beside it: the
// innermost brace or tag, or outside both, the run of text between spaces.
std::vector<int> groups(const QString &t)
{
    std::vector<int> group(size_t(t.size()));
    std::vector<std::pair<int, bool>> open; // group, is a tag
    int next = 0;
    int loose = next++;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('{')) {
            open.emplace_back(next++, false);
        } else if (c == QLatin1Char('<') && i + 1 < t.size() && t.at(i + 1).isLetter()) {
            open.emplace_back(next++, true);
        }
        group[size_t(i)] = open.empty() ? loose : open.back().first;
        if ((c == QLatin1Char('}') && !open.empty() && !open.back().second)
            || (c == QLatin1Char('>') && !open.empty() && open.back().second)) {
            open.pop_back();
            if (open.empty())
                loose = next++;
        } else if (open.empty() && c.isSpace()) {
            loose = next++;
        }
    }
    return group;
}

// The one rule: the value of each member named as a secret, in whatever notation (a quoted
// or bare name; ":", "=", a tag or an attribute; any spacing), masked to the value's end; the
// "value" beside a "key" or "name" that names a secret; a bearer token wherever it stands;
// a URL's password; every held secret.
void findSecrets(const Layer &layer, const QRegularExpression &heldPattern, bool namesToo, std::vector<Cut> *cuts)
{
    const QString &t = layer.text;
    const int n = int(t.size());
    const auto cut = [&](int from, int to) {
        if (to > from)
            cuts->push_back({layer.start(from), layer.end(to - 1)});
    };
    // A quoted value keeps its quotes; one cut short gets its closing quote back.
    const auto cutValue = [&](int at, int end) {
        if (end <= at || t.midRef(at, end - at) == QLatin1String("null"))
            return;
        if (!isQuote(t.at(at))) {
            cut(at, end);
            return;
        }
        const bool closed = end - at >= 2 && t.at(end - 1) == t.at(at);
        if (closed) {
            cut(at + 1, end - 1);
        } else if (end > at + 1) {
            cuts->push_back({layer.start(at + 1), layer.end(end - 1), layer.start(at), layer.end(at)});
        }
    };
    struct Member
    {
        int group, at;
        bool wholeLine, secretPair, value;
    };
    std::vector<Member> members;
    std::vector<int> group;
    int masked = 0; // where the last masked value ends
    for (int i = 0; namesToo && i < n; ++i) {
        const QChar c = t.at(i);
        // An element whose tag names a secret: its text or CDATA.
        if (c == QLatin1Char('<') && i + 1 < n && t.at(i + 1).isLetter()) {
            int end = i + 1;
            while (end < n && (isNameChar(t.at(end)) || t.at(end) == QLatin1Char(':')))
                ++end;
            const int close = isSecretName(t.mid(i + 1, end - i - 1)) ? int(t.indexOf(QLatin1Char('>'), end)) : -1;
            if (close > 0 && t.at(close - 1) != QLatin1Char('/')) {
                const int at = close + 1;
                int stop = t.midRef(at).startsWith(QLatin1String("<![CDATA[")) ? int(t.indexOf(QLatin1String("]]>"), at))
                                                                             : int(t.indexOf(QLatin1Char('<'), at));
                stop = stop < 0 ? n : stop + (t.at(stop) == QLatin1Char(']') ? 3 : 0);
                if (!t.midRef(at, stop - at).trimmed().isEmpty())
                    cut(at, stop);
            }
            continue;
        }
        // A URL's password: scheme://user:password@host.
        if (c == QLatin1Char(':') && t.midRef(i, 3) == QLatin1String("://")) {
            // The user info ends at the host's "@", before any "/" or space.
            int colon = -1;
            int k = i + 3;
            for (; k < n && k < i + 3 + 512; ++k) {
                const QChar u = t.at(k);
                if (u == QLatin1Char('/') || u.isSpace() || u == QLatin1Char('@'))
                    break;
                if (u == QLatin1Char(':') && colon < 0)
                    colon = k;
            }
            if (colon >= 0 && k < n && t.at(k) == QLatin1Char('@'))
                cut(colon + 1, k);
            continue;
        }
        if (!isNameChar(c) || (i > 0 && isNameChar(t.at(i - 1))))
            continue;
        int end = i;
        while (end < n && isNameChar(t.at(end)))
            ++end;
        const int at = separatorAfter(t, end);
        if (at < 0) {
            // A bearer token wherever it stands.
            int credentials = 0;
            if (t.midRef(i, end - i).compare(QLatin1String("bearer"), Qt::CaseInsensitive) == 0
                && schemeAt(t, i, &credentials) == Scheme::Word)
                cut(credentials, endOfCredentials(t, credentials));
            i = end - 1;
            continue;
        }
        const int nameAt = i;
        const QString name = t.mid(i, end - i);
        i = end - 1;
        const bool secret = isSecretName(name);
        const bool pairName = isPairName(name);
        const bool value = isValueName(name);
        // Inside a value already masked (a secret object's members) nothing is left to find.
        if (at >= n || nameAt < masked || (!secret && !pairName && !value))
            continue;
        const bool wholeLine = startsLine(t, nameAt) && !isQuote(t.at(at));
        if (secret) {
            masked = endOfValue(t, at, wholeLine);
            cutValue(at, masked);
            continue;
        }
        if (group.empty())
            group = groups(t);
        bool secretPair = false;
        if (pairName && t.at(at) != QLatin1Char('{') && t.at(at) != QLatin1Char('[')) {
            const int valueEnd = endOfValue(t, at, wholeLine);
            const bool quoted = isQuote(t.at(at));
            const bool closed = quoted && valueEnd - at >= 2 && t.at(valueEnd - 1) == t.at(at);
            secretPair = isSecretName(t.mid(at + (quoted ? 1 : 0), valueEnd - at - (quoted ? 1 : 0) - (closed ? 1 : 0)));
        }
        members.push_back({group[size_t(nameAt)], at, wholeLine, secretPair, value});
    }
    // A value's end is looked for only where it is masked.
    QSet<int> secretGroups;
    for (const Member &k : members)
        if (k.secretPair)
            secretGroups.insert(k.group);
    masked = 0;
    for (const Member &v : members)
        if (v.value && v.at >= masked && secretGroups.contains(v.group)) {
            masked = endOfValue(t, v.at, v.wholeLine);
            cutValue(v.at, masked);
        }
    if (heldPattern.pattern().isEmpty())
        return;
    QRegularExpressionMatchIterator it = heldPattern.globalMatch(t);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        cut(m.capturedStart(), m.capturedEnd());
    }
}

// The held secrets as one pattern; a space also as "+", as a form writes it.
QRegularExpression heldPattern(const QStringList &heldSecrets)
{
    QStringList alternatives;
    for (const QString &secret : heldSecrets)
        if (!secret.isEmpty())
            alternatives << QRegularExpression::escape(secret).replace(QLatin1String("\\ "), QLatin1String("[ +]"));
    // The longest first, so that a secret inside another leaves none of the other shown.
    std::sort(alternatives.begin(), alternatives.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return QRegularExpression(alternatives.join(QLatin1Char('|')));
}

QString applyCuts(const QString &text, std::vector<Cut> cuts)
{
    if (cuts.empty())
        return text;
    std::sort(cuts.begin(), cuts.end(),
              [](const Cut &a, const Cut &b) { return a.from != b.from ? a.from < b.from : a.to > b.to; });
    QString out;
    int copied = 0;
    for (size_t k = 0; k < cuts.size();) {
        Cut merged = cuts[k++];
        while (k < cuts.size() && cuts[k].from <= merged.to) {
            if (cuts[k].to > merged.to) {
                merged.to = cuts[k].to;
                if (cuts[k].closeFrom >= 0) {
                    merged.closeFrom = cuts[k].closeFrom;
                    merged.closeTo = cuts[k].closeTo;
                }
            }
            ++k;
        }
        out += text.midRef(copied, merged.from - copied) + mask;
        if (merged.closeFrom >= 0)
            out += text.midRef(merged.closeFrom, merged.closeTo - merged.closeFrom);
        copied = merged.to;
    }
    return out + text.midRef(copied);
}

// Text as it stands, masked by the rule on the text and again on the text with its escapes
// undone, layer by layer (a secret in JSON escapes, entities, percent-encoding, nested).
QString maskText(const QString &text, const QRegularExpression &held, bool namesToo)
{
    std::vector<Cut> cuts;
    Layer layer{text, {}, {}};
    for (int round = 0; round <= deepestEscape; ++round) {
        findSecrets(layer, held, namesToo, &cuts);
        Layer next;
        if (!undoEscapes(layer, &next))
            break;
        layer = std::move(next);
    }
    return applyCuts(text, std::move(cuts));
}

bool namesASecret(const QJsonObject &object)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (isPairName(it.key()) && it.value().isString() && isSecretName(it.value().toString()))
            return true;
    return false;
}

// A JSON walk: the held secrets, and whether one stands in a member's name (each name
// looked at once: a list of 20,000 parts repeats the same few).
struct JsonWalk
{
    const QRegularExpression &held;
    QSet<QString> namesSeen;
    bool heldInName = false;
};

QJsonValue masked(const QJsonValue &value, JsonWalk &walk)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        const bool namesSecret = namesASecret(object);
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!walk.heldInName && !walk.held.pattern().isEmpty() && !walk.namesSeen.contains(it.key())) {
                walk.namesSeen.insert(it.key());
                walk.heldInName = maskText(it.key(), walk.held, false) != it.key();
            }
            const bool secret = isSecretName(it.key()) || (namesSecret && isValueName(it.key()));
            it.value() = secret && !it.value().isNull() ? QJsonValue(mask) : masked(it.value(), walk);
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i)
            array[i] = masked(array.at(i), walk);
        return array;
    }
    if (value.isString())
        return maskText(value.toString(), walk.held, true);
    return value;
}

} // namespace

QString maskSecrets(const QString &text, const QStringList &heldSecrets)
{
    const QRegularExpression held = heldPattern(heldSecrets);
    QJsonParseError error;
    const QJsonDocument doc = velmor::jsonFromOutside(text.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && (doc.isObject() || doc.isArray())) {
        JsonWalk walk{held, {}, false};
        const QJsonValue value = masked(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()), walk);
        const QJsonDocument shown = value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
        const QString indented = QString::fromUtf8(shown.toJson(QJsonDocument::Indented));
        // A held secret in a member's name: the whole text again, only where one stands.
        return walk.heldInName ? maskText(indented, held, false) : indented;
    }
    return maskText(text, held, true);
}

} // namespace Velmor
