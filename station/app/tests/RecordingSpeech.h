#pragma once
// A speech engine for the station's tests: it records what the voice player asks of it, and
// no speech service is started.

#include "VoicePlayer.h"
#include "VoicePlayer_p.h"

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

// A speech service that accepts connections and never answers, handed to libspeechd through
// SPEECHD_ADDRESS while it lives; kill() ends it as a SIGKILL of the daemon would.
class StuckSpeechService
{
public:
    StuckSpeechService()
        : m_before(qgetenv("SPEECHD_ADDRESS"))
    {
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
            while (QLocalSocket *s = m_server.nextPendingConnection())
                m_taken << s; // read nothing, answer nothing
        });
        if (m_server.listen(m_dir.filePath(QStringLiteral("speechd.sock"))))
            qputenv("SPEECHD_ADDRESS", "unix_socket:" + m_server.fullServerName().toLocal8Bit());
    }
    ~StuckSpeechService()
    {
        kill();
        if (m_before.isNull())
            qunsetenv("SPEECHD_ADDRESS");
        else
            qputenv("SPEECHD_ADDRESS", m_before);
    }
    StuckSpeechService(const StuckSpeechService &) = delete;
    StuckSpeechService &operator=(const StuckSpeechService &) = delete;

    bool isListening() const { return m_server.isListening(); }
    void kill()
    {
        qDeleteAll(m_taken);
        m_taken.clear();
        m_server.close();
    }

private:
    QByteArray m_before;
    QTemporaryDir m_dir;
    QLocalServer m_server;
    QList<QLocalSocket *> m_taken;
};

} // namespace stationtest
