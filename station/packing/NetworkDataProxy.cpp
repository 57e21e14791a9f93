/*
 * Loads an order's parts, packs and cabinet files from the configured back end and sends pack
 * changes to it. A load asks the service which order a scanned text belongs to, then makes sure
 * that order's XML files lie in its own folder, then reads the cabinets from them. Only a load
 * that succeeds to the end sets m_orderNo, and saving packs, an empty-query reload and the order
 * lookup all work on that number, so a load has to come first. The writes run through
 * CancelableProgress, whose returned text is empty on success and otherwise becomes m_ErrorMsg.
 */
#include "NetworkDataProxy.h"

#include "BaseFolder.h"
#include "OrderFolder.h"
#include "BraskoServicesManeger.h"
#include "CancelableProgress.h"
#include "CommonConfig.h"
#include "KeltraServiceManager.h"
#include "OrderImport.h"
#include "PackingLog.h"
#include "QuentaProcess.h"
#include "ServiceProxy.h"

#include <QDate>
#include <QDir>
#include <QVariant>

namespace {

// The MES gateway with line packing on: parts and packs go by the chosen production lines.
bool productionLineMode()
{
    // Both conditions are needed: the setting alone changes nothing while another service type is
    // active.
    return dbg::ServiceProxy::instance()->serviceType() == 2
        && CommonConfig::instance()->getFunctionnalConfig().IsProdPack;
}

QString lineProperty(const char *name)
{
    // The chosen lines live as dynamic properties on the application object; one that was never
    // set reads as an empty string.
    return qApp->property(name).toString();
}

QString backEndName()
{
    // Used only in log lines; service type 0 and unknown types share the default name.
    switch (dbg::ServiceProxy::instance()->serviceType()) {
    case 1:
        return QStringLiteral("Kavu");
    case 2:
        return QStringLiteral("Nivexa");
    case 3:
        return NetworkDataProxy::tr("Sorvel");
    default:
        return QStringLiteral("CRM");
    }
}

QStringList xmlFiles(const QString &folder)
{
    // Gives bare file names in no fixed order, so callers put the folder in front. A folder that
    // does not exist gives an empty list, the same as one without XML files.
    return QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Unsorted);
}

} // namespace

bool NetworkDataProxy::fetchParts(const QString &query, QList<QSharedPointer<PartModel>> &parts,
                                  QList<QSharedPointer<PackModel>> &packs, QSharedPointer<OrderModel> &order)
{
    // In line mode the gateway client is called directly, because the line filter has to go along;
    // otherwise ServiceProxy picks the back end. Each branch takes the error text from the object
    // it called.
    if (productionLineMode()) {
        const QString ids = lineProperty("CurProdlineID");
        // The property may hold several line ids: "3,7" becomes the two ids 3 and 7, while "3"
        // stays a list of one.
        const QStringList lineIds = ids.contains(QLatin1Char(',')) ? ids.split(QLatin1Char(',')) : QStringList{ids};
        if (!dbg::KeltraServiceManager::getPartByProdID(query, parts, packs, order, lineIds)) {
            m_ErrorMsg = dbg::KeltraServiceManager::getErrorMsg();
            return false;
        }
        // The count is global, so the else branch puts it back to 1; otherwise the count of an
        // earlier order would carry over to this one.
        if (CommonConfig::instance()->getProjListConfig() && order)
            g_orderSuitCount = order->suitCount;
        else
            g_orderSuitCount = 1;
        return true;
    }
    dbg::ServiceProxy *proxy = dbg::ServiceProxy::instance();
    if (!proxy->getPart(query, parts, packs, order)) {
        m_ErrorMsg = proxy->getErrorMsg();
        return false;
    }
    return true;
}

