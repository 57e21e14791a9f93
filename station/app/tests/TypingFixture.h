#pragma once
// What the tests that type through a real X server share: the helper run on a display of its
// own, a fake cloud and a station home that logs in against it, and the codes a run received
// compared with those typed.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace typing {

// Runs the helper on a display of its own (the server's screen `screen`, "WxH", when given);
// `printed` takes all it printed.
inline void runOnDisplay(const QProcessEnvironment &env, const QStringList &arguments, QByteArray &printed,
                         const QString &screen = QString())
{
    QProcess run;
    run.setProcessEnvironment(env);
    QStringList server;
    if (!screen.isEmpty())
        server << QStringLiteral("-s") << QStringLiteral("-screen 0 %1x24").arg(screen);
    run.start(QStringLiteral(VELMOR_SOURCE_DIR "/scripts/xvfb-exec"),
              server + QStringList{QStringLiteral(VELMOR_STATION_HELPER)} + arguments);
    QVERIFY(run.waitForStarted(30000));
    if (!run.waitForFinished(240000)) {
        run.kill();
        run.waitForFinished(10000);
        QFAIL("the run did not end");
    }
    printed = run.readAllStandardOutput();
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
             ("exit " + QByteArray::number(run.exitCode()) + '\n' + printed.right(1000)
              + run.readAllStandardError().right(2000))
                 .constData());
}

// Empty when `received` is `typed`; else which code went missing, came cut or out of order.
inline QByteArray codesDiffer(const QStringList &typed, const QStringList &received)
{
    if (received == typed)
        return QByteArray();
    QByteArray why;
    for (const QString &code : typed) {
        if (!received.contains(code))
            why += "missing " + code.toUtf8() + "; ";
    }
    for (const QString &code : received) {
        if (!typed.contains(code))
            why += "not typed " + (code.isEmpty() ? QByteArray("(an empty code)") : code.toUtf8()) + "; ";
    }
    if (why.isEmpty())
        why = "out of order; ";
    return why + "typed " + typed.join(QLatin1Char(' ')).toUtf8() + ", received "
        + received.join(QLatin1Char(' ')).toUtf8();
}

// Runs the helper and compares the codes it reports with `codes`; `printed` takes all it printed.
inline void type(const QProcessEnvironment &env, const QStringList &arguments, const QStringList &codes,
                 QByteArray *printed = nullptr)
{
    QByteArray out;
    runOnDisplay(env, arguments + codes, out);
    if (printed)
        *printed = out;
    if (QTest::currentTestFailed())
        return;
    QStringList received;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("code "))
            received << QString::fromUtf8(line.mid(5));
    }
    QVERIFY2(out.contains("\ndone\n"), out.constData());
    const QByteArray differ = codesDiffer(codes, received);
    QVERIFY2(differ.isEmpty(), differ.constData());
}

inline QProcessEnvironment environment(const QString &home, bool windowManager)
{
    if (windowManager && QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        qFatal("openbox is not installed");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("VELMOR_HOME"), home);
    return env;
}

inline void startCloud(QProcess &cloud, const QStringList &switches, QByteArray &base)
{
    cloud.start(QStringLiteral(VELMOR_BUILD_DIR "/bin/VelmorFakeCloud"), switches);
    QVERIFY(cloud.waitForStarted(30000));
    while (!base.contains('\n') && cloud.waitForReadyRead(30000))
        base += cloud.readAllStandardOutput();
    base = base.left(base.indexOf('\n')).trimmed();
    QVERIFY2(base.startsWith("http://127.0.0.1:"), base.constData());
}

// The station's settings for the cloud at `base`, and the packing page's column file as
// installed with the program.
inline void writeStationHome(const QString &home, const QByteArray &base)
{
    QVERIFY(QDir(home).mkpath(QStringLiteral("Config")));
    QFile settings(home + QStringLiteral("/Config/setting.ini"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    QByteArray login("[Login]\n");
    for (const char *key : {"MachineUrl", "OmsUrl", "GatewayUrl", "AccessTokenUrl", "AccessConfigUrl"})
        login += QByteArray(key) + '=' + base + '\n';
    QVERIFY(settings.write(login) == login.size());
    settings.close();
    QVERIFY(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/station/packing/config/diyWaitPackTableCfg.xml"),
                        home + QStringLiteral("/Config/diyWaitPackTableCfg.xml")));
}

// A fake cloud of its own (with `switches`) and a station home that logs in against it;
// false once either failed.
inline bool cloudAndHome(QProcess &cloud, const QStringList &switches, const QString &home)
{
    QByteArray base;
    startCloud(cloud, switches, base);
    if (!QTest::currentTestFailed())
        writeStationHome(home, base);
    return !QTest::currentTestFailed();
}

} // namespace typing
