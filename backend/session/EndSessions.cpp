/*
 * Lets an operator delete session rows from the server's database from outside the server.
 * parseSessionAccount turns "EMPRESA/USUÁRIO" into a company number and a login. endSessions
 * checks the file and its schema, then in one transaction deletes every session or one account's,
 * and reports the count.
 */
#include "session/EndSessions.h"

#include "session/Request.h"
#include "store/Database.h"
#include "store/DatabaseFile.h"
#include "store/Migrations.h"
#include "store/SessionStore.h"
#include "store/ShellStore.h"

#include <stdexcept>

namespace zalt::backend {

std::optional<SessionAccount> parseSessionAccount(std::string_view text) {
    const std::size_t slash = text.find('/');
    // "100/admin" splits at index 3 into 100 and "admin". "100/" has no login and gives none. A
    // login may itself hold further slashes.
    if (slash == std::string_view::npos || slash + 1 == text.size()) return std::nullopt;
    const auto company = parseWholeNumber(text.substr(0, slash));
    if (!company) return std::nullopt;
    return SessionAccount{*company, std::string(text.substr(slash + 1))};
}

EndedSessions endSessions(const std::filesystem::path& db, const std::optional<SessionAccount>& account) {
    if (inspectDatabaseFile(db) != DatabaseFile::Ours)
        throw std::runtime_error("o banco de dados " + db.string() + " não existe ou está vazio.");
    const int schema = recordedSchemaVersion(db);
    if (schema < migrations().back().version)
        throw std::runtime_error("o banco de dados " + db.string() + " está na versão " +
                                 std::to_string(schema) +
                                 " do esquema: o servidor desta versão ainda não o abriu (um servidor mais "
                                 "antigo não encerraria as sessões de pronto). Inicie-o antes.");
    requireWritableDatabase(db);
    Connection c(db);
    EndedSessions ended;
    Transaction tx(c);
    if (!account) {
        ended.count = deleteAllSessions(c);
    } else {
        ended.count = deleteSessionsOf(c, account->company, account->login);
        // Looked up after the delete, so a count of zero can be told apart from a login the
        // database does not know.
        ended.userExists = findLogin(c, account->company, account->login).has_value();
    }
    tx.commit();
    return ended;
}

} // namespace zalt::backend
