#pragma once
// What the settings dialog's page forms share: the row of controls under a heading, and
// naming a widget as the form names it.

#include <QHBoxLayout>
#include <QLatin1String>

namespace settingsform {

// Spacing 8, indented 30 on the left and 70 on the right.
inline QHBoxLayout *controlRow()
{
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    row->setContentsMargins(30, 0, 70, 0);
    return row;
}

template <typename W>
W *named(W *widget, const char *objectName)
{
    widget->setObjectName(QLatin1String(objectName));
    return widget;
}

} // namespace settingsform
