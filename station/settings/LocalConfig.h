#pragma once
// Config/LocalConfig.ini: its defaults and the CommonConfig records it fills.

#include <QString>

// Writes the defaults of missing keys (in one write), then reads every group into its
// CommonConfig record: VoiceTips, PrintLabel, FunctionnalConfig, BoardSortConfig,
// ProjListConfig, XcPrint. A file that is not text is set aside first. False, with the
// path and the reason in `error`, when the defaults could not be written; the records
// then hold what the file has, else the defaults.
bool loadLocalConfig(QString *error = nullptr);

// The play choice the three flags encode: 0 none, 1 name, 2 remark, 3 production remark;
// with several flags on, the first of name, remark, production remark wins.
int playChoiceOf(bool name, bool craft, bool prodCraft);
