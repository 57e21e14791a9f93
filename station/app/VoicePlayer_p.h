#pragma once
// Test hooks of VoicePlayer. Tests may drive a speech engine of their own in the station's
// process; the program's engine lives in the speaker program.

#include "SpeechEngine.h"

#include <QPair>
#include <QString>
#include <QUrl>

class VoicePlayer;

// Null restores the speaker program's engine. Test engines are made on the caller's thread.
void setSpeechEngineFactoryForTesting(SpeechEngineFactory factory);
// How long the speaker's engine may take to come up (0 restores the default).
void setSpeechStartLimitForTesting(int ms);

class VoicePlayerTestAccess
{
public:
    // The file the last playSound asked for; empty after forgetSound.
    static QString lastSound(VoicePlayer *p);
    static void forgetSound(VoicePlayer *p);
    // What the sound speaker said it plays: its media and volume.
    static QPair<QUrl, int> playing(VoicePlayer *p);
    // How long the speaker may take to take a command, and to speak a text (0: the defaults).
    static void setAnswerLimits(int answerMs, int speakMs);
    // A test engine once it is up.
    static SpeechEngine *voice(VoicePlayer *p);
    // The speaker's engine is still coming up.
    static bool starting(VoicePlayer *p);
    // The speaker's engine is up.
    static bool speakerUp(VoicePlayer *p);
    // The speech speaker was given up for this run.
    static bool givenUp(VoicePlayer *p);
    // Failures of the speech or the sound speaker so far.
    static int failures(VoicePlayer *p, bool speech);
    // The speech or sound speaker's process id; 0 when none runs.
    static qint64 speakerPid(VoicePlayer *p, bool speech);
    // Texts handed to the speech speaker and not yet spoken.
    static int textsWaiting(VoicePlayer *p);
    // The program run as speaker; empty restores Velmor.Speaker beside the program.
    static void setSpeakerProgram(const QString &path);
    // Forgets failures of both speakers, as a new start of the station would.
    static void forgetGivenUp(VoicePlayer *p);
};
