// The back-end switch's order XML download, and the regrouping of the gateway's files into
// the flat "Root" of "Cabinet" elements that the station's order loaders read.
#include "ServiceProxy.h"
#include "common/AtomicFile.h"

#include "BraskoServicesManeger.h"
#include "Cabinet.h"
#include "HttpUtil.h"
#include "KeltraServiceManager.h"
#include "Metal.h"
#include "OrderServiceManager.h"
#include "Panel.h"
#include "PlatformLog.h"
#include "XmlStream.h"
#include "common/SafePath.h"
#include "common/LogText.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

using PRODENTITY::BaseModel;

namespace dbg {

namespace {

// The file is read as soon as data stops coming for this long.
constexpr int DownloadSilenceMs = 3000;

// Panels get their own id as part id down to the third level, as the order loaders expect;
// deeper panels keep theirs.
void setPartIds(const QList<QSharedPointer<PRODENTITY::CPanel>> &panels, int level)
{
    if (level > 3)
        return;
    for (const auto &panel : panels) {
        panel->set_PartID(panel->get_ID());
        setPartIds(panel->get_Panels(), level + 1);
    }
}

// False with `error` naming the file when it does not parse or cannot be written.
bool regroup(const QString &path, QString *error)
{
    BaseModel tree = PRODENTITY::XmlStream::DeserializeXml(path);
    if (tree.get_Name().isEmpty()) {
        *error = ServiceProxy::tr("订单文件不是有效的XML：%1").arg(path);
        return false;
    }
    QList<BaseModel> collected;
    for (const BaseModel &child : tree.ChildNodes()) {
        if (child.get_Name() == QLatin1String("Cabinet"))
            collected.append(child);
        else if (child.get_Name() == QLatin1String("GroupCabinet"))
            collected.append(child.ChildNodes());
    }
    BaseModel root(QStringLiteral("Root"));
    for (const BaseModel &element : qAsConst(collected)) {
        if (element.get_Name() != QLatin1String("Cabinet"))
            continue;
        PRODENTITY::CCabinet cabinet(element, true);
        setPartIds(cabinet.get_Panels(), 1);
        for (const auto &metal : cabinet.get_Metals())
            metal->set_PartID(metal->get_Id());
        root.AddChild(cabinet.Serialize());
    }
    if (!PRODENTITY::XmlStream::SerializeXml(root, path, true)) {
        *error = ServiceProxy::tr("订单文件写入失败：%1").arg(path);
        return false;
    }
    return true;
}

} // namespace

bool ServiceProxy::getXml(QString orderNo, bool download, QString folder)
{
    m_errorMsg.clear();
    switch (m_serviceType) {
    case 0:
        if (BraskoServicesManeger::getXml(orderNo, folder, false))
            return true;
        m_errorMsg = BraskoServicesManeger::getErrorMsg();
        QDir().rmdir(folder); // only when it is empty
        return false;
    case 1:
        return orderPlatformXml(orderNo, download, folder);
    case 2:
    case 3:
        return gatewayXml(orderNo, folder);
    default:
        return fail(tr("不支持的后台类型：%1，无法下载订单 %2").arg(m_serviceType).arg(orderNo));
    }
}

bool ServiceProxy::orderPlatformXml(const QString &orderNo, bool download, const QString &folder)
{
    // The order number names the file, through the one rule for order names.
    const QString path = velmor::joinInside(folder, velmor::orderPathName(orderNo) + QStringLiteral(".xml"));
    if (path.isEmpty())
        return fail(tr("请检查路径是否有特殊字符，%1").arg(folder + QLatin1Char('/') + orderNo + QStringLiteral(".xml")));
    OrderServiceManager *orders = OrderServiceManager::instance();
    QString address;
    if (!orders->getXml(orderNo, download, address))
        return fail(tr("订单 %1 下载xml出错：%2！").arg(orderNo, orders->getErrorMsg()));
    // A success without an address carries no text of its own (an older one may linger).
    if (address.isEmpty())
        return fail(tr("订单 %1 下载xml出错：%2！").arg(orderNo, tr("未返回文件地址")));
    if (!downloadFile(address, path))
        return false;
    // The keys of the files just fetched are the reference of the next change check.
    if (!orders->recordDownloadedOrder(orderNo))
        qCWarning(lcPlatform).noquote() << "order" << velmor::forLog(orderNo) << "downloaded, its file keys not recorded:"
                                        << orders->getErrorMsg();
    return true;
}

bool ServiceProxy::gatewayXml(const QString &orderNo, const QString &folder)
{
    const QString fileStem = velmor::orderPathName(orderNo);
    if (velmor::joinInside(folder, fileStem + QStringLiteral("-1.xml")).isEmpty())
        return fail(tr("请检查路径是否有特殊字符，%1").arg(folder + QLatin1Char('/') + orderNo + QStringLiteral("-1.xml")));
    QStringList addresses;
    if (!KeltraServiceManager::getXml(orderNo, addresses))
        return fail(KeltraServiceManager::getErrorMsg());
    if (addresses.isEmpty()) {
        m_errorMsg = tr("订单 %1 所属的XML文件路径不存在！").arg(orderNo);
        qCDebug(lcPlatform).noquote() << velmor::forLog(m_errorMsg, velmor::logMessageChars);
        return false;
    }
    // Every file is fetched and regrouped under a temp name first; only when all of them
    // are good do they replace the older ones, so a failure never leaves half an order.
    QStringList paths, temps;
    const auto dropTemps = [&temps] {
        for (const QString &temp : qAsConst(temps))
            QFile::remove(temp);
    };
    for (int i = 0; i < addresses.size(); ++i) {
        const QString path = velmor::joinInside(folder, QStringLiteral("%1-%2.xml").arg(fileStem).arg(i + 1));
        const QString temp = velmor::joinInside(folder, QStringLiteral(".%1-%2.xml.download").arg(fileStem).arg(i + 1));
        temps.append(temp);
        if (!downloadFile(addresses.at(i), temp)) {
            dropTemps();
            m_errorMsg.replace(temp, path);
            return false;
        }
        paths.append(path);
        QString error;
        if (!regroup(temp, &error)) {
            dropTemps();
            return fail(error.replace(temp, path));
        }
    }
    for (int i = 0; i < paths.size(); ++i) {
        QString error;
        if (!velmor::replaceFile(temps.at(i), paths.at(i), &error)) {
            dropTemps();
            return fail(tr("订单文件写入失败：%1").arg(paths.at(i)));
        }
    }
    return true;
}

bool ServiceProxy::downloadFile(const QString &address, const QString &path)
{
    const QString failure = tr("请检查路径是否有特殊字符，%1").arg(path);
    // Addresses come from the service: only a well-formed web address is fetched.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qCWarning(lcPlatform).noquote() << "order file address refused:" << velmor::forLog(address, 512);
        return fail(failure);
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(failure);
    HttpUtil http;
    if (http.downloadTo(address, path, DownloadSilenceMs) != 0) {
        qCWarning(lcPlatform).noquote() << "order file download failed:" << path << http.m_errorText;
        return fail(failure);
    }
    return true;
}

} // namespace dbg
