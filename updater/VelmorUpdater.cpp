#include "VelmorUpdater.h"

#include "InstallTransaction.h"
#include "ProcessControl.h"

#include "common/BaseFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QSettings>
#include <QThread>
#include <QTimer>

Q_LOGGING_CATEGORY(lcUpdater, "velmor.updater")

using namespace velmor::updater;

namespace {

const QString stationProgram = QStringLiteral("Velmor.Station");
const QString updaterProgram = QStringLiteral("VelmorUpdater");

QString settingsFile()
{
    return velmor::baseFolder() + QStringLiteral("/Config/setting.ini");
}

bool writeVersionKeys(const QString &version, const QString &stamp)
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QStringLiteral("AutoUpdate"));
    settings.setValue(QStringLiteral("ProductVesion"), version);
    settings.setValue(QStringLiteral("ProductStamp"), stamp);
    settings.setValue(QStringLiteral("ProductSwitch"), 1);
    settings.endGroup();
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    // A file that did not read cleanly keeps its first status, hiding a failed
    // write: only the keys read back tell.
    if (settings.status() == QSettings::FormatError) {
        QSettings check(settings.fileName(), QSettings::IniFormat);
        check.setIniCodec("UTF-8");
        check.beginGroup(QStringLiteral("AutoUpdate"));
        if (check.value(QStringLiteral("ProductVesion")).toString() == version
            && check.value(QStringLiteral("ProductStamp")).toString() == stamp
            && check.value(QStringLiteral("ProductSwitch")).toInt() == 1)
            return true;
    }
    qCCritical(lcUpdater).noquote() << "cannot write the version to" << settings.fileName();
    return false;
}

} // namespace

VelmorUpdater::VelmorUpdater(const QString &version, const QString &stamp, const QString &updateDir,
                             QWidget *parent)
    : QMainWindow(parent)
    , m_version(version)
    , m_stamp(stamp)
    , m_updateDir(updateDir)
{
    ui.setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);

    QFile qss(QStringLiteral(":/VelmorUpdater/Resources/qssStyle.qss"));
    if (qss.open(QIODevice::ReadOnly)) {
        QByteArray text = qss.readAll();
        const int nul = text.indexOf('\0');
        if (nul >= 0)
            text.truncate(nul);
        setStyleSheet(QString::fromUtf8(text));
    }

    auto *shadow = new QGraphicsDropShadowEffect(ui.frame);
    shadow->setOffset(2, 2);
    shadow->setColor(Qt::gray);
    shadow->setBlurRadius(9);
    ui.frame->setGraphicsEffect(shadow);
}

VelmorUpdater::~VelmorUpdater()
{
    // A copy that nobody undid is kept.
    if (m_install)
        m_install->commit();
}

void VelmorUpdater::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    QTimer::singleShot(1, this, &VelmorUpdater::fiesUpdate);
}

void VelmorUpdater::fiesUpdate()
{
    const QDir updateDir(m_updateDir);
    QDir installDir(updateDir.absolutePath());
    if (m_updateDir.isEmpty() || !updateDir.exists() || m_stamp.isEmpty() || !installDir.cdUp()) {
        close();
        return;
    }
    const QString installPath = installDir.absolutePath();
    const QString station = installDir.absoluteFilePath(stationProgram);

    const QList<qint64> running = processesRunning(station);
    if (!running.isEmpty())
        endProcesses(running, station);

    // Gives the system a moment to let go of the ended program's files.
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + 1000;
    while (QDateTime::currentMSecsSinceEpoch() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);

    if (!copyDirectoryFiles(updateDir.absolutePath(), installPath, true)) {
        // The old version is back in place and runs again; a failed restore
        // leaves the station stopped rather than half installed.
        if (m_restored)
            startProgram(station, installPath);
        close();
        return;
    }

    if (!writeVersionKeys(m_version, m_stamp)) {
        m_restored = m_install->rollback();
        showFailure(QFileInfo(settingsFile()).completeBaseName());
        if (m_restored)
            startProgram(station, installPath);
        close();
        return;
    }
    m_install->commit();

    QThread::msleep(1);
    startProgram(station, installPath);
    close();
}

bool VelmorUpdater::copyDirectoryFiles(const QString &source, const QString &target, bool overwrite)
{
    if (m_install)
        m_install->commit();
    m_install = std::make_unique<InstallTransaction>(target);
    if (m_install->copyTree(source, target, overwrite, updaterProgram))
        return true;
    m_restored = m_install->rollback();
    if (m_install->failure() == InstallTransaction::FileFailure)
        showFailure(QFileInfo(m_install->failedFile()).completeBaseName());
    return false;
}

void VelmorUpdater::showFailure(const QString &fileName)
{
    QMessageBox::critical(this, tr("在线更新失败"), fileName + tr("更新失败，请去官网下载更新!"),
                          QMessageBox::Ok);
}
