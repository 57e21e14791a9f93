/*
 * A proxy style that replaces the drawing of tab labels and the alignment of item text, and leaves
 * the rest to the style it wraps.
 */
#pragma once
// Draws tab titles as plain, left-aligned text 10 px in: no icon, never rotated.

#include "velmor_gui_common_export.h"

#include <QProxyStyle>

class VELMOR_GUI_COMMON_EXPORT TabStyle : public QProxyStyle
{
public:
    TabStyle();
    explicit TabStyle(const QString &key);
    // The proxy takes ownership of `style`, so the caller must not delete it.
    explicit TabStyle(QStyle *style);
    ~TabStyle() override;

    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &pal, bool enabled,
                      const QString &text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    void drawControl(QStyle::ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};
