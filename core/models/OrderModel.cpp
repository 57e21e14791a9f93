/*
 * Fills an order header from a JSON object, coercing each member on its own, so a missing or
 * mistyped one becomes empty or 0 without any error.
 */
#include "OrderModel.h"

#include "JsonValue.h"

using namespace Velmor::json;

// An orderState sent as the text "2" gives 0, since whole() takes JSON numbers only.
OrderModel::OrderModel(QJsonObject obj)
    : customerAddr(text(obj.value(QLatin1String("customerAddr"))))
    , customerName(text(obj.value(QLatin1String("customerName"))))
    , customerPhone(text(obj.value(QLatin1String("customerPhone"))))
    , orderName(text(obj.value(QLatin1String("orderName"))))
    , orderNo(text(obj.value(QLatin1String("orderNo"))))
    , orderId(text(obj.value(QLatin1String("orderId"))))
    , orderStateDesc(text(obj.value(QLatin1String("orderStateDesc"))))
    , orderState(whole(obj.value(QLatin1String("orderState"))))
    , suitCount(whole(obj.value(QLatin1String("suitCount"))))
{
}
