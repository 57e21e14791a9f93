#pragma once
// One request to a JSON service of the maker and its reply, read the same way by every
// service client: the platform ("errorMessage") and the gateway clients ("msg").

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QCoreApplication>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include "OrderModel.h"
#include "PackModel.h"
#include "PartModel.h"
#include "SecretText.h"

#include <QSharedPointer>

#include <functional>
#include <initializer_list>
#include <vector>

namespace dbg {

class HttpUtil;

// A text from a peer (a refusal, an error member) as it may reach a log line or a box: it may
// echo what it was sent, so its secrets (and `held`) read "***". Text without one keeps its
// form (maskSecrets would show JSON again indented).
inline QString maskedPeerText(const QString &text, const QStringList &held = {})
{
    const QString masked = Velmor::maskSecrets(text, held);
    return masked.contains(QLatin1String("***")) ? masked : text;
}

struct ServiceReply
{
    bool sent = false;        // the transport delivered a reply
    QString transportError;   // HttpUtil's text when !sent
    QByteArray data;          // the body as it came
    bool isJson = false;      // the body, up to its first zero byte, is a JSON object
    QJsonObject object;
    QString errorKey = QStringLiteral("errorMessage"); // the envelope's member for a refusal

    // "success" is the JSON value true; a text "true" is a refusal.
    bool success() const;
    QString errorMessage() const;
    QJsonValue result() const { return object.value(QLatin1String("result")); }
    QJsonValue member(const char *key) const { return object.value(QLatin1String(key)); }
    bool ok() const { return sent && isJson && success(); }
    // Why the call failed: the transport's text, the not-JSON text or the error member.
    QString failure() const;
    // The whole body: fromUtf8(QByteArray) would end it at a zero byte.
    QString text() const { return QString::fromUtf8(data.constData(), data.size()); }
};

// Appends make(object) for each object of a reply's list; other entries are skipped.
template<class Row, class Make>
void appendObjects(QList<Row> &rows, const QJsonArray &list, Make make)
{
    for (const QJsonValue &v : list)
        if (v.isObject())
            rows.append(make(v.toObject()));
}

// A clear text for a reply that is not a JSON object; it quotes the start of the reply,
// control characters (a leading zero byte) shown as \xNN so that none hides the rest.
QString notJsonText(const QByteArray &reply);

// What a member of a reply must be when it is there. An Array is a list of records: every
// row is an object (and fits the row shape given with it); TextArray and NumberArray are
// lists of texts and of numbers. A Count is a whole number of 0 or more the records can hold
// (a part count): 2.5 or 1e30 would be read as 0, -1 taken; a CountArray is a list of them.
// A Quantity is a number of 0 or more within int range, also as a text that reads as one
// ("3"); [3], true or "NaN" would read as 0. A Key must be there as a text that is not empty:
// a row without it would become a record without its ID.
// A PackedQuantity is a quantity given as a JSON number only: the records read no text there.
enum class MemberKind { Object, Array, Number, Count, Text, NumberOrText, TextArray, NumberArray, CountArray, Quantity,
                        PackedQuantity, Key };
struct MemberShape
{
    const char *key;
    MemberKind kind;
    const std::vector<MemberShape> *rows = nullptr; // the members each row of an Array must fit
    const char *orKey = nullptr; // a Key that may be left out where this one stands, not empty
};

// The rows of part and pack lists: a part row's key ("partID", or its bar code "id" where it
// has none), "num" and "packedNum", a pack row's "packQty", the lists inside each row
// ("packItems", "partItems"), row by row with their keys and counts. A row's own members keep the records' reading rules.
const std::vector<MemberShape> &partRows();
const std::vector<MemberShape> &packRows();

// The malformed-reply text naming the first member of `object` that is present (not null)
// with another type than its shape says, `where` + "." before its name, a row by its index
// ("result.packList[1].partItems[0].partNum"); empty when every member fits. A success reply
// with a list that is not a list is not an empty list, nor is a row that is not a record.
QString malformedMember(const QJsonObject &object, std::initializer_list<MemberShape> shapes,
                        const QString &where = QString());

// The same for a reply's value `where` ("result", "data"): present with another type than
// `kind`, an object with a member that does not fit `members`, or a list with a row that
// does not fit (an Array's rows fit `members`).
QString malformedValue(const QJsonValue &value, MemberKind kind, std::initializer_list<MemberShape> members = {},
                       const char *where = "result");

// The records of a part query's answer: the parts and packs of `result`'s "partList" and
// "packList" are appended, made by `makePart` and `makePack`, and `order` becomes its
// "orderInfo" (the records' own readers when no maker is given). A whole order's answer
// (20,000 parts) is read off the main thread, and its tree is let go there too: `result`
// must be the caller's last reference to it, and is left null.
using PartMaker = std::function<QSharedPointer<PartModel>(const QJsonObject &)>;
using PackMaker = std::function<QSharedPointer<PackModel>(const QJsonObject &)>;
void readPartQuery(QJsonValue &result, QList<QSharedPointer<PartModel>> &parts, QList<QSharedPointer<PackModel>> &packs,
                   QSharedPointer<OrderModel> &order, const PartMaker &makePart = {}, const PackMaker &makePack = {});

// POST of `body` with the given content type and extra raw headers.
ServiceReply postJson(const QString &url, const QByteArray &body, const QMap<QByteArray, QByteArray> &headers = {},
                      const QString &contentType = QStringLiteral("application/json"),
                      const QString &errorKey = QStringLiteral("errorMessage"));

// multipart/form-data POST of `fields` (HttpUtil::postMultipart) with extra raw headers.
ServiceReply postForm(const QString &url, const QMap<QString, QString> &fields,
                      const QMap<QByteArray, QByteArray> &headers, const QString &errorKey);

} // namespace dbg
