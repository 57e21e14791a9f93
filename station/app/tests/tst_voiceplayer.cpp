#include "VoicePlayer.h"
#include "VoicePlayer_p.h"
#include "SpeakerProcess.h"
#include "RecordingSpeech.h"
#include "SpeechQueue.h"

#include "FileBytes.h"
#include "core/BaseFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

using stationtest::RecordingEngine;
using stationtest::recordingEngine;
using stationtest::SpeechServiceStandIn;

namespace {

// A wait around a speaker process's start or end: a loaded machine takes seconds to run one.
constexpr int processStartMs = 30000;

QStringList g_log;

void capture(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (qstrcmp(context.category, "velmor.station.voice") == 0)
        g_log << text;
}

QString sound(const QString &name)
{
    return QDir(Velmor::baseFolder()).filePath(QStringLiteral("Sounds/") + name);
}

QUrl soundUrl(const QString &name)
{
    return QUrl::fromLocalFile(sound(name));
}

using velmor::test::readFile;

bool alive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// Sockets bound to `path`: the listening one, and one per connection made to it (accepted or
// still waiting to be).
int socketsAt(const QString &path)
{
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    const QByteArray end = ' ' + path.toLocal8Bit();
    for (const QByteArray &line : table.readAll().split('\n'))
        count += line.trimmed().endsWith(end) ? 1 : 0;
    return count;
}

} // namespace

class VoicePlayerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void soundFilesCopiedOnce();
    void playSound();
    void stuckSoundSpeaker();
    void preferredVoice_data();
    void preferredVoice();
    void speechQueue();
    void rateChange();
    void noEngine();
    void misbehavingSpeechService_data();
    void misbehavingSpeechService();
    void realServiceKilledWhileStuck();
    void speakerGivenUpAfterItsRestarts();
    void misbehavingSpeaker_data();
    void misbehavingSpeaker();
    void floodOfPrompts();
    void speakerTalksWhileItEnds();
};

void VoicePlayerTest::initTestCase()
{
    // The operator's own error sound is already there: it must stay.
    QVERIFY(QDir().mkpath(QDir(Velmor::baseFolder()).filePath(QStringLiteral("Sounds"))));
    QFile own(sound(QStringLiteral("error.mp3")));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("operator's own sound");
    own.close();
    QVERIFY(VoicePlayer::instance());
}

void VoicePlayerTest::init()
{
    g_log.clear();
    qInstallMessageHandler(capture);
}

void VoicePlayerTest::cleanup()
{
    qInstallMessageHandler(nullptr);
    VoicePlayer::instance()->releaseSpeech();
    setSpeechEngineFactoryForTesting(nullptr);
    setSpeechStartLimitForTesting(0);
    VoicePlayerTestAccess::setAnswerLimits(0, 0);
    VoicePlayerTestAccess::setSpeakerProgram(QString());
    VoicePlayerTestAccess::forgetGivenUp(VoicePlayer::instance());
}

void VoicePlayerTest::soundFilesCopiedOnce()
{
    const QByteArray resource = readFile(QStringLiteral(":/MainWidget/Resources/success.mp3"));
    QVERIFY(resource.size() > 100);
    QVERIFY(resource.startsWith("ID3") || (uchar(resource.at(0)) == 0xff && (uchar(resource.at(1)) & 0xe0) == 0xe0));
    QCOMPARE(readFile(sound(QStringLiteral("success.mp3"))), resource);
    QVERIFY(QFileInfo(sound(QStringLiteral("success.mp3"))).isWritable());
    QCOMPARE(readFile(sound(QStringLiteral("error.mp3"))), QByteArray("operator's own sound"));
}

