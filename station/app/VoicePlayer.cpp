#include "VoicePlayer.h"
#include "VoicePlayer_p.h"

#include "common/AtomicFile.h"
#include "core/BaseFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMediaPlayer>
#include <QTextToSpeech>
#include <QUrl>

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

void setSpeechEngineFactoryForTesting(SpeechEngineFactory factory)
{
    engineFactory() = std::move(factory);
}

QMediaPlayer *VoicePlayerTestAccess::player(VoicePlayer *p)
{
    return p->m_player;
}

SpeechEngine *VoicePlayerTestAccess::voice(VoicePlayer *p)
{
    return p->m_voice.get();
}

VoicePlayer *VoicePlayer::instance()
{
    static VoicePlayer player;
    return &player;
}

VoicePlayer::VoicePlayer()
    : m_player(new QMediaPlayer)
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
            player->releaseSpeech();
            delete player->m_player;
            player->m_player = nullptr;
        });
}

VoicePlayer::~VoicePlayer()
{
    releaseSpeech();
    delete m_player;
}

void VoicePlayer::playSound(bool success)
{
    if (!m_player)
        return;
    const QString file = QDir(soundsFolder()).filePath(success ? QStringLiteral("success.mp3") : QStringLiteral("error.mp3"));
    m_player->setMedia(QUrl::fromLocalFile(file));
    m_player->setVolume(100);
    m_player->play();
}

bool VoicePlayer::initSpeech(int rate)
{
    releaseSpeech();
    const SpeechEngineFactory &factory = engineFactory();
    m_voice = factory ? factory() : makeQtSpeechEngine();
    if (!m_voice) {
        qCDebug(lcVoice) << "not find Speech Engines ";
        return false;
    }
    const double qtRate = qBound(-1.0, rate / 10.0, 1.0);
    m_voice->setVolume(1.0);
    m_voice->setRate(qtRate);
    QObject::connect(m_voice.get(), &SpeechEngine::ready, m_voice.get(), [this] {
        m_speaking = false;
        speakNext();
    });

    const QList<SpeechEngine::Voice> voices = m_voice->voices();
    for (int i = 0; i < voices.size(); ++i) {
        if (voices.at(i).locale.name() == QLatin1String("zh_CN")) {
            m_voice->selectVoice(i);
            m_voice->setRate(qtRate);
            m_voice->setVolume(1.0);
            return true;
        }
        qCDebug(lcVoice) << PreferredVoiceLog;
    }
    return true;
}

bool VoicePlayer::speak(const std::wstring &text)
{
    if (!m_voice && !initSpeech(3))
        return false;
    // The engine's say() interrupts the text being spoken: the queue keeps them in turn.
    m_pending.enqueue(QString::fromStdWString(text));
    if (!m_speaking)
        speakNext();
    return true;
}

void VoicePlayer::speakNext()
{
    if (!m_voice || m_pending.isEmpty())
        return;
    m_speaking = true;
    m_voice->say(m_pending.dequeue());
}

void VoicePlayer::releaseSpeech()
{
    m_voice.reset();
    m_pending.clear();
    m_speaking = false;
}
