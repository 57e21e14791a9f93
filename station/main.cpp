#include "AppIdentity.h"
#include "QEventProcess.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Answers the libraries' message requests for the whole run, the login included.
    QEventProcess bridge;
    station::setApplicationIdentity();
    return 0;
}
