#include "BaseWidget.h"

#include "PageRequestGuard.h"

BaseWidget::BaseWidget(QWidget *parent)
    : QWidget(parent)
{
    // Every page waits on its requests behind the one guard.
    PageRequestGuard::install();
}
