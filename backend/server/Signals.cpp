/*
 * A detached thread waits with sigwait() for SIGINT, SIGTERM or SIGHUP, stores which one came and
 * raises the flag a copy or restore polls; once that run has cleaned up, endAsSignalled() ends the
 * process by that same signal.
 */
#include "server/Signals.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <thread>

namespace zalt::server {

namespace {

std::atomic<bool> stopAsked{false};
std::atomic<int> stopSignal{0};

} // namespace

sigset_t takenSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

const std::atomic<bool>& watchStopSignals() {
    std::thread([] {
        const sigset_t signals = takenSignals();
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) return;
        // Stored before the flag, so a reader that sees stopAsked finds the signal already set.
        stopSignal = signal;
        stopAsked = true;
    }).detach();
    return stopAsked;
}

[[noreturn]] void endAsSignalled(const char* what) {
    const int signal = stopSignal.load();
    std::fprintf(
        stderr,
        "zalt-server: %s: interrompida pelo sinal %d (SIG%s); os arquivos temporários foram removidos\n",
        what, signal, sigabbrev_np(signal));
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // Still blocked, the raised signal would only stay pending.
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    // Reached only if raise() returns: SIGINT (2) gives status 130.
    std::_Exit(128 + signal);
}

} // namespace zalt::server
