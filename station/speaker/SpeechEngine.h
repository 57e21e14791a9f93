#pragma once
// A text-to-speech engine as the speech queue drives it: Qt's engine in the speaker program,
// a recording engine in tests.

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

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
