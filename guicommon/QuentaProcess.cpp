#include "QuentaProcess.h"

#include "GuiCommonLog_p.h"
#include "TransientParent_p.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QProgressDialog>

namespace {
// The longest an update lets queued events run.
constexpr int pumpLimitMs = 100;
} // namespace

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
    if (m_dialog == dialog)
        m_dialog = nullptr;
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
    if (m_dialog)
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
            created->show();
            created->setValue(value);
        }
        // A first call at the maximum would otherwise leave a hidden dialog running.
        if (value == maximum)
            endSequence(created);
    } catch (...) {
        qCWarning(lcGuiCommon).noquote() << QStringLiteral("弹窗进度条时出现异常！");
    }
}
