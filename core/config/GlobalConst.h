#pragma once
// Shared constants of the station and the core library; every unit that includes this
// header holds its own copy.

#include <QCoreApplication>
#include <QString>

static const QString _app_version = QStringLiteral("V1.13.1029.0");

static const QString _link_button_style = QStringLiteral(
    "QPushButton{ background:transparent;font-weight:bold; text-decoration:underline; color: #198FFF; "
    "border:none; text - align: center; }\t\t\t\t\t"
    "QPushButton::hover{ color: #45A5FF; } QPushButton:disabled{ color: #92989F;background: #F6F6F6;"
    "border: 1px solid #D3D9DE;border - radius: 4px; }");

static const QString _gray_link_button_style = QStringLiteral(
    "QPushButton{ background:#F6F6F6;font-weight:bold; text-decoration:underline; color: #92989F; "
    "border:none; text - align: center; }");

// Translated when made; at load no translator is installed yet, so they hold these texts.
static const QString _door_panel_name = QCoreApplication::translate("GlobalConst", "门板");
static const QString _line_name = QCoreApplication::translate("GlobalConst", "线条");
static const QString _hardware_name = QCoreApplication::translate("GlobalConst", "五金");
static const QString _panel_name = QCoreApplication::translate("GlobalConst", "板件");
static const QString _sliding_door_name = QCoreApplication::translate("GlobalConst", "趟门");
static const QString _countertop_name = QCoreApplication::translate("GlobalConst", "台面");
