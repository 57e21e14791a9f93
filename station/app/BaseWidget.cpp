#include "BaseWidget.h"

BaseWidget::BaseWidget(QWidget *parent)
    : QWidget(parent)
{
}
