#pragma once
// The machine-type names that hosts report for their machines ("machType") and with
// which the machines' folder names begin.

#include "velmor_gui_common_export.h"

#include <QString>

class VELMOR_GUI_COMMON_EXPORT CMachineType
{
public:
    // The one object of the process; never null.
    static CMachineType *getInstance();

    QString firstLabelType;    // routers
    QString secondLabelType;   // aluminium-panel routers
    QString thirdLabelType;    // panel saws
    QString leftoverLabelType; // leftover pieces

private:
    CMachineType();
};