// Played by the sound speaker, at full volume; a new sound replaces the one still playing.
void VoicePlayerTest::playSound()
{
    VoicePlayer *player = VoicePlayer::instance();
    player->playSound(true);
    QCOMPARE(VoicePlayerTestAccess::lastSound(player), sound(QStringLiteral("success.mp3")));
    QTRY_COMPARE_WITH_TIMEOUT(VoicePlayerTestAccess::playing(player), qMakePair(soundUrl(QStringLiteral("success.mp3")), 100), processStartMs);
    player->playSound(false);
    QTRY_COMPARE_WITH_TIMEOUT(VoicePlayerTestAccess::playing(player), qMakePair(soundUrl(QStringLiteral("error.mp3")), 100), processStartMs);
    QVERIFY(alive(VoicePlayerTestAccess::speakerPid(player, false)));
    QCOMPARE(VoicePlayerTestAccess::failures(player, false), 0);
    QVERIFY(g_log.isEmpty());
}

// A sound speaker that stops answering (a sound service that holds it) is killed after the
// limit with one line in the log; the next sound starts a new one.
void VoicePlayerTest::stuckSoundSpeaker()
{
    VoicePlayer *player = VoicePlayer::instance();
    player->playSound(true);
    QTRY_COMPARE_WITH_TIMEOUT(VoicePlayerTestAccess::playing(player).first, soundUrl(QStringLiteral("success.mp3")), processStartMs);
    VoicePlayerTestAccess::setAnswerLimits(300, 0);
    const qint64 stuck = VoicePlayerTestAccess::speakerPid(player, false);
    QVERIFY(alive(stuck));
    QCOMPARE(::kill(pid_t(stuck), SIGSTOP), 0);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 5; ++i)
        player->playSound(false);
    QVERIFY2(clock.elapsed() < 200, "the station waited on the sound speaker");
    QTRY_COMPARE(VoicePlayerTestAccess::failures(player, false), 1);
    QCOMPARE(g_log.size(), 1);
    QVERIFY2(g_log.first().contains(QLatin1String("sound speaker did not answer within 300 ms")), qPrintable(g_log.first()));
    QTRY_VERIFY_WITH_TIMEOUT(!alive(stuck), processStartMs);
    // A new speaker takes its time to come up on a loaded machine.
    VoicePlayerTestAccess::setAnswerLimits(0, 0);
    player->playSound(false);
    QTRY_COMPARE_WITH_TIMEOUT(VoicePlayerTestAccess::playing(player).first, soundUrl(QStringLiteral("error.mp3")), processStartMs);
    QVERIFY(VoicePlayerTestAccess::speakerPid(player, false) != stuck);
    QCOMPARE(g_log.size(), 1);
}

void VoicePlayerTest::preferredVoice_data()
{
    QTest::addColumn<QStringList>("locales");
    QTest::addColumn<int>("selected");
    // The missing voice is logged once, however many voices were passed over.
    QTest::addColumn<int>("logged");

    QTest::newRow("Chinese voice last of three") << QStringList({"en_US", "de_DE", "zh_CN"}) << 2 << 0;
    QTest::newRow("first of two Chinese voices") << QStringList({"zh_TW", "zh_CN", "zh_CN"}) << 1 << 0;
    QTest::newRow("Chinese voice first") << QStringList({"zh_CN", "en_US"}) << 0 << 0;
    QTest::newRow("no Chinese voice of three") << QStringList({"en_US", "en_GB", "de_DE"}) << -1 << 1;
    QTest::newRow("no voices") << QStringList() << -1 << 0;
}

void VoicePlayerTest::preferredVoice()
{
    QFETCH(QStringList, locales);
    QFETCH(int, selected);
    QFETCH(int, logged);
    QList<SpeechEngine::Voice> voices;
    for (const QString &l : locales)
        voices.append({QStringLiteral("voice ") + l, QLocale(l)});
    stationtest::useRecordingEngine(RecordingEngine::WaitForFinish, voices);

    QVERIFY(VoicePlayer::instance()->initSpeech(5));
    QVERIFY(recordingEngine());
    QCOMPARE(recordingEngine()->selected, selected);
    QCOMPARE(recordingEngine()->rate, 0.5);
    QCOMPARE(recordingEngine()->volume, 1.0);
    QCOMPARE(g_log.count(QStringLiteral("not find MS-Lili-2052-20-DSK use default SDK")), logged);
}

