// Drop-down lists, the order-list change cache and the order file download.
#include "BraskoServicesManeger.h"

#include "BaseFolder.h"
#include "HttpUtil.h"
#include "JsonValue.h"
#include "OrderFile.h"
#include "OrderKeyCache_p.h"
#include "OrderedJson.h"
#include "PlatformLog.h"
#include "ServiceReply_p.h"
#include "common/AtomicFile.h"
#include "common/SafePath.h"
#include "common/LogText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Velmor::json;

namespace dbg {

// Both sides of the change check go through this path: isOrderListInfoChanged loads the recorded
// keys from it and saveOrderInfoToFile writes them. They have to agree, or every order would look
// new on each check.
QString BraskoServicesManeger::orderKeyCachePath()
{
    return Velmor::basePath(QStringLiteral("temp/local/CRMOrderKeyInfo.json"));
}

// Returns the code-to-description pairs of one drop-down list. The map comes back empty without a
// login, after a failed request and after a malformed reply alike, so an empty result does not
// prove that the list itself is empty.
QMap<int, QString> BraskoServicesManeger::getEnumMap(ComboxEnumType type)
{
    QMap<int, QString> map;
    if (m_UserTicket.isEmpty())
        return map;
    Velmor::OrderedJsonObject body;
    body.add(QStringLiteral("productID"), _product_id);
    // A negative type leaves enumType out of the body instead of sending a negative number.
    if (int(type) >= 0)
        body.add(QStringLiteral("enumType"), int(type));
    const ServiceReply reply = postJson(serviceUrl(QStringLiteral("OmsUrl"), QStringLiteral("/api/quenta/getDropList?sysCode=oms")),
                                        body.toJson(), ticketHeader());
    if (!reply.ok())
        return map;
    // The check assigns and tests in one step: m_ErrorMsg becomes empty for a well-formed array
    // and holds the reason otherwise. toArray() on another kind of value would quietly give an
    // empty array, so the shape is settled first.
    if (!(m_ErrorMsg = malformedValue(reply.result(), MemberKind::Array)).isEmpty()) {
        qCWarning(lcPlatform).noquote() << m_ErrorMsg;
        return map;
    }
    // Rows that are not objects are skipped. If two rows carry the same code, the later
    // description replaces the earlier one, because QMap::insert overwrites.
    const QJsonArray rows = reply.result().toArray();
    for (const QJsonValue &row : rows)
        if (row.isObject())
            map.insert(whole(row.toObject().value(QLatin1String("code"))), text(row.toObject().value(QLatin1String("desc"))));
    return map;
}

// Uses the same service path as getEnumMap but sends no enumType, and expects one object holding
// several lists instead of a single array. The result is keyed by "orderRoom" and "orderState",
// each with its own code-to-description map.
QMap<QString, QMap<int, QString>> BraskoServicesManeger::getQuentaEnumMap(QString localeName)
{
    Q_UNUSED(localeName) // the service answers in the account's language
    QMap<QString, QMap<int, QString>> maps;
    if (m_UserTicket.isEmpty())
        return maps;
    const ServiceReply reply = postJson(serviceUrl(QStringLiteral("OmsUrl"), QStringLiteral("/api/quenta/getDropList?sysCode=oms")),
                                        Velmor::OrderedJsonObject().add(QStringLiteral("productID"), _product_id).toJson(),
                                        ticketHeader());
    if (!reply.ok())
        return maps;
    m_ErrorMsg = malformedValue(reply.result(), MemberKind::Object,
                                {{"orderStateData", MemberKind::Array}, {"orderRoomData", MemberKind::Array}});
    if (!m_ErrorMsg.isEmpty()) {
        qCWarning(lcPlatform).noquote() << m_ErrorMsg;
        return maps;
    }
    const QJsonObject lists = reply.result().toObject();
    // Both keys are inserted before any rows are read, so after a well-formed reply a caller finds
    // both of them even when a list has no rows. The early returns above give a map with neither
    // key.
    maps.insert(QStringLiteral("orderRoom"), {});
    maps.insert(QStringLiteral("orderState"), {});
    const auto fill = [&lists](const char *key, QMap<int, QString> &map) {
        const QJsonArray rows = lists.value(QLatin1String(key)).toArray();
        for (const QJsonValue &row : rows) {
            const QJsonObject o = row.toObject();
            map.insert(whole(o.value(QLatin1String("code"))), text(o.value(QLatin1String("desc"))));
        }
    };
    fill("orderStateData", maps[QStringLiteral("orderState")]);
    fill("orderRoomData", maps[QStringLiteral("orderRoom")]);
    return maps;
}

// Compares the service's current file list of each order with the one recorded in the cache. A
// difference is only reported, never written back: the recorded entry stays until getXml runs with
// recordKeys, so the order keeps showing as changed until then. On false, the flags in changed may
// be incomplete and errorText holds the reason.
bool BraskoServicesManeger::isOrderListInfoChanged(QStringList orderNos, QMap<QString, bool> &changed, QString &errorText)
{
    // Every requested order gets an entry up front, so the caller can look up each one even if the
    // method returns early.
    for (const QString &order : qAsConst(orderNos))
        changed[order] = false;

    QMap<QString, QStringList> names;
    QMap<QString, QStringList> keys;
    if (!getProduceFileList(orderNos, names, keys, errorText))
        return false;

    // Without a cache every order is new, and recorded as it is now.
    QJsonArray entries;
    bool present = false;
    // The entries are read once, before the loop. Orders recorded inside the loop go to the file
    // and do not appear in this array.
    if (!orderkeys::load(orderKeyCachePath(), &entries, &present, &errorText))
        return false;
    for (const QString &order : qAsConst(orderNos)) {
        const QStringList serverNames = names.value(order);
        const QStringList serverKeys = keys.value(order);
        // An empty object means the order has no entry yet. Such an order is recorded and stays
        // false in changed, since there is nothing older to compare it with.
        const QJsonObject entry = orderkeys::find(entries, order);
        if (entry.isEmpty()) {
            // First sight of an order: its current files become the reference.
            if (!saveOrderInfoToFile(order, serverNames, serverKeys)) {
                errorText = m_ErrorMsg;
                return false;
            }
            continue;
        }
        // A different number of files settles the matter without comparing names: two recorded
        // files against three on the server mark the order as changed. Past this check the sizes
        // are equal, which keeps serverNames.at(j) within range below.
        const QJsonArray files = entry.value(QLatin1String("xmlInfo")).toArray();
        if (files.size() != serverNames.size()) {
            changed[order] = true;
            continue;
        }
        // Files are compared by position, name and storage key together. A file uploaded again
        // under the same name but with a new key therefore counts as a change, and so does the
        // same set of files in another order.
        for (int j = 0; j < files.size(); ++j) {
            const QJsonObject file = files.at(j).toObject();
            if (serverNames.at(j) != file.value(QLatin1String("fileNmae")).toString()
                || serverKeys.value(j) != file.value(QLatin1String("fileOssKey")).toString())
                changed[order] = true;
        }
    }
    return true;
}

// Builds one cache entry from two parallel lists, where position j in both belongs to the same
// file, and hands it to the key cache. On failure the reason goes to m_ErrorMsg, from where
// isOrderListInfoChanged copies it to its own errorText.
bool BraskoServicesManeger::saveOrderInfoToFile(QString orderNo, QStringList fileNames, QStringList ossKeys)
{
    QJsonArray files;
    // The key "fileNmae" must keep this spelling, because isOrderListInfoChanged reads it back
    // under the same one; changing it on one side would make recorded names read as empty.
    // ossKeys.value(j) gives an empty string when the key list is shorter, where at(j) would be
    // out of range.
    for (int j = 0; j < fileNames.size(); ++j)
        files.append(QJsonObject{{QStringLiteral("fileNmae"), fileNames.at(j)},
                                 {QStringLiteral("fileOssKey"), ossKeys.value(j)}});
    const QJsonObject entry{{QStringLiteral("orderNo"), orderNo}, {QStringLiteral("xmlInfo"), files}};

    QString error;
    if (!orderkeys::record(orderKeyCachePath(), entry, &error)) {
        m_ErrorMsg = tr("创建CRMOrderKeyInfo.json失败：") + error;
        return false;
    }
    return true;
}

// Works in strict order: fetch the list, settle all target paths, download, check the order files,
// then record the keys. Any failure returns before the recording step, so the cache keeps its
// former entry and a later change check still compares against the old state. Files downloaded
// before the failure remain in the folder.
bool BraskoServicesManeger::getXml(QString orderNo, QString folder, bool recordKeys)
{
    QJsonValue result;
    if (!callService(QStringLiteral("OmsUrl"), QStringLiteral("/api/torvik/getXml?sysCode=oms"),
                     Velmor::OrderedJsonObject().add(QStringLiteral("orderNo"), orderNo).toJson(), &result))
        return false;

    m_ErrorMsg = malformedValue(result, MemberKind::Array);
    if (!m_ErrorMsg.isEmpty()) {
        qCWarning(lcPlatform).noquote() << m_ErrorMsg;
        return false;
    }
    // Every target is settled before the first download: the names come from the service
    // and two of them may clean to one file ("cab/1.xml", "cab_1.xml"), which would keep
    // one file while the cache records both.
    const QJsonArray files = result.toArray();
    QList<QPair<QString, QString>> targets; // local path, storage key
    QHash<QString, QString> nameOfTarget;
    for (const QJsonValue &v : files) {
        const QJsonObject file = v.toObject();
        // The uid stands in for a missing file name, so an unnamed file can still get a target.
        QString name = file.value(QLatin1String("fileName")).toString();
        if (name.isEmpty())
            name = file.value(QLatin1String("fileUid")).toString();
        // The name is cleaned and then joined to the folder; an empty result means no usable path
        // inside it. One such name stops the whole order before anything is downloaded.
        const QString target = velmor::joinInside(folder, velmor::sanitizeVisibleFileName(name));
        if (target.isEmpty()) {
            m_ErrorMsg = tr("文件名不可用：%1").arg(name);
            qCWarning(lcPlatform).noquote() << velmor::forLog(m_ErrorMsg, velmor::logMessageChars);
            return false;
        }
        // The map goes from target path to the name the service gave, so the message can show both
        // original names and not just the one path they share.
        if (nameOfTarget.contains(target)) {
            m_ErrorMsg = tr("订单文件名冲突：%1 与 %2 会保存为同一个文件").arg(nameOfTarget.value(target), name);
            qCWarning(lcPlatform).noquote() << velmor::forLog(m_ErrorMsg, velmor::logMessageChars);
            return false;
        }
        nameOfTarget.insert(target, name);
        targets.append({target, file.value(QLatin1String("fileOssKey")).toString()});
    }
    for (const auto &target : qAsConst(targets)) {
        // downloadFileFromOss clears m_ErrorMsg on entry, so an empty message here belongs to this
        // file and is not left over from an earlier call.
        if (!downloadFileFromOss(target.first, target.second)) {
            // The login can end while the files come in (another page logs out).
            if (m_ErrorMsg.isEmpty())
                m_ErrorMsg = m_UserTicket.isEmpty() ? notLoggedInText() : tr("下载订单文件失败");
            return false;
        }
    }
    if (!recordKeys)
        return true;
    // The keys say the local files are current: never for a file that is no order.
    for (const auto &target : qAsConst(targets)) {
        // Only .xml files, in any letter case, are checked against the order number; other files
        // pass by. A file that fails stays on disk, but its order is not recorded.
        if (!target.first.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            continue;
        m_ErrorMsg = Velmor::orderXmlProblem(target.first, orderNo);
        if (!m_ErrorMsg.isEmpty())
            return false;
    }

    QMap<QString, QStringList> names;
    QMap<QString, QStringList> keys;
    // The keys are asked for again from getProduceFileList instead of being taken from the getXml
    // reply. That is the list isOrderListInfoChanged later compares by position, so the recorded
    // entry must come from the same source.
    if (!getProduceFileList({orderNo}, names, keys, m_ErrorMsg))
        return false;
    return saveOrderInfoToFile(orderNo, names.value(orderNo), keys.value(orderNo));
}

// Fills two maps of parallel lists: for each order, fileNames and ossKeys grow together, so index
// j in both means the same row. Rows are appended to whatever the maps already hold, so callers
// pass empty ones. Failure reasons go to errorText, not m_ErrorMsg.
bool BraskoServicesManeger::getProduceFileList(QStringList orderNos, QMap<QString, QStringList> &fileNames,
                                               QMap<QString, QStringList> &ossKeys, QString &errorText)
{
    if (m_UserTicket.isEmpty()) {
        errorText = notLoggedInText();
        return false;
    }
    Velmor::OrderedJsonArray numbers;
    for (const QString &order : qAsConst(orderNos))
        numbers.append(order);
    const ServiceReply reply = postJson(serviceUrl(QStringLiteral("OmsUrl"), QStringLiteral("/api/torvik/getProduceFileList?sysCode=oms")),
                                        Velmor::OrderedJsonObject().add(QStringLiteral("orderNos"), numbers).toJson(),
                                        ticketHeader());
    // The checks run from the outside in: was the request sent, is the answer JSON, did the
    // service accept it, and does the result have the right shape. Each later check relies on the
    // earlier ones having passed.
    if (!reply.sent) {
        errorText = reply.transportError;
        return false;
    }
    if (!reply.isJson) {
        errorText = tr("请求未收到结果！");
        return false;
    }
    if (!reply.success()) {
        errorText = tr("请求失败！");
        return false;
    }
    errorText = malformedValue(reply.result(), MemberKind::Array);
    if (!errorText.isEmpty())
        return false;
    const QJsonArray rows = reply.result().toArray();
    // An empty list counts as a failure with its own message. For isOrderListInfoChanged this
    // means that a request for which the service lists no files at all ends the whole check.
    if (rows.isEmpty()) {
        errorText = tr("查询的已下载列表无拆单文件！");
        return false;
    }
    for (const QJsonValue &row : rows) {
        if (!row.isObject())
            continue;
        // The order number is taken from the row itself, so one reply can mix rows of several
        // orders: two rows for A and one for B give lists of two and one. An order without rows
        // gets no key in either map.
        const QJsonObject o = row.toObject();
        const QString order = o.value(QLatin1String("orderNo")).toString();
        fileNames[order].append(o.value(QLatin1String("fileName")).toString());
        ossKeys[order].append(o.value(QLatin1String("fileOssKey")).toString());
    }
    return true;
}

// Sends an empty body and no ticket header, unlike the other requests here. An empty string means
// the address could not be obtained.
QString BraskoServicesManeger::getOssCdnUrl()
{
    const ServiceReply reply =
        postJson(serviceUrl(QStringLiteral("MachineUrl"), QStringLiteral("/api/login/getOssCdnUrl?sysCode=machine")), QByteArray());
    return acceptLogged(reply) ? reply.result().toString() : QString();
}

// The outputs are cleared before anything can fail, so a false return leaves all eight empty and
// no values from an earlier call survive.
bool BraskoServicesManeger::getOssCredential(QString &accessKeyId, QString &accessKeySecret, QString &bucketName,
                                             QString &endpoint, QString &expiration, QString &requestId,
                                             QString &region, QString &securityToken)
{
    QString *const outs[] = {&accessKeyId, &accessKeySecret, &bucketName, &endpoint,
                             &expiration, &requestId, &region, &securityToken};
    for (QString *out : outs)
        out->clear();
    if (m_UserTicket.isEmpty())
        return false;
    const ServiceReply reply = postJson(
        serviceUrl(QStringLiteral("MachineUrl"), QStringLiteral("/api/system/getOssCredential?sysCode=machine")),
        QByteArray(), ticketHeader());
    if (!acceptLogged(reply))
        return false;
    // This list runs parallel to outs above: position i in one names the source of position i in
    // the other. Two names differ from their parameters, "ossRequestId" for requestId and
    // "regionID" for region. Adding a value means extending both arrays and the loop bound
    // together.
    const char *const keys[] = {"accessKeyId", "accessKeySecret", "bucketName", "endpoint",
                                "expiration", "ossRequestId", "regionID", "securityToken"};
    const QJsonObject credential = reply.result().toObject();
    for (int i = 0; i < 8; ++i)
        *outs[i] = credential.value(QLatin1String(keys[i])).toString();
    return true;
}

// Downloads what it can and returns the paths that were saved. One bad file does not stop the
// others, so a non-empty result can come with a non-empty errorText; callers need to look at both
// to tell a full download from a partial one.
QStringList BraskoServicesManeger::getTorvikProduceFile(QString orderNo, QString folder, QString &errorText)
{
    qCDebug(lcPlatform) << "BraskoServicesManeger::getTorvikProduceFile start!";
    QStringList saved;
    if (m_UserTicket.isEmpty()) {
        errorText = notLoggedInText();
        return saved;
    }
    Velmor::OrderedJsonObject body;
    if (!orderNo.isEmpty())
        body.add(QStringLiteral("orderNo"), orderNo);
    const ServiceReply reply = postJson(serviceUrl(QStringLiteral("OmsUrl"), QStringLiteral("/api/torvik/getProduceFile?sysCode=oms")),
                                        body.toJson(), ticketHeader());
    if (!reply.sent) {
        errorText = reply.transportError;
        return saved;
    }
    if (!reply.isJson) {
        errorText = tr("请求未收到结果！");
        return saved;
    }
    if (!reply.success()) {
        errorText = tr("请求失败！");
        return saved;
    }
    // A well-formed reply leaves errorText empty here, which the loop below relies on: it puts a
    // newline before a message only when one is already there, giving one line per failed file.
    errorText = malformedValue(reply.result(), MemberKind::Array);
    if (!errorText.isEmpty())
        return saved;
    const QJsonArray files = reply.result().toArray();
    if (files.isEmpty()) {
        errorText = tr("该订单无拆单文件！");
        return saved;
    }
    for (const QJsonValue &v : files) {
        if (!v.isObject())
            continue;
        const QString name = v.toObject().value(QLatin1String("fileName")).toString();
        const QString target = velmor::joinInside(folder, velmor::sanitizeVisibleFileName(name));
        // Two names that clean to one file ("a/1.xml", "a_1.xml"): the second would replace the first.
        if (saved.contains(target)) {
            if (!errorText.isEmpty())
                errorText += QLatin1Char('\n');
            errorText += tr("订单文件名冲突：%1 与已保存的文件同名").arg(name);
            continue;
        }
        // A path enters saved only after its download succeeded. If "a/1.xml" fails, "a_1.xml" may
        // still be stored under the shared target, as there is nothing to replace. An empty target
        // also ends up in the failure message below.
        if (!target.isEmpty()
            && downloadAndSaveFile(v.toObject().value(QLatin1String("fileUrl")).toString(), target, EncodeNone)) {
            saved.append(target);
            continue;
        }
        if (!errorText.isEmpty())
            errorText += QLatin1Char('\n');
        errorText += tr("下载文件失败：%1").arg(name);
    }
    return saved;
}

// Asks for the base address on every call and appends the storage key after a slash. The message
// is cleared first; without a login the method returns false and leaves it empty, which getXml
// then fills with its own text.
bool BraskoServicesManeger::downloadFileFromOss(QString localPath, QString ossKey)
{
    m_ErrorMsg.clear();
    if (m_UserTicket.isEmpty())
        return false;
    const QString base = getOssCdnUrl();
    if (base.isEmpty()) {
        qCDebug(lcPlatform) << "获取ossUrl失败！";
        // A reply that is not JSON, or one without an address, gives no reason of its own;
        // the pages show m_ErrorMsg after a failed order download.
        if (m_ErrorMsg.isEmpty())
            m_ErrorMsg = tr("获取ossUrl失败！");
        return false;
    }
    return downloadAndSaveFile(base + QLatin1Char('/') + ossKey, localPath, EncodeNone);
}

// Both download paths of this class end here. The target's parent folders are created if needed,
// and on any failure the reason is left in m_ErrorMsg.
bool BraskoServicesManeger::downloadAndSaveFile(QString url, QString localPath, EncodeEnum encode)
{
    if (url.isEmpty() || localPath.isEmpty()) {
        m_ErrorMsg = tr("url地址或本地路径不能为空!");
        qCCritical(lcPlatform).noquote() << velmor::forLog(m_ErrorMsg, velmor::logMessageChars);
        return false;
    }
    // Written beside the target and renamed over it only when the whole body has arrived,
    // so a failed download never leaves a partial file or spoils a good one.
    if (!QDir().mkpath(QFileInfo(localPath).absolutePath())) {
        m_ErrorMsg = tr("文件打开失败!");
        qCCritical(lcPlatform).noquote() << velmor::forLog(m_ErrorMsg, velmor::logMessageChars) << localPath;
        return false;
    }
    // Without EncodeBase64 the filter stays as constructed and the body is stored as received.
    HttpUtil::DownloadFilter filter;
    if (encode == EncodeBase64) {
        // Base64 by whole groups of three bytes as the body arrives; the rest waits.
        filter = [pending = QByteArray()](const QByteArray &chunk, bool last) mutable {
            pending += chunk;
            // Three bytes become exactly four Base64 characters, so cutting at multiples of three
            // keeps padding out of the middle of the file. With chunks of 4 and then 2 bytes, the
            // first call encodes 3 and keeps 1; the last call has 1 + 2 = 3 and encodes them all.
            // The last call takes everything, including a remainder of one or two bytes, which
            // then gets the padding.
            const int whole = last ? pending.size() : pending.size() - pending.size() % 3;
            const QByteArray out = pending.left(whole).toBase64();
            pending.remove(0, whole);
            return out;
        };
    }
    HttpUtil http;
    // Zero is the success code here; anything else takes its message from the HttpUtil object,
    // which is local and has to be read before it goes away.
    if (http.downloadTo(url, localPath, 0, {}, filter) != 0) {
        m_ErrorMsg = http.m_errorText;
        qCCritical(lcPlatform).noquote() << velmor::forLog(m_ErrorMsg, velmor::logMessageChars);
        return false;
    }
    return true;
}

} // namespace dbg
