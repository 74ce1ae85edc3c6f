#pragma once
// The end of a benchmark's main(): the benchmarks run inside a Qt application (fonts for the PDFs;
// QApplication where windows are measured), offscreen unless QT_QPA_PLATFORM says otherwise. Called
// after benchmark::Initialize and the registrations, with the console reporter unless one is given;
// returns main's exit code.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace zalt::bench {

template <class Aplicacao = QGuiApplication>
int rodaNoQt(int argc, char** argv, benchmark::BenchmarkReporter* relatorio = nullptr) {
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Aplicacao app(argc, argv);
    benchmark::RunSpecifiedBenchmarks(relatorio);
    benchmark::Shutdown();
    return 0;
}

} // namespace zalt::bench
