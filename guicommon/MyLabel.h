#pragma once
// A label that can be selected (style sheets test its "isSelected" property) and reports clicks.

#include "velmor_gui_common_export.h"

#include <QLabel>

class VELMOR_GUI_COMMON_EXPORT MyLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MyLabel(QWidget *parent = nullptr);
    ~MyLabel() override;

    void select();
    void unselect();

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setSelectedState(bool selected);
};
