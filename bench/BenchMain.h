#pragma once
// The tail every benchmark program shares, and the whole main of those that only need
// a Qt application object.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace bench {

// Runs the registered benchmarks; call once the program's application object exists.
inline int runBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Widgets and painting draw offscreen unless the caller picked a platform.
inline void useOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Station benchmarks run in a throwaway home, draw offscreen and keep log lines out of the timings.
inline void useStationBenchHome(const QString &home)
{
    qputenv("VELMOR_HOME", home.toLocal8Bit());
    useOffscreenPlatform();
    qputenv("QT_LOGGING_RULES", "velmor.*.debug=false;velmor.*.info=false");
}

} // namespace bench

// main() of a benchmark program that needs nothing but an application object of type App.
#define VELMOR_BENCHMARK_MAIN(App)                                                         \
    int main(int argc, char **argv)                                                        \
    {                                                                                      \
        bench::useOffscreenPlatform();                                                     \
        App app(argc, argv);                                                               \
        return bench::runBenchmarks(argc, argv);                                           \
    }
