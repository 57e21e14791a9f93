/*
 * Runs the station from its command line to its exit code. runStation prepares things in a fixed
 * order: arguments, folders and log, the instance lock, settings, translation, templates and
 * handlers; then it enters the login loop. That loop alternates between the login and a main
 * window, and only an event loop result of 1 leads back to the login. A restart uses the arguments
 * and lock kept in one shared context, releases the lock, starts a detached copy and ends this
 * process through the event loop.
 */
#include "StationStartUp.h"
#include "PageRequestGuard.h"

#include "AppIdentity.h"
#include "CrashReport.h"
#include "DailyLog.h"
#include "MainWindow.h"
#include "common/ScreenFit.h"
#include "PageUtil.h"
#include "StationPages.h"
#include "StationSettings.h"
#include "TranslatorName.h"
#include "TerminationRequest.h"
#include "VelmorMessageBox.h"
#include "SettingsBackup.h"
#include "LocalConfig.h"

#include "common/AtomicFile.h"
#include "common/SafePath.h"
#include "BaseFolder.h"
#include "BraskoServicesManeger.h"
#include "CommonConfig.h"
#include "LoginAPI.h"
#include "SettingManager.h"
#include "VelmorTranslator.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace station {

namespace {

// Each name is both the resource's file name and the source text for its translation in the
// context "main", so renaming one affects both lookups.
const char *const excelTemplates[] = {
    QT_TRANSLATE_NOOP("main", "包装清单.xlsx"),
    QT_TRANSLATE_NOOP("main", "包装遗留部件清单.xlsx"),
    QT_TRANSLATE_NOOP("main", "发货清单.xlsx"),
    QT_TRANSLATE_NOOP("main", "未分拣板件清单.xlsx"),
};

QString productLine(const char *what)
{
    return QString::fromUtf8(what) + QLatin1String(version);
}

// Set once SIGTERM/SIGINT was handled: a request that arrives while a box of the window's
// construction runs ends that box's loop only, and must still end the station.
bool terminationRequested = false;

// Filled by setRestartContext and read by restartStation. The lock is borrowed, not owned, and
// must outlive each restart attempt; runStation keeps it on its stack until the login loop
// returns.
struct RestartContext
{
    LaunchArguments arguments;
    QStringList commandLine; // without the program and the password
    InstanceLock *lock = nullptr;
    QString program;
};

RestartContext &restartContext()
{
    static RestartContext context;
    return context;
}

} // namespace

// Null gives 0, and so does a number outside int: with a 64-bit long, "3000000000" would otherwise
// be cut down to -1294967296.
int parseStartMode(const char *text)
{
    if (!text)
        return 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX || value < INT_MIN)
        return 0;
    return int(value);
}

namespace {

// A file of ours that nobody else can read, or nothing: a path from the environment is not
// trusted to name such a file.
QString takeHandedPassword(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    // lstat looks at the entry itself, so a symbolic link fails the regular-file test. The mask
    // 077 rejects any right for group or others: 0600 leaves 0 and passes, 0640 leaves 040 and is
    // refused. A refused file is not removed.
    if (::lstat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()
        || (info.st_mode & 077) != 0 || info.st_size > 4096) {
        qWarning().noquote() << "the restart password file" << path << "is not an owner-only file of this user";
        return QString();
    }
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.read(4096);
    // Removed even when it could not be opened or read; the password is then empty.
    if (!QFile::remove(path))
        qWarning().noquote() << "the restart password file" << path << "could not be removed";
    const QString password = QString::fromUtf8(bytes);
    // Overwrites the raw bytes; the returned string still carries the password for the login.
    bytes.fill('\0');
    return password;
}

// Writes the password into a new owner-only file for the next copy; its path, or empty.
QString handOverPassword(const QString &password, QString *error)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QTemporaryFile file(folder + QStringLiteral("/velmor-restart-XXXXXX"));
    // The file has to outlive this object, because the new copy reads it later. From here on each
    // failure path must remove it explicitly.
    file.setAutoRemove(false);
    // QTemporaryFile creates it 0600.
    if (!file.open() || file.write(password.toUtf8()) < 0 || !file.flush()) {
        *error = file.errorString();
        // The error text is taken before this call, since remove() resets the file's error state.
        file.remove();
        return QString();
    }
    file.close();
    return file.fileName();
}

} // namespace

