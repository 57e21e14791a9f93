#pragma once
// The start-up of the station program and its login loop: folders, log, settings,
// translation, Excel templates, crash report, single instance, and the loop that logs
// the operator in, runs the main window and logs in again after a log-out.

#include <QString>

#include <memory>

class QLockFile;

namespace station {

// Key of the single-instance lock (the lock file's name in the base folder).
inline constexpr char instanceKey[] = "gayaufuldjgcm";

struct LaunchArguments
{
    int mode = 0;
    bool isPlatformLaunch = false; // mode 1 with account and password positions given
    QString account;
    QString password;
};

// The mode argument read as an integer from its start, as strtol does: "1abc" and "01"
// give 1, "x1" gives 0.
int parseStartMode(const char *text);
// Mode, account and password from the command line as the system passed it. The
// password's bytes are blanked in argv once read, so the process list no longer shows it.
LaunchArguments readLaunchArguments(int argc, char **argv);

// Log, Report and Config in the base folder, each when missing.
void createAppFolders();
// {"code": 1, "type": 1} in the JSON writer's indented form.
QByteArray startMessage();
// Tells the host platform on standard output that the station is up.
void reportStartedToParent();

// The translation file for a translator name: the platform's language package for its
// locale when the platform offers one (downloaded to that path), else the station's own.
QString chooseTranslationFile(const QString &translatorName);
// Loads the configured translation and installs the translator (also after a failed load).
void installTranslation();
// Copies the Excel list templates into Config/ExcelFormTemplate when missing (mode 0644).
void copyExcelTemplates();

// The single-instance lock: a lock file named after the key in the base folder. A lock
// left by a process that has ended is taken over.
class InstanceLock
{
public:
    enum Result { Acquired, HeldByOther, Failed };

    InstanceLock();
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    static QString lockPath();
    Result acquire(QString *errorText);
    // True when the lock is gone afterwards.
    bool release();

private:
    std::unique_ptr<QLockFile> m_lock;
};

// Waits 200 ms for pending events, then takes the lock; on failure shows the box, logs
// and answers false with the exit code in *exitCode.
bool takeSingleInstance(InstanceLock &lock, int *exitCode);

// Ends the event loops with 0 on SIGTERM and SIGINT (the updater and the run command end
// the station this way).
void installTerminationHandler();

// The password of a restarted platform-mode copy travels in an owner-only file whose path
// this environment entry names, never on the command line or in the environment (which
// /proc/<pid>/environ shows for the copy's whole life); start-up reads the file and removes it.
inline constexpr char restartPasswordFileVariable[] = "VELMOR_RESTART_PASSWORD_FILE";

// What a restart needs of this run: the arguments start-up kept and the instance lock.
// `program` replaces the program's own file (tests start a stand-in).
void setRestartContext(const LaunchArguments &arguments, InstanceLock *lock, const QString &program = QString());
// Gives up the instance lock, starts a new copy of the program with this run's arguments
// (the password through an owner-only file removed on reading) and asks the event loop to end with 0. When the
// copy cannot be started the lock is taken again, `error` says why and false comes back.
bool restartStation(QString *error);

// The login loop; answers the program's exit code.
int runLoginLoop(const LaunchArguments &arguments, InstanceLock &lock);

// Everything main does after the application, the event bridge and the identity stand.
int runStation(int argc, char **argv);

} // namespace station
