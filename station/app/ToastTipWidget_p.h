#pragma once
// Internals of the toast that its tests check.

#include <QPoint>
#include <QSize>
#include <QString>

namespace toast {

// Top-left corner of a toast of `toastWidth` on a screen of `screen`: its right edge on
// the screen's vertical centre line, a third of the way down.
inline QPoint topLeft(const QSize &screen, int toastWidth)
{
    return QPoint((screen.width() - 2 * toastWidth) / 2, screen.height() / 3);
}

// The level that showToast picks for a title and a text.
int levelFor(const QString &title, const QString &text);

// The icon resource of a level; empty outside 0..4.
QString iconFor(int level);

} // namespace toast
