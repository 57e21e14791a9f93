/*
 * Posts JSON or form requests, turns what came back into a ServiceReply, and checks parsed answers
 * against tables of MemberShape. postJson and postForm both end in readReply, which settles
 * transport, JSON form and content in the order in which failure() later looks at them. The shape
 * check runs through misfit, misfitValue and misfitRow, which call one another for nested lists
 * and return the text of the first mismatch, or an empty string when all fits. readPartQuery
 * builds models from an answer without checking shapes itself.
 */
#include "ServiceReply_p.h"
#include "common/NestingDepth.h"

#include "HttpUtil.h"
#include "JsonValue.h"

#include <QJsonDocument>

namespace dbg {

namespace {

// Answers from this size on are read off the main thread; smaller ones take a few
// milliseconds, less than starting a thread for them is worth.
constexpr int ParseAsideBytes = 256 * 1024;
// The same for the records of a part query's answer, by its rows.
constexpr int ReadAsideRows = 1000;

// Reads what the transport left in `http` after a request that answered `result`.
ServiceReply readReply(HttpUtil &http, int result, const QString &errorKey)
{
    ServiceReply reply;
    reply.errorKey = errorKey;
    // A non-zero result is a transport failure: only the error text is kept, and neither `data`
    // nor `object` is filled.
    if (result != 0) {
        reply.transportError = http.m_errorText;
        return reply;
    }
    reply.sent = true;
    reply.data = http.getReplyData();
    // Some services pad their answer with zero bytes: the document ends at the first.
    const int zero = reply.data.indexOf('\0');
    // Only the parser gets the shortened copy; reply.data keeps all bytes for notJsonText. For
    // example, {"a":1} followed by two zero bytes is parsed from its first 7 bytes.
    const QByteArray json = zero < 0 ? reply.data : reply.data.left(zero);
    // Works on locals by reference, so it has to be finished before readReply returns, also when
    // it runs on another thread. isJson asks for an object at the top: a bare array leaves it
    // false and `object` empty.
    const auto parse = [&json, &reply] {
        const QJsonDocument doc = velmor::jsonFromOutside(json);
        reply.isJson = doc.isObject();
        reply.object = doc.object();
    };
    // A whole order's answer takes a tenth of a second and more to read: the window goes on
    // meanwhile, as it does while the answer arrives.
    if (json.size() >= ParseAsideBytes)
        HttpUtil::runOffMainThread(parse);
    else
        parse();
    return reply;
}

void setHeaders(HttpUtil &http, const QMap<QByteArray, QByteArray> &headers)
{
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        http.m_rawHeaders.insert(it.key(), it.value());
}

} // namespace

// Only a JSON true counts. A missing member, the text "true" or the number 1 all read as false.
bool ServiceReply::success() const
{
    return object.value(QLatin1String("success")).toBool(false);
}

QString ServiceReply::errorMessage() const
{
    return maskedPeerText(object.value(errorKey).toString());
}

// The order matters: without a transport there are no bytes to judge, and without JSON there is no
// member to read. An empty text alone does not prove success, since a refusal may come without a
// message; success() decides that.
QString ServiceReply::failure() const
{
    if (!sent)
        return transportError;
    if (!isJson)
        return notJsonText(data);
    return success() ? QString() : errorMessage();
}

QString notJsonText(const QByteArray &reply)
{
    // trimmed() strips white space but not zero bytes, so a reply of zeros alone goes on and is
    // shown as \x00 marks.
    if (reply.trimmed().isEmpty())
        return QCoreApplication::translate("ServiceReply", "服务器返回了空的应答");
    QString start;
    // With its size: fromUtf8(QByteArray) would stop at the first zero byte.
    const QByteArray head = reply.left(120);
    for (const QChar c : QString::fromUtf8(head.constData(), head.size())) {
        // Control characters are made visible as two hex digits, so 7 becomes \x07. Line breaks
        // and tabs pass through because simplified() folds them into single spaces below.
        if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QLatin1Char('\t'))
            start += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            start += c;
    }
    return QCoreApplication::translate("ServiceReply", "服务器应答不是JSON：%1").arg(maskedPeerText(start.simplified()));
}

