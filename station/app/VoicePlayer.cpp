#include "VoicePlayer.h"
#include "VoicePlayer_p.h"

#include "common/AtomicFile.h"
#include "core/BaseFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QDateTime>
#include <QMediaPlayer>
#include <QMutex>
#include <QQueue>
#include <QThread>
#include <QTimer>
#include <QTextToSpeech>
#include <QUrl>

#include <atomic>

Q_LOGGING_CATEGORY(lcVoice, "velmor.station.voice")

namespace {

const char *const PreferredVoiceLog = "not find MS-Lili-2052-20-DSK use default SDK";

QString soundsFolder()
{
    return QDir(Velmor::baseFolder()).filePath(QStringLiteral("Sounds"));
}

class QtSpeechEngine : public SpeechEngine
{
public:
    explicit QtSpeechEngine(QTextToSpeech *tts)
        : m_tts(tts)
    {
        m_tts->setParent(this);
        // Qt lists voices per locale: gather them all, in the engine's locale order.
        const QLocale current = m_tts->locale();
        for (const QLocale &locale : m_tts->availableLocales()) {
            m_tts->setLocale(locale);
            for (const QVoice &voice : m_tts->availableVoices())
                m_voices.append({{voice.name(), locale}, voice});
        }
        m_tts->setLocale(current);
        connect(m_tts, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
            if (state == QTextToSpeech::Ready)
                emit ready();
        });
    }

    QList<Voice> voices() const override
    {
        QList<Voice> out;
        for (const auto &v : m_voices)
            out.append(v.first);
        return out;
    }
    void selectVoice(int index) override
    {
        m_tts->setLocale(m_voices.at(index).first.locale);
        m_tts->setVoice(m_voices.at(index).second);
    }
    void setRate(double rate) override { m_tts->setRate(rate); }
    void setVolume(double volume) override { m_tts->setVolume(volume); }
    void say(const QString &text) override { m_tts->say(text); }

private:
    QTextToSpeech *m_tts;
    QList<QPair<Voice, QVoice>> m_voices;
};

// libspeechd waits for ever on a speech service that accepts and never answers, and crashes
// when that service dies meanwhile: the service is asked first, with a bound. True when it
// answered, or when there is none to ask (libspeechd then starts one, or fails on its own).
bool speechServiceAnswers(int limitMs)
{
    const QByteArray address = qgetenv("SPEECHD_ADDRESS");
    QString path;
    if (address.startsWith("unix_socket:")) {
        path = QString::fromLocal8Bit(address.mid(int(qstrlen("unix_socket:"))));
    } else if (address.isEmpty()) {
        const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
        if (!runtime.isEmpty())
            path = runtime + QStringLiteral("/speech-dispatcher/speechd.sock");
    }
    if (path.isEmpty() || !QFileInfo::exists(path))
        return true;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(limitMs))
        return true; // a stale socket: nobody to wait for
    QElapsedTimer waited;
    waited.start();
    socket.write("SET SELF CLIENT_NAME \"velmor:probe:main\"\r\n");
    while (!socket.canReadLine()) {
        const qint64 left = limitMs - waited.elapsed();
        if (left <= 0 || socket.state() != QLocalSocket::ConnectedState || !socket.waitForReadyRead(int(left)))
            return false;
    }
    socket.write("QUIT\r\n");
    socket.waitForBytesWritten(100);
    return true;
}

std::unique_ptr<SpeechEngine> makeQtSpeechEngine()
{
    if (QTextToSpeech::availableEngines().isEmpty())
        return nullptr;
    auto *tts = new QTextToSpeech;
    if (tts->state() == QTextToSpeech::BackendError) {
        delete tts;
        return nullptr;
    }
    return std::make_unique<QtSpeechEngine>(tts);
}

SpeechEngineFactory &engineFactory()
{
    static SpeechEngineFactory factory;
    return factory;
}

bool factoryOnOwnThread = false;

// A working speech service that is started on demand takes 3 to 5 s; a stuck one never answers.
constexpr int DefaultStartLimitMs = 8000;
int startLimitMs = DefaultStartLimitMs;

