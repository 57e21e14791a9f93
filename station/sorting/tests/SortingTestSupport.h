#pragma once
// What the sorting suites share: a speech engine that keeps what it was asked to say.

#include "VoicePlayer_p.h"

#include <QLocale>
#include <QStringList>

namespace sortingtest {

class RecordingEngine : public SpeechEngine
{
public:
    QList<Voice> voices() const override { return {Voice{QStringLiteral("test"), QLocale(QLocale::Chinese)}}; }
    void selectVoice(int) override {}
    void setRate(double) override {}
    void setVolume(double) override {}
    void say(const QString &text) override
    {
        said() << text;
        emit ready();
    }
    static QStringList &said()
    {
        static QStringList texts;
        return texts;
    }
};

inline void useRecordingEngine()
{
    setSpeechEngineFactoryForTesting([] { return std::unique_ptr<SpeechEngine>(new RecordingEngine); });
}

} // namespace sortingtest
