// How long the UI thread goes without running while a request hangs: a server that accepts and
// never answers, the real transport with the client's time limits (30 s in all), a 10 ms timer on
// the UI thread noting every gap between its runs until the request gives up.
//   build/bench/bench_espera              the gateway as it is: the transfer off the UI thread
//   build/bench/bench_espera --antes      the transfer on the UI thread, as the gateway did before
//   --segundos N                          the request's time limit (30 by default)
// Prints the wait, the timer's runs and the longest gap (with when it ended: the notice shows at
// 1 s), the 99th-percentile and median gaps.
#include "platform/CurlTransport.h"
#include "platform/QtWaitNotice.h"
#include "server/Gateway.h"
#include "support/RecordingMessageBoxes.h"
#include "support/ScriptedTransport.h"
#include "support/ServidorMudo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    bool antes = false;
    int segundos = 30;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--antes") == 0) antes = true;
        if (std::strcmp(argv[i], "--segundos") == 0 && i + 1 < argc) segundos = std::atoi(argv[++i]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    zalt::test::ServidorMudo mudo;
    if (mudo.baseUrl().isEmpty()) {
        std::fprintf(stderr, "bench_espera: não foi possível escutar em 127.0.0.1\n");
        return 1;
    }
    zalt::TransportSettings limites;
    limites.totalTimeoutMs = segundos * 1000;
    zalt::CurlTransport transport(limites);
    zalt::test::RecordingMessageBoxes boxes;
    zalt::QtWaitNotice aviso;
    zalt::Gateway gateway(transport, boxes, limites.totalTimeoutMs);
    gateway.setWaitNotice(&aviso);
    const QString url = mudo.baseUrl() + QStringLiteral("comando=sel_filiais");

    std::vector<qint64> intervalos;
    qint64 maior = 0, maiorAos = 0; // the longest gap and when it ended, from the start of the wait
    QElapsedTimer desdeOUltimo;
    QElapsedTimer espera;
    const auto anota = [&](qint64 intervalo) {
        intervalos.push_back(intervalo);
        if (intervalo > maior) {
            maior = intervalo;
            maiorAos = espera.elapsed();
        }
    };
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { anota(desdeOUltimo.restart()); });

    QTimer::singleShot(0, [&] {
        desdeOUltimo.start();
        timer.start();
        espera.start();
        if (antes) {
            zalt::test::getUrl(transport, url);
        } else {
            zalt::ReplyDocument doc;
            gateway.CarregaXML(url, doc, QStringLiteral("falhou"));
        }
        const qint64 total = espera.elapsed();
        anota(desdeOUltimo.elapsed()); // up to the end of the wait
        timer.stop();
        std::sort(intervalos.begin(), intervalos.end());
        const auto quantil = [&](double q) {
            return intervalos[std::size_t(q * double(intervalos.size() - 1))];
        };
        std::printf(
            "%s: espera %lld ms, %zu execuções do timer de 10 ms; intervalos: maior %lld ms (terminado aos "
            "%lld ms), p99 %lld ms, mediana %lld ms\n",
            antes ? "antes (transferência na thread da interface)" : "agora (transferência fora dela)",
            static_cast<long long>(total), intervalos.size(), static_cast<long long>(maior),
            static_cast<long long>(maiorAos), static_cast<long long>(quantil(0.99)),
            static_cast<long long>(quantil(0.5)));
        QApplication::quit();
    });
    return QApplication::exec();
}
