#include "VoicePlayer.h"
#include "VoicePlayer_p.h"
#include "RecordingSpeech.h"

#include "FileBytes.h"
#include "core/BaseFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QFile>
#include <QProcess>
#include <QTextToSpeech>
#include <QTest>

using stationtest::RecordingEngine;
using stationtest::recordingEngine;

namespace {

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

using velmor::test::readFile;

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
    void stuckSoundService();
    void preferredVoice_data();
    void preferredVoice();
    void speechQueue();
    void rateChange();
    void noEngine();
    void engineThatNeverComesUp();
    void stuckSpeechService();
    void realEngine();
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

void VoicePlayerTest::playSound()
{
    VoicePlayer *player = VoicePlayer::instance();
    player->playSound(true);
    QCOMPARE(VoicePlayerTestAccess::lastSound(player), sound(QStringLiteral("success.mp3")));
    QCOMPARE(VoicePlayerTestAccess::playing(player), qMakePair(QUrl::fromLocalFile(sound(QStringLiteral("success.mp3"))), 100));
    // A new sound replaces the one still playing.
    player->playSound(false);
    QCOMPARE(VoicePlayerTestAccess::playing(player), qMakePair(QUrl::fromLocalFile(sound(QStringLiteral("error.mp3"))), 100));
}

// A sound service that does not answer holds the sound thread, never the caller: later sounds
// are skipped with one line in the log until it answers again.
void VoicePlayerTest::stuckSoundService()
{
    auto release = std::make_shared<QSemaphore>();
    auto stuck = std::make_shared<QAtomicInt>(0);
    VoicePlayerTestAccess::setSoundHook([release, stuck] {
        stuck->storeRelease(1);
        release->acquire();
    });
    VoicePlayerTestAccess::setSoundStuckLimit(200);
    VoicePlayer *player = VoicePlayer::instance();
    player->playSound(true);
    QTRY_COMPARE(stuck->loadAcquire(), 1);
    QTest::qWait(300);
    for (int i = 0; i < 20; ++i)
        player->playSound(false);
    QCOMPARE(g_log.filter(QStringLiteral("sound service")).size(), 1);
    VoicePlayerTestAccess::setSoundHook({});
    release->release();
    QTRY_COMPARE(VoicePlayerTestAccess::playing(player).first, QUrl::fromLocalFile(sound(QStringLiteral("success.mp3"))));
    // Answering again, it plays again.
    player->playSound(false);
    QCOMPARE(VoicePlayerTestAccess::playing(player).first, QUrl::fromLocalFile(sound(QStringLiteral("error.mp3"))));
    VoicePlayerTestAccess::setSoundStuckLimit(0);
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
    QCOMPARE(VoicePlayerTestAccess::playing(player).first, QUrl::fromLocalFile(sound(QStringLiteral("success.mp3"))));
}

// An engine whose start never returns (a speech service that accepts and never answers):
// the player returns at once, gives the engine up after the limit with one line in the log,
// and skips prompts until the next start.
void VoicePlayerTest::engineThatNeverComesUp()
{
    auto release = std::make_shared<QSemaphore>();
    auto made = std::make_shared<QAtomicInt>(0);
    setSpeechEngineFactoryForTesting(
        [release, made] {
            made->ref();
            release->acquire();
            return std::unique_ptr<SpeechEngine>(std::make_unique<RecordingEngine>());
        },
        true);
    setSpeechStartLimitForTesting(300);
    VoicePlayer *player = VoicePlayer::instance();
    QVERIFY(player->speak(L"扫描成功"));
    QVERIFY(player->speak(L"第二包"));
    QTRY_COMPARE(made->loadAcquire(), 1);
    QVERIFY(!VoicePlayerTestAccess::voice(player));
    QTRY_VERIFY(VoicePlayerTestAccess::givenUp(player));
    QCOMPARE(g_log.size(), 1);
    QVERIFY2(g_log.first().contains(QLatin1String("did not answer")), qPrintable(g_log.first()));
    // Later prompts are skipped without a word and without another engine.
    for (int i = 0; i < 50; ++i)
        QVERIFY(!player->speak(L"扫描成功"));
    QVERIFY(!player->initSpeech(3));
    QCOMPARE(g_log.size(), 1);
    QCOMPARE(made->loadAcquire(), 1);
    // The engine that comes up late is let go on its own thread.
    release->release();
    QTest::qWait(50);
    setSpeechStartLimitForTesting(0);
    VoicePlayerTestAccess::forgetGivenUp(player);
}

// Qt's engine against a stand-in speech service that accepts and never answers, then is
// killed: the GUI thread never waits on it and the program lives on.
void VoicePlayerTest::stuckSpeechService()
{
    if (QTextToSpeech::availableEngines().isEmpty())
        QSKIP("no Qt speech engine installed");
    stationtest::StuckSpeechService standIn;
    QVERIFY(standIn.isListening());
    setSpeechStartLimitForTesting(500);

    VoicePlayer *player = VoicePlayer::instance();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 20; ++i)
        QVERIFY(player->speak(L"扫描成功"));
    QVERIFY2(clock.elapsed() < 1000, "the GUI thread waited on the speech service");
    QTRY_VERIFY(VoicePlayerTestAccess::givenUp(player));
    QCOMPARE(g_log.size(), 1);
    QVERIFY(!player->speak(L"扫描成功"));

