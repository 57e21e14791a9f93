#pragma once
// A speech engine for the station's tests: it records what the voice player asks of it, and
// no speech service is started.

#include "VoicePlayer.h"
#include "VoicePlayer_p.h"

#include <QLocale>
#include <QStringList>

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

} // namespace stationtest