// Texts are spoken in turn; no more than a few wait, later ones are skipped.
void VoicePlayerTest::speechQueue()
{
    stationtest::useRecordingEngine(RecordingEngine::WaitForFinish,
                                    {{QStringLiteral("lili"), QLocale(QStringLiteral("zh_CN"))}});
    VoicePlayer *player = VoicePlayer::instance();
    // No voice yet: made on first use at rate 3.
    QVERIFY(player->speak(L"扫描成功"));
    QVERIFY(recordingEngine());
    QCOMPARE(recordingEngine()->rate, 0.3);
    QVERIFY(player->speak(L"第二包"));
    QVERIFY(player->speak(L"third"));
    QCOMPARE(recordingEngine()->said, QStringList({"扫描成功"}));
    recordingEngine()->finish();
    QCOMPARE(recordingEngine()->said, QStringList({"扫描成功", "第二包"}));
    recordingEngine()->finish();
    recordingEngine()->finish();
    recordingEngine()->finish();
    QCOMPARE(recordingEngine()->said, QStringList({"扫描成功", "第二包", "third"}));

    int taken = 0;
    for (int i = 0; i < 50; ++i)
        taken += player->speak(QStringLiteral("包%1").arg(i).toStdWString()) ? 1 : 0;
    QCOMPARE(taken, SpeechQueue::MaxWaiting);
    recordingEngine()->finish();
    QVERIFY(player->speak(L"after"));
}

void VoicePlayerTest::rateChange()
{
    stationtest::useRecordingEngine(RecordingEngine::WaitForFinish,
                                    {{QStringLiteral("lili"), QLocale(QStringLiteral("zh_CN"))}});
    VoicePlayer *player = VoicePlayer::instance();
    QVERIFY(player->initSpeech(3));
    QVERIFY(player->speak(L"一"));
    // The settings page: release, then init with the new speed.
    player->releaseSpeech();
    QVERIFY(player->initSpeech(-10));
    QCOMPARE(recordingEngine()->rate, -1.0);
    QCOMPARE(recordingEngine()->selected, 0);
    QVERIFY(player->speak(L"二"));
    QCOMPARE(recordingEngine()->said, QStringList({"二"}));
    player->releaseSpeech();
    QVERIFY(player->initSpeech(10));
    QCOMPARE(recordingEngine()->rate, 1.0);
}

void VoicePlayerTest::noEngine()
{
    setSpeechEngineFactoryForTesting([] { return std::unique_ptr<SpeechEngine>(); });
    VoicePlayer *player = VoicePlayer::instance();
    QVERIFY(!player->speak(L"扫描成功"));
    QCOMPARE(g_log, QStringList({"not find Speech Engines "}));
    QVERIFY(!player->initSpeech(3));
    QVERIFY(!VoicePlayerTestAccess::voice(player));
    // Sounds still play.
    player->playSound(true);
    QTRY_COMPARE_WITH_TIMEOUT(VoicePlayerTestAccess::playing(player).first, soundUrl(QStringLiteral("success.mp3")), processStartMs);
}

void VoicePlayerTest::misbehavingSpeechService_data()
{
    QTest::addColumn<int>("answers");
    QTest::addColumn<bool>("defaultSocket");
    // The stand-in dies while the speaker waits on it (libspeechd faults on that).
    QTest::addColumn<bool>("killedWhileWaiting");
    QTest::addColumn<QString>("logged");

    // libspeechd waits on it for ever, or faults (a sanitizer reports a fault and exits).
    QTest::newRow("answers garbage") << int(SpeechServiceStandIn::Garbage) << false << false
                                     << "did not answer within 1000 ms|crashed|ended with exit code";
    QTest::newRow("answers the first line, then nothing")
        << int(SpeechServiceStandIn::FirstLine) << false << false << "did not answer within 1000 ms";
    QTest::newRow("answers the first line, then killed")
        << int(SpeechServiceStandIn::FirstLine) << false << true << "crashed|ended with exit code";
    QTest::newRow("libspeechd's default socket, killed")
        << int(SpeechServiceStandIn::Never) << true << true << "crashed|ended with exit code";
}

