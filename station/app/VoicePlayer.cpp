/*
 * Plays the success and error sounds and speaks prompts through two separate speaker processes,
 * one for each job. Commands go out as single lines; replies come back through speechLine() and
 * soundLine(), which update the state and tell the process object how each line counts. Speech
 * goes from None to Starting and then to Up or NoEngine; a lost speaker takes it back to None,
 * from where speak() starts it again. With an engine factory set, a SpeechQueue in this process
 * takes the speech instead.
 */
#include "VoicePlayer.h"
#include "VoicePlayer_p.h"

#include "SpeakerProcess.h"
#include "SpeakerProtocol.h"
#include "SpeechQueue.h"

#include "common/AtomicFile.h"
#include "core/BaseFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcVoice, "velmor.station.voice")

namespace {

const char *const PreferredVoiceLog = "not find MS-Lili-2052-20-DSK use default SDK";
const char *const NoEngineLog = "not find Speech Engines ";

// Qt's engine lists every voice of the speech service as it comes up: 4 s or more with
// espeak-ng, longer on a loaded machine or with a service started on demand. A stuck service
// never answers.
constexpr int DefaultStartLimitMs = 15000;
// A speaker takes a command within milliseconds.
constexpr int DefaultAnswerLimitMs = 3000;
// Longer than any prompt takes to say.
constexpr int DefaultSpeakLimitMs = 30000;
// A prompt is a phrase or a value of a part, never a page of text.
constexpr int MaxTextLength = 500;

int startLimitMs = DefaultStartLimitMs;
int answerLimitMs = DefaultAnswerLimitMs;
int speakLimitMs = DefaultSpeakLimitMs;

SpeechEngineFactory &engineFactory()
{
    // Empty unless a factory has been set; initSpeech() takes an empty one as the sign to use the
    // speaker process.
    static SpeechEngineFactory factory;
    return factory;
}

QString soundsFolder()
{
    return QDir(Velmor::baseFolder()).filePath(QStringLiteral("Sounds"));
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

// One line of the speaker's input: no line breaks or other control characters, bounded.
QByteArray commandLine(const char *command, QString argument)
{
    // Counts UTF-16 units, so at most 500 of them, or 1500 bytes of UTF-8, follow the command.
    // Breaks become spaces because a line end inside the argument would start a second command:
    // "A12" and "OK" on two lines go out as "A12 OK".
    argument.truncate(MaxTextLength);
    for (QChar &c : argument)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return QByteArray(command) + ' ' + argument.toUtf8();
}

} // namespace

class VoicePlayerPrivate : public QObject
{
public:
    // None means that nothing is started and speak() may try. NoEngine means that a search found
    // nothing, and speak() returns false at once until initSpeech() or releaseSpeech() clears it.
    enum class Speech { None, Starting, Up, NoEngine };

    VoicePlayerPrivate()
        : speech(QStringLiteral("speech"), QStringLiteral("speech"), [this](const QByteArray &l) { return speechLine(l); })
        , sound(QStringLiteral("sound"), QStringLiteral("sound"), [this](const QByteArray &l) { return soundLine(l); })
    {
        // Times the prompt at the head of the queue, not the sum of all that wait.
        speakWatch.setSingleShot(true);
        connect(&speakWatch, &QTimer::timeout, this, [this] {
            speech.fail(QStringLiteral("did not finish a prompt within %1 ms").arg(speakLimitMs));
        });
        connect(&speech, &SpeakerProcess::lost, this, [this] { speechLetGo(); });
    }

    bool startSpeaker()
    {
        // True says only that the start command was handed over; whether there is an engine comes
        // later through speechLine().
        if (!speech.send(QByteArray(speaker::Speech) + ' ' + QByteArray::number(rate), startLimitMs))
            return false;
        state = Speech::Starting;
        return true;
    }

    void speechLetGo()
    {
        state = Speech::None;
        texts = 0;
        speakWatch.stop();
    }

