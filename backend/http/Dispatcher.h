#pragma once
// From a decoded request to a reply: finds the command, checks the session and the session keys,
// runs the handler, turns a Refused into the refusal reply and any other failure into a generic
// refusal (the detail goes to the log, never to the client).

#include "commands/Registry.h"
#include "http/AccessLog.h"

namespace zalt::backend {

class Dispatcher {
public:
    Dispatcher(const CommandRegistry& registry, SessionManager& sessions, Store& store, AccessLog& log);

    struct Outcome {
        Reply reply;
        std::string_view command; // the registered name, or "-" for an unknown command
    };
    Outcome dispatch(const Request& req) const;

private:
    const CommandRegistry& registry_;
    SessionManager& sessions_;
    Store& store_;
    AccessLog& log_;
};

} // namespace zalt::backend
