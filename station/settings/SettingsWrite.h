#pragma once
// The settings pages' one way to write a settings file: one checked write, and a box naming
// the file and the reason when it failed.

#include "SettingManager.h"

#include <QSharedPointer>
#include <QVector>

class QWidget;

// The station's error box: "设置未能保存到 <path>：<reason>".
void showSettingsNotWritten(QWidget *parent, const QString &path, const QString &reason);

// Writes every entry in one write (all or nothing); on failure shows the box. True when written.
bool writeSettingsChecked(QWidget *parent, const QSharedPointer<SettingManager> &file,
                          const QVector<SettingManager::Entry> &entries);

// Asks before a change that restarts the station; true when the operator agreed.
bool confirmRestart(QWidget *parent);

// Combo boxes and spin boxes under `page` take the mouse wheel only when they have the
// focus: a wheel that scrolls the page over them changes nothing.
void ignoreWheelUnlessFocused(QWidget *page);

// Restarts the station for a setting that takes effect at start; when the new copy cannot be
// started, a box says the setting was saved and counts from the next start.
void restartForSettings(QWidget *parent);
