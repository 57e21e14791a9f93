// Packing, packages, storage and delivery on the order service.
#include "BraskoServicesManeger.h"
#include "common/NestingDepth.h"

#include "BaseFolder.h"
#include "OrderFolder.h"
#include "JsonValue.h"
#include "OrderedJson.h"
#include "PlatformLog.h"
#include "ServiceReply_p.h"
#include "common/SafePath.h"
#include "common/LogText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

using namespace Velmor::json;

namespace dbg {

namespace {

// Every request in this file finds its host through this one setting; serviceUrl reads it from the
// "Login" group and puts the path behind it.
const QString omsUrlKey = QStringLiteral("OmsUrl");

// An empty list gives an empty array, so the member is still sent as [] and not left out.
QJsonArray stringArray(const QStringList &texts)
{
    QJsonArray array;
    for (const QString &t : texts)
        array.append(t);
    return array;
}

} // namespace

// One bad entry stops the whole batch. The check runs while the list is being built, so nothing
// has been posted when it fails: with three packs of which the second gives an empty object, the
// first is not sent either. An empty packs list passes the loop and is posted as an empty
// packList.
bool BraskoServicesManeger::packPart(const QList<QSharedPointer<PackPartModel>> &packs)
{
    QJsonArray list;
    for (const auto &pack : packs) {
        // A null pack is turned into an empty object so that it takes the same refusal below,
        // where its message then carries an empty pack number.
        const QJsonObject json = pack ? pack->toJson() : QJsonObject();
        if (json.isEmpty()) {
            m_ErrorMsg = tr("包件%1的板件数量不全，未提交").arg(pack ? pack->packNo : QString());
            return false;
        }
        list.append(json);
    }
    return callService(omsUrlKey, QStringLiteral("/api/torvik/packPart?sysCode=oms"),
                       indentedJson(QJsonObject{{QStringLiteral("packList"), list}}));
}

bool BraskoServicesManeger::packDelete(const QStringList &packIDs)
{
    return callService(omsUrlKey, QStringLiteral("/api/torvik/packDelete?sysCode=oms"),
                       indentedJson(QJsonObject{{QStringLiteral("packIDs"), stringArray(packIDs)}}));
}

// An empty map counts as done: it returns true without a request, and without a login too, since
// the ticket is first looked at in callService.
bool BraskoServicesManeger::updatePackSeq(QMap<QString, int> packSeqs)
{
    // Cleared here as well as in callService, because the empty-map return never gets that far and
    // would leave an older message beside a true result.
    m_ErrorMsg.clear();
    if (packSeqs.isEmpty())
        return true;
    QJsonArray list;
    // QMap walks its keys in order, so the rows go out sorted by packID. The wanted sequence is
    // carried by the packSeq value, not by the row position.
    for (auto it = packSeqs.constBegin(); it != packSeqs.constEnd(); ++it)
        list.append(QJsonObject{{QStringLiteral("packID"), it.key()}, {QStringLiteral("packSeq"), it.value()}});
    return callService(omsUrlKey, QStringLiteral("/api/torvik/updatePackSeq?sysCode=oms"),
                       indentedJson(QJsonObject{{QStringLiteral("list"), list}}));
}

// There are three outcomes. A usable code is returned as it is; a missing login or a refusal by
// the service gives text starting with "error:"; a missing or unusable reply, or an empty code,
// gives an empty string with the reason in m_ErrorMsg. Callers must test for the prefix before
// they use the text as a bar code.
QString BraskoServicesManeger::getPkgBarCode(QString qty)
{
    m_ErrorMsg.clear();
    if (m_UserTicket.isEmpty())
        return QStringLiteral("error:用户未登陆!");
    const ServiceReply reply = postJson(serviceUrl(omsUrlKey, QStringLiteral("/api/torvik/getPkgBarCode?sysCode=oms")),
                                        Velmor::OrderedJsonObject().add(QStringLiteral("qty"), qty).toJson(), ticketHeader());
    if (!reply.sent || !reply.isJson) {
        // The packing page shows this reason with its "no bar code" message.
        m_ErrorMsg = reply.failure();
        return QString();
    }
    if (!reply.success())
        return QStringLiteral("error:") + reply.errorMessage();
    // malformedValue answers with an empty text when the value has the expected shape, so the
    // message itself serves as the test.
    m_ErrorMsg = malformedValue(reply.result(), MemberKind::TextArray);
    if (!m_ErrorMsg.isEmpty()) {
        qCWarning(lcPlatform).noquote() << m_ErrorMsg;
        return QString();
    }
    // Only the first element is used. QJsonArray::at gives an undefined value when the index is
    // out of range, so an empty array becomes an empty string and ends in the message below.
    const QString code = reply.result().toArray().at(0).toString();
    if (code.isEmpty())
        m_ErrorMsg = tr("服务未返回包条码");
    return code;
}

// The service is asked by order or pack number only; packStates is applied here to the rows that
// come back. Matching packs are appended to whatever the caller's list already holds. On false
// neither packs nor order has been touched.
bool BraskoServicesManeger::getPackList(const QString &orderNoOrPackNo, const QStringList &packStates,
                                        QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order)
{
    QJsonValue result;
    if (!callService(omsUrlKey, QStringLiteral("/api/torvik/getPackList?sysCode=oms"),
                     indentedJson(QJsonObject{{QStringLiteral("orderNoOrPackNo"), orderNoOrPackNo}}), &result))
        return false;
    // The shape must be checked before the conversions below: toObject() and toArray() turn a
    // value of the wrong type into an empty container without complaint, and a broken reply would
    // then look like an order without packs.
    m_ErrorMsg = malformedValue(result, MemberKind::Object,
                                {{"packList", MemberKind::Array, &packRows()}, {"orderInfo", MemberKind::Object}});
    if (!m_ErrorMsg.isEmpty()) {
        qCWarning(lcPlatform).noquote() << m_ErrorMsg;
        return false;
    }
    const QJsonObject content = result.toObject();
    // States are compared as decimal text, so packState 2 matches "2" but not "02". An empty set
    // switches the filter off.
    const QSet<QString> states(packStates.cbegin(), packStates.cend());
    const QJsonArray list = content.value(QLatin1String("packList")).toArray();
    for (const QJsonValue &v : list) {
        auto pack = QSharedPointer<PackModel>::create(v.toObject());
        if (states.isEmpty() || states.contains(QString::number(pack->packState)))
            packs.append(pack);
    }
    order = QSharedPointer<OrderModel>::create(content.value(QLatin1String("orderInfo")).toObject());
    return true;
}

// Common end of the methods that report through an errorText parameter instead of m_ErrorMsg.
// errorText is written only on failure, so a caller that wants it empty after success must clear
// it first. A null failureLine or statusLine turns that log line off.
bool BraskoServicesManeger::postWithErrorText(const QString &path, const QByteArray &body, QString &errorText,
                                              const char *failureLine, const char *statusLine)
{
    if (m_UserTicket.isEmpty()) {
        errorText = notLoggedInText();
        return false;
    }
    const ServiceReply reply = postJson(serviceUrl(omsUrlKey, path), body, ticketHeader());
    // This branch is for a request that brought back no usable JSON. A refusal by the service goes
    // on below instead: it takes its text from errorMessage() and shows in the log as a false
    // status, without the failure line.
    if (!reply.sent || !reply.isJson) {
        errorText = reply.failure();
        if (failureLine)
            qCDebug(lcPlatform).noquote() << failureLine;
        return false;
    }
    const bool status = reply.success();
    if (!status)
        errorText = reply.errorMessage();
    if (statusLine)
        qCDebug(lcPlatform).noquote() << statusLine << status;
    return status;
}

namespace {

// {"orderNo": …, <members>…}: the caller's member texts must be complete JSON members,
// so that none of them can reshape the request.
bool membersBody(const QString &orderNo, const QStringList &members, QByteArray *body, QString *errorText)
{
    Velmor::OrderedJsonObject object;
    // An empty order number is left out of the request altogether, not sent as an empty string.
    if (!orderNo.isEmpty())
        object.add(QStringLiteral("orderNo"), orderNo);
    for (const QString &m : members) {
        // Stops at the first text that is refused and quotes it in the message. The body is
        // assigned only after the loop, so a refusal leaves the caller's body as it was.
        if (!object.addMembersText(m)) {
            *errorText = QCoreApplication::translate("dbg::BraskoServicesManeger", "请求内容不是完整的JSON成员：%1").arg(m);
            return false;
        }
    }
    *body = object.toJson();
    return true;
}

} // namespace

// errorText is not cleared on entry, so it has a meaning only after a false return.
bool BraskoServicesManeger::packPanel(QString orderNo, QString members1, QString members2, QString &errorText)
{
    qCDebug(lcPlatform).noquote() << "BraskoServicesManeger::packPanel start orderNo:" + velmor::forLog(orderNo);
    QByteArray body;
    // The body is built only when there is a ticket. Without one it stays empty but is never sent,
    // because postWithErrorText checks the login first; the user is then told about the login and
    // not about the members.
    if (!m_UserTicket.isEmpty() && !membersBody(orderNo, {members1, members2}, &body, &errorText))
        return false;
    // Kept in a named variable because postWithErrorText receives only a raw pointer to these
    // bytes, which must stay valid until it returns.
    const QByteArray failure = "BraskoServicesManeger::packPanel return false orderNo:" + orderNo.toUtf8();
    return postWithErrorText(QStringLiteral("/api/torvik/packPanel?sysCode=oms"), body, errorText, failure.constData(),
                             "BraskoServicesManeger::packPanel return status status=");
}

// Takes the same steps as packPanel towards another endpoint, with the same rule for errorText:
// read it only after false.
bool BraskoServicesManeger::packMetal(QString orderNo, QString members1, QString members2, QString &errorText)
{
    qCDebug(lcPlatform).noquote() << "BraskoServicesManeger::packMetal orderNo:" + velmor::forLog(orderNo);
    QByteArray body;
    if (!m_UserTicket.isEmpty() && !membersBody(orderNo, {members1, members2}, &body, &errorText))
        return false;
    const QByteArray failure = "BraskoServicesManeger::packMetal return false orderNo:" + orderNo.toUtf8();
    return postWithErrorText(QStringLiteral("/api/torvik/packMetal?sysCode=oms"), body, errorText, failure.constData(),
                             "BraskoServicesManeger::packMetal return status status=");
}

// All four member texts are merged into a single request object, so one incomplete text keeps the
// whole completion from being sent.
bool BraskoServicesManeger::packOrderComplete(QString orderNo, QString members1, QString members2, QString members3,
                                              QString members4, QString &errorText)
{
    qCDebug(lcPlatform).noquote() << "BraskoServicesManeger::packOrderComplete start orderNo:" + velmor::forLog(orderNo);
    QByteArray body;
    if (!m_UserTicket.isEmpty() && !membersBody(orderNo, {members1, members2, members3, members4}, &body, &errorText))
        return false;
    const QByteArray failure = "BraskoServicesManeger::packOrderComplete return false orderNo:" + orderNo.toUtf8();
    return postWithErrorText(QStringLiteral("/api/torvik/packOrderComplete?sysCode=oms"), body, errorText,
                             failure.constData(), "BraskoServicesManeger::packOrderComplete  return status status=");
}

bool BraskoServicesManeger::packSliding(QString orderNo, QString members1, QString members2, QString &errorText)
{
    Q_UNUSED(orderNo) Q_UNUSED(members1) Q_UNUSED(members2) Q_UNUSED(errorText)
    return false;
}

bool BraskoServicesManeger::packStore(const QList<QSharedPointer<PackStoreModel>> &packs)
{
    QJsonArray list;
    // A null entry is sent as a default PackStoreModel, so storeList keeps one element for each
    // entry of packs. packPart, by contrast, refuses the batch on a null entry.
    for (const auto &pack : packs)
        list.append(pack ? pack->toJson() : PackStoreModel().toJson());
    return callService(omsUrlKey, QStringLiteral("/api/torvik/packStore?sysCode=oms"),
                       indentedJson(QJsonObject{{QStringLiteral("storeList"), list}}));
}

// Goes through callService, so the reason for a failure is found in m_ErrorMsg, whereas
// checkBeforeDelivery hands its reason back in errorText.
bool BraskoServicesManeger::packDelivery(const QString &deliveryNo, QStringList packIDs)
{
    return callService(omsUrlKey, QStringLiteral("/api/torvik/packDelivery?sysCode=oms"),
                       indentedJson(QJsonObject{{QStringLiteral("deliveryNo"), deliveryNo},
                                                {QStringLiteral("packIDs"), stringArray(packIDs)}}));
}

bool BraskoServicesManeger::checkBeforeDelivery(QString orderNo, QString &errorText)
{
    qCDebug(lcPlatform).noquote() << "BraskoServicesManeger::checkBeforeDelivery start orderNo:" + velmor::forLog(orderNo);
    // postWithErrorText leaves the text alone on success, so clearing it here is what makes it
    // empty after a true return. The two null arguments below keep that helper from logging the
    // outcome.
    errorText.clear();
    return postWithErrorText(QStringLiteral("/api/torvik/checkBeforeDelivery?sysCode=oms"),
                             indentedJson(QJsonObject{{QStringLiteral("orderNo"), orderNo}}), errorText, nullptr, nullptr);
}

bool BraskoServicesManeger::packageInStorage(QString orderNo, QString members, QString &errorText)
{
    qCDebug(lcPlatform).noquote() << "BraskoServicesManeger::packageInStorage start orderNo:" + velmor::forLog(orderNo);
    // Has to come before membersBody, which may already write its own reason into errorText.
    errorText.clear();
    QByteArray body;
    if (!m_UserTicket.isEmpty() && !membersBody(orderNo, {members}, &body, &errorText))
        return false;
    return postWithErrorText(QStringLiteral("/api/torvik/packageStore?sysCode=oms"), body, errorText,
                             "BraskoServicesManeger::packageInStorage end return false",
                             "BraskoServicesManeger::packageInStorage end status=");
}

// orderNoList is part of the request even when it is empty, while deliveryID is added only when it
// has a value.
bool BraskoServicesManeger::OrderOutStorage(QList<QString> orderNos, QString &errorText, QString deliveryID)
{
    qCDebug(lcPlatform).noquote() << "BraskoServicesManeger::OrderOutStorage start orderList.count=" << orderNos.size();
    errorText.clear();
    Velmor::OrderedJsonArray numbers;
    for (const QString &no : qAsConst(orderNos))
        numbers.append(no);
    Velmor::OrderedJsonObject body;
    body.add(QStringLiteral("orderNoList"), numbers);
    if (!deliveryID.isEmpty())
        body.add(QStringLiteral("deliveryID"), deliveryID);
    return postWithErrorText(QStringLiteral("/api/torvik/orderOutStore?sysCode=oms"), body.toJson(), errorText,
                             "BraskoServicesManeger::OrderOutStorage end return false",
                             "BraskoServicesManeger::OrderOutStorage end status=");
}

bool BraskoServicesManeger::deletePackage(QString orderNo, int packType, QString &errorText)
{
    qCDebug(lcPlatform).noquote() << "BraskoServicesManeger::deletePackage start orderNo:" + velmor::forLog(orderNo);
    errorText.clear();
    Velmor::OrderedJsonObject body;
    if (!orderNo.isEmpty())
        body.add(QStringLiteral("orderNo"), orderNo);
    // The type travels as text: packType 1 goes out as "1", not as the number 1.
    body.add(QStringLiteral("packType"), QString::number(packType));
    return postWithErrorText(QStringLiteral("/api/torvik/deletePackage?sysCode=oms"), body.toJson(), errorText,
                             "BraskoServicesManeger::deletePackage end return false",
                             "BraskoServicesManeger::deletePackage end return status status=");
}

// Non-empty return text is a message for the user; apart from the login message it starts with
// "error:". An empty return covers success and also the case where no JSON reply came back, and in
// that second case mode and jsonText are left as they were passed in.
QString BraskoServicesManeger::QueryDataByLableCode(QString code, QString &folderName, int &mode, QString &jsonText)
{
    if (m_UserTicket.isEmpty())
        return notLoggedInText();
    const ServiceReply reply = postJson(serviceUrl(omsUrlKey, QStringLiteral("/api/torvik/GetOrderResources?sysCode=oms")),
                                        Velmor::OrderedJsonObject().add(QStringLiteral("orderNoOrPackageCode"), code).toJson(),
                                        ticketHeader());
    if (!reply.sent || !reply.isJson)
        return QString();
    if (!reply.success())
        return QStringLiteral("error:") + reply.errorMessage();
    // The result is Base64 text whose decoded bytes are the JSON itself. If they do not parse, doc
    // is null and jsonText is set to an empty string at the end.
    const QJsonDocument doc = velmor::jsonFromOutside(QByteArray::fromBase64(reply.result().toString().toLocal8Bit()));

    // The folder name comes from the caller and may only name one folder under temp/.
    const QString folder = Velmor::orderFolderPath(folderName);
    // An empty path means the name was refused. This must be settled before anything on disk is
    // touched, since the path is used below to delete a file.
    if (folder.isEmpty())
        return QStringLiteral("error:") + tr("文件夹名不可用：%1").arg(folderName);
    QString claimError;
    // The folder is claimed before the cache file is looked at, so a folder that cannot be claimed
    // keeps its cache.
    if (!Velmor::claimOrderFolder(folder, folderName, &claimError))
        return QStringLiteral("error:") + claimError;
    const QFileInfo cache(QDir(folder).filePath(QStringLiteral("NivexaStore.json")));
    // mode works in both directions. A caller passing 1 has the cached file removed and keeps 1;
    // with another value, an existing cache is reported by setting mode to 9, and without a cache
    // mode stays unchanged. Only a regular file is deleted, not a directory or a symbolic link of
    // that name.
    if (mode == 1) {
        if (cache.isFile() && !cache.isSymLink())
            QFile::remove(cache.filePath());
    } else if (cache.exists()) {
        mode = 9;
    }
    jsonText = doc.isNull() ? QString() : QString::fromUtf8(doc.toJson(QJsonDocument::Indented));
    return QString();
}

void BraskoServicesManeger::addPackageToList(QList<QSharedPointer<PackageInfo>> &list, QJsonObject object)
{
    auto info = QSharedPointer<PackageInfo>::create();
    info->orderNo = text(object.value(QLatin1String("orderNo")));
    info->pkgNo = text(object.value(QLatin1String("pkgNo")));
    info->channelName = text(object.value(QLatin1String("channelName")));
    info->customerInfo = text(object.value(QLatin1String("customerInfo")));
    // Type 0 gets the panel label and any other value, 1 and 2 alike, the hardware label.
    info->packType = whole(object.value(QLatin1String("packType"))) == 0 ? QStringLiteral("板件") : QStringLiteral("五金");
    info->packBarCode = text(object.value(QLatin1String("packBarCode")));
    info->partCount = QString::number(whole(object.value(QLatin1String("partCount"))));
    info->storeName = text(object.value(QLatin1String("storeName")));
    info->packState = whole(object.value(QLatin1String("packState")));
    info->deliveryID = text(object.value(QLatin1String("deliveryID")));
    // Text in another layout, such as "2024-05-01T08:30:00", gives an invalid QDateTime; the row
    // is added to the list all the same.
    info->createDate = QDateTime::fromString(text(object.value(QLatin1String("createDate"))),
                                             QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    list.append(info);
}

// Returns a null pointer without a login, after a failed request, for a malformed result and when
// no row is an object, so callers must test it before use.
QSharedPointer<PackageInfo> BraskoServicesManeger::getPackageInfoByPkgBarCode(QString packBarCode)
{
    qCDebug(lcPlatform) << "BraskoServicesManeger::getPackageInfoByPkgBarCode start!";
    QSharedPointer<PackageInfo> found;
    if (m_UserTicket.isEmpty())
        return found;
    const ServiceReply reply = postJson(serviceUrl(omsUrlKey, QStringLiteral("/api/torvik/getPackage?sysCode=oms")),
                                        Velmor::OrderedJsonObject().add(QStringLiteral("packBarCode"), packBarCode).toJson(),
                                        ticketHeader());
    // The assignment inside the condition is intended: it stores the shape error, or clears
    // m_ErrorMsg when the shape is right. A failed reply also falls through to the else branch,
    // which is why ok() is asked again there.
    if (reply.ok() && !(m_ErrorMsg = malformedValue(reply.result(), MemberKind::Array)).isEmpty()) {
        qCWarning(lcPlatform).noquote() << m_ErrorMsg;
    } else if (reply.ok()) {
        QList<QSharedPointer<PackageInfo>> list;
        const QJsonArray rows = reply.result().toArray();
        for (const QJsonValue &row : rows)
            if (row.isObject())
                addPackageToList(list, row.toObject());
        // When several rows come back for one bar code, the last one wins.
        if (!list.isEmpty())
            found = list.last();
    }
    qCDebug(lcPlatform) << "BraskoServicesManeger::getPackageInfoByPkgBarCode end!";
    return found;
}

// state has two roles. From 1 upwards it is sent as packState and the returned rows are all kept;
// from -3 to 0 it is not sent and selects rows here by packType. So 2 asks the service for state
// 2, and -3 asks for all states and keeps type 0. A value below -3 does neither.
QList<QSharedPointer<PackageInfo>> BraskoServicesManeger::getPackageInfoList(QStringList orderNos, int state,
                                                                             QString packBarCode)
{
    qCDebug(lcPlatform) << "BraskoServicesManeger::getPackageInfoList start!";
    QList<QSharedPointer<PackageInfo>> list;
    if (m_UserTicket.isEmpty())
        return list;
    Velmor::OrderedJsonArray numbers;
    for (const QString &no : qAsConst(orderNos))
        numbers.append(no);
    Velmor::OrderedJsonObject body;
    body.add(QStringLiteral("orderNos"), numbers);
    if (state >= 1)
        body.add(QStringLiteral("packState"), state);
    body.add(QStringLiteral("packBarCode"), packBarCode);
    // -3, -2 and -1 keep only panel, hardware or other packs; 0 keeps nothing.
    const bool filter = state >= -3 && state <= 0;
    const ServiceReply reply = postJson(serviceUrl(omsUrlKey, QStringLiteral("/api/torvik/getPackage?sysCode=oms")),
                                        body.toJson(), ticketHeader());
    if (reply.ok() && !(m_ErrorMsg = malformedValue(reply.result(), MemberKind::Array)).isEmpty()) {
        qCWarning(lcPlatform).noquote() << m_ErrorMsg;
    } else if (reply.ok()) {
        const QJsonArray rows = reply.result().toArray();
        for (const QJsonValue &row : rows) {
            if (!row.isObject())
                continue;
            // Read from the raw row, because addPackageToList turns the type into a label that no
            // longer tells 1 from 2.
            const int packType = whole(row.toObject().value(QLatin1String("packType")));
            if (!filter || (state == -3 && packType == 0) || (state == -2 && packType == 1)
                || (state == -1 && packType == 2))
                addPackageToList(list, row.toObject());
        }
    }
    qCDebug(lcPlatform) << "BraskoServicesManeger::getPackageInfoList end!";
    return list;
}

} // namespace dbg
