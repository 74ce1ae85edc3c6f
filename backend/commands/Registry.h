#pragma once
// The command table: name -> handler, with what the dispatcher checks before calling it.
//
//   registry.add({"sel_dados_empresa", &selDadosEmpresa, Access::Session,
//                 {{"Id_Etb_Zalt", SessionField::Establishment}, {"ServerName", SessionField::ServerName}}});
//
// For a Session command the dispatcher has already checked, before the handler runs, that a valid
// session cookie came and that every listed key is present and holds the session's value (whole
// numbers parsed strictly). The handler gets the session (null for Public commands) and the store.

#include "session/Request.h"
#include "session/Sessions.h"
#include "replies/Reply.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zalt::backend {

class Store;

enum class Access {
    Public,  // no session needed (version check, login)
    Session, // a valid session cookie is required
};

enum class SessionField { User, Company, Establishment, ServerName };

struct SessionKey {
    std::string_view key; // as the client spells it, e.g. "Id_Etb_Zalt"
    SessionField field;
    bool mayBeEmpty = false; // sent with an empty value by the client: accepted as is
};

using Handler = std::function<Reply(const Request&, const Session*, Store&)>;

// A write that a command needs done now and then before it answers (the day's label housekeeping).
// The dispatcher runs it, when due, after the session checks and before it looks for a kept reply or
// calls the handler, so a command whose replies are kept stays a read; a command with an upkeep is
// placed where writes run, since any of its runs may be the one that finds it due.
class Upkeep {
public:
    virtual ~Upkeep() = default;
    virtual void runIfDue(Store& store) = 0;
};

struct CommandDef {
    std::string name; // as the client spells it; requests match it ignoring case
    Handler handler;
    Access access = Access::Session;
    std::vector<SessionKey> sessionKeys;
    // The reply depends only on the database, the session, the request's keys and the server's date,
    // and the command writes nothing that another reply reads: the dispatcher may serve it again
    // until anything commits to the database (ReplyCache). Set by keepReplies().
    bool keepsReply = false;
    // The command may write: it never runs on an event loop, however quick its runs, since a write
    // waits for the writer's turn and a sync to disk while every connection of the loop would wait
    // too. Every command writes unless keepReplies() or writeNothing() names it.
    bool writes = true;
    std::shared_ptr<Upkeep> upkeep = nullptr; // none for most commands
};

class CommandRegistry {
public:
    void add(CommandDef def); // throws std::logic_error for a name already taken (in any case)
    const CommandDef* find(std::string_view name) const;
    // Marks the named Session commands as keepsReply; throws std::logic_error for an unknown name or
    // a Public command. A kept reply is served without running the handler: the rights its handler
    // checked are rows of the database, and a right taken away is a commit, which ends the reply.
    void keepReplies(std::initializer_list<std::string_view> names);
    // Marks the named commands as writing nothing (their replies are not kept); throws
    // std::logic_error for an unknown name.
    void writeNothing(std::initializer_list<std::string_view> names);
    std::size_t size() const { return commands_.size(); }

private:
    CommandDef& named(std::string_view name); // throws std::logic_error for an unknown name

    std::unordered_map<std::string, CommandDef> commands_; // key: name in lower case
};

// Checks the listed keys of the request against the session; throws Refused.
void checkSessionKeys(const Request& req, const Session& session, const std::vector<SessionKey>& keys);

// Refusal texts shared by the dispatcher and the commands.
inline constexpr std::string_view kNoSessionText = "Sessão inválida ou expirada. Efetue o login novamente.";
inline constexpr std::string_view kSessionMismatchText =
    "Acesso negado: os dados da requisição não conferem com a sessão do usuário.";
inline constexpr std::string_view kUnknownCommandText = "Comando desconhecido.";
inline constexpr std::string_view kNoCommandText = "Comando não informado.";
inline constexpr std::string_view kInternalErrorText =
    "Erro interno do servidor. Tente novamente mais tarde.";

} // namespace zalt::backend
