// Linked into every station test: a test fails when a timer starts a request or opens a
// box inside a page action, the re-entry that the page guard exists to keep out.
#include "PageRequestGuard.h"
#include "PageRequestGuard_p.h"

#include <QApplication>
#include <QTest>

namespace {

void turnOnReentryCheck()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    pageguard::setReentryCheck([](const QString &what) {
        const QByteArray text = "page action re-entered: " + what.toUtf8();
        if (QTest::currentTestFunction())
            QTest::qFail(text.constData(), __FILE__, __LINE__);
        else
            qFatal("%s", text.constData());
    });
    PageRequestGuard::install();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(turnOnReentryCheck)
