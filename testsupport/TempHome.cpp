/*
 * Points VELMOR_HOME at a new temporary folder, places files below it on request, and puts the
 * environment back on destruction.
 */
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmor::test {

TempHome::TempHome()
    : m_dir(QDir::tempPath() + QStringLiteral("/velmor-home-XXXXXX"))
{
    // qgetenv gives an empty array for an unset and for an empty variable alike, so this flag
    // tells the destructor whether to restore or to unset.
    m_hadPrevious = qEnvironmentVariableIsSet("VELMOR_HOME");
    m_previous = qgetenv("VELMOR_HOME");
    qputenv("VELMOR_HOME", m_dir.path().toLocal8Bit());
}

TempHome::~TempHome()
{
    if (m_hadPrevious)
        qputenv("VELMOR_HOME", m_previous);
    else
        qunsetenv("VELMOR_HOME");
}

QString TempHome::file(const QString &relative) const
{
    const QString abs = QDir(m_dir.path()).filePath(relative);
    QDir().mkpath(QFileInfo(abs).absolutePath());
    return abs;
}

QString TempHome::write(const QString &relative, const QByteArray &data) const
{
    const QString abs = file(relative);
    QFile f(abs);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
    return abs;
}

} // namespace velmor::test