// A speech service that answers nonsense, stops answering or dies takes the speaker with it,
// never the station: one line in the log, the next prompt starts a new speaker, sounds play.
void VoicePlayerTest::misbehavingSpeechService()
{
    QFETCH(int, answers);
    QFETCH(bool, defaultSocket);
    QFETCH(bool, killedWhileWaiting);
    QFETCH(QString, logged);
    VoicePlayer *player = VoicePlayer::instance();
    auto standIn = std::make_unique<SpeechServiceStandIn>(SpeechServiceStandIn::Answers(answers), defaultSocket);
    QVERIFY(standIn->isListening());
    setSpeechStartLimitForTesting(killedWhileWaiting ? 20000 : 1000);

    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 3; ++i)
        QVERIFY(player->speak(L"扫描成功"));
    QVERIFY2(clock.elapsed() < 500, "the station waited on the speaker");
    const qint64 first = VoicePlayerTestAccess::speakerPid(player, true);
    QVERIFY(alive(first));
    if (killedWhileWaiting) {
        QTRY_VERIFY_WITH_TIMEOUT(standIn->received() > 0, 10000);
        QTest::qWait(200);
        standIn->kill();
    }
    QTRY_COMPARE_WITH_TIMEOUT(VoicePlayerTestAccess::failures(player, true), 1, 15000);
    QCOMPARE(g_log.size(), 1);
    QVERIFY2(g_log.first().startsWith(QLatin1String("the speech speaker "))
                 && g_log.first().contains(QRegularExpression(logged))
                 && g_log.first().endsWith(QLatin1String("started again at the next prompt (1 of 3 restarts)")),
             qPrintable(g_log.first()));
    QTRY_VERIFY_WITH_TIMEOUT(!alive(first), processStartMs);
    QCOMPARE(VoicePlayerTestAccess::textsWaiting(player), 0);

    // The station lives on: sounds play, and the next prompt starts a new speaker.
    player->playSound(true);
    QTRY_COMPARE_WITH_TIMEOUT(VoicePlayerTestAccess::playing(player).first, soundUrl(QStringLiteral("success.mp3")), processStartMs);
    standIn.reset();
    standIn = std::make_unique<SpeechServiceStandIn>(SpeechServiceStandIn::Never);
    setSpeechStartLimitForTesting(20000);
    QVERIFY(player->speak(L"第二包"));
    const qint64 second = VoicePlayerTestAccess::speakerPid(player, true);
    QVERIFY(alive(second) && second != first);
    QTRY_VERIFY_WITH_TIMEOUT(standIn->received() > 0, 10000);
    QCOMPARE(VoicePlayerTestAccess::failures(player, true), 1);
    QCOMPARE(g_log.size(), 1);
}

