#include "SettingsWrite.h"

#include "StationStartUp.h"
#include "VelmorMessageBox.h"

#include <QCoreApplication>

void showSettingsNotWritten(QWidget *parent, const QString &path, const QString &reason)
{
    showMessageBox(parent, QCoreApplication::translate("MySysSetting", "错误"),
                   QCoreApplication::translate("MySysSetting", "设置未能保存到 %1：%2").arg(path, reason));
}

bool writeSettingsChecked(QWidget *parent, const QSharedPointer<SettingManager> &file,
                          const QVector<SettingManager::Entry> &entries)
{
    QString error;
    if (file->setValues(entries, true, &error))
        return true;
    showSettingsNotWritten(parent, file->settingPath(), error);
    return false;
}

void restartForSettings(QWidget *parent)
{
    QString error;
    if (!station::restartStation(&error))
        showMessageBox(parent, QCoreApplication::translate("MySysSetting", "错误"),
                       QCoreApplication::translate("MySysSetting", "程序未能重新启动（%1），设置已保存，重新启动程序后生效。").arg(error));
}
