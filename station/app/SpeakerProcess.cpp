/*
 * Runs a helper program that reads commands as lines and answers in lines. send starts it on
 * demand and queues the time allowed for each answer; readAnswers takes one entry off per answer,
 * while a single timer watches the oldest. An exit, a senseless line or a late answer goes to
 * fail, which drops the process and emits lost, and the next send starts another until MaxFailures
 * is reached. m_process is cleared before a process is let go, so code still running for the old
 * one can tell.
 */
#include "SpeakerProcess.h"

#include "SpeakerProtocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QProcess>

Q_DECLARE_LOGGING_CATEGORY(lcVoice)

namespace {

QString &programForTesting()
{
    static QString path;
    return path;
}

QString speakerProgram()
{
    if (!programForTesting().isEmpty())
        return programForTesting();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Velmor.Speaker"));
}

// What a speaker said that made no sense, short and printable, for the log.
QString shown(const QByteArray &line)
{
    // The limit counts bytes, not characters: a line of 41 bytes shows its first 40, then dots.
    QString text = QString::fromUtf8(line.left(40));
    for (QChar &c : text)
        if (!c.isPrint())
            c = QLatin1Char('?');
    return QLatin1Char('"') + text + (line.size() > 40 ? QStringLiteral("...\"") : QStringLiteral("\""));
}

} // namespace

SpeakerProcess::SpeakerProcess(const QString &mode, const QString &what, LineReader reader, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
    , m_what(what)
    , m_reader(std::move(reader))
{
    m_watch.setSingleShot(true);
    connect(&m_watch, &QTimer::timeout, this, &SpeakerProcess::watch);
}

SpeakerProcess::~SpeakerProcess()
{
    stop(0);
}

void SpeakerProcess::setProgramForTesting(const QString &path)
{
    programForTesting() = path;
}

qint64 SpeakerProcess::pid() const
{
    return m_process ? m_process->processId() : 0;
}

void SpeakerProcess::forgetFailures()
{
    m_failures = 0;
    m_givenUp = false;
}

// False means the command was not written: the speaker is given up or failed to start at once.
bool SpeakerProcess::send(const QByteArray &command, int answerMs)
{
    if (m_givenUp)
        return false;
    if (!m_process)
        start();
    if (!m_process)
        return false;
    // With entries already queued the timer belongs to the oldest. Right after start that is the
    // greeting, so a first command's time begins only when the greeting has come.
    if (m_waiting.isEmpty())
        m_watch.start(answerMs);
    m_waiting.enqueue(answerMs);
    m_process->write(command + '\n');
    return true;
}

void SpeakerProcess::start()
{
    // Without a parent, as the process may outlive this object; letGo settles who deletes it.
    auto *process = new QProcess;
    // Its crash report and what its libraries print go where the station's own go.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(process, &QProcess::readyReadStandardOutput, this, &SpeakerProcess::readAnswers);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &SpeakerProcess::ended);
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Other errors are left to the finished signal or the watch timer, and a process already
        // let go is ignored.
        if (error != QProcess::FailedToStart || process != m_process)
            return;
        // A speaker that cannot start does not start at the next prompt either.
        qCWarning(lcVoice).noquote() << QStringLiteral("the %1 speaker %2 cannot be started (%3): %1 prompts are "
                                                       "skipped until the station starts again")
                                            .arg(m_what, process->program(), process->errorString());
        // Given up at once, without counting up to MaxFailures.
        m_givenUp = true;
        m_process = nullptr;
        m_waiting.clear();
        m_watch.stop();
        process->deleteLater();
        emit lost();
    });
    // Set before the process starts: a failure may be reported from within that call, and its
    // handler must find this state to clear it.
    m_process = process;
    m_greeted = false;
    m_watch.start(StartAllowanceMs);
    m_waiting.enqueue(StartAllowanceMs);
    process->start(speakerProgram(), {m_mode});
}

