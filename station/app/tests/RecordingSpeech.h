#pragma once
// A speech engine for the station's tests: it records what the voice player asks of it.

#include "VoicePlayer_p.h"

#include <QStringList>

namespace stationtest {

// Records what the player asks of its engine; finish() ends the text being spoken.
class RecordingEngine : public SpeechEngine
{
public:
    QList<Voice> installed;
    QStringList said;
    double rate = 99;
    double volume = -1;
    int selected = -1;

    QList<Voice> voices() const override { return installed; }
    void selectVoice(int index) override { selected = index; }
    void setRate(double r) override { rate = r; }
    void setVolume(double v) override { volume = v; }
    void say(const QString &text) override { said << text; }
    void finish() { emit ready(); }
};

} // namespace stationtest
