/*
 * Runs the --restore-from mode. It puts the copy in place of the database and says in one stderr
 * line what was restored and which files were set aside. It returns 0, or 1 with the reason when
 * restoring throws, and watches stop signals meanwhile.
 */
#include "server/RunModes.h"
#include "server/Signals.h"
#include "store/DatabaseRestore.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <string>

namespace zalt::server {

namespace zb = zalt::backend;

int restore(const ServerOptions& opt) {
    const std::atomic<bool>& stopAsked = watchStopSignals();
    try {
        const zb::RestoreResult r = zb::restoreDatabase(opt.db, opt.restoreFrom, say, &stopAsked);
        std::string aside;
        // Joins the set-aside paths with ", "; an empty list means no database stood where the
        // copy went.
        for (const std::filesystem::path& p : r.setAside)
            aside += (aside.empty() ? "" : ", ") + p.string();
        say("banco de dados " + opt.db.string() + " restaurado da cópia " + opt.restoreFrom.string() +
            " (esquema na versão " + std::to_string(r.schemaVersion) + "); " +
            (aside.empty() ? "não havia banco no seu lugar"
                           : "o que estava no seu lugar ficou de lado: " + aside));
        return 0;
    } catch (const std::exception& e) {
        // As in the backup, a failure after a stop signal is handed to endAsSignalled first.
        if (stopAsked) endAsSignalled("restauração não feita");
        say(std::string("restauração não feita: ") + e.what());
    }
    return 1;
}

} // namespace zalt::server
