#include "cDataThread.h"

#include "cBoard.h"

#include <QCoreApplication>

#include <QList>

#include <mutex>

namespace {

struct BoardQueue
{
    // The queued variants are destroyed through the meta-type registry, which must
    // therefore be set up (and so torn down) around the queue.
    BoardQueue() { cBoardMetaTypeId(); }

    std::mutex mutex;
    QList<QVariant> boards;
    // Held while one board is written, so cancelPending can wait for it.
    std::mutex work;
};

BoardQueue &boardQueue()
{
    static BoardQueue queue;
    return queue;
}

} // namespace

cDataThread::cDataThread() = default;

cDataThread::~cDataThread()
{
    stop();
}

void cDataThread::stop()
{
    m_stop = true;
    wait();
    quit();
}

cDataThread *cDataThread::instance()
{
    boardQueue();  // constructed first, so it outlives the thread at process end
    static cDataThread thread;
    static const bool started = [] {
        thread.start(QThread::InheritPriority);
        // Pictures must not be drawn while the application object is torn down.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { instance()->stop(); });
        return true;
    }();
    Q_UNUSED(started)
    return &thread;
}

void cDataThread::addBoard(const QVariant &board)
{
    QVariant copy = board;
    queueOp(0, copy);
}

int cDataThread::queueOp(int op, QVariant &value)
{
    BoardQueue &q = boardQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    if (op == 0) {
        q.boards.append(value);
        return 0;
    }
    if (q.boards.isEmpty())
        return -1;
    value = q.boards.takeFirst();
    return 0;
}

void cDataThread::cancelPending()
{
    BoardQueue &q = boardQueue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.boards.clear();
    }
    std::lock_guard<std::mutex> wait(q.work);
}

void cDataThread::run()
{
    BoardQueue &q = boardQueue();
    for (;;) {
        msleep(30);
        if (m_stop)
            return;
        std::lock_guard<std::mutex> working(q.work);
        QVariant entry;
        if (queueOp(1, entry) != 0)
            continue;
        cBoard board = entry.value<cBoard>();
        board.saveAllPanelsThumnailImage();
        board.saveBoardThumnailImage();
    }
}
