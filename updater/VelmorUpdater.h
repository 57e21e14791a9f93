#pragma once
// The updater's notice window; showing it runs one update.

#include "ui_VelmorUpdater.h"

#include <QMainWindow>
#include <QString>

#include <memory>

namespace velmor::updater {
class InstallTransaction;
}

// Finishes or undoes an update that a killed run left in `installFolder`; false when
// it stays unfinished (the installation is then left alone).
bool recoverUnfinishedUpdate(const QString &installFolder);

class VelmorUpdater : public QMainWindow
{
    Q_OBJECT

public:
    VelmorUpdater(const QString &version, const QString &stamp, const QString &updateDir,
                  QWidget *parent = nullptr);
    ~VelmorUpdater() override;

    // Copies the folder `source` over `target`, sub-folders included. When a
    // file or folder cannot be copied, everything copied so far is undone.
    bool copyDirectoryFiles(const QString &source, const QString &target, bool overwrite);

public slots:
    void fiesUpdate();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showFailure(const QString &fileName);
    // Starts the station; a station that does not start is reported.
    void restartStation(const QString &station, const QString &workingFolder);

    Ui::VelmorUpdaterClass ui;
    QString m_version;
    QString m_stamp;
    QString m_updateDir;
    std::unique_ptr<velmor::updater::InstallTransaction> m_install;
    bool m_restored = true;
};