// Ends a worker's thread without waiting for it beyond `waitMs`: `stop` runs on the thread
// once it gets out of what holds it, and the worker and the thread go when it ends.
void letThreadGo(QThread *thread, QObject *worker, const std::function<void()> &stop, int waitMs)
{
    QMetaObject::invokeMethod(worker, stop, Qt::QueuedConnection);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->quit();
    if (waitMs > 0)
        thread->wait(unsigned(waitMs));
}

// Copies a built-in sound beside the program unless one is there already.
void provideSound(const QString &folder, const QString &name)
{
    const QString target = QDir(folder).filePath(name);
    if (QFileInfo::exists(target))
        return;
    QString error;
    if (!velmor::copyFileAtomically(QStringLiteral(":/MainWidget/Resources/") + name, target, &error)) {
        qCWarning(lcVoice).noquote() << "cannot copy" << name << "to" << folder << error;
        return;
    }
    // Resources are read-only; the operator may replace the copy.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

} // namespace

// Owns the engine and the texts waiting for it, on the thread the engine was made on: Qt's
// engine connects to the speech service while it is built and may wait there for ever.
class SpeechWorker : public QObject
{
    Q_OBJECT
public:
    explicit SpeechWorker(SpeechEngineFactory factory)
        : m_factory(std::move(factory))
    {
    }

    SpeechEngine *engine() const { return m_engine.get(); }
    // Set by the player once it stopped waiting for start(): whatever comes up is let go.
    std::atomic<bool> abandoned{false};

    void start(int rate, int limitMs)
    {
        if (!m_factory && !speechServiceAnswers(limitMs)) {
            emit up(int(Outcome::NotAnswering));
            return;
        }
        std::unique_ptr<SpeechEngine> engine = m_factory ? m_factory() : makeQtSpeechEngine();
        if (abandoned)
            return;
        if (!engine) {
            qCDebug(lcVoice) << "not find Speech Engines ";
            emit up(int(Outcome::NoEngine));
            return;
        }
        const double qtRate = qBound(-1.0, rate / 10.0, 1.0);
        engine->setVolume(1.0);
        engine->setRate(qtRate);
        connect(engine.get(), &SpeechEngine::ready, this, [this] {
            m_speaking = false;
            speakNext();
        });
        const QList<SpeechEngine::Voice> voices = engine->voices();
        int preferred = -1;
        for (int i = 0; i < voices.size() && preferred < 0; ++i) {
            if (voices.at(i).locale.name() == QLatin1String("zh_CN"))
                preferred = i;
        }
        if (preferred >= 0) {
            engine->selectVoice(preferred);
            engine->setRate(qtRate);
            engine->setVolume(1.0);
        } else if (!voices.isEmpty()) {
            // Once per engine, not once per voice passed over (espeak lists hundreds).
            qCDebug(lcVoice) << PreferredVoiceLog;
        }
        m_engine = std::move(engine);
        emit up(int(Outcome::Up));
    }

    void say(const QString &text)
    {
        if (!m_engine)
            return;
        // The engine's say() interrupts the text being spoken: the queue keeps them in turn.
        m_pending.enqueue(text);
        if (!m_speaking)
            speakNext();
    }

    void stop()
    {
        m_engine.reset();
        m_pending.clear();
        m_speaking = false;
    }

    enum class Outcome { Up, NoEngine, NotAnswering };

signals:
    // An Outcome; an int, so it crosses threads without a registered type.
    void up(int outcome);

private:
    void speakNext()
    {
        if (!m_engine || m_pending.isEmpty())
            return;
        m_speaking = true;
        m_engine->say(m_pending.dequeue());
    }

    SpeechEngineFactory m_factory;
    std::unique_ptr<SpeechEngine> m_engine;
    QQueue<QString> m_pending;
    bool m_speaking = false;
};

namespace {
QMutex soundHookMutex;
std::function<void()> soundHook;
// A sound starts within milliseconds; one that has not after this is stuck in the sound service.
constexpr int DefaultSoundStuckLimitMs = 3000;
int soundStuckLimitMs = DefaultSoundStuckLimitMs;
} // namespace

// Owns the media player on the sound thread: GStreamer may wait there for a sound service
// that does not answer, and a new sound waits for the stuck one to stop.
class SoundWorker : public QObject
{
    Q_OBJECT
public:
    // When the sound being started began, in ms since the epoch; 0 when none is being started.
    std::atomic<qint64> busySince{0};

