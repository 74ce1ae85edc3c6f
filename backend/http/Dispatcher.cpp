#include "http/Dispatcher.h"

namespace zalt::backend {

Dispatcher::Dispatcher(const CommandRegistry& registry, SessionManager& sessions, Store& store,
                       AccessLog& log)
    : registry_(registry), sessions_(sessions), store_(store), log_(log) {}

Dispatcher::Outcome Dispatcher::dispatch(const Request& req) const {
    const std::string_view asked = req.command();
    if (asked.empty()) return {refusalReply("", kNoCommandText), "-"};
    const CommandDef* def = registry_.find(asked);
    if (!def) return {refusalReply(asked, kUnknownCommandText), "-"};
    const std::string_view name = def->name;

    try {
        std::optional<Session> session;
        if (def->access == Access::Session) {
            session = sessions_.find(req.sessionToken());
            if (!session) return {refusalReply(name, kNoSessionText), name};
            checkSessionKeys(req, *session, def->sessionKeys);
        }
        return {def->handler(req, session ? &*session : nullptr, store_), name};
    } catch (const Refused& r) {
        return {refusalReply(name, r.what()), name};
    } catch (const std::exception& e) {
        log_.error(name, e.what());
        return {refusalReply(name, kInternalErrorText), name};
    }
}

} // namespace zalt::backend
