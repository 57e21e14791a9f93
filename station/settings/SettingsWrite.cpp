/*
 * Gives the settings pages their confirm, write and restart steps, and keeps a passing mouse wheel
 * from changing values. A page that needs a restart asks through confirmRestart(), stores its
 * entries with writeSettingsChecked() and calls restartForSettings() once that returned true.
 * Failures end in a message box over the parent passed in, so callers have no error text to show.
 */
#include "SettingsWrite.h"

#include "StationStartUp.h"
#include "VelmorMessageBox.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>

namespace {

class WheelGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Wheel && widget && !widget->hasFocus()) {
            // Not taken: the wheel goes on to the parents and scrolls the page.
            event->ignore();
            // True ends the delivery to the watched widget, so its value does not change.
            return true;
        }
        return false;
    }
};

} // namespace

bool confirmRestart(QWidget *parent)
{
    return showMessageBox(parent, QCoreApplication::translate("MySysSetting", "提示"),
                          QCoreApplication::translate("MySysSetting", "该设置需要重新启动程序后生效，是否立即重新启动？"),
                          0, 0, true)
        == VelmorMessageBox::OkCode;
}

void ignoreWheelUnlessFocused(QWidget *page)
{
    // One guard serves all the boxes and, as a child of the page, lives as long as it.
    auto *guard = new WheelGuard(page);
    const auto guarded = [guard](QWidget *w) {
        // A wheel must not hand them the focus either (QComboBox takes it on a wheel).
        if (w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        w->installEventFilter(guard);
    };
    // findChildren() sees the widgets that exist now, so the page must be built before this call;
    // boxes added later are not guarded.
    for (QComboBox *combo : page->findChildren<QComboBox *>())
        guarded(combo);
    for (QAbstractSpinBox *spin : page->findChildren<QAbstractSpinBox *>())
        guarded(spin);
}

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