bool NetworkDataProxy::loadParts(QString &query, bool &isOrderNo, QString &orderFolder,
                                 QList<QSharedPointer<PartModel>> &parts, QList<QSharedPointer<PackModel>> &packs,
                                 QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets)
{
    // The order files' reader adds to this text: an earlier load's must not stand in this one's.
    m_ErrorMsg.clear();
    // An empty query reloads the order of the last successful load; before the first one m_orderNo
    // is empty too and the load is refused.
    QString text = query.isEmpty() ? m_orderNo : query;
    if (text.isEmpty()) {
        m_ErrorMsg = tr("查询内容不能为空！");
        return false;
    }
    QSharedPointer<OrderModel> order;
    if (!fetchParts(text, parts, packs, order))
        return false;
    // A fetch can succeed and still leave the pointer null; an empty model keeps the dereferences
    // below valid.
    if (!order)
        order = QSharedPointer<OrderModel>::create();

    // The order number comes from the service and names one folder under temp/.
    const QString folder = Velmor::orderFolderPath(order->orderNo);
    if (folder.isEmpty()) {
        m_ErrorMsg = tr("请检查路径是否有特殊字符，%1")
                         .arg(Velmor::basePath(QStringLiteral("temp")) + QLatin1Char('/') + order->orderNo);
        return false;
    }
    // The claim writes its own reason into m_ErrorMsg. orderFolder is set only after it succeeds,
    // so a refusal leaves the caller's value untouched.
    if (!Velmor::claimOrderFolder(folder, order->orderNo, &m_ErrorMsg))
        return false;
    orderFolder = folder;

    bool downloaded = false;
    // Files already in the folder are used as they are; the service is asked for them only when
    // there are none.
    if (xmlFiles(folder).isEmpty()) {
        dbg::ServiceProxy *proxy = dbg::ServiceProxy::instance();
        if (!proxy->getXml(order->orderNo, false, folder)) {
            m_ErrorMsg = proxy->getErrorMsg();
            qCDebug(lcPacking).noquote() << tr("包装页面 %1 订单 %2 下载失败：%3").arg(backEndName(), velmor::forLog(order->orderNo), m_ErrorMsg);
            return false;
        }
        qCDebug(lcPacking).noquote() << tr("包装页面 %1 订单 %2 下载成功。").arg(backEndName(), velmor::forLog(order->orderNo));
        downloaded = true;
    }

    // The folder is listed again because the download may just have filled it; a download that
    // reports success but leaves no XML file is caught here.
    QStringList paths;
    for (const QString &name : xmlFiles(folder))
        paths.append(QStringLiteral("%1/%2").arg(folder, name));
    if (paths.isEmpty()) {
        m_ErrorMsg = tr("订单目录%1遍历xml文件为空或者遍历失败!").arg(QDir(folder).dirName());
        return false;
    }

    // Cleared only now, so a failure in any earlier step leaves the caller's cabinets as they
    // were.
    cabinets.clear();
    if (!m_orderFiles.importOrderFiles(paths, cabinets, m_ErrorMsg))
        return false;

    // A second fetch is made only when the files were just downloaded and the first answer had no
    // parts. With the files already on disk, an empty part list is accepted as it is.
    if (downloaded && parts.isEmpty()) {
        QuentaProcess::GetInstance()->showProcess(60, tr("重新获取部件信息……"), tr("加载进度"), 0, 100);
        // The same call as the first fetch, so production-line mode keeps its line filter;
        // the first answer's packs would otherwise stand twice.
        packs.clear();
        if (!fetchParts(text, parts, packs, order))
            return false;
        if (!order)
            order = QSharedPointer<OrderModel>::create();
    }

    // Tells an order number from a part's bar code: if scanning Q-P1 finds order Q-1 the texts
    // differ and this is false, while entering Q-1 itself gives true.
    isOrderNo = text == order->orderNo;
    // Set last, so a load that failed above keeps the previous order as the target of saves and
    // reloads.
    m_orderNo = order->orderNo;
    g_currentOrderId = order->orderId;
    return true;
}

