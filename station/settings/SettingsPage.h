#pragma once

class QWidget;

// The settings page as the main window builds it, last of its pages: Config/LocalConfig.ini
// is completed and loaded into CommonConfig first, so the records stand from here on.
QWidget *createSettingsPage();
