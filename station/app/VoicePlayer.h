#pragma once
// The station's one player for scan feedback: a short success or error sound, or a
// spoken text. Pages decide from the voice settings which of them to use.

#include <QString>

#include <memory>
#include <string>

class QObject;
class QThread;
class SoundWorker;
class SpeechWorker;

class VoicePlayer
{
public:
    static VoicePlayer *instance();

    ~VoicePlayer();
    VoicePlayer(const VoicePlayer &) = delete;
    VoicePlayer &operator=(const VoicePlayer &) = delete;

    // Sounds/success.mp3 or Sounds/error.mp3 of the base folder; replaces a sound still playing.
    // Played on a thread of its own (the sound service may not answer); returns at once.
    void playSound(bool success);
    // Rate -10..10. The speech service's engine comes up on a thread of its own and is given
    // up (prompts skipped until the next start) when it does not within a few seconds. False
    // when no speech engine can be made or it was given up.
    bool initSpeech(int rate);
    // Queued behind the texts still being spoken; returns at once, never waits on the engine.
    bool speak(const std::wstring &text);
    void releaseSpeech();

private:
    friend class VoicePlayerTestAccess;
    enum class SpeechState { None, Starting, Up, Failed, GivenUp };

    VoicePlayer();
    void engineCameUp(bool ok);
    void giveUpEngine();
    // Lets the engine go; waits at most `waitMs` for its thread (only when the program ends).
    void shutDownSpeech(int waitMs);
    void shutDownSound(int waitMs);

    SoundWorker *m_sound = nullptr;
    QThread *m_soundThread = nullptr;
    QString m_lastSound; // what playSound asked for last, for the tests
    bool m_soundStuckLogged = false;
    std::unique_ptr<QObject> m_guiSide; // timers and replies of the engine's thread
    SpeechWorker *m_worker = nullptr;
    QThread *m_thread = nullptr; // null: the worker runs on the caller's thread (test engines)
    SpeechState m_state = SpeechState::None;
};