LaunchArguments readLaunchArguments(int argc, char **argv)
{
    LaunchArguments arguments;
    arguments.mode = argc > 1 ? parseStartMode(argv[1]) : 0;
    // Two arguments are enough: "1 user" counts as a platform launch whose password may come from
    // the handed-over file, while "1" alone has mode 1 but uses the ordinary login.
    arguments.isPlatformLaunch = arguments.mode == 1 && argc >= 3;
    if (arguments.mode != 1)
        return arguments;
    if (argc > 2)
        arguments.account = QString::fromLocal8Bit(argv[2]);
    if (argc > 3) {
        arguments.password = QString::fromLocal8Bit(argv[3]);
        // Zeroes the original argument in place, which is possible only after the line above has
        // made its own copy.
        std::memset(argv[3], 0, std::strlen(argv[3]));
    } else if (argc == 3 && qEnvironmentVariableIsSet(restartPasswordFileVariable)) {
        // A copy started by a restart of a platform-mode station.
        arguments.password = takeHandedPassword(qEnvironmentVariable(restartPasswordFileVariable));
    }
    // Cleared so that programs started later do not inherit the entry; restartStation inserts a
    // fresh one for its copy only.
    qunsetenv(restartPasswordFileVariable);
    return arguments;
}

// Besides the three data folders this makes translations, where chooseTranslationFile looks for
// language files.
void createAppFolders()
{
    const QDir base(Velmor::baseFolder());
    for (const char *folder : {"Log", "Report", "Config", "translations"}) {
        if (!base.exists(QLatin1String(folder)))
            base.mkpath(QLatin1String(folder));
    }
}

// QJsonObject keeps its keys sorted, so "code" is written before "type" whatever the order here.
QByteArray startMessage()
{
    return QJsonDocument(QJsonObject{{QStringLiteral("type"), 1}, {QStringLiteral("code"), 1}}).toJson(QJsonDocument::Indented);
}

void reportStartedToParent()
{
    writeStdout(QString::fromLatin1(startMessage()));
}

// For torvik_zh the local file is translations/torvik_zh.xml. The package path is built from the
// locale name instead, and is chosen only when the package call answers true; otherwise the local
// path comes back without a check that it exists.
QString chooseTranslationFile(const QString &translatorName)
{
    // Both names come from the settings file and become one file name each.
    const QString name = velmor::sanitizePathComponent(translatorName);
    QString locale = localeNameOfTranslator(translatorName);
    const QString folder = Velmor::basePath(QStringLiteral("translations"));
    const QString localPath = QStringLiteral("%1/%2.xml").arg(folder, name);
    const QString packagePath =
        QStringLiteral("%1/torvik_%2.xml").arg(folder, velmor::sanitizePathComponent(locale));
    if (dbg::BraskoServicesManeger::getPackageUrlByCode(packagePath, locale)) {
        qInfo().noquote() << QStringLiteral("加载网络翻译:") + packagePath;
        return packagePath;
    }
    return localPath;
}

void installTranslation()
{
    // A file whose text cannot be read gives the language the settings loader fell back on.
    const QSharedPointer<SettingManager> settings = SettingManager::getSetting();
    const QString name = settings->textFault().isEmpty()
        ? settings->valueToString(QStringLiteral("Translator"), QStringLiteral("TranslatorName"))
        : CommonConfig::instance()->getUserLanguage();
    const QString path = chooseTranslationFile(name);
    // installTranslator does not take ownership, so the translator has to live on after this
    // function; the shared instance does.
    VelmorTranslator &translator = *VelmorTranslator::getInstance();
    if (!translator.Load(path))
        qWarning().noquote() << QStringLiteral("语言包加载失败！请检查语言包文件[%1]是否存在！").arg(path);
    QCoreApplication::installTranslator(&translator);
}

// Needs the translation installed first, since the target names are translated. Each language
// therefore gets files under its own names, while the resource is looked up by the untranslated
// name.
void copyExcelTemplates()
{
    const QString folder = Velmor::basePath(QStringLiteral("Config/ExcelFormTemplate"));
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    for (const char *name : excelTemplates) {
        const QString target = folder + QLatin1Char('/') + QCoreApplication::translate("main", name);
        // An existing file is kept, so a template the operator has changed is not overwritten.
        if (QFile::exists(target))
            continue;
        QFile resource(QStringLiteral(":/MainWidget/Resources/") + QString::fromUtf8(name));
        if (!resource.open(QIODevice::ReadOnly))
            continue;
        // A failed copy is reported by the list features when they need the file.
        if (velmor::writeFileAtomically(target, resource.readAll()))
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                              | QFileDevice::ReadOther);
    }
}

InstanceLock::InstanceLock() : m_lock(new QLockFile(lockPath()))
{
    // Only a lock whose process has ended is stale, however old it is.
    m_lock->setStaleLockTime(0);
}

// Defined here because the header only forward-declares QLockFile, and unique_ptr needs the
// complete type to delete it. Destroying a QLockFile also unlocks it if it is held.
InstanceLock::~InstanceLock() = default;

