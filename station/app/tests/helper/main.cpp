// Started by the station tests as a child process: "stdout <text>" writes the text
// through writeStdout and nothing else.
#include "PageUtil.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("stdout")) {
        writeStdout(args.at(2));
        return 0;
    }
    return 2;
}
