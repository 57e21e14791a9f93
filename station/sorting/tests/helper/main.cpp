// A sorting page run as a child process: hands over the order file of its arguments, then
// scans each id read from standard input and prints "sorted <id>" once the panel counts,
// so that a test can kill it between two scans.
#include "MySorting.h"

#include "station/app/tests/RecordingSpeech.h"

#include "config/CommonConfig.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The machine's speech daemon is not part of the run: a child killed mid-sentence can
    // leave it hung, and the next child would wait for it for ever.
    stationtest::useRecordingEngine();
    if (argc < 3)
        return 2;
    BoardSortConfig sort;
    sort.IsOpenBoardSort = true;
    sort.BoardSortCondition = 2;
    CommonConfig::instance()->setBoardSortSetting(sort);
    MySorting page;
    page.slot_sortCrmOrderXmls({QString::fromLocal8Bit(argv[1])}, {QString::fromLocal8Bit(argv[2])});
    if (page.totalCount() == 0)
        return 3;
    auto *entry = page.findChild<QLineEdit *>(QStringLiteral("scanEnter"));
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        const int before = page.sortedCount();
        entry->setText(QString::fromStdString(line));
        page.scanEnterEdit_clicked();
        if (page.sortedCount() > before) {
            std::printf("sorted %s\n", line.c_str());
            std::fflush(stdout);
        }
    }
    return 0;
}