QString InstanceLock::lockPath()
{
    return Velmor::baseFolder() + QLatin1Char('/') + QLatin1String(instanceKey);
}

// Makes one attempt without waiting. errorText is written on both kinds of failure and must not be
// null; on success it is left alone.
InstanceLock::Result InstanceLock::acquire(QString *errorText)
{
    if (m_lock->tryLock(0))
        return Acquired;
    switch (m_lock->error()) {
    case QLockFile::LockFailedError:
        *errorText = QStringLiteral("the lock %1 is held by a running station").arg(lockPath());
        return HeldByOther;
    case QLockFile::PermissionError:
        *errorText = QStringLiteral("no permission to create %1").arg(lockPath());
        return Failed;
    default:
        *errorText = QStringLiteral("cannot create %1").arg(lockPath());
        return Failed;
    }
}

// Checks the file as well as the lock object: if a lock file still stands at the path, the answer
// is false even when this object holds nothing.
bool InstanceLock::release()
{
    m_lock->unlock();
    return !m_lock->isLocked() && !QFileInfo::exists(lockPath());
}

// Needs the application object, whose arguments it reads. The arguments are copied, password
// included, because a platform restart has to hand it on.
void setRestartContext(const LaunchArguments &arguments, InstanceLock *lock, const QString &program)
{
    RestartContext &context = restartContext();
    context.arguments = arguments;
    context.lock = lock;
    context.program = program.isEmpty() ? QCoreApplication::applicationFilePath() : program;
    context.commandLine = QCoreApplication::arguments().mid(1);
    // Removes the password's position: the list "1", "user", password becomes "1", "user". The
    // copy then sees argc 3, the case in which readLaunchArguments turns to the password file.
    if (arguments.mode == 1 && context.commandLine.size() > 2)
        context.commandLine = context.commandLine.mid(0, 2) + context.commandLine.mid(3);
}

bool restartStation(QString *error)
{
    RestartContext &context = restartContext();
    QProcess copy;
    copy.setProgram(context.program.isEmpty() ? QCoreApplication::applicationFilePath() : context.program);
    copy.setArguments(context.commandLine);
    copy.setWorkingDirectory(QDir::currentPath());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString passwordFile;
    // Done before the lock is given up, so a failure here leaves this station running with its
    // lock untouched.
    if (context.arguments.isPlatformLaunch) {
        passwordFile = handOverPassword(context.arguments.password, error);
        if (passwordFile.isEmpty()) {
            qWarning().noquote() << "the station could not be restarted, no password file:" << *error;
            return false;
        }
        environment.insert(QLatin1String(restartPasswordFileVariable), passwordFile);
    }
    copy.setProcessEnvironment(environment);

    // The new copy takes the lock after its 200 ms wait; this one gives it up first.
    if (context.lock)
        context.lock->release();
    qint64 pid = 0;
    // On failure this station goes on running, so the unread password file is removed and the lock
    // is taken again. If that fails too, it is only logged.
    if (!copy.startDetached(&pid)) {
        *error = copy.errorString();
        if (!passwordFile.isEmpty())
            QFile::remove(passwordFile);
        QString lockError;
        if (context.lock && context.lock->acquire(&lockError) != InstanceLock::Acquired)
            qWarning().noquote() << "the instance lock could not be taken again:" << lockError;
        qWarning().noquote() << "the station could not be restarted:" << *error;
        return false;
    }
    qInfo().noquote() << "station restarted as process" << pid;
    // The result 0 makes runLoginLoop leave; a 1 would bring up the login again.
    QCoreApplication::exit(0);
    return true;
}

bool takeSingleInstance(InstanceLock &lock, int *exitCode)
{
    // A local event loop lets pending events be handled during the delay, which a plain sleep
    // would block.
    QEventLoop wait;
    QTimer::singleShot(200, &wait, &QEventLoop::quit);
    wait.exec();

    QString error;
    // Both refusals show their own message and end with exit code 0, so the caller cannot tell
    // them apart by the code.
    switch (lock.acquire(&error)) {
    case InstanceLock::Acquired:
        return true;
    case InstanceLock::HeldByOther:
        showMessageBox(nullptr, QObject::tr("错误"), QObject::tr("不允许同时启动多个程序！"));
        qInfo().noquote() << QStringLiteral("已经有一个程序存在，该程序自动关闭。") + error;
        break;
    case InstanceLock::Failed:
        showMessageBox(nullptr, QObject::tr("错误"), QObject::tr("程序进行锁定时失败，请尝试重启！"));
        qInfo().noquote() << QStringLiteral("锁定共享内存失败，该程序自动关闭。") + error;
        break;
    }
    *exitCode = 0;
    return false;
}

