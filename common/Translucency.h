#pragma once
// Translucent top-level windows (rounded dialogs, tips) need a compositing manager on X11;
// without one, as on kiosk-style shop-floor desktops, their transparent pixels come out
// black. There they stay opaque: the window's own background fills what would have been
// see-through. Targets that include this link Qt5::X11Extras.

#include <QGuiApplication>
#include <QWidget>
#include <QX11Info>

namespace velmor {

inline bool canPaintTranslucent()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return QX11Info::isCompositingManagerRunning();
    return true;
}

inline void setTranslucentBackground(QWidget *widget)
{
    if (canPaintTranslucent())
        widget->setAttribute(Qt::WA_TranslucentBackground);
    else
        widget->setAutoFillBackground(true);
}

} // namespace velmor
