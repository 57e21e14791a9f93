#pragma once
// Outside text (a scan, an order number, a server's message) as a log line keeps it: short
// text whole, anything longer (a pasted file, a stuck scanner, an error page) as its start
// and its length, so one input never floods the daily log.

#include <QString>

namespace velmor {

// Enough for any bar code or order number.
constexpr int logKeptChars = 64;
// A message that quotes outside text (a server's error, a refusal naming the scan).
constexpr int logMessageChars = 512;
// A whole log line; longer messages are cut by the log itself.
constexpr int logLineChars = 8192;

inline QString forLog(const QString &text, int kept = logKeptChars)
{
    if (text.size() <= kept)
        return text;
    int cut = kept;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("…(%1 chars)").arg(text.size());
}

} // namespace velmor