bool NetworkDataProxy::packParts(QList<QSharedPointer<PackPartModel>> packs)
{
    // A failed save leaves the pack open under its number: the next 完成打包 sends it again.
    QString failure;
    if (productionLineMode()) {
        dbg::MES_Prodline_Info line;
        const QString ids = lineProperty("CurProdlineID");
        // A pack is booked with line details only when exactly one line is chosen. With several
        // ids the line info stays as constructed, since the other properties are read for a single
        // line.
        if (!ids.contains(QLatin1Char(','))) {
            line.id = ids;
            line.proCode = lineProperty("CurProdlineCode");
            line.proName = lineProperty("CurProdlineName");
            line.proMark = lineProperty("CurProdlineMark");
        }
        failure = CancelableProgress::write(
            tr("保存包件信息……"),
            [&] {
                return dbg::KeltraServiceManager::packPartByProdID(packs, m_orderNo,
                                                                   dbg::BraskoServicesManeger::getUserAccount(), line);
            },
            [] { return dbg::KeltraServiceManager::getErrorMsg(); });
    } else {
        dbg::ServiceProxy *proxy = dbg::ServiceProxy::instance();
        failure = CancelableProgress::write(
            tr("保存包件信息……"), [&] { return proxy->packPart(packs, m_orderNo); }, [proxy] { return proxy->getErrorMsg(); });
    }
    // The message is replaced only on failure and not cleared on success, so it is meaningful only
    // right after a call that returned false.
    if (!failure.isEmpty())
        m_ErrorMsg = failure;
    return failure.isEmpty();
}

bool NetworkDataProxy::deletePacks(QStringList &packIds)
{
    // Deleting has no production-line branch: it goes through ServiceProxy in either mode.
    dbg::ServiceProxy *proxy = dbg::ServiceProxy::instance();
    const QString failure = CancelableProgress::write(
        tr("删除包件……"), [&] { return proxy->packDelete(packIds); }, [proxy] { return proxy->getErrorMsg(); });
    if (!failure.isEmpty())
        m_ErrorMsg = failure;
    return failure.isEmpty();
}

bool NetworkDataProxy::updatePackSeq(QMap<QString, int> packSeqs)
{
    dbg::ServiceProxy *proxy = dbg::ServiceProxy::instance();
    const QString failure = CancelableProgress::write(
        tr("保存包序号……"), [&] { return proxy->updatePackSeq(packSeqs); }, [proxy] { return proxy->getErrorMsg(); });
    if (!failure.isEmpty())
        m_ErrorMsg = failure;
    return failure.isEmpty();
}

dbg::QuentaOrderInfo NetworkDataProxy::orderInfo()
{
    // One order's info is kept, so repeated calls for the same order send no request; loading
    // another order makes the numbers differ and the info is fetched anew.
    if (m_orderInfo.orderNo == m_orderNo)
        return m_orderInfo;
    int total = 0;
    QList<dbg::QuentaOrderInfo> rows;
    {
        // The inner scope ends the progress display before the rows are searched. A cancelled
        // request returns empty info and stores nothing, so the next call asks again.
        const CancelableProgress progress(0, tr("获取订单信息……"), tr("加载进度"));
        rows = dbg::ServiceProxy::instance()->getTorvikProduceOrderList2(
            total, 1, 20, QDate(2000, 1, 1), QDate::currentDate().addDays(1), 0, m_orderNo, {});
        if (progress.isCanceled()) {
            m_ErrorMsg = dbg::ServiceProxy::instance()->getErrorMsg();
            return dbg::QuentaOrderInfo();
        }
    }
    for (const dbg::QuentaOrderInfo &row : rows) {
        // The answer may list other orders as well, so only an exact number match is taken and
        // kept.
        if (row.orderNo == m_orderNo) {
            m_orderInfo = row;
            return m_orderInfo;
        }
    }
    // Not finding the order is only logged: m_ErrorMsg stays unchanged and the caller gets
    // default-constructed info.
    qCDebug(lcPacking).noquote() << QStringLiteral("未找到订单%1的信息！").arg(velmor::forLog(m_orderNo));
    return dbg::QuentaOrderInfo();
}
