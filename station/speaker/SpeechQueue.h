#pragma once
// Texts waiting for a speech engine, spoken one after the other: the engine's own say()
// interrupts the text being spoken.

#include "SpeechEngine.h"

#include <QQueue>

class SpeechQueue : public QObject
{
    Q_OBJECT
public:
    // Texts that may wait, the one being spoken included; more are dropped. Scans come faster
    // than speech: an old prompt is worth less than none.
    static constexpr int MaxWaiting = 8;

    // Takes the engine: volume 100, `rate` (-10..10), the Chinese voice when one is installed.
    // False when voices are installed but none is Chinese (the engine's default one speaks).
    bool start(std::unique_ptr<SpeechEngine> engine, int rate);
    SpeechEngine *engine() const { return m_engine.get(); }
    // False when the text was dropped (no engine, or too many wait).
    bool say(const QString &text);
    // Lets the engine and the waiting texts go.
    void stop();

signals:
    // A text that say() took was spoken (or let go by stop()).
    void finished();

private:
    void speakNext();

    std::unique_ptr<SpeechEngine> m_engine;
    QQueue<QString> m_pending;
    bool m_speaking = false;
};
