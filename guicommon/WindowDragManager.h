#pragma once
// One event filter for the whole process: a registered frameless window moves by its
// title band and toggles maximised on a double click there. The band's height is the
// window's "titleHeight" property (at least 40).

#include "velmor_gui_common_export.h"

#include <QObject>

class VELMOR_GUI_COMMON_EXPORT WindowDragManager : public QObject
{
public:
    WindowDragManager();
    ~WindowDragManager() override;

    static WindowDragManager *getInstance();
    // No unregistering: a destroyed window drops the filter with itself.
    void Register(QWidget *window);

    bool eventFilter(QObject *watched, QEvent *event) override;
};
