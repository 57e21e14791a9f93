#include "CancelableProgress.h"

#include "QuentaProcess.h"

#include <QCoreApplication>

namespace {

// Runs nest (a search inside a tab's first load): the outermost owns the box and its 取消,
// which reaches the requests of the runs inside it too.
int openRuns = 0;
bool boxEnded = false;

} // namespace

CancelableProgress::CancelableProgress(int value, const QString &label, const QString &title, bool cancelable)
    : m_title(title)
{
    // A run that starts after the box of the runs around it ended (a question after a failed
    // load) waits with a box and a 取消 of its own.
    if (openRuns++ > 0 && !boxEnded) {
        step(value, label);
        return;
    }
    m_ownsBox = true;
    boxEnded = false;
    QuentaProcess *progress = QuentaProcess::GetInstance();
    progress->showProcess(value, label, m_title, 0, 100);
    if (cancelable)
        progress->setCancelHandler([this] { m_cancel.cancel(); });
}

CancelableProgress::~CancelableProgress()
{
    --openRuns;
    if (m_ownsBox && !boxEnded) {
        boxEnded = true;
        QuentaProcess::GetInstance()->endProcess();
    }
}

void CancelableProgress::step(int value, const QString &label)
{
    if (isCanceled() || boxEnded)
        return;
    if (value >= 100) {
        // The work is done: the box goes, as a plain progress box does at its maximum.
        boxEnded = true;
        QuentaProcess::GetInstance()->endProcess();
        return;
    }
    QuentaProcess::GetInstance()->showProcess(value, label, m_title, 0, 100);
}

QString CancelableProgress::unsettledText()
{
    return QCoreApplication::translate("CancelableProgress", "已取消，服务器是否已保存未知：请再次提交，同一包只记一次");
}

QString CancelableProgress::write(const QString &label, const std::function<bool()> &request,
                                  const std::function<QString()> &errorText)
{
    const CancelableProgress progress(0, label, QCoreApplication::translate("CancelableProgress", "保存进度"));
    if (request())
        return QString();
    if (progress.isCanceled())
        return unsettledText();
    const QString why = errorText();
    // A failure is never taken for success for want of a text.
    return why.isEmpty() ? QCoreApplication::translate("CancelableProgress", "请求失败") : why;
}
