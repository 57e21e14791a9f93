#include "QuentaProcess.h"

#include "GuiCommonLog_p.h"
#include "TransientParent_p.h"

#include <QApplication>
#include <QMutexLocker>
#include <QProgressDialog>

#include <utility>

namespace {
// The longest an update lets queued events run.
constexpr int pumpLimitMs = 100;
} // namespace

// Sees every modal window that shows while a sequence runs.
class QuentaProcessBoxWatch : public QObject
{
public:
    QuentaProcessBoxWatch(QuentaProcess *owner, QObject *parent)
        : QObject(parent)
        , m_owner(owner)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *window = static_cast<QWidget *>(watched);
            if (window->isWindow() && window->isModal())
                m_owner->modalWindowShown(window);
        }
        return false;
    }

private:
    QuentaProcess *m_owner;
};

QuentaProcess::QuentaProcess() = default;

QuentaProcess::~QuentaProcess() = default;

QuentaProcess *QuentaProcess::GetInstance()
{
    static QuentaProcess instance;
    return &instance;
}

void QuentaProcess::endSequence(QProgressDialog *dialog)
{
    qCInfo(lcGuiCommon).noquote() << QStringLiteral("显示进度条结束");
    if (m_dialog == dialog) {
        m_dialog = nullptr;
        if (m_boxWatch)
            qApp->removeEventFilter(m_boxWatch);
    }
    if (dialog) {
        // A box shown at its minimum has a pending forced show, which would put it back on
        // screen inside the next box's loop (where its deferred delete cannot run).
        dialog->reset();
        dialog->hide();
        dialog->deleteLater();
    }
}

void QuentaProcess::setCancelHandler(std::function<void()> onCancel)
{
    if (!m_dialog || !onCancel)
        return;
    m_interruptedCancel = nullptr;
    attachCancel(std::move(onCancel));
}

void QuentaProcess::attachCancel(std::function<void()> onCancel)
{
    m_cancel = onCancel;
    m_dialog->setCancelButtonText(QStringLiteral("取消"));
    // The dialog would reset and hide itself at the maximum, taking the button with it.
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_held = m_dialog;
    // Canceling hides the dialog; the caller still ends the sequence with its maximum.
    QObject::connect(m_dialog.data(), &QProgressDialog::canceled, m_dialog.data(), [onCancel = std::move(onCancel)] {
        qCInfo(lcGuiCommon).noquote() << QStringLiteral("进度取消");
        onCancel();
    });
}

void QuentaProcess::endProcess()
{
    m_interruptedCancel = nullptr;
    m_cancel = nullptr;
    if (m_dialog)
        endSequence(m_dialog);
}

void QuentaProcess::modalWindowShown(QWidget *window)
{
    if (!m_dialog)
        return;
    for (QWidget *w = window; w; w = w->parentWidget()) {
        if (w == m_dialog)
            return;
    }
    // A cancelled sequence is hidden already and stays so until its caller ends it.
    if (m_dialog->wasCanceled())
        return;
    if (m_held == m_dialog)
        m_interruptedCancel = m_cancel;
    qCInfo(lcGuiCommon).noquote() << QStringLiteral("进度在弹窗前结束：") + window->windowTitle();
    endSequence(m_dialog);
}

void QuentaProcess::showProcess(int value, QString label, QString title, int minimum, int maximum)
{
    try {
        if (m_dialog) {
            const QPointer<QProgressDialog> dialog = m_dialog;
            // A cancelled sequence stays hidden until its caller ends it: a new value would show it again.
            if (dialog->wasCanceled())
                return;
            if (!label.isEmpty())
                dialog->setLabelText(label);
            dialog->setValue(value);
            // Callers block the GUI thread around these calls; this paints the new value. The
            // operator's input stays queued in order for when the caller's slot has returned,
            // and the thread never sleeps: a step costs what its repaint costs.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, pumpLimitMs);
            // An inner call may have ended this sequence (and started another) meanwhile.
            if (value == maximum && dialog && m_dialog == dialog && m_held != dialog)
                endSequence(dialog);
            return;
        }

        QProgressDialog *created = nullptr;
        {
            QMutexLocker lock(&m_mutex);
            if (m_dialog)
                return;
            created = new QProgressDialog;
            m_dialog = created;
            m_cancel = nullptr;
            qCInfo(lcGuiCommon).noquote() << QStringLiteral("显示进度条：") + title;
            created->setParent(velmor::gui::transientParent());
            created->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
            created->setWindowTitle(title);
            created->setLabelText(label.isEmpty() ? QStringLiteral("加载中……") : label);
            created->setRange(minimum, maximum);
            // Window-modal without a window under it would block nothing.
            created->setWindowModality(created->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
            created->setCancelButton(nullptr);
            created->setMinimumDuration(0);
            if (!m_boxWatch)
                m_boxWatch = new QuentaProcessBoxWatch(this, qApp);
            qApp->installEventFilter(m_boxWatch);
            created->show();
            created->setValue(value);
        }
        // A first call at the maximum would otherwise leave a hidden dialog running.
        if (value == maximum) {
            m_interruptedCancel = nullptr;
            endSequence(created);
        } else if (m_interruptedCancel && m_dialog == created) {
            // The work goes on after a box ended its sequence: its 取消 comes back with it.
            attachCancel(std::exchange(m_interruptedCancel, nullptr));
        }
    } catch (...) {
        qCWarning(lcGuiCommon).noquote() << QStringLiteral("弹窗进度条时出现异常！");
    }
}
