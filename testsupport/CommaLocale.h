#pragma once
// Runs a stretch of a test under a comma-decimal LC_NUMERIC (de_DE, built with localedef
// into a temp folder), as a Qt program started in such a locale would; restored after.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <string>

namespace velmor::test {

class CommaLocale
{
public:
    CommaLocale()
    {
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                         QStringLiteral("UTF-8"), m_dir.filePath(QStringLiteral("de_DE.UTF-8"))});
        if (!localedef.waitForFinished(60000) || localedef.exitCode() != 0)
            return;
        qputenv("LOCPATH", m_dir.path().toLocal8Bit());
        m_previous = setlocale(LC_NUMERIC, nullptr);
        m_active = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        char probe[32];
        std::snprintf(probe, sizeof probe, "%f", 800.0);
        m_active = m_active && QByteArray(probe) == "800,000000";
    }
    ~CommaLocale() { restore(); }
    CommaLocale(const CommaLocale &) = delete;
    CommaLocale &operator=(const CommaLocale &) = delete;

    // False when this machine cannot build the locale; the caller skips.
    bool isActive() const { return m_active; }

    void restore()
    {
        if (!m_previous.empty())
            setlocale(LC_NUMERIC, m_previous.c_str());
        m_previous.clear();
        qunsetenv("LOCPATH");
    }

private:
    QTemporaryDir m_dir;
    std::string m_previous;
    bool m_active = false;
};

} // namespace velmor::test
