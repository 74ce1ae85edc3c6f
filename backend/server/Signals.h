#pragma once
// The signals zalt-server takes itself, and how a copy or a restore stops on one.

#include <atomic>
#include <csignal>

namespace zalt::server {

// SIGINT and SIGTERM (stop), SIGHUP (read the certificate again; a copy or a restore stops): taken by
// sigwait(), blocked in every thread before any starts.
sigset_t takenSignals();

// --backup-to and --restore-from: a signal (systemctl stop, Ctrl+C) asks the run to stop at its next
// step, which removes what it made; the process then ends as that signal ends it. Starts the thread
// that waits for the signal (kept for the process's life: never joined) and gives the flag it sets.
const std::atomic<bool>& watchStopSignals();

// Ends the process as the signal that stopped the run ends it, saying which run (`what`) was not done.
[[noreturn]] void endAsSignalled(const char* what);

} // namespace zalt::server
