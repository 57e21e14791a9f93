#pragma once
// The speech engine behind VoicePlayer: Qt's text-to-speech in the program, a
// recording engine in tests.

#include <QList>
#include <QLocale>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class VoicePlayer;

class SpeechEngine : public QObject
{
    Q_OBJECT
public:
    struct Voice
    {
        QString name;
        QLocale locale;
    };

    ~SpeechEngine() override = default;

    // Every voice installed, in the engine's order.
    virtual QList<Voice> voices() const = 0;
    virtual void selectVoice(int index) = 0;
    virtual void setRate(double rate) = 0;     // -1..1
    virtual void setVolume(double volume) = 0; // 0..1
    virtual void say(const QString &text) = 0;

signals:
    // Speaking ended; the next text may go.
    void ready();
};

using SpeechEngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;

// Null restores Qt's engine. Test engines are made on the caller's thread unless `ownThread`.
void setSpeechEngineFactoryForTesting(SpeechEngineFactory factory, bool ownThread = false);
// How long an engine may take to come up before it is given up (0 restores the default).
void setSpeechStartLimitForTesting(int ms);

class VoicePlayerTestAccess
{
public:
    // The file the last playSound asked for; empty after forgetSound.
    static QString lastSound(VoicePlayer *p);
    static void forgetSound(VoicePlayer *p);
    // What the sound thread's player holds now: its media and volume (waits for the thread).
    static QPair<QUrl, int> playing(VoicePlayer *p);
    // Runs at the start of each sound on the sound thread (a stuck sound service); null: none.
    static void setSoundHook(std::function<void()> hook);
    // How long a sound may be stuck before later ones are skipped (0 restores the default).
    static void setSoundStuckLimit(int ms);
    // The engine once it is up (it lives on the worker's thread when that has one).
    static SpeechEngine *voice(VoicePlayer *p);
    // The engine is still coming up.
    static bool starting(VoicePlayer *p);
    // The engine was given up for this run.
    static bool givenUp(VoicePlayer *p);
    // Forgets a given-up engine, as a new start of the station would.
    static void forgetGivenUp(VoicePlayer *p);
};
