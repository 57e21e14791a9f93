#pragma once

#include <QString>

// Completes Config/setting.ini with its defaults, applies the update mark and hands the
// values to CommonConfig. Always true: a file that cannot be written is logged and the
// values read stay in CommonConfig. A file whose text cannot be read is neither read nor
// written (the mark waits for the next start): CommonConfig gets the defaults and
// `unreadable` the line at fault (settingsTextFault).
bool loadStationSettings(QString *unreadable = nullptr);

// Copies every file of `fromDir` that `toDir` lacks, into subfolders too; existing target
// files are never replaced. False when a folder cannot be made or a copy fails.
bool copyDirectoryFiles(const QString &fromDir, const QString &toDir);