// The real speech service: the speaker speaks through it; stopped (stuck) and then killed
// while a new speaker waits on it, it takes that speaker with it and nothing else.
void VoicePlayerTest::realServiceKilledWhileStuck()
{
    const QString daemonProgram = QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher"));
    if (daemonProgram.isEmpty())
        QSKIP("speech-dispatcher is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString socket = dir.filePath(QStringLiteral("speechd.sock"));
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon.setStandardOutputFile(QProcess::nullDevice());
    daemon.start(daemonProgram, {"-s", "-t", "0", "-c", "unix_socket", "-S", socket, "-L", dir.path(), "-P",
                                 dir.filePath(QStringLiteral("speechd.pid"))});
    QVERIFY(daemon.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket) || daemon.state() == QProcess::NotRunning, 15000);
    if (!QFileInfo::exists(socket))
        QSKIP("speech-dispatcher does not start here");
    const QByteArray before = qgetenv("SPEECHD_ADDRESS");
    qputenv("SPEECHD_ADDRESS", "unix_socket:" + socket.toLocal8Bit());

    VoicePlayer *player = VoicePlayer::instance();
    // Qt's engine lists every voice of the service as it comes up: seconds, more on a loaded machine.
    setSpeechStartLimitForTesting(60000);
    QVERIFY(player->initSpeech(3));
    QTRY_VERIFY_WITH_TIMEOUT(!VoicePlayerTestAccess::starting(player), 60000);
    QVERIFY2(VoicePlayerTestAccess::speakerUp(player), qPrintable(g_log.join('\n')));
    QVERIFY(player->speak(L"扫描成功"));

    // Stuck: the service takes connections and answers nothing.
    QCOMPARE(::kill(pid_t(daemon.processId()), SIGSTOP), 0);
    player->releaseSpeech();
    g_log.clear();
    setSpeechStartLimitForTesting(60000);
    const int queued = socketsAt(socket);
    QVERIFY(queued >= 1);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(player->speak(L"第二包"));
    QVERIFY(clock.elapsed() < 500);
    const qint64 speaker = VoicePlayerTestAccess::speakerPid(player, true);
    // The new speaker's connection waits in the stopped service's queue.
    QTRY_VERIFY_WITH_TIMEOUT(socketsAt(socket) > queued, 30000);
    QTest::qWait(200);
    QVERIFY(alive(speaker));
    QVERIFY(VoicePlayerTestAccess::starting(player));
    daemon.kill();
    QVERIFY(daemon.waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(!alive(speaker), 15000);
    QCOMPARE(g_log.size(), 1);
    QVERIFY2(g_log.first().contains(QRegularExpression("^the speech speaker (crashed|ended with exit code \\d+): started again")),
             qPrintable(g_log.first()));
    player->playSound(false);
    QTRY_COMPARE_WITH_TIMEOUT(VoicePlayerTestAccess::playing(player).first, soundUrl(QStringLiteral("error.mp3")), processStartMs);
    if (before.isNull())
        qunsetenv("SPEECHD_ADDRESS");
    else
        qputenv("SPEECHD_ADDRESS", before);
}

// A speaker that keeps failing is started again three times, then given up for the run:
// one line per failure, and no more speakers.
void VoicePlayerTest::speakerGivenUpAfterItsRestarts()
{
    SpeechServiceStandIn standIn(SpeechServiceStandIn::Never);
    setSpeechStartLimitForTesting(20000);
    VoicePlayer *player = VoicePlayer::instance();
    QList<qint64> speakers;
    for (int i = 1; i <= 4; ++i) {
        QVERIFY(player->speak(L"扫描成功"));
        const qint64 pid = VoicePlayerTestAccess::speakerPid(player, true);
        QVERIFY(alive(pid) && !speakers.contains(pid));
        speakers << pid;
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_COMPARE(VoicePlayerTestAccess::failures(player, true), i);
    }
    QCOMPARE(g_log.size(), 4);
    QVERIFY2(g_log.at(2).endsWith(QLatin1String("(3 of 3 restarts)")), qPrintable(g_log.at(2)));
    QVERIFY2(g_log.at(3).endsWith(QLatin1String("given up, speech prompts are skipped until the station starts again")),
             qPrintable(g_log.at(3)));
    QVERIFY(VoicePlayerTestAccess::givenUp(player));
    for (int i = 0; i < 20; ++i)
        QVERIFY(!player->speak(L"扫描成功"));
    QVERIFY(!player->initSpeech(3));
    QCOMPARE(VoicePlayerTestAccess::speakerPid(player, true), 0);
    QCOMPARE(g_log.size(), 4);
    // Sounds have a speaker of their own.
    player->playSound(true);
    QTRY_COMPARE_WITH_TIMEOUT(VoicePlayerTestAccess::playing(player).first, soundUrl(QStringLiteral("success.mp3")), processStartMs);
}

void VoicePlayerTest::misbehavingSpeaker_data()
{
    QTest::addColumn<QByteArray>("script"); // the speaker, a shell script; empty: none there
    QTest::addColumn<QString>("logged");
    QTest::addColumn<bool>("givenUp");

    QTest::newRow("nonsense for an answer") << QByteArray("echo hello; read l; echo 'up 1'; read l; echo '\001%zz'; exec sleep 30")
                                            << R"(the speech speaker answered "?%zz": started again)" << false;
    QTest::newRow("no greeting") << QByteArray("echo welcome; exec sleep 30")
                                 << R"(the speech speaker answered "welcome": started again)" << false;
    QTest::newRow("a line without end") << QByteArray("echo hello; head -c 10000 /dev/zero | tr '\\0' x; exec sleep 30")
                                        << "the speech speaker answered a line without end: started again" << false;
    QTest::newRow("ends at once") << QByteArray("exit 3")
                                  << "the speech speaker ended with exit code 3: started again" << false;
    QTest::newRow("not there") << QByteArray() << "cannot be started" << true;
}

// A speaker program that answers nonsense or ends is let go with one line; one that cannot
// be started is given up at once.
void VoicePlayerTest::misbehavingSpeaker()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, logged);
    QFETCH(bool, givenUp);
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("speaker"));
    if (!script.isEmpty()) {
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script + "\n");
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    VoicePlayerTestAccess::setSpeakerProgram(program);
    VoicePlayer *player = VoicePlayer::instance();
    QElapsedTimer clock;
    clock.start();
    player->speak(L"扫描成功");
    QVERIFY(clock.elapsed() < 500);
    QTRY_COMPARE(g_log.size(), 1);
    QVERIFY2(g_log.first().contains(logged), qPrintable(g_log.first()));
    QCOMPARE(VoicePlayerTestAccess::givenUp(player), givenUp);
    QCOMPARE(VoicePlayerTestAccess::speakerPid(player, true), 0);
    QTest::qWait(50);
    QCOMPARE(g_log.size(), 1);
}

