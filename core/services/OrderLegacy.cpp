// The legacy form-POST order service: form builders, order download into the local
// order database, part and package lists.
#include "OrderServiceManager.h"
#include "common/NestingDepth.h"

#include "BraskoServicesManeger.h"
#include "Cabinet.h"
#include "FileUtil.h"
#include "JsonValue.h"
#include "Metal.h"
#include "Panel.h"
#include "ServiceReply_p.h"
#include "XmlStream.h"
#include "cSqlOperator.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryFile>
#include <QUuid>

using namespace Velmor::json;

namespace dbg {

namespace {

// Every byte but A-Z, a-z, 0-9 and "-._~" as "%XX" with upper-case digits.
QByteArray formEncoded(const QByteArray &bytes)
{
    // A space becomes "%20", not "+".
    return bytes.toPercentEncoding();
}

// The zlib stream (RFC 1950, default level) of `bytes`: qCompress without its length prefix.
QByteArray zlibStream(const QByteArray &bytes)
{
    // qCompress gives only its length prefix for no input, not a stream: this is the
    // default-level stream of nothing.
    if (bytes.isEmpty())
        return QByteArray::fromHex("789c030000000001");
    return qCompress(bytes).mid(4);
}

} // namespace

// The command goes into the address and the parameters into the body as encoded JSON. QJsonObject
// keeps its keys sorted, so the random order of the hash does not reach the body.
void OrderServiceManager::BuildHttpPostParams(QString address, QString command, QHash<QString, QString> params,
                                              QString &url, QByteArray &body)
{
    url = address + QStringLiteral("?command=") + command;
    QJsonObject object;
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        object.insert(it.key(), it.value());
    body = QByteArrayLiteral("params=") + formEncoded(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// Builds the service's own notation by hand, not strict JSON: the keys carry no quotes. For keys b
// and a with code K1 the decoded body reads
// params={authCode:"K1",a:"[base64]...",b:"[base64]..."}.
void OrderServiceManager::BuildBase64HttpPostParams(QString address, QString command, QString authCode,
                                                    QHash<QString, QString> params, QString &url, QByteArray &body)
{
    url = address + QStringLiteral("?command=") + command;
    // Keys in ascending order, so that the same parameters give the same body on every run.
    QStringList keys = params.keys();
    keys.sort();
    QByteArray t;
    for (const QString &key : qAsConst(keys)) {
        // Each value is compressed and then Base64-coded; an empty value still gets a valid
        // stream. Each pair brings its own leading comma, which works because authCode always
        // stands before the first.
        t += ',' + key.toUtf8() + ":\"[base64]" + zlibStream(params.value(key).toUtf8()).toBase64() + '"';
    }
    // The outer braces and the quotes around the code go out as they are, while the pairs are
    // encoded whole. That also covers the "+" of Base64, which a form decoder would otherwise read
    // as a space.
    body = QByteArrayLiteral("params={authCode:\"") + formEncoded(authCode.toLatin1()) + '"' + formEncoded(t) + '}';
}

// Writes `error` on failure alone and `reply` on success alone. `refusalText` must hold a %1,
// which takes the service's message.
bool OrderServiceManager::legacyPost(const QString &url, const QByteArray &body, const QString &refusalText,
                                     QString &error, QJsonObject &reply)
{
    const ServiceReply answer = postJson(url, body, {{"Accept", "application/json"}},
                                         QStringLiteral("application/x-www-form-urlencoded"));
    // Asks for a sent request and a JSON answer, not for ok(): the verdict lies in the body's own
    // "Status".
    if (!answer.sent || !answer.isJson) {
        error = answer.failure();
        return false;
    }
    // Only the number 200 is a success: a text "200" is not.
    if (whole(answer.object.value(QLatin1String("Status"))) != 200) {
        error = refusalText.arg(text(answer.object.value(QLatin1String("InfoMessage"))));
        return false;
    }
    reply = answer.object;
    return true;
}

void OrderServiceManager::TorvikDownloadPartList(QString, QString saleOrderId, QString &error, QString &payload)
{
    QString url;
    QByteArray body;
    BuildBase64HttpPostParams(m_serviceUrl, m_commandPrefix + QStringLiteral("/GetPartList"), m_authCode,
                              {{QStringLiteral("saleOrderId"), saleOrderId}}, url, body);
    QJsonObject reply;
    // On failure `payload` keeps its old content, and on success `error` does. A caller that
    // passes both in empty can tell the outcomes apart.
    if (legacyPost(url, body, tr("下载拆单文件失败！%1"), error, reply))
        payload = text(reply.value(QLatin1String("JSON")));
}

void OrderServiceManager::TorvikGetPackageList(int saleOrderType, QString saleOrderId, QString &error,
                                               QString &payload)
{
    QString url;
    QByteArray body;
    // The type goes out as decimal text, because the builder takes strings alone.
    BuildBase64HttpPostParams(m_serviceUrl, m_commandPrefix + QStringLiteral("/GetPackageList"), m_authCode,
                              {{QStringLiteral("saleOrderType"), QString::number(saleOrderType)},
                               {QStringLiteral("saleOrderId"), saleOrderId}},
                              url, body);
    QJsonObject reply;
    if (legacyPost(url, body, tr("获取包裹数据失败！%1"), error, reply))
        payload = text(reply.value(QLatin1String("JSON")));
}

int OrderServiceManager::TorvikUploadPartList(QString, QString &, QString &, QString &)
{
    return 0;
}

QList<SaleOrderModel> OrderServiceManager::GetOrderList(QDate, QDate, QString, QString, int, QString &)
{
    return {};
}

// Being logged in means holding an authorisation code; the service is not asked whether it still
// accepts it.
bool OrderServiceManager::IsLogin()
{
    return !m_authCode.isEmpty();
}

// Forgets the code locally; no request is sent.
void OrderServiceManager::Logout()
{
    m_authCode.clear();
}

// Fetches the order's XML, loads it through a temp file, stores cabinets, panels, metals and order
// rows in one transaction, and writes the order file last. That sequence matters: the database
// hands out the part ids the final file has to carry.
bool OrderServiceManager::DownloadOrder(QString path, QString shopOrderId)
{
    QString url;
    QByteArray body;
    BuildHttpPostParams(m_serviceUrl, m_commandPrefix + QStringLiteral("/GetOrderXMLForQuenta"),
                        {{QStringLiteral("authCode"), m_authCode},
                         {QStringLiteral("organid"), m_organId},
                         {QStringLiteral("shopOrderId"), shopOrderId}},
                        url, body);
    QJsonObject reply;
    if (!legacyPost(url, body, tr("下载拆单文件失败！%1"), m_ErrorMsg, reply))
        return false;
    // The "JSON" member is a text that holds a second document, so it is parsed again. If that
    // gives no object, "DisXml" is looked up in an empty one and the check below ends the
    // download.
    const QJsonObject payload =
        velmor::jsonFromOutside(text(reply.value(QLatin1String("JSON"))).toUtf8()).object();
    const QString xml = text(payload.value(QLatin1String("DisXml")));
    if (xml.isEmpty()) {
        m_ErrorMsg = tr("下载拆单文件失败！%1").arg(text(reply.value(QLatin1String("InfoMessage"))));
        return false;
    }

    // The download goes to a temp file beside the order file; an older file at the path
    // stays as it is until the database holds the new order.
    const QFileInfo target(path);
    // The folder must exist before the temp file can be created in it.
    if (!QDir().mkpath(target.absolutePath())) {
        m_ErrorMsg = tr("写入文件失败【%1】").arg(path);
        return false;
    }
    // The X's are replaced to give a unique name. The file is removed when this object goes out of
    // scope, which cleans up on every return below, so the object has to live until the loader has
    // read it.
    QTemporaryFile download(target.absoluteFilePath() + QStringLiteral(".XXXXXX.part"));
    // The way through QString replaces invalid UTF-8 sequences, so the loader gets well-formed
    // UTF-8.
    const QByteArray bytes = QString::fromUtf8(QByteArray::fromBase64(xml.toLatin1())).toUtf8();
    // The flush brings a failed write to light here instead of leaving the loader with a cut-off
    // file.
    if (!download.open() || download.write(bytes) != bytes.size() || !download.flush()) {
        m_ErrorMsg = tr("写入文件失败【%1】").arg(path);
        return false;
    }
    // Closing does not remove the file; the loader opens it by name.
    download.close();
    QString loadError;
    const QList<QSharedPointer<PRODENTITY::CCabinet>> cabinets =
        FileUtil::ComAPI_LoadCabinet({download.fileName()}, loadError);
    if (cabinets.isEmpty()) {
        // Nothing to store: an older order file must not give way to an empty one.
        m_ErrorMsg = tr("下载拆单文件失败！%1").arg(loadError);
        return false;
    }

    cSqlOperator *db = cSqlOperator::getInstance();
    if (!db->transaction()) {
        m_ErrorMsg = db->errorMessage();
        return false;
    }
    // The message is read before the rollback, which could replace it with its own. The false it
    // returns lets callers end with a single return.
    auto fail = [db, this] {
        m_ErrorMsg = db->errorMessage();
        db->rollback();
        return false;
    };
    // One row per order number, however many cabinets share it: cabinets of orders A, A and B give
    // two rows.
    QMap<QString, OrderTableInfo> files;
    for (const QSharedPointer<PRODENTITY::CCabinet> &cabinet : cabinets) {
        const QString orderNo = cabinet->get_OrderNo();
        // A cabinet without an order number is still stored below but adds no order row.
        if (!orderNo.isEmpty()) {
            // The first cabinet of an order creates a blank row and fills it. Later ones find the
            // fields set, so the uid and date stay those of the first.
            OrderTableInfo &row = files[orderNo];
            if (row.orderNo.isEmpty())
                row.orderNo = orderNo;
            if (row.fileUid.isEmpty() && row.fileOssKey.isEmpty()) {
                // Id128 gives 32 hex digits without braces or dashes. The same value serves as uid
                // and as file key.
                const QString uid = QUuid::createUuid().toString(QUuid::Id128);
                row.fileUid = uid;
                row.fileOssKey = uid;
            }
            // Taken from the requested path, since the temp file's name is gone after this call.
            if (row.fileName.isEmpty())
                row.fileName = target.fileName();
            if (row.createDate.isEmpty())
                row.createDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (row.createUserCode.isEmpty())
                row.createUserCode = BraskoServicesManeger::getLoginAccount();
            if (row.createUserName.isEmpty())
                row.createUserName = BraskoServicesManeger::getUserName();
        }
        QString cabinetId;
        // Comes before the panels and metals, which need the id it fills in.
        if (!db->insertCabData(cabinet, cabinetId))
            return fail();
        for (const QSharedPointer<PRODENTITY::CPanel> &panel : cabinet->get_Panels()) {
            QString panelId;
            if (!db->insertPanelData(cabinetId, cabinet, panel, panelId, false))
                return fail();
            // The cabinets are held by shared pointer, so ids set here and for the metals below
            // show up when they are serialized after the commit.
            panel->set_PartID(panelId);
        }
        for (const QSharedPointer<PRODENTITY::CMetal> &metal : cabinet->get_Metals()) {
            QString metalId;
            if (!db->insertMetalData(cabinetId, cabinet, metal, metalId, false))
                return fail();
            metal->set_PartID(metalId);
        }
    }
    // Runs after the loop because the rows are complete only then, and inside the same
    // transaction, so a failure here takes the cabinets back as well.
    for (const OrderTableInfo &row : qAsConst(files))
        if (!db->insertOrderData(row))
            return fail();
    if (!db->commit()) {
        m_ErrorMsg = db->errorMessage();
        return false;
    }

    // The stored file carries the part ids the database gave.
    PRODENTITY::BaseModel root(QStringLiteral("Root"));
    for (const QSharedPointer<PRODENTITY::CCabinet> &cabinet : cabinets)
        root.AddChild(cabinet->Serialize());
    // Builds the file anew from the loaded cabinets instead of moving the download into place. By
    // now the order is committed, so a false from here concerns the file and not the database.
    if (!PRODENTITY::XmlStream::SerializeXml(root, path, true)) {
        m_ErrorMsg = tr("写入文件失败【%1】").arg(path);
        return false;
    }
    return true;
}

} // namespace dbg
