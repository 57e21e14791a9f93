#pragma once
// A fresh VELMOR_HOME for the lifetime of the object; the previous value comes back after.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace velmor::test {

class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // Absolute path of `relative` inside the home; parent folders are created.
    QString file(const QString &relative) const;
    // Writes `data` to `relative` inside the home; returns the absolute path.
    QString write(const QString &relative, const QByteArray &data) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

} // namespace velmor::test
