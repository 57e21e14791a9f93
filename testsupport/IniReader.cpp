#include "IniReader.h"

#include <QProcess>
#include <QStringList>

namespace velmor::test {

QMap<QString, QString> readIniWithPython(const QString &path, IniRead mode)
{
    // configparser goes on past lines it cannot parse and reports them only at the end.
    const QString read = mode == IniRead::Strict
        ? QStringLiteral("c=configparser.ConfigParser(interpolation=None)\n"
                         "c.optionxform=str\n"
                         "c.read(sys.argv[1],encoding='utf-8')\n")
        : QStringLiteral("c=configparser.ConfigParser(interpolation=None,strict=False)\n"
                         "c.optionxform=str\n"
                         "try: c.read(sys.argv[1],encoding='utf-8-sig')\n"
                         "except configparser.Error: pass\n");
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import configparser,sys\n") + read
                  + QStringLiteral("for s in c.sections():\n"
                                   "  for k,v in c[s].items(): sys.stdout.buffer.write(f'{s}/{k}={v}\\n'.encode())\n"),
              path});
    py.waitForFinished();
    QMap<QString, QString> out;
    for (const QString &line : QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    return out;
}

} // namespace velmor::test
