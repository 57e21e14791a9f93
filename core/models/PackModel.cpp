#include "PackModel.h"

#include "JsonValue.h"

using namespace Velmor::json;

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
