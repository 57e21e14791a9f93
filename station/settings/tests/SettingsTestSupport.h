#pragma once
// What the settings suites share: the process-wide settings records as start-up leaves them.

#include "CommonConfig.h"

#include <QCoreApplication>
#include <QVariant>

namespace settingstest {

// CommonConfig before the settings file is read: zero-filled records, the default language,
// no logins and no production line chosen.
inline void resetRecords(int backEnd)
{
    CommonConfig *c = CommonConfig::instance();
    c->setSystemConfig(backEnd);
    c->setVoiceSetting({});
    c->setPrintSetting({});
    c->setFunctionnalConfig({});
    c->setBoardSortSetting({});
    c->setProjListConfig(false);
    c->setXcPrintCnt(2);
    c->setUserLanguage(QStringLiteral("torvik_zh"));
    c->setCRMLogin({});
    c->setNivexaLogin({});
    c->setSorvelLogin({});
    c->setOrderLogin({});
    for (const char *p : {"CurProdlineID", "CurProdlineName", "CurProdlineCode", "CurProdlineMark", "CurProdWorkName"})
        qApp->setProperty(p, QVariant());
}

} // namespace settingstest
