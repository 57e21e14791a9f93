#pragma once
// A speech engine for the station's tests: it records what the voice player asks of it, and
// no speech service is started.

#include "VoicePlayer.h"
#include "VoicePlayer_p.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>

namespace stationtest {

// Records what the player asks of its engine. By default a text is spoken until finish() is
// called, so tests can hold the player's queue; FinishAtOnce is ready again as soon as it was
// asked to say a text.
class RecordingEngine : public SpeechEngine
{
public:
    enum Finishing { WaitForFinish, FinishAtOnce };

    explicit RecordingEngine(Finishing finishing = WaitForFinish) : m_finishing(finishing) {}

    QList<Voice> installed;
    QStringList said;
    double rate = 99;
    double volume = -1;
    int selected = -1;

    QList<Voice> voices() const override { return installed; }
    void selectVoice(int index) override { selected = index; }
    void setRate(double r) override { rate = r; }
    void setVolume(double v) override { volume = v; }
    void say(const QString &text) override
    {
        said << text;
        if (m_finishing == FinishAtOnce)
            emit ready();
    }
    // Ends the text being spoken; the player goes on with the next one.
    void finish() { emit ready(); }

private:
    Finishing m_finishing;
};

// From now on every engine the voice player makes is a recording one with `voices` installed.
inline void useRecordingEngine(RecordingEngine::Finishing finishing = RecordingEngine::FinishAtOnce,
                               const QList<SpeechEngine::Voice> &voices = {{QStringLiteral("test"),
                                                                            QLocale(QLocale::Chinese)}})
{
    setSpeechEngineFactoryForTesting([finishing, voices] {
        auto engine = std::make_unique<RecordingEngine>(finishing);
        engine->installed = voices;
        return std::unique_ptr<SpeechEngine>(std::move(engine));
    });
}

// The player's engine now; null before it made one, after it let it go, or for another kind.
inline RecordingEngine *recordingEngine()
{
    return dynamic_cast<RecordingEngine *>(VoicePlayerTestAccess::voice(VoicePlayer::instance()));
}

// What the player's engine was asked to say so far.
inline QStringList saidSoFar()
{
    const RecordingEngine *engine = recordingEngine();
    return engine ? engine->said : QStringList();
}

// What the player's engine said since the last call. A waiting engine is finished text by
// text first, so the player's queued texts are said too.
inline QStringList takeSpoken()
{
    RecordingEngine *engine = recordingEngine();
    if (!engine)
        return {};
    int before = -1;
    while (before != engine->said.size()) {
        before = engine->said.size();
        engine->finish();
    }
    const QStringList said = engine->said;
    engine->said.clear();
    return said;
}

// A stand-in speech service on a local socket, handed to libspeechd through SPEECHD_ADDRESS
// (or put where libspeechd looks without it) while it lives; kill() ends it as a SIGKILL of
// the daemon would.
class SpeechServiceStandIn
{
public:
    enum Answers {
        Never,     // accepts and never answers
        FirstLine, // answers the first line as the service would, then nothing
        Garbage,   // answers every line with bytes that are no answer
    };
    // `defaultSocket`: no SPEECHD_ADDRESS and no XDG_RUNTIME_DIR; the socket is where
    // libspeechd then looks, under a HOME of its own.
    explicit SpeechServiceStandIn(Answers answers = Never, bool defaultSocket = false)
        : m_answers(answers)
    {
        for (const char *name : {"SPEECHD_ADDRESS", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"})
            m_before.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
            while (QLocalSocket *s = m_server.nextPendingConnection()) {
                m_taken << s;
                QObject::connect(s, &QLocalSocket::readyRead, s, [this, s] { answer(s); });
            }
        });
        QString path = m_dir.filePath(QStringLiteral("speechd.sock"));
        if (defaultSocket) {
            const QString folder = m_dir.filePath(QStringLiteral(".cache/speech-dispatcher"));
            QDir().mkpath(folder);
            path = folder + QStringLiteral("/speechd.sock");
            qunsetenv("SPEECHD_ADDRESS");
            qunsetenv("XDG_RUNTIME_DIR");
            qunsetenv("XDG_CACHE_HOME");
            qputenv("HOME", m_dir.path().toLocal8Bit());
        }
        if (m_server.listen(path) && !defaultSocket)
            qputenv("SPEECHD_ADDRESS", "unix_socket:" + m_server.fullServerName().toLocal8Bit());
    }
    ~SpeechServiceStandIn()
    {
        kill();
        for (const Saved &saved : m_before) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }
    SpeechServiceStandIn(const SpeechServiceStandIn &) = delete;
    SpeechServiceStandIn &operator=(const SpeechServiceStandIn &) = delete;

    bool isListening() const { return m_server.isListening(); }
    // Bytes the clients sent so far (a client that is waiting for an answer has sent some).
    qint64 received() const { return m_received; }
    void kill()
    {
        qDeleteAll(m_taken);
        m_taken.clear();
        m_server.close();
    }

private:
    struct Saved
    {
        const char *name;
        QByteArray value;
        bool set;
    };

    void answer(QLocalSocket *s)
    {
        const QByteArray got = s->readAll();
        m_received += got.size();
        if (m_answers == Garbage) {
            s->write("\x01\xfe garbage \x7f\r\n");
        } else if (m_answers == FirstLine && !m_answeredFirst && got.contains('\n')) {
            m_answeredFirst = true;
            s->write("208 OK CLIENT NAME SET\r\n");
        }
    }

    Answers m_answers;
    QList<Saved> m_before;
    QTemporaryDir m_dir;
    QLocalServer m_server;
    QList<QLocalSocket *> m_taken;
    qint64 m_received = 0;
    bool m_answeredFirst = false;
};

} // namespace stationtest
