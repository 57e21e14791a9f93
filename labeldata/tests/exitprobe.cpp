// Loads a job with its thumbnails queued and leaves at once: the process must end
// cleanly while the thumbnail thread still has boards.
#include "LabelData.h"

#include <QGuiApplication>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QList<QSharedPointer<sPackObject>> packs;
    QList<QSharedPointer<cPanel>> panels;
    QList<QSharedPointer<cBoard>> boards;
    const int code = openQuentaFile(&packs, &panels, &boards, nullptr, QString::fromLocal8Bit(argv[1]),
                                    QString::fromLocal8Bit(argv[2]), true, true, QString());
    return code == 0 ? 0 : 3;
}
