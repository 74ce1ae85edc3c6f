/*
 * Runs the --end-sessions mode for every session or for one account. It says how many sessions
 * ended on stderr and returns the exit status. Any exception becomes a one-line reason and status
 * 1.
 */
#include "server/RunModes.h"
#include "session/EndSessions.h"

#include <exception>
#include <string>

namespace zalt::server {

namespace zb = zalt::backend;

int endSessions(const ServerOptions& opt) {
    try {
        const zb::EndedSessions r = zb::endSessions(opt.db, opt.endSessionsOf);
        // Without an account, ending zero sessions still gives status 0.
        if (!opt.endSessionsOf) {
            say("sessões encerradas no banco de dados " + opt.db.string() + ": " + std::to_string(r.count) +
                " (todas)");
            return 0;
        }
        const std::string account =
            std::to_string(opt.endSessionsOf->company) + "/" + opt.endSessionsOf->login;
        // Status 1 only when the account names no user and nothing ended; a known user with no
        // open sessions reports 0 and succeeds.
        if (!r.userExists && r.count == 0) {
            say("nenhum usuário " + account + " no banco de dados " + opt.db.string() +
                ": nenhuma sessão encerrada");
            return 1;
        }
        say("sessões de " + account + " encerradas no banco de dados " + opt.db.string() + ": " +
            std::to_string(r.count));
        return 0;
    } catch (const std::exception& e) {
        say(std::string("sessões não encerradas: ") + e.what());
    }
    return 1;
}

} // namespace zalt::server
