#pragma once
// One speaker program run by the station (speech or sounds): started on first use, watched,
// and started again after a failure a bounded number of times before it is given up for the
// run. Nothing here waits for the speaker.

#include <QObject>
#include <QQueue>
#include <QTimer>

#include <functional>

class QProcess;

class SpeakerProcess : public QObject
{
    Q_OBJECT
public:
    // How a line from the speaker is taken.
    enum class Line { Answer, Notice, Unexpected };
    using LineReader = std::function<Line(const QByteArray &line)>;

    // Failures after which the speaker is given up: the first start and three more.
    static constexpr int MaxFailures = 4;
    // A speaker greets once it runs; a loaded machine may take seconds to start a program.
    static constexpr int StartAllowanceMs = 10000;

    // `mode` is the speaker's argument ("speech", "sound"); `what` names it in the log.
    SpeakerProcess(const QString &mode, const QString &what, LineReader reader, QObject *parent = nullptr);
    ~SpeakerProcess() override;

    // Writes one command; its answer must come within `answerMs` of the answer before it
    // (or of the command, when nothing was waiting). Starts the speaker when none runs. False
    // when it is given up.
    bool send(const QByteArray &command, int answerMs);
    // Lets the speaker go; not a failure. Waits at most `waitMs` for it (when the program ends).
    void stop(int waitMs = 0);
    // The owner saw something wrong (a prompt that never ends): logged once, let go.
    void fail(const QString &why);

    bool running() const { return m_process != nullptr; }
    bool givenUp() const { return m_givenUp; }
    int failures() const { return m_failures; }
    qint64 pid() const;
    // Forgets failures, as a new start of the station would.
    void forgetFailures();

    static void setProgramForTesting(const QString &path);

signals:
    // The speaker failed and was let go: whatever it was asked is gone.
    void lost();

private:
    void start();
    void readAnswers();
    void ended();
    void watch();
    void letGo(QProcess *process, int waitMs);

    QString m_mode;
    QString m_what;
    LineReader m_reader;
    QProcess *m_process = nullptr;
    QQueue<int> m_waiting; // answer limits, in the order of the commands
    QTimer m_watch;
    bool m_greeted = false;
    int m_failures = 0;
    bool m_givenUp = false;
};
