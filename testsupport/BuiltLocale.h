#pragma once
// Runs a stretch of a test under a C library locale (a category of it, or all), as a program
// started in that locale would be; restored after. A locale this machine lacks is built with
// localedef into a temp folder (the locale sources come with Debian's `locales`), once.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <clocale>
#include <string>

namespace velmor::test {

class BuiltLocale
{
public:
    // `name` as localedef knows it ("de_DE", "zh_CN"); the locale used is its UTF-8 form.
    BuiltLocale(const QString &name, int category)
        : m_name((name + QStringLiteral(".UTF-8")).toLatin1())
        , m_category(category)
    {
        if (activate())
            return;
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"), {QStringLiteral("-i"), name, QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                                      m_dir.filePath(QString::fromLatin1(m_name))});
        if (!localedef.waitForFinished(60000) || localedef.exitCode() != 0)
            return;
        m_builtHere = true;
        activate();
    }
    ~BuiltLocale() { restore(); }
    BuiltLocale(const BuiltLocale &) = delete;
    BuiltLocale &operator=(const BuiltLocale &) = delete;

    // False when this machine cannot build the locale; the caller skips.
    bool isActive() const { return m_active; }

    // Again after restore().
    bool activate()
    {
        if (m_previous.empty())
            m_previous = setlocale(m_category, nullptr);
        if (m_builtHere)
            qputenv("LOCPATH", m_dir.path().toLocal8Bit());
        m_active = setlocale(m_category, m_name.constData()) != nullptr;
        return m_active;
    }

    void restore()
    {
        if (!m_previous.empty())
            setlocale(m_category, m_previous.c_str());
        m_previous.clear();
        if (m_builtHere)
            qunsetenv("LOCPATH");
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_name;
    int m_category;
    std::string m_previous;
    bool m_active = false;
    bool m_builtHere = false;
};

} // namespace velmor::test