namespace {

// `expected` is translated here, at run time, so callers mark their literals with
// QT_TRANSLATE_NOOP for the translation tools to find. Passing both values to one arg() keeps a
// percent sign in the name from being taken as a marker.
QString malformedText(const QString &name, const char *expected)
{
    return QCoreApplication::translate("ServiceReply", "服务器应答格式错误：字段 %1 应为%2")
        .arg(name, QCoreApplication::translate("ServiceReply", expected));
}

// Where a value stands in a reply ("result.packList[1].partItems"), put into words only
// when something there does not fit: a whole order's thousands of rows that fit build no text.
struct Place
{
    // Not owned: it points to a Place on the stack of a calling function, so a Place must not
    // outlive the check that made it.
    const Place *parent = nullptr;
    QLatin1String key; // a member of the parent
    int index = -1;    // or a row of the parent list
    QString name;      // or the outermost place, by its whole name

    QString text() const
    {
        if (!parent)
            return name.isEmpty() ? QString(key) : name;
        const QString up = parent->text();
        // Tested before the key because a row has an empty key. Row 1 under "result.packList"
        // gives "result.packList[1]".
        if (index >= 0)
            return up + QStringLiteral("[%1]").arg(index);
        return up.isEmpty() ? QString(key) : up + QLatin1Char('.') + key;
    }
};

// Declared ahead because misfitRow needs it for the members of a row, while its own definition
// needs misfitValue and, through that, misfitRow.
QString misfit(const QJsonObject &object, const MemberShape *begin, const MemberShape *end, const Place *where);

// A JSON number that is not negative and that whole() gives back unchanged; -1 and the text "3"
// are both refused.
bool isCount(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() >= 0 && Velmor::json::whole(value) == value.toDouble();
}

// The first row of `rows` that is not what `kind` lists.
QString misfitRow(const QJsonArray &rows, MemberKind kind, const std::vector<MemberShape> *members, const Place &list)
{
    // An empty list fits. A null row does not, unlike a null member, which misfit lets pass unless
    // it is a key.
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonValue row = rows.at(i);
        const Place place{&list, QLatin1String(), i, QString()};
        switch (kind) {
        case MemberKind::TextArray:
            if (!row.isString())
                return malformedText(place.text(), QT_TRANSLATE_NOOP("ServiceReply", "文本"));
            break;
        case MemberKind::NumberArray:
            if (!row.isDouble())
                return malformedText(place.text(), QT_TRANSLATE_NOOP("ServiceReply", "数字"));
            break;
        case MemberKind::CountArray:
            if (!isCount(row))
                return malformedText(place.text(), QT_TRANSLATE_NOOP("ServiceReply", "非负整数"));
            break;
        default:
            if (!row.isObject())
                return malformedText(place.text(), QT_TRANSLATE_NOOP("ServiceReply", "对象"));
            // Without a table it is enough that the row is an object.
            if (members) {
                const QString inner = misfit(row.toObject(), members->data(), members->data() + members->size(), &place);
                if (!inner.isEmpty())
                    return inner;
            }
            break;
        }
    }
    return QString();
}

