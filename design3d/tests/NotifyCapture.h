#pragma once
// Keeps the lines a test's code writes to OSG's notify stream.

#include <osg/Notify>

#include <QString>
#include <QStringList>

class NotifyCapture : public osg::NotifyHandler
{
public:
    void notify(osg::NotifySeverity, const char *message) override
    {
        // OSG flushes an empty buffer when the severity changes; only real lines count.
        const QString line = QString::fromUtf8(message).trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    QStringList lines;
};
