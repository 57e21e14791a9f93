#pragma once
// The one worker thread of the label data: writes the thumbnails of queued boards.

#include "velmor_label_data_export.h"

#include <QThread>
#include <QVariant>

#include <atomic>

class VELMOR_LABEL_DATA_EXPORT cDataThread : public QThread
{
    Q_OBJECT
public:
    // Created and started on first use; stopped and joined when the application
    // object goes away (or at process end without one). Boards still queued then are
    // not written.
    static cDataThread *instance();

    // Queues a QVariant holding a cBoard (a copy: the thread never touches the caller's boards).
    void addBoard(const QVariant &board);
    // 0 appends `value`; 1 moves the first entry into `value`. -1 when 1 finds nothing.
    static int queueOp(int op, QVariant &value);
    // Drops every queued board and waits for the board being written, if any, so that
    // a new job can clear the folders without old images arriving afterwards.
    static void cancelPending();

    // Waits until `run` has returned.
    ~cDataThread() override;

protected:
    void run() override;

private:
    cDataThread();
    // Stops the loop and joins the thread.
    void stop();

    std::atomic<bool> m_stop{false};
};