    SpeakerProcess::Line speechLine(const QByteArray &line)
    {
        if (state == Speech::Starting && (line == "up 1" || line == "up 0")) {
            state = Speech::Up;
            if (line == "up 0")
                qCDebug(lcVoice) << PreferredVoiceLog; // once per engine, not per voice passed over
            return SpeakerProcess::Line::Answer;
        }
        if (state == Speech::Starting && line == speaker::None) {
            qCDebug(lcVoice) << NoEngineLog;
            speech.stop();
            speechLetGo();
            // Set last, because speechLetGo() has just put the state to None, which would make
            // speak() look for an engine again at every prompt.
            state = Speech::NoEngine;
            return SpeakerProcess::Line::Answer;
        }
        if (state == Speech::Up && line == speaker::Ok)
            return SpeakerProcess::Line::Answer;
        // Each finished prompt gives the next one a full limit of its own: with 3 outstanding, two
        // replies restart the watch and the third stops it. A reply with nothing outstanding is
        // unexpected.
        if (line == speaker::Done && texts > 0) {
            if (--texts > 0)
                speakWatch.start(speakLimitMs);
            else
                speakWatch.stop();
            return SpeakerProcess::Line::Notice;
        }
        return SpeakerProcess::Line::Unexpected;
    }

    SpeakerProcess::Line soundLine(const QByteArray &line)
    {
        const QList<QByteArray> words = line.split(' ');
        bool number = false;
        // Exactly three words are taken: the reply word, an encoded URL, which holds no blanks,
        // and the volume. Any other line leaves the last report untouched.
        if (words.size() != 3 || words.at(0) != speaker::Playing)
            return SpeakerProcess::Line::Unexpected;
        const int volume = words.at(2).toInt(&number);
        if (!number)
            return SpeakerProcess::Line::Unexpected;
        playing = qMakePair(QUrl::fromEncoded(words.at(1)), volume);
        return SpeakerProcess::Line::Answer;
    }

