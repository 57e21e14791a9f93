#pragma once

#include <QWidget>

// The plain base of the feature pages that the main window hosts as tabs.
class BaseWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BaseWidget(QWidget *parent = nullptr);
};
