#pragma once
// Shows a header section's full text as its tool tip. Parent it to the table or tree
// view whose horizontal header it watches: the parent is where it finds the model.

#include "velmor_gui_common_export.h"

#include <QObject>

class VELMOR_GUI_COMMON_EXPORT HeaderToolTipFilter : public QObject
{
public:
    explicit HeaderToolTipFilter(QObject *parent = nullptr);
    ~HeaderToolTipFilter() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
};