// Prompts while the speaker is stuck: a few wait, the rest are skipped at once with one line.
void VoicePlayerTest::floodOfPrompts()
{
    SpeechServiceStandIn standIn(SpeechServiceStandIn::Never);
    setSpeechStartLimitForTesting(20000);
    VoicePlayer *player = VoicePlayer::instance();
    QElapsedTimer clock;
    clock.start();
    int taken = 0;
    for (int i = 0; i < 500; ++i)
        taken += player->speak(QStringLiteral("第%1包").arg(i).toStdWString()) ? 1 : 0;
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(taken, SpeechQueue::MaxWaiting);
    QCOMPARE(VoicePlayerTestAccess::textsWaiting(player), SpeechQueue::MaxWaiting);
    QCOMPARE(g_log.size(), 1);
    QVERIFY2(g_log.first().contains(QLatin1String("later ones are skipped")), qPrintable(g_log.first()));
    QCOMPARE(VoicePlayerTestAccess::failures(player, true), 0);
}

// A speaker that says something as its input closes, while the station waits for it to end
// (as the station does when it shuts down): the station lets it go and lives on.
void VoicePlayerTest::speakerTalksWhileItEnds()
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("speaker"));
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho hello; while read l; do echo 'up 1'; done; echo bye\n");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    SpeakerProcess::setProgramForTesting(program);
    SpeakerProcess speaker(QStringLiteral("speech"), QStringLiteral("speech"),
                           [](const QByteArray &) { return SpeakerProcess::Line::Answer; });
    QVERIFY(speaker.send("say 1\n", 5000));
    QTRY_VERIFY(speaker.pid() > 0);
    speaker.stop(5000);
    SpeakerProcess::setProgramForTesting(QString());
    QVERIFY(!speaker.running());
    QVERIFY(!speaker.givenUp());
}

QTEST_MAIN(VoicePlayerTest)
#include "tst_voiceplayer.moc"