void installTerminationHandler()
{
    velmor::gui::onTerminationRequest([] {
        qInfo() << "termination requested";
        terminationRequested = true;
        // Ends only loops that are already running, which is why the flag is set as well:
        // runLoginLoop reads it before it enters exec().
        QCoreApplication::exit(0);
    });
}

// Each pass is one session: login, paths and user name into CommonConfig, a new main window, then
// its event loop. A platform launch uses the account and password from the start in every pass.
int runLoginLoop(const LaunchArguments &arguments, InstanceLock &lock)
{
    const QString base = Velmor::baseFolder();
    for (;;) {
        // A fresh copy for each pass, so a change the login call makes to it does not carry over
        // to the next login.
        QString account = arguments.account;
        QString userName;
        const bool loggedIn = arguments.isPlatformLaunch
            ? LoginAPI_ShowLogin(arguments.account, arguments.password, userName)
            : LoginAPI_ShowLogin(account, userName);
        if (!loggedIn) {
            qInfo().noquote() << productLine("VelmorTorvik扫描信息管理软件退出!版本号:");
            // A login that does not succeed ends the station: -1 when the lock file is gone, or 0
            // after a message when it is not.
            if (lock.release()) {
                closeDailyLog();
                return -1;
            }
            showMessageBox(nullptr, QObject::tr("错误"), QObject::tr("程序进行解锁时失败，请尝试重启！"));
            qInfo().noquote() << QStringLiteral("解锁共享内存失败，该程序自动关闭。");
            return 0;
        }
        qInfo().noquote() << QStringLiteral("用户[%1]登录成功！").arg(userName);

        CommonConfig *config = CommonConfig::instance();
        // The paths are set before the main window is constructed, so its pages can already read
        // them.
        config->setUserCfgPath(base + QStringLiteral("/Config/UserConfig.ini"));
        config->setSettingCfgPath(base + QStringLiteral("/Config/setting.ini"));
        config->setLocalCfgPath(base + QStringLiteral("/Config/LocalConfig.ini"));
        config->setLoginUserName(userName);

        auto window = std::make_unique<MainWindow>(arguments.isPlatformLaunch);
        // The window is the timer's context object, so the report is dropped if the window is
        // destroyed within the 50 ms.
        if (arguments.isPlatformLaunch)
            QTimer::singleShot(50, window.get(), &reportStartedToParent);
        const int code = terminationRequested ? 0 : QApplication::exec();
        // Result 1 means a log-out: the window is destroyed before the next login opens. Any other
        // result ends the loop and becomes the exit code.
        if (code == 1) {
            qInfo().noquote() << QStringLiteral("用户:[%1]退出登录！").arg(userName);
            window.reset();
            continue;
        }
        qInfo().noquote() << QStringLiteral("用户:[%1]退出软件！").arg(userName);
        closeDailyLog();
        window.reset();
        return code;
    }
}

int runStation(int argc, char **argv)
{
    // Read first, so the password is blanked from the process list as early as possible.
    const LaunchArguments arguments = readLaunchArguments(argc, argv);

    createAppFolders();
    openDailyLog();
    qInfo().noquote() << productLine("VelmorTorvik扫描信息管理软件启动!版本号:");
    // Before the first file from outside (settings, translations) is read, so a crash
    // there still leaves a report.
    installCrashDump(QCoreApplication::applicationFilePath(), {QLatin1String(crashReportSwitch)});

    InstanceLock lock;
    int exitCode = 0;
    // Taken before any settings write, so a second station changes nothing.
    if (!takeSingleInstance(lock, &exitCode))
        return exitCode;

    // A settings import cut short is finished or undone before anything reads Config.
    QString importError;
    if (!settingsbackup::finishInterruptedImport(Velmor::baseFolder(), &importError))
        qWarning().noquote() << "an interrupted settings import could not be finished:" << importError;
    // The fault is kept until the translation is installed, so that the message box can appear in
    // the operator's language.
    QString settingsFault;
    loadStationSettings(&settingsFault);
    installTranslation();
    if (!settingsFault.isEmpty())
        showMessageBox(nullptr, QCoreApplication::translate("MySysSetting", "错误"),
                       unreadableSettingsText({{SettingManager::getSetting()->settingPath(), settingsFault}}));
    copyExcelTemplates();
    installTerminationHandler();

    if (arguments.mode == 1)
        qApp->setProperty("IsPlatform", true);
    // The login and every page after it take no input while a request waits.
    PageRequestGuard::install();
    // Every window, the login first, fits a screen smaller than its form.
    velmor::ScreenFit::install();

    registerStationPages();
    setRestartContext(arguments, &lock);
    return runLoginLoop(arguments, lock);
}

} // namespace station
