/*
 * Builds the settings page without passing a parent, so the caller must own it.
 */
#include "SettingsPage.h"

#include "MySysSetting.h"

QWidget *createSettingsPage()
{
    return new MySysSetting();
}
