/*
 * Builds a part from its JSON object in two steps: the initializer list coerces each member on its
 * own, then the body settles isPack and packedNum, which need more than one look at the input.
 */
#include "PartModel.h"

#include "JsonValue.h"

using namespace Velmor::json;

// num goes through quantity(), so the text "3" gives 3 and -1 gives 0; packedNum and the sizes
// take JSON numbers only, and keep a negative one.
PartModel::PartModel(QJsonObject obj)
    : basicMaterial(text(obj.value(QLatin1String("basicMaterial"))))
    , orderNo(text(obj.value(QLatin1String("orderNo"))))
    , cabinetName(text(obj.value(QLatin1String("cabinetName"))))
    , cabinetUid(text(obj.value(QLatin1String("cabinetUid"))))
    , roomName(text(obj.value(QLatin1String("roomName"))))
    , category(text(obj.value(QLatin1String("category"))))
    , diyCategory(text(obj.value(QLatin1String("diyCategory"))))
    , material(text(obj.value(QLatin1String("material"))))
    , partID(text(obj.value(QLatin1String("partID"))))
    , partName(text(obj.value(QLatin1String("partName"))))
    , partNumber(text(obj.value(QLatin1String("partNumber"))))
    , unit(text(obj.value(QLatin1String("unit"))))
    , style(text(obj.value(QLatin1String("style"))))
    , id(text(obj.value(QLatin1String("id"))))
    , num(quantity(obj.value(QLatin1String("num"))))
    , packedNum(number(obj.value(QLatin1String("packedNum"))))
    , partHeight(number(obj.value(QLatin1String("partHeight"))))
    , partLength(number(obj.value(QLatin1String("partLength"))))
    , partWidth(number(obj.value(QLatin1String("partWidth"))))
    , thickness(number(obj.value(QLatin1String("thickness"))))
    , partType(whole(obj.value(QLatin1String("partType"))))
    , isPack(false)
    , packID(text(obj.value(QLatin1String("packID"))))
    , isCanPack(boolean(obj.value(QLatin1String("isCanPack"))))
    , remark(text(obj.value(QLatin1String("remark"))))
    , packItems(countMap(obj.value(QLatin1String("packItems")), QStringLiteral("packID"), QStringLiteral("partNum")))
{
    const QJsonValue pack = obj.value(QLatin1String("isPack"));
    // Accepts true or a non-zero number; a text such as "1" gives false.
    isPack = pack.isBool() ? pack.toBool() : (pack.isDouble() && pack.toDouble() != 0.0);
    // A part with a pack id but no count is taken as packed once: packID "P1" with packedNum
    // missing or 0 gives 1, while a sent 3 stays 3.
    if (packedNum == 0.0 && !packID.isEmpty())
        packedNum = 1.0;
}
