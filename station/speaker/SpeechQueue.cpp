/*
 * Feeds an engine one text at a time: say() queues, speakNext() hands over the next text, and the
 * engine's ready() reports it finished and moves on. The text being spoken has already left
 * m_pending; m_speaking stands for it wherever texts are counted.
 */
#include "SpeechQueue.h"

bool SpeechQueue::start(std::unique_ptr<SpeechEngine> engine, int rate)
{
    stop();
    // Rate 5 becomes 0.5; 25 is held at 1.0.
    const double qtRate = qBound(-1.0, rate / 10.0, 1.0);
    engine->setVolume(1.0);
    engine->setRate(qtRate);
    const QList<SpeechEngine::Voice> voices = engine->voices();
    int preferred = -1;
    for (int i = 0; i < voices.size() && preferred < 0; ++i) {
        if (voices.at(i).locale.name() == QLatin1String("zh_CN"))
            preferred = i;
    }
    if (preferred >= 0) {
        engine->selectVoice(preferred);
        // Some engines reset rate and volume with the voice.
        engine->setRate(qtRate);
        engine->setVolume(1.0);
    }
    connect(engine.get(), &SpeechEngine::ready, this, [this] {
        // A ready() while no text is being spoken must not count as a finished text.
        if (!m_speaking)
            return;
        m_speaking = false;
        emit finished();
        speakNext();
    });
    m_engine = std::move(engine);
    return preferred >= 0 || voices.isEmpty();
}

bool SpeechQueue::say(const QString &text)
{
    if (!m_engine || m_pending.size() + (m_speaking ? 1 : 0) >= MaxWaiting)
        return false;
    m_pending.enqueue(text);
    if (!m_speaking)
        speakNext();
    return true;
}

void SpeechQueue::stop()
{
    // Counted before clearing: one text spoken and two waiting give three finished() signals.
    const int let = m_pending.size() + (m_speaking ? 1 : 0);
    m_engine.reset();
    m_pending.clear();
    m_speaking = false;
    for (int i = 0; i < let; ++i)
        emit finished();
}

void SpeechQueue::speakNext()
{
    if (!m_engine || m_pending.isEmpty())
        return;
    m_speaking = true;
    m_engine->say(m_pending.dequeue());
}
