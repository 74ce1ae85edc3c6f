#pragma once
// From a decoded request to a reply: finds the command, checks the session and the session keys,
// runs the command's upkeep when due (CommandDef::upkeep), then the handler, turns a Refused into the
// refusal reply and any other failure into a generic refusal (the detail goes to the log, never to
// the client). The replies of read commands (CommandDef::keepsReply) are kept and served again, after
// the session checks, until anything commits to the database or the server's date changes
// (ReplyCache); refusals are never kept.

#include "commands/Registry.h"
#include "commands/Settings.h"
#include "http/AccessLog.h"
#include "http/ReplyCache.h"

namespace zalt::backend {

class Dispatcher {
public:
    Dispatcher(const CommandRegistry& registry, SessionManager& sessions, Store& store, AccessLog& log,
               const ServerSettings& settings, std::size_t replyCacheBytes = ReplyCache::kDefaultBytes);

    struct Outcome {
        Reply reply;
        std::string_view command; // the registered name, or "-" for an unknown command
        // The command's handler ran: how long this took says what the command costs. A refusal
        // before the handler or a kept reply says nothing of it.
        bool handlerRan = false;
        // The reply of a command whose replies are kept, shared with the cache instead of `reply`.
        std::shared_ptr<const Reply> kept = nullptr;

        const Reply& served() const { return kept ? *kept : reply; }
    };
    Outcome dispatch(const Request& req) const;
    // Whether dispatch() would now answer the request with a kept reply (its session and keys
    // pass); a commit meanwhile may still make dispatch() compute it.
    bool hasKeptReply(const Request& req) const;

private:
    const CommandRegistry& registry_;
    SessionManager& sessions_;
    Store& store_;
    AccessLog& log_;
    const ServerSettings& settings_;
    mutable ReplyCache cache_;
};

} // namespace zalt::backend
