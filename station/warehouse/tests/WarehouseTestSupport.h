#pragma once
// What the warehouse suites share: the toasts a widget shows, and the fake cloud with the
// pickers' back ends logged in.

#include "station/app/tests/CloudFixture.h"
#include "station/app/tests/StationTestSupport.h"

#include "OrderServiceManager.h"
#include "PlatformFake.h"
#include "ServiceProxy.h"
#include "ToastTipWidget.h"

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace warehousetest {

// Texts of the toasts now alive over `parent` (a toast lives about two seconds).
inline QStringList toastTexts(QWidget *parent)
{
    QStringList texts;
    for (ToastTipWidget *tip : parent->findChildren<ToastTipWidget *>())
        texts << tip->findChild<QLabel *>(QStringLiteral("label"))->text();
    return texts;
}

inline void dropToasts(QWidget *parent)
{
    qDeleteAll(parent->findChildren<ToastTipWidget *>());
}

// Answers the next message box while in scope; a watch that never acted is dropped at the
// end of the scope, so that it cannot answer a later test's box with this test's captures.
class BoxWatch
{
public:
    explicit BoxWatch(std::function<void(VelmorMessageBox *)> act)
        : m_timer(stationtest::whenBoxShows(std::move(act)))
    {
    }
    ~BoxWatch() { delete m_timer.data(); }
    BoxWatch(const BoxWatch &) = delete;
    BoxWatch &operator=(const BoxWatch &) = delete;

private:
    QPointer<QTimer> m_timer;
};

// Back end `type` (0 platform, 1 order platform, 2 MES gateway), logged in on the fakes.
inline bool useBackEnd(stationtest::CloudFixture &fixture, int type)
{
    stationtest::CloudFixture::configure(type, true);
    dbg::ServiceProxy::instance()->setServiceType(type);
    if (type == 0)
        return stationtest::CloudFixture::logInToPlatform();
    if (type == 1) {
        QString error;
        return dbg::OrderServiceManager::instance()->Login(QStringLiteral("mes01"), QStringLiteral("pw-mes"), {}, {},
                                                           {}, error);
    }
    Q_UNUSED(fixture)
    return dbg::KeltraServiceManager::KeltraLogin(QStringLiteral("mes01"), QStringLiteral("pw-mes"));
}

} // namespace warehousetest
