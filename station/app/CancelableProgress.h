#pragma once
// A run of requests behind the progress box with its 取消, for as long as this object lives:
// a 取消 ends the request that waits and fails every later request of the run with "已取消",
// and the box stays hidden until the run ends. What follows the run is not cancelled. A run
// inside another joins its box, or opens its own when that box has ended.

#include "HttpUtil.h"

#include <QString>

#include <functional>

class CancelableProgress
{
public:
    // Shows the box at `value` (0 to 100), or gives the box already open the 取消; without
    // `cancelable` (work that waits on no request) the box has none.
    CancelableProgress(int value, const QString &label, const QString &title, bool cancelable = true);
    // Ends the box, whatever its value.
    ~CancelableProgress();
    CancelableProgress(const CancelableProgress &) = delete;
    CancelableProgress &operator=(const CancelableProgress &) = delete;

    // Moves the box; 100 ends it. Nothing once the run is cancelled. An empty label keeps the
    // one shown.
    void step(int value, const QString &label = QString());
    bool isCanceled() const { return m_cancel.isCanceled(); }
    // The reason a cancelled write fails with: the server may have booked it. Every write the
    // pages make is keyed (pack number, pack ids), so sending it again books it once.
    static QString unsettledText();
    // Runs one such write behind the box: empty when it went through, else why not (the
    // text above when cancelled, else `errorText`).
    static QString write(const QString &label, const std::function<bool()> &request,
                         const std::function<QString()> &errorText);

private:
    dbg::HttpUtil::CancelScope m_cancel;
    QString m_title;
    bool m_ownsBox = false;
};
