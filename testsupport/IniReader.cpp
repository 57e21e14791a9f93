/*
 * Has a small Python program print one "section/key=value" line per entry of an INI file, then
 * splits that output into a map; the mode picks how much the program forgives.
 */
#include "IniReader.h"

#include "PythonRun.h"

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
    QByteArray text;
    // The result is not looked at: a strict program that stops on a parse error has printed
    // nothing yet, so the map comes back empty.
    runPython({QStringLiteral("-c"),
               QStringLiteral("import configparser,sys\n") + read
                   + QStringLiteral("for s in c.sections():\n"
                                    "  for k,v in c[s].items(): sys.stdout.buffer.write(f'{s}/{k}={v}\\n'.encode())\n"),
               path},
              QByteArray(), &text);
    QMap<QString, QString> out;
    // Only the first "=" divides a line, so "g/k=a=b" gives the key "g/k" and the value "a=b".
    for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    return out;
}

} // namespace velmor::test
