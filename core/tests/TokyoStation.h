#pragma once
// The order suites run as a station in Tokyo, so that every shift to and from the services'
// Shanghai time shows in the results.

#include <QCoreApplication>
#include <QTest>

#include <ctime>

#define VELMOR_TEST_MAIN_IN_TOKYO(TestObject)                                                                         \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        qputenv("TZ", "Asia/Tokyo");                                                                                   \
        tzset();                                                                                                       \
        QCoreApplication app(argc, argv);                                                                              \
        TestObject test;                                                                                               \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
