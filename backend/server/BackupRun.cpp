/*
 * Runs the --backup-to mode. It makes and verifies one copy of the database and removes old daily
 * copies. It reports the outcome in one stderr line and returns the exit status. The stop flag
 * from watchStopSignals is handed to the copy and checked again when the copy fails.
 */
#include "server/RunModes.h"
#include "server/Signals.h"
#include "store/DatabaseBackup.h"

#include <atomic>
#include <exception>
#include <string>

namespace zalt::server {

namespace zb = zalt::backend;

int backUp(const ServerOptions& opt) {
    const std::atomic<bool>& stopAsked = watchStopSignals();
    // Without --copies, kDefaultCopies daily copies are kept.
    const zb::BackupKind kind = opt.beforeUpgrade ? zb::BackupKind::BeforeUpgrade : zb::BackupKind::Daily;
    try {
        const zb::BackupResult r = zb::backUpDatabase(opt.db, opt.backupFolder, kind,
                                                      opt.copies.value_or(kDefaultCopies), say, &stopAsked);
        std::string line = "cópia de segurança de " + opt.db.string() +
                           " feita e verificada: " + r.copy.string() + " (esquema na versão " +
                           std::to_string(r.schemaVersion) + ")";
        if (!r.removed.empty()) line += "; cópias antigas removidas: " + std::to_string(r.removed.size());
        if (!r.later.empty()) line += "; " + zb::laterCopiesText(r);
        say(line);
        // Status 0 only when nothing is left in r.later or r.pruneFailure. A failed removal prints
        // its reason after the success line and still returns 1.
        if (r.later.empty() && r.pruneFailure.empty()) return 0;
        if (!r.pruneFailure.empty()) say("ERRO ao remover as cópias antigas: " + r.pruneFailure);
    } catch (const std::exception& e) {
        // A failure that follows a stop signal goes to endAsSignalled before the plain report.
        if (stopAsked) endAsSignalled("cópia de segurança não feita");
        say(std::string("cópia de segurança não feita: ") + e.what());
    }
    return 1;
}

} // namespace zalt::server
