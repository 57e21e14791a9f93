#pragma once
// Config/LocalConfig.ini: its defaults and the CommonConfig records it fills.

#include <QList>
#include <QPair>
#include <QString>

// Writes the defaults of missing keys (in one write), then reads every group into its
// CommonConfig record: VoiceTips, PrintLabel, FunctionnalConfig, BoardSortConfig,
// ProjListConfig, XcPrint. False, with the path and the reason in `error`, when the
// defaults could not be written; the records then hold what the file has, else the
// defaults. A file whose text cannot be read (settingsTextFault) is neither read nor
// written: the records hold the defaults, `unreadable` is set and `error` names the line
// (settingsTextFault).
bool loadLocalConfig(QString *error = nullptr, bool *unreadable = nullptr);

// Why the settings file at `path` cannot be read as text, by the line it stands on
// ("第N行的文字编码无法识别"); empty when it reads, or when there is no such file.
QString settingsTextFault(const QString &path);

// The box's text for settings files left unread, each given as its path and fault: the run
// goes on the defaults and the files stay as they are.
QString unreadableSettingsText(const QList<QPair<QString, QString>> &files);

// The play choice the three flags encode: 0 none, 1 name, 2 remark, 3 production remark;
// with several flags on, the first of name, remark, production remark wins.
int playChoiceOf(bool name, bool craft, bool prodCraft);
