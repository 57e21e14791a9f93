/*
 * Runs one update: ends the running station, settles an update left by an earlier run, copies the
 * unpacked folder over its parent, records version and stamp in the settings, and starts the
 * station again. Files and settings keys belong together, so the install transaction stays open
 * until the keys are written, and a failure of either rolls the files back. A journal found from
 * an earlier run is settled by the same rule. The outcome of a rollback decides whether the
 * station may start again.
 */
#include "VelmorUpdater.h"

#include "InstallTransaction.h"
#include "ProcessControl.h"
#include "VersionKeys.h"

#include "common/BaseFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMessageBox>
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

bool writeKeys(const QString &version, const QString &stamp)
{
    QString error;
    if (writeVersionKeys(settingsFile(), version, stamp, &error))
        return true;
    qCCritical(lcUpdater).noquote() << "cannot write the version:" << error;
    return false;
}

} // namespace

bool recoverUnfinishedUpdate(const QString &installFolder)
{
    InstallTransaction install(installFolder);
    switch (install.resume()) {
    case InstallTransaction::NoJournal:
    case InstallTransaction::RolledBack:
    case InstallTransaction::Committed:
        return true;
    case InstallTransaction::Completed: {
        // The new version is in place: its keys go with it, or it goes.
        const QJsonObject data = install.journalData();
        // The values come from the journal because the interrupted update may have been for
        // another version than the one this run was started with.
        if (writeKeys(data.value(QStringLiteral("version")).toString(), data.value(QStringLiteral("stamp")).toString()))
            return install.commit();
        return install.rollback();
    }
    case InstallTransaction::Unresolved:
        break;
    }
    return false;
}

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
        // Cuts the sheet at its first NUL byte, so "a\0b" is applied as "a".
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

// Destroying an open transaction rolls it back, so a successful copyDirectoryFiles() called on its
// own would be undone here without the commit.
VelmorUpdater::~VelmorUpdater()
{
    // A copy that nobody undid is kept.
    if (m_install)
        m_install->commit();
}

void VelmorUpdater::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Queued rather than called, so the show event returns before the update blocks on waits and
    // dialogs.
    QTimer::singleShot(1, this, &VelmorUpdater::fiesUpdate);
}

void VelmorUpdater::fiesUpdate()
{
    const QDir updateDir(m_updateDir);
    QDir installDir(updateDir.absolutePath());
    // cdUp() comes last and turns the update folder into the install folder: /opt/app/new gives
    // /opt/app. If a check fails there is no install path to rely on, so only the base folder is
    // recovered.
    if (m_updateDir.isEmpty() || !updateDir.exists() || m_stamp.isEmpty() || !installDir.cdUp()) {
        recoverUnfinishedUpdate(velmor::baseFolder());
        close();
        return;
    }
    const QString installPath = installDir.absolutePath();
    const QString station = installDir.absoluteFilePath(stationProgram);

    // Copying over a station that still runs would leave it half replaced.
    const QList<qint64> running = processesRunning(station);
    // With the default grace of 5000 ms this can take about ten seconds: five after SIGTERM and
    // five more after SIGKILL.
    if (!running.isEmpty() && !endProcesses(running, station)) {
        qCCritical(lcUpdater).noquote() << "the station could not be ended; nothing was installed";
        showFailure(stationProgram);
        close();
        return;
    }

    // Gives the system a moment to let go of the ended program's files.
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + 1000;
    // Processing events during the wait keeps the window painted.
    while (QDateTime::currentMSecsSinceEpoch() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);

    // An update that an earlier run left half done is finished or undone first.
    if (!recoverUnfinishedUpdate(installPath)) {
        // The station stays stopped here, as its folder may hold files of both versions.
        showFailure(stationProgram);
        close();
        return;
    }

    if (!copyDirectoryFiles(updateDir.absolutePath(), installPath, true)) {
        // The old version is back in place and runs again; a failed restore
        // leaves the station stopped rather than half installed.
        if (m_restored)
            restartStation(station, installPath);
        close();
        return;
    }

    // Written before the commit, while the files can still be rolled back. If the process is
    // killed between the two steps, the journal remains and the next run can finish the job.
    if (!writeKeys(m_version, m_stamp)) {
        m_restored = m_install->rollback();
        showFailure(QFileInfo(settingsFile()).completeBaseName());
        if (m_restored)
            restartStation(station, installPath);
        close();
        return;
    }
    m_install->commit();

    QThread::msleep(1);
    restartStation(station, installPath);
    close();
}

void VelmorUpdater::restartStation(const QString &station, const QString &workingFolder)
{
    if (startProgram(station, workingFolder))
        return;
    qCCritical(lcUpdater).noquote() << "the station did not start:" << station;
    QMessageBox::critical(this, tr("在线更新"), QFileInfo(station).fileName() + tr("启动失败，请手动启动!"),
                          QMessageBox::Ok);
}

bool VelmorUpdater::copyDirectoryFiles(const QString &source, const QString &target, bool overwrite)
{
    // Replacing the pointer below destroys the earlier transaction, which would roll back its
    // files if it were still open.
    if (m_install)
        m_install->commit();
    m_install = std::make_unique<InstallTransaction>(target);
    // Must be set before copyTree(), which writes the journal ahead of its first change.
    m_install->setJournalData({{QStringLiteral("version"), m_version}, {QStringLiteral("stamp"), m_stamp}});
    if (m_install->copyTree(source, target, overwrite, updaterProgram))
        return true;
    // Undone before a dialog opens, since the dialog blocks until the user closes it. fiesUpdate()
    // reads m_restored afterwards.
    m_restored = m_install->rollback();
    if (m_install->failure() == InstallTransaction::FileFailure)
        showFailure(QFileInfo(m_install->failedFile()).completeBaseName());
    else if (m_install->failure() == InstallTransaction::JournalFailure)
        showFailure(updaterProgram);
    return false;
}

void VelmorUpdater::showFailure(const QString &fileName)
{
    QMessageBox::critical(this, tr("在线更新失败"), fileName + tr("更新失败，请去官网下载更新!"),
                          QMessageBox::Ok);
}
