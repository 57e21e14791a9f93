#pragma once

class QWidget;

// The settings page as the main window builds it, last of its pages: its constructor
// completes Config/LocalConfig.ini and loads it into CommonConfig, so the records stand
// from here on.
QWidget *createSettingsPage();
