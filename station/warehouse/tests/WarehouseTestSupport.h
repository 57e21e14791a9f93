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
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QStringList>
#include <QTimer>

namespace warehousetest {

template <typename T>
T *child(QWidget *w, const char *name)
{
    T *found = w->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

inline QStandardItemModel *model(QWidget *page, const char *view)
{
    return qobject_cast<QStandardItemModel *>(child<QTableView>(page, view)->model());
}

// The texts of one column of a page's table, top to bottom.
inline QStringList column(QWidget *page, const char *view, int c)
{
    QStringList texts;
    QStandardItemModel *m = model(page, view);
    for (int row = 0; m && row < m->rowCount(); ++row)
        texts << m->index(row, c).data().toString();
    return texts;
}

inline QString labelText(QWidget *page, const char *name)
{
    return child<QLabel>(page, name)->text();
}

// Types as a scanner does: the characters as key presses, then Return.
inline void scan(QWidget *page, const QString &code)
{
    auto *entry = child<QLineEdit>(page, "scanEnter");
    QTest::keyClicks(entry, code);
    QTest::keyClick(entry, Qt::Key_Return);
}

// A very long code arrives at once (typing 10,000 keys one by one only slows the test).
inline void scanPasted(QWidget *page, const QString &code)
{
    auto *entry = child<QLineEdit>(page, "scanEnter");
    entry->setText(code);
    QTest::keyClick(entry, Qt::Key_Return);
}

// Clicks the painted row button of `row` in a table.
inline void clickRowButton(QWidget *page, const char *view, int row)
{
    auto *table = child<QTableView>(page, view);
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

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