    // The stand-in dies: the engine's thread gets out of its wait; the station lives on.
    standIn.kill();
    QTest::qWait(300);
    QVERIFY(!player->speak(L"扫描成功"));
    QCOMPARE(g_log.size(), 1);

    setSpeechStartLimitForTesting(0);
    VoicePlayerTestAccess::forgetGivenUp(player);
}

void VoicePlayerTest::realEngine()
{
    if (QTextToSpeech::availableEngines().isEmpty())
        QSKIP("no Qt speech engine installed");
    if (!qEnvironmentVariableIsSet("VELMOR_REAL_SPEECH_CHILD")) {
        // A speech service that hangs would hang the test: the check runs in a child with a time limit.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMOR_REAL_SPEECH_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("realEngine")});
        if (!child.waitForFinished(20000)) {
            child.kill();
            child.waitForFinished();
            QSKIP("the installed speech engine does not answer");
        }
        const QString output = QString::fromUtf8(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
        if (output.contains(QLatin1String("SKIP   :")))
            QSKIP("the installed speech engine does not start here");
        return;
    }

    VoicePlayer *player = VoicePlayer::instance();
    const auto up = [player] {
        if (!player->initSpeech(2))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (VoicePlayerTestAccess::starting(player) && waited.elapsed() < 15000)
            QTest::qWait(20);
        return VoicePlayerTestAccess::voice(player) != nullptr;
    };
    if (!up())
        QSKIP("the installed speech engine does not start here");
    auto *tts = VoicePlayerTestAccess::voice(player)->findChild<QTextToSpeech *>();
    QVERIFY(tts);
    QCOMPARE(tts->rate(), 0.2);
    QCOMPARE(tts->volume(), 1.0);
    bool chinese = false;
    for (const QLocale &l : tts->availableLocales())
        chinese = chinese || l.name() == QLatin1String("zh_CN");
    if (chinese)
        QCOMPARE(tts->locale().name(), QStringLiteral("zh_CN"));
    player->releaseSpeech();
    QVERIFY(player->initSpeech(-10));
    QTRY_VERIFY_WITH_TIMEOUT(VoicePlayerTestAccess::voice(player), 15000);
    tts = VoicePlayerTestAccess::voice(player)->findChild<QTextToSpeech *>();
    QVERIFY(tts);
    QCOMPARE(tts->rate(), -1.0);
}

QTEST_MAIN(VoicePlayerTest)
#include "tst_voiceplayer.moc"
