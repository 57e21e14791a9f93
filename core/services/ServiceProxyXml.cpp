// The back-end switch's order XML download, and the regrouping of the gateway's files into
// the flat "Root" of "Cabinet" elements that the station's order loaders read.
#include "ServiceProxy.h"
#include "common/AtomicFile.h"

#include "BraskoServicesManeger.h"
#include "Cabinet.h"
#include "HttpUtil.h"
#include "KeltraServiceManager.h"
#include "Metal.h"
#include "OrderFile.h"
#include "OrderServiceManager.h"
#include "Panel.h"
#include "PlatformLog.h"
#include "XmlStream.h"
#include "common/SafePath.h"
#include "common/LogText.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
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
    if (m_serviceType < 0 || m_serviceType > 3)
        return fail(tr("不支持的后台类型：%1，无法下载订单 %2").arg(m_serviceType).arg(orderNo));
    // Every back end's files come into a private folder first and move in only once each
    // one is an order XML: a page served with 200 or a half download never stands as the
    // order, nor replaces a good file.
    const QString pathFailure = tr("请检查路径是否有特殊字符，%1").arg(folder);
    if (!QDir().mkpath(folder))
        return fail(pathFailure);
    QTemporaryDir incoming(QDir(folder).filePath(QStringLiteral(".incoming-XXXXXX")));
    if (!incoming.isValid())
        return fail(pathFailure);
    const QString staged = incoming.path();
    bool fetched = false;
    switch (m_serviceType) {
    case 0:
        fetched = BraskoServicesManeger::getXml(orderNo, staged, false);
        if (!fetched)
            m_errorMsg = BraskoServicesManeger::getErrorMsg();
        break;
    case 1:
        fetched = orderPlatformXml(orderNo, download, staged);
        break;
    default:
        fetched = gatewayXml(orderNo, staged);
        break;
    }
    const QStringList names = QDir(staged).entryList(QDir::Files, QDir::Name);
    for (int i = 0; fetched && i < names.size(); ++i) {
        if (names.at(i).endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            m_errorMsg = Velmor::orderXmlProblem(QDir(staged).filePath(names.at(i)), orderNo);
        fetched = m_errorMsg.isEmpty();
    }
    for (int i = 0; fetched && i < names.size(); ++i) {
        QString error;
        if (!velmor::replaceFile(QDir(staged).filePath(names.at(i)), QDir(folder).filePath(names.at(i)), &error)) {
            m_errorMsg = tr("订单文件写入失败：%1").arg(QDir(folder).filePath(names.at(i)));
            fetched = false;
        }
    }
    if (fetched) {
        // The keys of the files now in place are the reference of the next change check.
        OrderServiceManager *orders = OrderServiceManager::instance();
        if (m_serviceType == 1 && !orders->recordDownloadedOrder(orderNo))
            qCWarning(lcPlatform).noquote() << "order" << velmor::forLog(orderNo)
                                            << "downloaded, its file keys not recorded:" << orders->getErrorMsg();
        return true;
    }
    // The texts name the files where they were to be.
    m_errorMsg.replace(staged, folder);
    incoming.remove();
    QDir().rmdir(folder); // only when it is empty
    qCDebug(lcPlatform).noquote() << velmor::forLog(m_errorMsg, velmor::logMessageChars);
    return false;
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
    return downloadFile(address, path);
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
    // Regrouping would turn any well-formed page (a proxy's error page served with 200)
    // into an empty order: what came is checked as an order file first.
    for (int i = 0; i < addresses.size(); ++i) {
        const QString path = velmor::joinInside(folder, QStringLiteral("%1-%2.xml").arg(fileStem).arg(i + 1));
        if (!downloadFile(addresses.at(i), path))
            return false;
        QString error = Velmor::orderXmlProblem(path, orderNo);
        if (error.isEmpty())
            regroup(path, &error);
        if (!error.isEmpty())
            return fail(error);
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