    void play(const QUrl &file)
    {
        busySince = QDateTime::currentMSecsSinceEpoch();
        {
            std::function<void()> hook;
            {
                QMutexLocker lock(&soundHookMutex);
                hook = soundHook;
            }
            if (hook)
                hook();
        }
        if (!m_player)
            m_player = new QMediaPlayer(this);
        m_player->setMedia(file);
        m_player->setVolume(100);
        m_player->play();
        busySince = 0;
    }
    QPair<QUrl, int> playing() const
    {
        return m_player ? qMakePair(m_player->media().request().url(), m_player->volume()) : QPair<QUrl, int>();
    }
    void stop()
    {
        delete m_player;
        m_player = nullptr;
    }

private:
    QMediaPlayer *m_player = nullptr;
};

void setSpeechEngineFactoryForTesting(SpeechEngineFactory factory, bool ownThread)
{
    engineFactory() = std::move(factory);
    factoryOnOwnThread = ownThread;
}

void setSpeechStartLimitForTesting(int ms)
{
    startLimitMs = ms > 0 ? ms : DefaultStartLimitMs;
}

QString VoicePlayerTestAccess::lastSound(VoicePlayer *p)
{
    return p->m_lastSound;
}

void VoicePlayerTestAccess::forgetSound(VoicePlayer *p)
{
    p->m_lastSound.clear();
}

QPair<QUrl, int> VoicePlayerTestAccess::playing(VoicePlayer *p)
{
    QPair<QUrl, int> now;
    if (p->m_sound)
        QMetaObject::invokeMethod(
            p->m_sound, [&now, worker = p->m_sound] { now = worker->playing(); }, Qt::BlockingQueuedConnection);
    return now;
}

void VoicePlayerTestAccess::setSoundHook(std::function<void()> hook)
{
    QMutexLocker lock(&soundHookMutex);
    soundHook = std::move(hook);
}

void VoicePlayerTestAccess::setSoundStuckLimit(int ms)
{
    soundStuckLimitMs = ms > 0 ? ms : DefaultSoundStuckLimitMs;
}

SpeechEngine *VoicePlayerTestAccess::voice(VoicePlayer *p)
{
    return p->m_state == VoicePlayer::SpeechState::Up && p->m_worker ? p->m_worker->engine() : nullptr;
}

bool VoicePlayerTestAccess::starting(VoicePlayer *p)
{
    return p->m_state == VoicePlayer::SpeechState::Starting;
}

bool VoicePlayerTestAccess::givenUp(VoicePlayer *p)
{
    return p->m_state == VoicePlayer::SpeechState::GivenUp;
}

void VoicePlayerTestAccess::forgetGivenUp(VoicePlayer *p)
{
    if (p->m_state == VoicePlayer::SpeechState::GivenUp)
        p->m_state = VoicePlayer::SpeechState::None;
}

VoicePlayer *VoicePlayer::instance()
{
    static VoicePlayer player;
    return &player;
}

VoicePlayer::VoicePlayer()
    : m_guiSide(std::make_unique<QObject>())
{
    const QString folder = soundsFolder();
    if (!QDir().mkpath(folder))
        qCWarning(lcVoice).noquote() << "cannot create" << folder;
    provideSound(folder, QStringLiteral("success.mp3"));
    provideSound(folder, QStringLiteral("error.mp3"));
    // The player and the voice go while the application object still exists; the static
    // itself outlives it.
    if (QCoreApplication::instance())
        qAddPostRoutine([] {
            VoicePlayer *player = VoicePlayer::instance();
            player->shutDownSpeech(1000);
            player->shutDownSound(1000);
        });
}

VoicePlayer::~VoicePlayer()
{
    releaseSpeech();
    shutDownSound(0);
}

void VoicePlayer::playSound(bool success)
{
    const QString file = QDir(soundsFolder()).filePath(success ? QStringLiteral("success.mp3") : QStringLiteral("error.mp3"));
    m_lastSound = file;
    if (!m_sound) {
        m_sound = new SoundWorker;
        m_soundThread = new QThread;
        m_soundThread->setObjectName(QStringLiteral("sound"));
        m_sound->moveToThread(m_soundThread);
        m_soundThread->start();
    }
    const qint64 since = m_sound->busySince;
    if (since != 0 && QDateTime::currentMSecsSinceEpoch() - since > soundStuckLimitMs) {
        if (!m_soundStuckLogged)
            qCWarning(lcVoice).noquote() << QStringLiteral("the sound service did not answer within %1 ms: sounds are "
                                                           "skipped until it does")
                                                .arg(soundStuckLimitMs);
        m_soundStuckLogged = true;
        return;
    }
    m_soundStuckLogged = false;
    const QUrl url = QUrl::fromLocalFile(file);
    QMetaObject::invokeMethod(m_sound, [worker = m_sound, url] { worker->play(url); }, Qt::QueuedConnection);
}

