/*
 * Registers the start-up and session commands. The public version check compares the client's date
 * with the configured current one. The public login verifies the password and creates a session,
 * whose token goes back beside the reply. The other two commands check one transaction right and
 * return the session establishment's data as a recordset. The lambdas capture the settings and the
 * session manager by reference, so both must outlive the registry.
 */
#include "commands/ShellCommands.h"

#include "commands/Guards.h"
#include "replies/Recordset.h"
#include "replies/StatusDocument.h"
#include "store/Database.h"
#include "store/Passwords.h"
#include "store/ShellStore.h"

namespace zalt::backend {

namespace {

// Version reply: the status of the check in the first attribute of the first child, the current
// version date in the second.
Reply versaoZaltEmissao(const Request& req, const ServerSettings& settings) {
    // If either date fails to parse, upToDate is false, so the reply reports the outdated status
    // rather than refusing the request.
    const auto sent = parseBrDate(req.text("Versao"));
    const auto current = parseBrDate(settings.currentVersionDate);
    const bool upToDate = sent && current && *sent >= *current;
    StatusDocument doc("VERSAO_ZALT_EMISSAO", "OK");
    doc.row("VERSAO")
        .attr("STATUS", upToDate ? std::string_view("OK") : kOutdatedVersionStatus)
        .attr("DATA", settings.currentVersionDate);
    return std::move(doc).finish();
}

// The session row: every field upper case (the client reads them as numeric fields), DATA as
// month/day/year.
Reply login(const Request& req, SessionManager& sessions, Store& store, const ServerSettings& settings) {
    const auto company = parseWholeNumber(req.text("EMPRESA"));
    const std::string_view user = req.text("USUARIO");
    const std::string_view password = req.text("SENHA");

    // A company that is not a whole number, or an empty user, skips the lookup and takes the same
    // failure path as an unknown login.
    const auto found = company && !user.empty() ? findLogin(store.connection(), *company, user) : std::nullopt;
    if (!found) {
        // As slow as a wrong password: the same hash work against a dummy of the stored hashes' cost.
        const auto stored = anyPasswordHash(store.connection());
        const auto cost = stored ? hashCostOf(*stored) : std::nullopt;
        verifyPassword(dummyPasswordHash(cost.value_or(kInteractiveHashCost)), password);
        throw Refused(std::string(kLoginFailedText));
    }
    // An unknown user and a wrong password throw the same text, so the reply does not tell which
    // one failed.
    if (!verifyPassword(found->user.passwordHash, password)) throw Refused(std::string(kLoginFailedText));

    // Stored before the reply goes out, bound to the password hash just checked; a new login replaces
    // the session this client had.
    std::string token =
        sessions.create(Session{found->user.code, found->user.company, found->user.establishment,
                                found->serverName, found->user.login},
                        found->user.passwordHash, req.sessionToken());

    // These codes come from the same row the session was created from. Later commands must echo
    // them back: for example, sel_dados_empresa's Id_Etb_Zalt has to equal ID_ETB_ZALT.
    StatusDocument doc("LOGIN", "OK");
    doc.row("USUARIO")
        .attr("NCOMPANYCODE", found->user.company)
        .attr("SERVERNAME", found->serverName)
        .attr("ID_ETB_ZALT", found->user.establishment)
        .attr("USERCODE", found->user.code)
        .attr("DATA", formatUsShortDate(settings.today()));
    Reply reply = std::move(doc).finish();
    // The token travels in the Reply beside the document, not inside the document's attributes.
    reply.newSessionToken = std::move(token);
    return reply;
}

Reply verificaDireitoAcesso(const Request& req, const Session* session, Store& store) {
    // requireText fails the request when sTransacao is absent. The OK reply is reached only when
    // requireRight returns without throwing.
    const std::string_view transaction = req.requireText("sTransacao");
    // The session is dereferenced without a null check: the command is registered as Session, and
    // the dispatcher checks the session before any handler runs.
    requireRight(*session, store, transaction);
    return StatusDocument("verifica_direito_acesso", "OK").finish();
}

// Each row built below must give its values in exactly this order and with these types. The
// trailing number is given only for text columns.
constexpr Column kDadosEmpresaColumns[] = {
    {"ID_ETB_ZALT", FieldType::Integer},
    {"NM_FIL", FieldType::Text, 60},
    {"DC_RAZ_SOC_ETB", FieldType::Text, 80},
    {"DC_LG", FieldType::Text, 80},
    {"NR_LG", FieldType::Text, 10},
    {"NM_BRR", FieldType::Text, 50},
    {"NM_MUN", FieldType::Text, 50},
    {"SG_UF", FieldType::Text, 2},
    {"NM_UF", FieldType::Text, 30},
    {"CD_CEP", FieldType::Text, 9},
    {"CD_ICR_EST", FieldType::Text, 20},
    {"TELEFONE", FieldType::Text, 20},
    {"FAX", FieldType::Text, 20},
    {"EMAIL", FieldType::Text, 80},
    {"PES_JUR", FieldType::Integer},
    {"NR_CGC_CPL", FieldType::Text, 14},
};

Reply selDadosEmpresa(const Request&, const Session* session, Store& store) {
    Recordset rs(kDadosEmpresaColumns);
    // An establishment that is not found yields a recordset with the columns and no row, not a
    // refusal.
    if (const auto e = findEstablishment(store.connection(), session->company, session->establishment)) {
        rs.row()
            .integer(e->id)
            .text(e->branchName)
            .text(e->legalName)
            .text(e->street)
            .text(e->streetNumber)
            .text(e->district)
            .text(e->city)
            .text(e->stateCode)
            .text(e->stateName)
            .text(e->postalCode)
            .text(e->stateRegistration)
            .text(e->phone)
            .text(e->fax)
            .text(e->email)
            .integer(e->legalEntity ? 1 : 0)
            .text(e->taxId);
    }
    return std::move(rs).finish();
}

} // namespace

void registerShellCommands(CommandRegistry& registry, SessionManager& sessions,
                           const ServerSettings& settings) {
    // The names are registered as the client spells them, although lookup ignores case anyway.
    registry.add(
        {"VERSAO_ZALT_EMISSAO",
         [&settings](const Request& req, const Session*, Store&) { return versaoZaltEmissao(req, settings); },
         Access::Public,
         {}});
    registry.add({"LOGIN",
                  [&sessions, &settings](const Request& req, const Session*, Store& store) {
                      return login(req, sessions, store, settings);
                  },
                  Access::Public,
                  {}});
    // This command is bound to the session's user code and server name, not to its establishment.
    registry.add({"verifica_direito_acesso",
                  &verificaDireitoAcesso,
                  Access::Session,
                  {{"nId_Pes_Usu", SessionField::User}, {"ServerName", SessionField::ServerName}}});
    // The session keys restrict the reply to the logged-in establishment: the client's Id_Etb_Zalt
    // must equal the session's.
    registry.add({"sel_dados_empresa",
                  &selDadosEmpresa,
                  Access::Session,
                  {{"Id_Etb_Zalt", SessionField::Establishment}, {"ServerName", SessionField::ServerName}}});
}

} // namespace zalt::backend
