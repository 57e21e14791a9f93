#pragma once
// The speech engine behind VoicePlayer: Qt's text-to-speech in the program, a
// recording engine in tests.

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QMediaPlayer;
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

// Null restores Qt's engine.
void setSpeechEngineFactoryForTesting(SpeechEngineFactory factory);

class VoicePlayerTestAccess
{
public:
    static QMediaPlayer *player(VoicePlayer *p);
    static SpeechEngine *voice(VoicePlayer *p);
};
