#include "http/Dispatcher.h"

#include "store/Database.h"

namespace zalt::backend {

Dispatcher::Dispatcher(const CommandRegistry& registry, SessionManager& sessions, Store& store,
                       AccessLog& log, const ServerSettings& settings, std::size_t replyCacheBytes)
    : registry_(registry), sessions_(sessions), store_(store), log_(log), settings_(settings),
      cache_(replyCacheBytes) {}

Dispatcher::Outcome Dispatcher::dispatch(const Request& req) const {
    const std::string_view asked = req.command();
    if (asked.empty()) return {refusalReply("", kNoCommandText), "-"};
    const CommandDef* def = registry_.find(asked);
    if (!def) return {refusalReply(asked, kUnknownCommandText), "-"};
    const std::string_view name = def->name;

    bool ran = false;
    try {
        std::optional<Session> session;
        if (def->access == Access::Session) {
            session = sessions_.find(req.sessionToken());
            if (!session) return {refusalReply(name, kNoSessionText), name};
            checkSessionKeys(req, *session, def->sessionKeys);
        }
        // Before the reply is looked up or computed: a kept read never writes.
        if (def->upkeep) def->upkeep->runIfDue(store_);
        if (!def->keepsReply || !session) {
            ran = true;
            return {def->handler(req, session ? &*session : nullptr, store_), name, true};
        }

        std::string key = replyKey(settings_.today(), name, *session, req);
        // Read before the handler runs: a commit meanwhile, by anyone, leaves the reply stale.
        const std::uint64_t generation = store_.changeGeneration();
        if (auto kept = cache_.find(key, generation)) return {{}, name, false, std::move(kept)};
        ran = true;
        auto reply = std::make_shared<const Reply>(def->handler(req, &*session, store_));
        cache_.keep(std::move(key), generation, reply);
        return {{}, name, true, std::move(reply)};
    } catch (const Refused& r) {
        return {refusalReply(name, r.what()), name, ran};
    } catch (const std::exception& e) {
        log_.error(name, e.what());
        return {refusalReply(name, kInternalErrorText), name, ran};
    }
}

bool Dispatcher::hasKeptReply(const Request& req) const {
    const CommandDef* def = registry_.find(req.command());
    if (!def || !def->keepsReply || def->access != Access::Session) return false;
    std::optional<Session> session;
    std::uint64_t generation = 0;
    try {
        // A database that cannot be asked (an I/O error) is left to dispatch(), which reports it.
        session = sessions_.find(req.sessionToken());
        if (!session) return false;
        checkSessionKeys(req, *session, def->sessionKeys);
        generation = store_.changeGeneration();
    } catch (const std::exception&) {
        return false;
    }
    const std::string key = replyKey(settings_.today(), def->name, *session, req);
    return cache_.find(key, generation) != nullptr;
}

} // namespace zalt::backend
