#pragma once
// The one progress dialog of the process, driven around long blocking work:
// a first call shows it, later calls advance it, a call at the maximum ends it.
// A modal window that shows meanwhile (the box that says why the work failed, a question)
// ends the running sequence first: nothing stays mapped under the box. A later step shows
// the dialog again, with the 取消 it had.

#include "velmor_gui_common_export.h"

#include <QMutex>
#include <QPointer>
#include <QString>

#include <functional>

class QProgressDialog;

class VELMOR_GUI_COMMON_EXPORT QuentaProcess
{
public:
    QuentaProcess();
    ~QuentaProcess();
    QuentaProcess(const QuentaProcess &) = delete;
    QuentaProcess &operator=(const QuentaProcess &) = delete;

    static QuentaProcess *GetInstance();

    void showProcess(int value, QString label, QString title, int minimum, int maximum);
    // Gives the running sequence a "取消" button that calls `onCancel` (once). Such a sequence
    // stays up at its maximum, button and all, until endProcess(): the last step of a run of
    // several may start at the maximum while its work still runs. Once cancelled it stays hidden
    // until endProcess(), whatever later calls say. Nothing while no sequence runs.
    void setCancelHandler(std::function<void()> onCancel);
    // Ends the running sequence, whatever its value.
    void endProcess();

private:
    void endSequence(QProgressDialog *dialog);
    void attachCancel(std::function<void()> onCancel);
    void modalWindowShown(QWidget *window);
    friend class QuentaProcessBoxWatch;

    // Guarded: a call re-entered from the events an update pumps may end the dialog.
    QPointer<QProgressDialog> m_dialog;
    // The sequence that a cancel handler holds open until endProcess().
    QPointer<QProgressDialog> m_held;
    // The 取消 of a sequence that a modal window ended, for the dialog its next step shows.
    std::function<void()> m_interruptedCancel;
    // The 取消 of the held sequence.
    std::function<void()> m_cancel;
    QPointer<QObject> m_boxWatch;
    QMutex m_mutex;
};
