#pragma once
// The station's one player for scan feedback: a short success or error sound, or a
// spoken text. Pages decide from the voice settings which of them to use.

#include <memory>
#include <string>

class VoicePlayerPrivate;

class VoicePlayer
{
public:
    static VoicePlayer *instance();

    ~VoicePlayer();
    VoicePlayer(const VoicePlayer &) = delete;
    VoicePlayer &operator=(const VoicePlayer &) = delete;

    // Sounds/success.mp3 or Sounds/error.mp3 of the base folder; replaces a sound still playing.
    // Played by the speaker program; returns at once.
    void playSound(bool success);
    // Rate -10..10. The engine comes up in the speaker program; a speaker that dies, hangs or
    // answers nonsense is started again a few times, then given up for the run. False when no
    // speech engine can be made or the speaker was given up.
    bool initSpeech(int rate);
    // Queued behind the texts still being spoken; returns at once, never waits on the engine.
    // False when the text was skipped (no engine, or too many texts wait).
    bool speak(const std::wstring &text);
    void releaseSpeech();

private:
    friend class VoicePlayerTestAccess;
    VoicePlayer();

    std::unique_ptr<VoicePlayerPrivate> d;
};
