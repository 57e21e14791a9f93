#include "DataInterface.h"

#include "CancelableProgress.h"
#include "PackingLog.h"
#include "ServiceProxy.h"

#include <QCoreApplication>

QString g_currentOrderId;
int g_orderSuitCount = 1;
QString g_localDataFile;

Q_LOGGING_CATEGORY(lcPacking, "velmor.station.packing")

bool DataInterface::loadParts(QString &, bool &, QString &, QList<QSharedPointer<PartModel>> &,
                              QList<QSharedPointer<PackModel>> &, QList<QSharedPointer<PRODENTITY::CCabinet>> &)
{
    return false;
}

bool DataInterface::packParts(QList<QSharedPointer<PackPartModel>>)
{
    return false;
}

bool DataInterface::deletePacks(QStringList &)
{
    return false;
}

QString DataInterface::packBarCode(QString quantity, QString factoryOrderId, int packSeq)
{
    dbg::ServiceProxy *proxy = dbg::ServiceProxy::instance();
    // A code asked for and not taken is never used: 取消 leaves nothing behind.
    const CancelableProgress progress(0, QCoreApplication::translate("DataInterface", "获取包条码……"),
                                      QCoreApplication::translate("DataInterface", "加载进度"));
    const QString code = proxy->getPkgBarCode(quantity, factoryOrderId, packSeq);
    // The page names the reason of a missing code: the client's text, or the platform's
    // own after "error:".
    if (code.isEmpty()) {
        m_ErrorMsg = proxy->getErrorMsg();
    } else if (code.contains(QLatin1String("error"))) {
        const int colon = code.indexOf(QLatin1Char(':'));
        m_ErrorMsg = colon >= 0 ? code.mid(colon + 1) : code;
    }
    return code;
}

bool DataInterface::updatePackSeq(QMap<QString, int>)
{
    return false;
}

dbg::QuentaOrderInfo DataInterface::orderInfo()
{
    return dbg::QuentaOrderInfo();
}