void SpeakerProcess::readAnswers()
{
    QProcess *process = m_process;
    while (process == m_process && process->canReadLine()) {
        QByteArray line = process->readLine(speaker::MaxLine + 2);
        // A read cut off by the length limit has no line end, which is how an overlong line shows.
        if (!line.endsWith('\n')) {
            fail(QStringLiteral("answered a line without end"));
            return;
        }
        line.chop(1);
        // The first line must be the greeting and never reaches the reader; as an answer it takes
        // off the start allowance.
        const Line kind = m_greeted ? m_reader(line) : line == speaker::Hello ? Line::Answer : Line::Unexpected;
        m_greeted = true;
        if (process != m_process)
            return; // the reader let the speaker go
        if (kind == Line::Unexpected || (kind == Line::Answer && m_waiting.isEmpty())) {
            fail(QStringLiteral("answered %1").arg(shown(line)));
            return;
        }
        if (kind == Line::Answer) {
            m_waiting.dequeue();
            m_watch.stop();
            // The next answer's time runs from now, not from its sending: with 2000 and 3000
            // queued, the 3000 ms begin when the first answer arrives.
            if (!m_waiting.isEmpty())
                m_watch.start(m_waiting.head());
        }
    }
    // An unfinished line already over the limit fails now instead of growing in the buffer until
    // its end comes.
    if (process == m_process && process->bytesAvailable() > speaker::MaxLine)
        fail(QStringLiteral("answered a line without end"));
}

void SpeakerProcess::ended()
{
    QProcess *process = m_process;
    if (!process)
        return;
    const QString how = process->exitStatus() == QProcess::CrashExit
                            ? QStringLiteral("crashed")
                            : QStringLiteral("ended with exit code %1").arg(process->exitCode());
    fail(how);
}

void SpeakerProcess::watch()
{
    if (!m_process || m_waiting.isEmpty())
        return;
    fail(QStringLiteral("did not answer within %1 ms").arg(m_waiting.head()));
}

void SpeakerProcess::fail(const QString &why)
{
    if (!m_process)
        return;
    ++m_failures;
    // If MaxFailures were 3, the first two failures would log restarts 1 and 2 of 2 and the third
    // would give up. Answers in between do not lower the count.
    m_givenUp = m_failures >= MaxFailures;
    const QString next = m_givenUp
                             ? QStringLiteral("given up, %1 prompts are skipped until the station starts again").arg(m_what)
                             : QStringLiteral("started again at the next prompt (%1 of %2 restarts)")
                                   .arg(m_failures)
                                   .arg(MaxFailures - 1);
    qCWarning(lcVoice).noquote() << QStringLiteral("the %1 speaker %2: %3").arg(m_what, why, next);
    QProcess *process = m_process;
    // Cleared before lost is emitted, so a receiver that calls send at once gets a new process.
    m_process = nullptr;
    m_waiting.clear();
    m_watch.stop();
    process->kill();
    letGo(process, 0);
    emit lost();
}

void SpeakerProcess::stop(int waitMs)
{
    QProcess *process = m_process;
    m_process = nullptr;
    m_waiting.clear();
    m_watch.stop();
    if (!process)
        return;
    // What it says while it ends is no answer to anyone (and the wait below delivers it here).
    disconnect(process, nullptr, this, nullptr);
    // Its input closes: a speaker that is not stuck ends on its own, a stuck one is killed.
    process->closeWriteChannel();
    // Without a wait the kill comes from a timer 500 ms later; it is bound to the process and
    // lapses if that is deleted first.
    if (waitMs > 0 && !process->waitForFinished(waitMs))
        process->kill();
    else if (process->state() != QProcess::NotRunning)
        QTimer::singleShot(500, process, &QProcess::kill);
    // May wait up to another second: stop(300) on a stuck speaker can block for about 1300 ms.
    letGo(process, waitMs);
}

// The caller has already cleared m_process. An ended process is deleted; a running one goes to the
// application and deletes itself when it finishes.
void SpeakerProcess::letGo(QProcess *process, int waitMs)
{
    disconnect(process, nullptr, this, nullptr);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    if (waitMs > 0) {
        // The program ends: a killed process is gone within milliseconds.
        process->waitForFinished(1000);
        if (process->state() == QProcess::NotRunning) {
            // Deleted directly, since at the program's end the event loop that deleteLater needs
            // may not run again.
            delete process;
            return;
        }
    }
    // Until it has ended the application holds it, so that a station ending meanwhile still reaps it.
    process->setParent(QCoreApplication::instance());
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process, &QObject::deleteLater);
}
