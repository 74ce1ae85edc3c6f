#pragma once
// The end of a benchmark's main(): the benchmarks run inside a Qt application (fonts for the PDFs),
// offscreen unless QT_QPA_PLATFORM says otherwise. Called after benchmark::Initialize and the
// registrations; returns main's exit code.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace zalt::bench {

inline int rodaNoQt(int argc, char** argv) {
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace zalt::bench
