// The station's speaker: owns the speech engine and the sound player, so that a speech
// library that ends or faults its process (libspeechd on a misbehaving speech service) takes
// only this program with it. Reads commands on standard input (SpeakerProtocol.h).
#include "SpeakerProtocol.h"
#include "SpeechQueue.h"

#include <QCoreApplication>
#include <QMediaPlayer>
#include <QSocketNotifier>
#include <QTextToSpeech>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// One entry per locale, not per voice: asking the speech service for every locale's voices
// takes seconds (espeak-ng has over a hundred), and the first voice of a locale is taken.
class QtSpeechEngine : public SpeechEngine
{
public:
    explicit QtSpeechEngine(QTextToSpeech *tts)
        : m_tts(tts)
        , m_locales(tts->availableLocales())
    {
        m_tts->setParent(this);
        connect(m_tts, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
            // An engine that fails a text never gets back to Ready: the text counts as spoken.
            if (state == QTextToSpeech::Ready || state == QTextToSpeech::BackendError)
                emit ready();
        });
    }

    QList<Voice> voices() const override
    {
        QList<Voice> out;
        for (const QLocale &locale : m_locales)
            out.append({locale.name(), locale});
        return out;
    }
    void selectVoice(int index) override
    {
        m_tts->setLocale(m_locales.at(index));
        const QVector<QVoice> voices = m_tts->availableVoices();
        if (!voices.isEmpty())
            m_tts->setVoice(voices.first());
    }
    void setRate(double rate) override { m_tts->setRate(rate); }
    void setVolume(double volume) override { m_tts->setVolume(volume); }
    void say(const QString &text) override { m_tts->say(text); }

private:
    QTextToSpeech *m_tts;
    QVector<QLocale> m_locales;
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

class Speaker : public QObject
{
public:
    explicit Speaker(int answers)
        : m_answers(answers)
        , m_input(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&m_input, &QSocketNotifier::activated, this, &Speaker::readInput);
        connect(&m_queue, &SpeechQueue::finished, this, [this] { answer(speaker::Done); });
    }

    void greet() { answer(speaker::Hello); }

private:
    void readInput()
    {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n <= 0) {
            // The station let us go (or ended).
            m_input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        m_pending.append(buffer, int(n));
        int end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            handle(QString::fromUtf8(line));
        }
        if (m_pending.size() > speaker::MaxLine)
            m_pending.clear();
    }

    void handle(const QString &line)
    {
        const int space = line.indexOf(QLatin1Char(' '));
        const QString command = line.left(space);
        const QString argument = space < 0 ? QString() : line.mid(space + 1);
        if (command == QLatin1String(speaker::Speech)) {
            std::unique_ptr<SpeechEngine> engine = makeQtSpeechEngine();
            if (!engine) {
                m_queue.stop();
                answer(speaker::None);
                return;
            }
            const bool preferred = m_queue.start(std::move(engine), argument.toInt());
            answer(QByteArray(speaker::Up) + (preferred ? " 1" : " 0"));
        } else if (command == QLatin1String(speaker::Say)) {
            answer(speaker::Ok);
            if (!m_queue.say(argument))
                answer(speaker::Done);
        } else if (command == QLatin1String(speaker::Play)) {
            if (!m_player)
                m_player = new QMediaPlayer(this);
            m_player->setMedia(QUrl::fromLocalFile(argument));
            m_player->setVolume(100);
            m_player->play();
            answer(QByteArray(speaker::Playing) + ' ' + m_player->media().request().url().toEncoded() + ' '
                   + QByteArray::number(m_player->volume()));
        } else {
            std::fprintf(stderr, "speaker: unknown command\n");
            QCoreApplication::exit(2);
        }
    }

    void answer(const QByteArray &line)
    {
        const QByteArray out = line + '\n';
        const char *p = out.constData();
        qsizetype left = out.size();
        while (left > 0) {
            const ssize_t n = ::write(m_answers, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                QCoreApplication::exit(1);
                return;
            }
            p += n;
            left -= n;
        }
    }

    int m_answers;
    QSocketNotifier m_input;
    QByteArray m_pending;
    SpeechQueue m_queue;
    QMediaPlayer *m_player = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    // Ends with the station, also when the station is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The answers go on a private copy of standard output: what the libraries print on it
    // goes to standard error instead of into the answers.
    const int answers = ::dup(STDOUT_FILENO);
    if (answers < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 1;
    ::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    Speaker speaker(answers);
    speaker.greet();
    return app.exec();
}
