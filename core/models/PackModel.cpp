/*
 * Reads a pack from its JSON object and writes one back. The two functions are tied by their key
 * names and by the JSON type each reader accepts, so a member changed in one has to change in the
 * other; a mismatch raises no error, the member just reads as empty, 0 or false.
 */
#include "PackModel.h"

#include "JsonValue.h"

#include <QJsonArray>

using namespace Velmor::json;

// Only packSeq may come as digits in a text: "7" gives 7, whereas a packQty of "7" gives 0 and an
// isDelete of 1 gives false. Repeated partID entries in partItems are not summed: counts 2 and
// then 3 for one id leave 3.
PackModel::PackModel(QJsonObject obj)
    : packID(text(obj.value(QLatin1String("packID"))))
    , packNo(text(obj.value(QLatin1String("packNo"))))
    , packSeq(wholeOrDigits(obj.value(QLatin1String("packSeq"))))
    , packType(whole(obj.value(QLatin1String("packType"))))
    , diyPackType(text(obj.value(QLatin1String("diyPackType"))))
    , packState(whole(obj.value(QLatin1String("packState"))))
    , packQty(whole(obj.value(QLatin1String("packQty"))))
    , packConfirm(whole(obj.value(QLatin1String("packConfirm"))))
    , storeArea(text(obj.value(QLatin1String("storeArea"))))
    , deliveryID(text(obj.value(QLatin1String("deliveryID"))))
    , isDelete(boolean(obj.value(QLatin1String("isDelete"))))
    , packDate(text(obj.value(QLatin1String("packDate"))))
    , packUserCode(text(obj.value(QLatin1String("packUserCode"))))
    , packUserName(text(obj.value(QLatin1String("packUserName"))))
    , storeDate(text(obj.value(QLatin1String("storeDate"))))
    , storeUserCode(text(obj.value(QLatin1String("storeUserCode"))))
    , storeUserName(text(obj.value(QLatin1String("storeUserName"))))
    , creatorName(text(obj.value(QLatin1String("creatorName"))))
    , operateUserCode(text(obj.value(QLatin1String("operateUserCode"))))
    , operateUserName(text(obj.value(QLatin1String("operateUserName"))))
    , factoryOrderCode(text(obj.value(QLatin1String("factoryOrderCode"))))
    , partItems(countMap(obj.value(QLatin1String("partItems")), QStringLiteral("partID"), QStringLiteral("partNum")))
{
}

QJsonObject packModelToJson(const PackModel &pack)
{
    // QJsonObject keeps its members sorted by key, so the order of these inserts does not show in
    // the result.
    QJsonObject o;
    o.insert(QStringLiteral("packID"), pack.packID);
    o.insert(QStringLiteral("packNo"), pack.packNo);
    // Written as text, which wholeOrDigits() turns back into the number: 12 becomes "12" and reads
    // as 12.
    o.insert(QStringLiteral("packSeq"), QString::number(pack.packSeq));
    o.insert(QStringLiteral("packConfirm"), pack.packConfirm);
    o.insert(QStringLiteral("packType"), pack.packType);
    o.insert(QStringLiteral("diyPackType"), pack.diyPackType);
    o.insert(QStringLiteral("packState"), pack.packState);
    o.insert(QStringLiteral("packQty"), pack.packQty);
    o.insert(QStringLiteral("storeArea"), pack.storeArea);
    o.insert(QStringLiteral("deliveryID"), pack.deliveryID);
    o.insert(QStringLiteral("isDelete"), pack.isDelete);
    o.insert(QStringLiteral("packDate"), pack.packDate);
    o.insert(QStringLiteral("packUserCode"), pack.packUserCode);
    o.insert(QStringLiteral("packUserName"), pack.packUserName);
    o.insert(QStringLiteral("storeDate"), pack.storeDate);
    o.insert(QStringLiteral("storeUserCode"), pack.storeUserCode);
    o.insert(QStringLiteral("storeUserName"), pack.storeUserName);
    o.insert(QStringLiteral("operateUserCode"), pack.operateUserCode);
    o.insert(QStringLiteral("operateUserName"), pack.operateUserName);
    // The map holds each id once and in ascending order, so the array may differ in order and
    // length from the one the pack was read from.
    QJsonArray items;
    for (auto it = pack.partItems.cbegin(); it != pack.partItems.cend(); ++it)
        items.append(QJsonObject{{QStringLiteral("partID"), it.key()}, {QStringLiteral("partNum"), it.value()}});
    o.insert(QStringLiteral("partItems"), items);
    return o;
}