    SpeakerProcess speech;
    SpeakerProcess sound;
    Speech state = Speech::None;
    // Survives a lost speaker, so that a restart speaks at the same rate; releaseSpeech() puts 3
    // back.
    int rate = 3;
    int texts = 0; // handed to the speaker, not yet spoken
    bool floodLogged = false;
    QTimer speakWatch;
    // Test engines run here instead.
    std::unique_ptr<SpeechQueue> local;
    QString lastSound;
    QPair<QUrl, int> playing;
};

void setSpeechEngineFactoryForTesting(SpeechEngineFactory factory)
{
    engineFactory() = std::move(factory);
}

void setSpeechStartLimitForTesting(int ms)
{
    startLimitMs = ms > 0 ? ms : DefaultStartLimitMs;
}

QString VoicePlayerTestAccess::lastSound(VoicePlayer *p)
{
    return p->d->lastSound;
}

void VoicePlayerTestAccess::forgetSound(VoicePlayer *p)
{
    p->d->lastSound.clear();
}

QPair<QUrl, int> VoicePlayerTestAccess::playing(VoicePlayer *p)
{
    return p->d->playing;
}

void VoicePlayerTestAccess::setAnswerLimits(int answerMs, int speakMs)
{
    answerLimitMs = answerMs > 0 ? answerMs : DefaultAnswerLimitMs;
    speakLimitMs = speakMs > 0 ? speakMs : DefaultSpeakLimitMs;
}

SpeechEngine *VoicePlayerTestAccess::voice(VoicePlayer *p)
{
    return p->d->local ? p->d->local->engine() : nullptr;
}

bool VoicePlayerTestAccess::starting(VoicePlayer *p)
{
    return p->d->state == VoicePlayerPrivate::Speech::Starting;
}

bool VoicePlayerTestAccess::speakerUp(VoicePlayer *p)
{
    return p->d->state == VoicePlayerPrivate::Speech::Up && p->d->speech.running();
}

bool VoicePlayerTestAccess::givenUp(VoicePlayer *p)
{
    return p->d->speech.givenUp();
}

int VoicePlayerTestAccess::failures(VoicePlayer *p, bool speech)
{
    return (speech ? p->d->speech : p->d->sound).failures();
}

qint64 VoicePlayerTestAccess::speakerPid(VoicePlayer *p, bool speech)
{
    return (speech ? p->d->speech : p->d->sound).pid();
}

int VoicePlayerTestAccess::textsWaiting(VoicePlayer *p)
{
    return p->d->texts;
}

void VoicePlayerTestAccess::setSpeakerProgram(const QString &path)
{
    SpeakerProcess::setProgramForTesting(path);
}

void VoicePlayerTestAccess::forgetGivenUp(VoicePlayer *p)
{
    p->d->speech.forgetFailures();
    p->d->sound.forgetFailures();
}

VoicePlayer *VoicePlayer::instance()
{
    // The first call builds the player, and its timer then belongs to the calling thread, which
    // must run an event loop for the timer to fire.
    static VoicePlayer player;
    return &player;
}

VoicePlayer::VoicePlayer()
    : d(std::make_unique<VoicePlayerPrivate>())
{
    const QString folder = soundsFolder();
    if (!QDir().mkpath(folder))
        qCWarning(lcVoice).noquote() << "cannot create" << folder;
    provideSound(folder, QStringLiteral("success.mp3"));
    provideSound(folder, QStringLiteral("error.mp3"));
    // The speakers go while the application object still exists; the static itself outlives it.
    if (QCoreApplication::instance())
        qAddPostRoutine([] {
            VoicePlayer *player = VoicePlayer::instance();
            player->d->local.reset();
            player->d->speech.stop(300);
            player->d->sound.stop(300);
        });
}

VoicePlayer::~VoicePlayer() = default;

void VoicePlayer::playSound(bool success)
{
    const QString file = QDir(soundsFolder()).filePath(success ? QStringLiteral("success.mp3") : QStringLiteral("error.mp3"));
    d->lastSound = file;
    d->sound.send(commandLine(speaker::Play, file), answerLimitMs);
}

bool VoicePlayer::initSpeech(int rate)
{
    releaseSpeech();
    // releaseSpeech() has just set the rate to 3, so the wanted one goes in afterwards. speak()
    // passes d->rate itself: with 5, the by-value argument keeps the 5 while the field drops to 3
    // and gets 5 back here.
    d->rate = rate;
    const SpeechEngineFactory factory = engineFactory();
    if (!factory)
        return d->startSpeaker();
    std::unique_ptr<SpeechEngine> engine = factory();
    if (!engine) {
        qCDebug(lcVoice) << NoEngineLog;
        d->state = VoicePlayerPrivate::Speech::NoEngine;
        return false;
    }
    d->local = std::make_unique<SpeechQueue>();
    // A false result only logs the line about the preferred voice; the engine is used all the
    // same.
    if (!d->local->start(std::move(engine), rate))
        qCDebug(lcVoice) << PreferredVoiceLog;
    d->state = VoicePlayerPrivate::Speech::Up;
    return true;
}

bool VoicePlayer::speak(const std::wstring &text)
{
    // A missing engine is looked for once, not at every prompt; a speaker that failed is
    // started again with the rate it had.
    if (d->state == VoicePlayerPrivate::Speech::None && !initSpeech(d->rate))
        return false;
    if (d->state == VoicePlayerPrivate::Speech::NoEngine)
        return false;
    if (d->local)
        return d->local->say(QString::fromStdWString(text));
    // Counts prompts handed over and not yet reported as spoken, so a slow speaker cannot pile
    // them up without bound. The log line comes once per flood, and the next prompt that passes
    // this check re-arms it.
    if (d->texts >= SpeechQueue::MaxWaiting) {
        if (!d->floodLogged)
            qCInfo(lcVoice).noquote() << QStringLiteral("%1 spoken prompts wait: later ones are skipped until they "
                                                        "are spoken")
                                             .arg(d->texts);
        d->floodLogged = true;
        return false;
    }
    d->floodLogged = false;
    // Texts asked for while the engine comes up wait in the pipe behind its start.
    if (!d->speech.send(commandLine(speaker::Say, QString::fromStdWString(text)), answerLimitMs))
        return false;
    // Only the first outstanding prompt starts the watch; later ones are covered when speechLine()
    // restarts it. While the engine is still coming up, its start time is added: 30000 + 15000 =
    // 45000 ms by default.
    if (d->texts++ == 0)
        d->speakWatch.start(speakLimitMs + (d->state == VoicePlayerPrivate::Speech::Starting ? startLimitMs : 0));
    return true;
}

// Also clears NoEngine and the chosen rate, so the next speak() looks for an engine afresh, with
// rate 3.
void VoicePlayer::releaseSpeech()
{
    d->local.reset();
    d->speech.stop();
    d->speechLetGo();
    d->rate = 3;
}
