/*
 * Swaps a collecting handler into OSG's global notify state for one scope: the guard's constructor
 * installs it, messages append to its text, and the destructor reinstates the earlier handler.
 */
#pragma once
// Keeps what the scene library writes to its log while a test runs.

#include <osg/Notify>
#include <osg/ref_ptr>

#include <QString>

namespace velmor::test {

class NoticeCatcher : public osg::NotifyHandler
{
public:
    void notify(osg::NotifySeverity, const char *message) override { text += QString::fromUtf8(message); }
    QString text;
};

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
        // The level stays at FATAL after the scope, whatever it was before.
        osg::setNotifyLevel(osg::FATAL);
        osg::setNotifyHandler(previous.get());
    }
    CatchNotices(const CatchNotices &) = delete;
    CatchNotices &operator=(const CatchNotices &) = delete;

    osg::ref_ptr<NoticeCatcher> catcher = new NoticeCatcher;
    // This reference keeps the replaced handler alive until the destructor reinstalls it.
    osg::ref_ptr<osg::NotifyHandler> previous;
};

} // namespace velmor::test
