#pragma once
// Every key that the X server gives to a station window, seen before Qt decides where it
// goes. Qt drops a key for a window that a modal box blocks before any event filter sees
// it, and the window system gives keys to the main window while a box is being mapped (it
// has not taken the focus yet, or a window manager gave it elsewhere): a scan typed then
// would lose characters. Each key is handed to the page guard first, which either takes it
// (holds it for the entry of its window) or lets Qt deliver it.

#include <QAbstractNativeEventFilter>

class WindowSystemKeys : public QAbstractNativeEventFilter
{
public:
    // On the xcb platform only; more calls change nothing.
    static void install();

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;
};