// `value`, present and not null, against `shape`, standing at `place`.
QString misfitValue(const QJsonValue &value, const MemberShape &shape, const Place &place)
{
    // Starts false, so a kind without a case below would be reported rather than accepted.
    bool fits = false;
    const char *expected = "";
    switch (shape.kind) {
    case MemberKind::Object:
        fits = value.isObject();
        expected = QT_TRANSLATE_NOOP("ServiceReply", "对象");
        break;
    case MemberKind::Array:
    case MemberKind::TextArray:
    case MemberKind::NumberArray:
    case MemberKind::CountArray:
        fits = value.isArray();
        expected = QT_TRANSLATE_NOOP("ServiceReply", "数组");
        break;
    case MemberKind::Number:
        fits = value.isDouble();
        expected = QT_TRANSLATE_NOOP("ServiceReply", "数字");
        break;
    case MemberKind::Count:
        fits = isCount(value);
        // The wording follows the mistake: -2 is told to be non-negative, while 2.5 or a text is
        // told to be a whole number.
        expected = value.isDouble() && value.toDouble() < 0 ? QT_TRANSLATE_NOOP("ServiceReply", "非负整数")
                                                            : QT_TRANSLATE_NOOP("ServiceReply", "整数");
        break;
    case MemberKind::Quantity:
    case MemberKind::PackedQuantity:
        Velmor::json::quantity(value, &fits);
        // PackedQuantity is the stricter of the two: a text that quantity() accepts passes as
        // Quantity but not here.
        fits = fits && (shape.kind == MemberKind::Quantity || value.isDouble());
        expected = QT_TRANSLATE_NOOP("ServiceReply", "非负数量");
        break;
    case MemberKind::Key:
        fits = value.isString() && !value.toString().trimmed().isEmpty();
        // A missing or blank key is told to be non-empty text; a value of another type, such as a
        // number, is told to be text.
        expected = value.isString() || value.isNull() || value.isUndefined() ? QT_TRANSLATE_NOOP("ServiceReply", "非空文本")
                                                                             : QT_TRANSLATE_NOOP("ServiceReply", "文本");
        break;
    case MemberKind::Text:
        fits = value.isString();
        expected = QT_TRANSLATE_NOOP("ServiceReply", "文本");
        break;
    case MemberKind::NumberOrText:
        fits = value.isDouble() || value.isString();
        expected = QT_TRANSLATE_NOOP("ServiceReply", "数字");
        break;
    }
    if (!fits)
        return malformedText(place.text(), expected);
    // Only lists are followed further down. The members of a single object are checked by
    // malformedValue with a call of its own.
    return value.isArray() ? misfitRow(value.toArray(), shape.kind, shape.rows, place) : QString();
}

QString misfit(const QJsonObject &object, const MemberShape *begin, const MemberShape *end, const Place *where)
{
    for (const MemberShape *shape = begin; shape != end; ++shape) {
        const QLatin1String key(shape->key);
        const QJsonValue value = object.value(key);
        // A key is there in every row (it or the other key it may stand for); other members
        // may be left out.
        const bool absent = value.isUndefined() || value.isNull();
        if (absent && shape->kind != MemberKind::Key)
            continue;
        const bool blank = absent || (value.isString() && value.toString().trimmed().isEmpty());
        // The other key stands in only as non-blank text. A row without partID but with "id":"P7"
        // fits; with "id":7, toString() gives an empty text and the missing partID is reported.
        if (blank && shape->orKey && !object.value(QLatin1String(shape->orKey)).toString().trimmed().isEmpty())
            continue;
        const QString wrong = misfitValue(value, *shape, Place{where, key, -1, QString()});
        if (!wrong.isEmpty())
            return wrong;
    }
    return QString();
}

} // namespace

const std::vector<MemberShape> &partRows()
{
    // Static because `rows` keeps a pointer to this table, and the reference returned to callers
    // has to stay valid after the call.
    static const std::vector<MemberShape> items{{"packID", MemberKind::Key}, {"partNum", MemberKind::Count}};
    static const std::vector<MemberShape> rows{
        {"partID", MemberKind::Key, nullptr, "id"}, {"num", MemberKind::Quantity}, {"packedNum", MemberKind::PackedQuantity},
        {"packItems", MemberKind::Array, &items}};
    return rows;
}

const std::vector<MemberShape> &packRows()
{
    static const std::vector<MemberShape> items{{"partID", MemberKind::Key}, {"partNum", MemberKind::Count}};
    static const std::vector<MemberShape> rows{{"packQty", MemberKind::Count}, {"partItems", MemberKind::Array, &items}};
    return rows;
}

// With an empty `where` there is no parent place, so a text names "partNum" alone; with "result"
// it names "result.partNum".
QString malformedMember(const QJsonObject &object, std::initializer_list<MemberShape> shapes, const QString &where)
{
    const Place outer{nullptr, QLatin1String(), -1, where};
    return misfit(object, shapes.begin(), shapes.end(), where.isEmpty() ? nullptr : &outer);
}

