#pragma once
// Keeps what a test's code writes to OSG's notify stream: the whole text, and its lines.

#include <osg/Notify>
#include <osg/ref_ptr>

#include <QString>
#include <QStringList>

class NotifyCapture : public osg::NotifyHandler
{
public:
    void notify(osg::NotifySeverity, const char *message) override
    {
        text += QString::fromUtf8(message);
        // OSG flushes an empty buffer when the severity changes; only real lines count.
        const QString line = QString::fromUtf8(message).trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    QString text;
    QStringList lines;
};

namespace velmor::test {

// Catches the notices of a scope at `level` and puts the previous handler back after it.
struct CatchNotices
{
    explicit CatchNotices(osg::NotifySeverity level = osg::NOTICE)
        : previous(osg::getNotifyHandler())
    {
        osg::setNotifyHandler(catcher.get());
        osg::setNotifyLevel(level);
    }
    ~CatchNotices()
    {
        osg::setNotifyLevel(osg::FATAL);
        osg::setNotifyHandler(previous.get());
    }
    CatchNotices(const CatchNotices &) = delete;
    CatchNotices &operator=(const CatchNotices &) = delete;

    osg::ref_ptr<NotifyCapture> catcher = new NotifyCapture;
    osg::ref_ptr<osg::NotifyHandler> previous;
};

} // namespace velmor::test
