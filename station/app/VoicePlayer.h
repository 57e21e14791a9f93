#pragma once
// The station's one player for scan feedback: a short success or error sound, or a
// spoken text. Pages decide from the voice settings which of them to use.

#include <QQueue>
#include <QString>

#include <memory>
#include <string>

class QMediaPlayer;
class SpeechEngine;

class VoicePlayer
{
public:
    static VoicePlayer *instance();

    ~VoicePlayer();
    VoicePlayer(const VoicePlayer &) = delete;
    VoicePlayer &operator=(const VoicePlayer &) = delete;

    // Sounds/success.mp3 or Sounds/error.mp3 of the base folder; replaces a sound still playing.
    void playSound(bool success);
    // Rate -10..10. False only when no speech engine can be made.
    bool initSpeech(int rate);
    // Queued behind the texts still being spoken; returns at once.
    bool speak(const std::wstring &text);
    void releaseSpeech();

private:
    friend class VoicePlayerTestAccess;

    VoicePlayer();
    void speakNext();

    QMediaPlayer *m_player = nullptr;
    std::unique_ptr<SpeechEngine> m_voice;
    QQueue<QString> m_pending;
    bool m_speaking = false;
};