// A missing or null value fits. For a list kind `members` describe each row, for an object its own
// members: a bad key gives "result[1].partID" in the first case and "result.partID" in the second.
QString malformedValue(const QJsonValue &value, MemberKind kind, std::initializer_list<MemberShape> members,
                       const char *where)
{
    if (value.isUndefined() || value.isNull())
        return QString();
    // MemberShape points to a vector, so the initializer list is copied into one that lives until
    // the check is done.
    const std::vector<MemberShape> rows(members);
    const bool list = kind == MemberKind::Array || kind == MemberKind::TextArray || kind == MemberKind::NumberArray
        || kind == MemberKind::CountArray;
    const Place place{nullptr, QLatin1String(where), -1, QString()};
    const QString outer = misfitValue(value, MemberShape{where, kind, list && !rows.empty() ? &rows : nullptr}, place);
    if (!outer.isEmpty() || list || !value.isObject())
        return outer;
    return malformedMember(value.toObject(), members, QLatin1String(where));
}

// Appends to `parts` and `packs`, replaces `order` and leaves `result` null, so whatever else is
// needed from it must be read beforehand. An empty maker means the model is built directly from
// the row. For large answers the makers run off the main thread and must not touch the window.
void readPartQuery(QJsonValue &result, QList<QSharedPointer<PartModel>> &parts, QList<QSharedPointer<PackModel>> &packs,
                   QSharedPointer<OrderModel> &order, const PartMaker &makePart, const PackMaker &makePack)
{
    const auto read = [&] {
        {
            const QJsonObject content = result.toObject();
            const QJsonArray partList = content.value(QLatin1String("partList")).toArray();
            parts.reserve(parts.size() + partList.size());
            for (const QJsonValue &v : partList)
                parts.append(makePart ? makePart(v.toObject()) : QSharedPointer<PartModel>::create(v.toObject()));
            const QJsonArray packList = content.value(QLatin1String("packList")).toArray();
            for (const QJsonValue &v : packList)
                packs.append(makePack ? makePack(v.toObject()) : QSharedPointer<PackModel>::create(v.toObject()));
            // Made even when orderInfo is missing: `order` is then a model built from an empty
            // object, not a null pointer.
            order = QSharedPointer<OrderModel>::create(content.value(QLatin1String("orderInfo")).toObject());
        }
        // The block above has already let go of its shares of the JSON, so if nobody else holds it
        // the tree is freed here, on the thread that read it.
        result = QJsonValue();
    };
    int rows = 0;
    {
        // Scoped for the same reason: a share still held here would keep the tree alive past the
        // reading.
        const QJsonObject content = result.toObject();
        rows = content.value(QLatin1String("partList")).toArray().size()
            + content.value(QLatin1String("packList")).toArray().size();
    }
    // Parts and packs count together: 600 parts and 400 packs reach the limit of 1000, one row
    // fewer is read in place.
    if (rows >= ReadAsideRows)
        HttpUtil::runOffMainThread(read);
    else
        read();
}

ServiceReply postJson(const QString &url, const QByteArray &body, const QMap<QByteArray, QByteArray> &headers,
                      const QString &contentType, const QString &errorKey)
{
    HttpUtil http;
    http.setContentType(contentType);
    setHeaders(http, headers);
    const int result = http.sendRequest(url, 1, body);
    // Must come before `http` goes out of scope, since the answer and the error text are still
    // held in it.
    return readReply(http, result, errorKey);
}

// The multipart counterpart of postJson. A new HttpUtil for the request keeps headers of an
// earlier one out, and the shared readReply makes both kinds of answer be judged alike.
ServiceReply postForm(const QString &url, const QMap<QString, QString> &fields,
                      const QMap<QByteArray, QByteArray> &headers, const QString &errorKey)
{
    HttpUtil http;
    http.setContentType(QStringLiteral("multipart/form-data"));
    setHeaders(http, headers);
    const int result = http.postMultipart(url, fields);
    return readReply(http, result, errorKey);
}

} // namespace dbg