void VoicePlayer::shutDownSound(int waitMs)
{
    if (!m_sound)
        return;
    SoundWorker *worker = m_sound;
    letThreadGo(m_soundThread, worker, [worker] { worker->stop(); }, waitMs);
    m_sound = nullptr;
    m_soundThread = nullptr;
}

bool VoicePlayer::initSpeech(int rate)
{
    releaseSpeech();
    if (m_state == SpeechState::GivenUp)
        return false; // a stuck service is tried again at the next start, not per prompt
    const SpeechEngineFactory factory = engineFactory();
    m_worker = new SpeechWorker(factory);
    m_state = SpeechState::Starting;
    SpeechWorker *worker = m_worker;
    QObject::connect(m_worker, &SpeechWorker::up, m_guiSide.get(), [this, worker](int result) {
        const auto outcome = SpeechWorker::Outcome(result);
        if (worker != m_worker || m_state != SpeechState::Starting)
            return;
        if (outcome == SpeechWorker::Outcome::NotAnswering)
            giveUpEngine();
        else
            engineCameUp(outcome == SpeechWorker::Outcome::Up);
    });
    if (factory && !factoryOnOwnThread) {
        m_worker->start(rate, startLimitMs);
        return m_state == SpeechState::Up;
    }
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("speech"));
    m_worker->moveToThread(m_thread);
    m_thread->start();
    // The worker asks the service with a shorter bound, so it usually decides first.
    const int probeMs = startLimitMs * 3 / 4;
    QMetaObject::invokeMethod(m_worker, [worker, rate, probeMs] { worker->start(rate, probeMs); }, Qt::QueuedConnection);
    QTimer::singleShot(startLimitMs, m_guiSide.get(), [this, worker] {
        if (worker == m_worker && m_state == SpeechState::Starting)
            giveUpEngine();
    });
    return true;
}

void VoicePlayer::engineCameUp(bool ok)
{
    if (ok) {
        m_state = SpeechState::Up;
        return;
    }
    shutDownSpeech(0);
    m_state = SpeechState::Failed;
}

void VoicePlayer::giveUpEngine()
{
    qCWarning(lcVoice).noquote() << QStringLiteral("the speech service did not answer within %1 ms: spoken prompts "
                                                   "are skipped until the station starts again")
                                        .arg(startLimitMs);
    shutDownSpeech(0);
    m_state = SpeechState::GivenUp;
}

bool VoicePlayer::speak(const std::wstring &text)
{
    // A missing engine is looked for once, not at every prompt.
    if (m_state == SpeechState::None && !initSpeech(3))
        return false;
    if (!m_worker)
        return false;
    // Texts asked for while the engine comes up wait in the worker's queue behind start().
    const QString t = QString::fromStdWString(text);
    if (m_thread)
        QMetaObject::invokeMethod(m_worker, [worker = m_worker, t] { worker->say(t); }, Qt::QueuedConnection);
    else
        m_worker->say(t);
    return true;
}

void VoicePlayer::releaseSpeech()
{
    shutDownSpeech(0);
}

void VoicePlayer::shutDownSpeech(int waitMs)
{
    if (m_worker) {
        QObject::disconnect(m_worker, nullptr, m_guiSide.get(), nullptr);
        if (!m_thread) {
            delete m_worker;
        } else {
            // The thread may be stuck inside the engine: nothing here waits for it without a
            // bound. Whatever it still holds goes when it gets out.
            SpeechWorker *worker = m_worker;
            worker->abandoned = true;
            letThreadGo(m_thread, worker, [worker] { worker->stop(); }, waitMs);
        }
    }
    m_worker = nullptr;
    m_thread = nullptr;
    if (m_state != SpeechState::GivenUp)
        m_state = SpeechState::None;
}

#include "VoicePlayer.moc"
