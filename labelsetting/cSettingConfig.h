#pragma once
// Named label parameters in _Config.xml in the base folder. Every call reads the file,
// so two objects, or two programs, always see the same values; only a change writes it.

#include "velmor_label_setting_export.h"

#include <QString>

class VELMOR_LABEL_SETTING_EXPORT cSettingConfig
{
public:
    static constexpr const char TemplateFilePath[] = "TemplateFilePath";
    static constexpr const char PrintPanelId[] = "PrintPanelId";
    static constexpr const char SaveImageDir[] = "SaveImageDir";
    static constexpr const char PrintName[] = "PrintName";
    static constexpr const char OpenQuentaFilePath[] = "OpenQuentaFilePath";

    cSettingConfig();
    // A handle holds no data: copying or assigning one changes nothing.
    cSettingConfig(const cSettingConfig &) = default;
    cSettingConfig &operator=(const cSettingConfig &) { return *this; }
    cSettingConfig &operator=(cSettingConfig &&) { return *this; }

    // True when a parameter of that name exists; the outputs are set only then.
    bool getParameter(const QString &name, QString &value);
    bool getParameterEx(const QString &name, QString &value, QString &describe, bool &readOnly);
    // True when a parameter of that name existed and now holds the value: written when
    // that changed it.
    bool setParameter(const QString &name, const QString &value);
    bool setParameterEx(const QString &name, const QString &value, const QString &describe, bool readOnly);

private:
    void initParameters();
};
