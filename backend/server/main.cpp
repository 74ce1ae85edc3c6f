// zalt-server: the web server of ZaltEmissao.

#include "http/DescriptorBudget.h"
#include "server/RunModes.h"
#include "server/ServerOptions.h"
#include "server/Signals.h"

#include <csignal>
#include <malloc.h>
#include <pthread.h>

namespace zb = zalt::backend;
using namespace zalt::server;

namespace {

// Replies of tens of kilobytes are built and freed on every request. With glibc's defaults such
// buffers are mapped and unmapped (or trimmed from the arena) each time, and the page faults cost more
// than building the reply: keep freed memory in the process instead.
void keepFreedMemory() {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

} // namespace

int main(int argc, char** argv) {
    keepFreedMemory();
    zb::raiseDescriptorLimit();
    const ServerOptions opt = parseOptions(argc, argv);
    const sigset_t signals = takenSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    if (!opt.backupFolder.empty()) return backUp(opt);
    if (!opt.restoreFrom.empty()) return restore(opt);
    if (opt.endSessions) return endSessions(opt);
    return serve(opt);
}
