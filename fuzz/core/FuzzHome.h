#pragma once
// A temp base folder for a harness, with the project's defaults file in its Config/, so
// that the code under test finds its built-in values as the installed program would.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

inline const QTemporaryDir &fuzzHome()
{
    static QTemporaryDir home;
    static const bool ready = [] {
        QDir(home.path()).mkpath(QStringLiteral("Config"));
        QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/core/config/defaults.ini"),
                    home.filePath(QStringLiteral("Config/defaults.ini")));
        qputenv("VELMOR_HOME", home.path().toLocal8Bit());
        qputenv("QT_LOGGING_RULES", "velmor.*=false");
        return true;
    }();
    (void)ready;
    return home;
}
